sampler s;
float4 PS(float2 uv : TEXCOORD0) : COLOR
{
    return tex2Dlod(s, float4(uv, 0, 0));
}
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
