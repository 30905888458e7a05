float F(float x) { return F(x - 1); }
float4 PS() : COLOR { return F(1); }
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
