// Shaders held in effect variables, alone and in arrays, named by passes.
float4 vCol = {1, 0.5, 0.25, 1};

float4 VS(float4 p : POSITION) : POSITION { return p; }
float4 PS(uniform int mode) : COLOR { return mode == 0 ? vCol : vCol.bgra; }

VertexShader vs = compile vs_2_0 VS();
PixelShader modes[2] = { compile ps_2_0 PS(0), compile ps_2_0 PS(1) };

technique Plain { pass P { VertexShader = (vs); PixelShader = (modes[0]); } }
technique Swapped { pass P { VertexShader = <vs>; PixelShader = modes[1]; } }
