float3 LightDirection = float3(-0.5, -0.7, 0.5);
float Ambient = 0.25;

float4 Lighting(float3 n)
{
    float d = saturate(dot(n, -normalize(LightDirection)));
    return float4((Ambient + d).xxx, 1);
}
