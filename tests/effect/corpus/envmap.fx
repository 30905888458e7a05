// Environment mapping: the view direction reflected about the normal reads a cube map.
float4x4 WorldViewProjection : WORLDVIEWPROJECTION;
float3 EyeDirection = {0, 0, 1};
texture EnvironmentMap < string ResourceType = "Cube"; >;
samplerCUBE EnvironmentSampler = sampler_state
{
    Texture = <EnvironmentMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};

void VS(float4 position : POSITION, float3 normal : NORMAL, out float4 oPosition : POSITION, out float3 oNormal : TEXCOORD0)
{
    oPosition = mul(position, WorldViewProjection);
    oNormal = normal;
}

float4 PS(float3 normal : TEXCOORD0) : COLOR
{
    float3 r = reflect(EyeDirection, normalize(normal));
    return texCUBE(EnvironmentSampler, r);
}

technique Reflect < float4 ExpectedCentre = {255, 0, 255, 255}; >
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
    }
}
