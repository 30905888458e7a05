float4 VS(float4 p : POSITION) : TEXCOORD0
{
    return p;
}
technique T { pass P { VertexShader = compile vs_2_0 VS(); } }
