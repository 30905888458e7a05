float4 PS() : COLOR { return 0; }
PixelShader ps[2] = { compile ps_2_0 PS() };
