technique T
{
    pass P { PixelShader = compile ps_2_0 Missing(); }
}
