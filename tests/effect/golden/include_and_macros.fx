// An effect built from an included file and macros.
#include "shared.fxh"

float4 PS(float2 uv : TEXCOORD0) : COLOR
{
    return TINT(Checker(uv));
}

technique T < string Description = "checkerboard"; int Order = 2; > { pass P < float Weight = 0.5; > { PixelShader = compile ps_2_0 PS(); ColorWriteEnable = Red | Green | Blue; } }
