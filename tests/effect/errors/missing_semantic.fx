float4 PS(float2 uv) : COLOR
{
    return uv.xyxy;
}
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
