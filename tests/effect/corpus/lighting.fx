// Forward lighting with an array of light structs, summed in a loop over a static const.
static const int NUM_LIGHTS = 2;

struct Light
{
    float3 direction;
    float4 colour;
};

float4x4 World : WORLD;
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
Light Lights[NUM_LIGHTS] = { 0, 0, 1,  1, 0, 0, 1,
                             0, 0, 1,  0, 0.5, 0, 1 };
float4 AmbientColour = {0, 0, 0.25, 1};

struct VSOutput
{
    float4 position : POSITION;
    float3 normal : TEXCOORD0;
};

VSOutput VS(float4 position : POSITION, float3 normal : NORMAL)
{
    VSOutput o;
    o.position = mul(position, WorldViewProj);
    o.normal = mul(normal, (float3x3)World);
    return o;
}

float4 PS(VSOutput i) : COLOR
{
    float3 n = normalize(i.normal);
    float3 total = AmbientColour.rgb;
    for (int l = 0; l < NUM_LIGHTS; l++)
        total += saturate(dot(n, -Lights[l].direction)) * Lights[l].colour.rgb;
    return float4(total, 1);
}

technique Lit < float4 ExpectedCentre = {255, 128, 64, 255}; >
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
        CullMode = None;
    }
}
