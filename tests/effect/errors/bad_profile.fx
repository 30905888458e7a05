float4 PS() : COLOR { return 0; }
technique T
{
    pass P { PixelShader = compile ps_9_9 PS(); }
}
