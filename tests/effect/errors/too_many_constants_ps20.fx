float4 k[40];
float4 PS() : COLOR
{
    return k[39];
}
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
