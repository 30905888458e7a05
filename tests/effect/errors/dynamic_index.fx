float4 k[4];
float4 PS(float i : TEXCOORD0) : COLOR
{
    return k[i];
}
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
