// Matrix-palette skinning: blend indices in a D3DCOLOR, turned into integers with
// D3DCOLORtoUBYTE4, and blend weights; the bone colours show which bones were used.
static const int MaxBones = 4;
float4x3 Palette[MaxBones] = { 1, 0, 0,  0, 1, 0,  0, 0, 1,  0, 0, 0,
                               1, 0, 0,  0, 1, 0,  0, 0, 1,  0, 0, 0,
                               1, 0, 0,  0, 1, 0,  0, 0, 1,  0, 0, 0,
                               1, 0, 0,  0, 1, 0,  0, 0, 1,  0, 0, 0 };
float4 BoneColours[MaxBones] = { 1, 0, 0, 1,  0, 1, 0, 1,  0, 0, 1, 1,  1, 1, 1, 1 };
float4x4 ViewProj : VIEWPROJECTION;

struct SkinnedVertex
{
    float4 position : POSITION;
    float4 weights : BLENDWEIGHT;
    float4 indices : BLENDINDICES;
};

void VS(SkinnedVertex v, out float4 position : POSITION, out float4 colour : COLOR0)
{
    int4 bones = D3DCOLORtoUBYTE4(v.indices);
    float3 skinned = 0;
    colour = 0;
    for (int i = 0; i < 2; i++) {
        skinned += mul(v.position, Palette[bones[i]]) * v.weights[i];
        colour += BoneColours[bones[i]] * v.weights[i];
    }
    position = mul(float4(skinned, 1), ViewProj);
}

float4 PS(float4 colour : COLOR0) : COLOR { return colour; }

technique Skinned < float4 ExpectedCentre = {64, 191, 0, 255}; >
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
    }
}
