float4 PS() : COLOR { return 0; }
PixelShader ps = compile ps_2_0 PS();
technique T { pass P { VertexShader = (ps); } }
