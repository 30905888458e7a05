// The sky: a cube around the eye, looked up in the cube map by direction.
float4x4 ViewProj;
samplerCUBE Sky;

struct SkyOut {
    float4 pos : POSITION;
    float3 dir : TEXCOORD0;
};

SkyOut SkyVS(float3 pos : POSITION)
{
    SkyOut o;
    o.pos = mul(float4(pos, 1), ViewProj).xyww;  // on the far plane
    o.dir = pos;
    return o;
}

float4 SkyPS(float3 dir : TEXCOORD0) : COLOR0
{
    return texCUBE(Sky, dir);
}
