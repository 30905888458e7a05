// Loops that unroll and loops that stay loops, branches, early returns, uniform arguments.
float4 lights[3];
float count = 2;

float Falloff(float d, uniform bool squared)
{
    if (squared) return 1 / (1 + d * d);
    return 1 / (1 + d);
}

float4 PS(float4 t : TEXCOORD0, uniform bool squared) : COLOR
{
    float4 sum = 0;
    for (int i = 0; i < 3; i++)
        sum += lights[i] * Falloff(length(t.xy - lights[i].xy), squared);
    float steps = 0;
    while (steps < count && sum.x > 0.1) {
        sum *= 0.5;
        steps += 1;
    }
    if (sum.w < 0) discard;
    return sum;
}

technique Squared { pass P { PixelShader = compile ps_3_0 PS(true); } }
technique Linear { pass P { PixelShader = compile ps_3_0 PS(false); } }
