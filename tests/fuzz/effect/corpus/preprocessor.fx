#include "common.fxh"
#define MUL(a, b) ((a) * (b))
#if defined(FUZZ) && SCALE > 1
float4 k = {1, 2, 3, 4};
#else
#error no
#endif
float4 PS(float2 uv : TEXCOORD0) : COLOR { return Tint(MUL(k, uv.xyxy)); }
technique T { pass P { PixelShader = compile ps_2_0 PS(); ZEnable = false; SrcBlend = SrcAlpha; } }
