// The lighting stage of a deferred renderer: an ambient pass, then a light added on top,
// with overloaded entry points told apart by their uniform arguments.
texture Albedo;
sampler AlbedoSampler = sampler_state { Texture = <Albedo>; MinFilter = Point; MagFilter = Point; };
float3 AmbientLight = {0.1, 0.1, 0.1};
float3 LightPosition = {0, 0, -1};
float LightRadius = 4;

void FullScreenVS(float4 position : POSITION, float2 uv : TEXCOORD0, out float4 oPosition : POSITION, out float2 oUv : TEXCOORD0)
{
    oPosition = position;
    oUv = uv;
}

float4 Shade(float2 uv : TEXCOORD0) : COLOR
{
    return float4(AmbientLight, 1);
}

float4 Shade(float2 uv : TEXCOORD0, uniform float3 lightColour, uniform float intensity) : COLOR
{
    float3 albedo = tex2D(AlbedoSampler, uv).rgb;
    float3 toLight = LightPosition - float3(0, 0, 0);
    float attenuation = saturate(1 - dot(toLight, toLight) / (LightRadius * LightRadius));
    return float4(albedo * lightColour * intensity * attenuation / 0.9375, 1);
}

technique PointLight < float4 ExpectedCentre = {42, 42, 26, 255}; >
{
    pass Ambient
    {
        VertexShader = compile vs_2_0 FullScreenVS();
        PixelShader = compile ps_2_0 Shade();
        ZEnable = false;
    }
    pass Light
    {
        VertexShader = compile vs_2_0 FullScreenVS();
        PixelShader = compile ps_2_0 Shade(float3(0.5, 0.25, 0), 1.0);
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
    }
}
