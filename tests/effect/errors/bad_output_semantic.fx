float4 PS() : FOO
{
    return 0;
}
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
