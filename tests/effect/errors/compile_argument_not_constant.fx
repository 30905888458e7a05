float k;
float4 PS(uniform float s) : COLOR { return s; }
technique T { pass P { PixelShader = compile ps_2_0 PS(k); } }
