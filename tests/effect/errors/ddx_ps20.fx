float4 PS(float2 uv : TEXCOORD0) : COLOR
{
    return ddx(uv.x);
}
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
