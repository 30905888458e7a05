// A file shared with a Direct3D 10 renderer: its technique10 and technique11 blocks are
// skipped, the later type names are read as the Direct3D 9 ones, and unsigned integers
// pick a colour.
Texture2D DiffuseTexture;
SamplerState DiffuseSampler = sampler_state { Texture = <DiffuseTexture>; };
uint Selection = 2;
static const float4 Palette[] = { float4(1, 0, 0, 1), float4(0, 1, 0, 1), float4(0.5, 0.5, 1, 1) };

struct VSIn { float4 position : POSITION; float2 uv : TEXCOORD0; };
struct VSOut { float4 position : POSITION; float2 uv : TEXCOORD0; };

VSOut VS(VSIn i)
{
    VSOut o;
    o.position = i.position;
    o.uv = i.uv;
    return o;
}

float4 PS(VSOut i) : COLOR
{
    uint2 texel = uint2(i.uv * 8);
    float4 base = tex2D(DiffuseSampler, i.uv);
    return Palette[Selection] * (texel.x < 16u ? 1 : base);
}

technique10 Render10
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS()));
    }
}

technique Render9 < float4 ExpectedCentre = {128, 128, 255, 255}; >
{
    pass P0
    {
        VertexShader = compile vs_3_0 VS();
        PixelShader = compile ps_3_0 PS();
    }
}

technique11 Render11
{
    pass P0 { SetPixelShader(CompileShader(ps_5_0, PS())); }
}
