// The teapot: per-vertex diffuse light from one direction plus an ambient term.
#include "lighting.hlsl"

float4x4 WorldViewProj;
float4x4 World;
float4 MaterialColour = float4(0.9, 0.6, 0.3, 1);

struct VsOut {
    float4 pos : POSITION;
    float4 colour : COLOR0;
};

VsOut TeapotVS(float3 pos : POSITION, float3 normal : NORMAL)
{
    VsOut o;
    o.pos = mul(float4(pos, 1), WorldViewProj);
    float3 n = normalize(mul(normal, (float3x3)World));
    o.colour = MaterialColour * Lighting(n);
    return o;
}

float4 TeapotPS(float4 colour : COLOR0) : COLOR0
{
    return colour;
}
