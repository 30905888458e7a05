float4 PS() : COLOR { return 0; }
technique T
{
    pass P { VertexShader = compile ps_2_0 PS(); }
}
