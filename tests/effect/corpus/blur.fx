// A separable Gaussian blur: static const tap tables (one sized by its initializer), a
// loop whose bound reaches it as an argument, and one pass per direction.
static const int TAP_COUNT = 5;
static const float Weights[TAP_COUNT] = {0.0625, 0.25, 0.375, 0.25, 0.0625};
static const float Offsets[] = {-2, -1, 0, 1, 2};
float2 TexelSize = {0.125, 0.125};
texture SceneTexture;
sampler Scene = sampler_state { Texture = <SceneTexture>; AddressU = Clamp; AddressV = Clamp; };

void VS(float4 position : POSITION, float2 uv : TEXCOORD0, out float4 oPosition : POSITION, out float2 oUv : TEXCOORD0)
{
    oPosition = position;
    oUv = uv;
}

float4 Gather(float2 uv, float2 direction, int taps)
{
    float4 sum = 0;
    [unroll] for (int i = 0; i < taps; i++)
        sum += tex2D(Scene, uv + direction * TexelSize * Offsets[i]) * Weights[i];
    return sum;
}

float4 Blur(float2 uv : TEXCOORD0, uniform float2 direction) : COLOR
{
    return Gather(uv, direction, TAP_COUNT);
}

technique GaussianBlur < float4 ExpectedCentre = {32, 64, 128, 255}; >
{
    pass Horizontal
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 Blur(float2(1, 0));
    }
    pass Vertical
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 Blur(float2(0, 1));
    }
}
