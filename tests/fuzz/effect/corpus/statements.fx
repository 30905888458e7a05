struct S { float3 p : TEXCOORD0; float w : TEXCOORD1; };
static const float2 offsets[2] = {0.5, -0.5, 1, 2};
float4 PS(S s, float f : VFACE) : COLOR
{
    float4 r = 0;
    [unroll] for (int i = 0; i < 2; ++i) r.xy += offsets[i] * s.p.xy;
    int n = 0;
    do { n++; if (n > 3) break; else continue; } while (n < 10);
    r.z = n > 2 ? sin(s.w) : atan2(s.w, 1);
    clip(r.x - 0.1);
    return r * f;
}
technique T { pass P { PixelShader = compile ps_3_0 PS(); } }
