// A sprite batcher's effect: the texture comes from the application (SetTexture on stage 0),
// the sampler names none of its own.
float4x4 MatrixTransform : WORLDVIEWPROJECTION;
float4 Tint = {1, 1, 1, 1};
sampler TextureSampler : register(s0);

void SpriteVertexShader(inout float4 color : COLOR0, inout float2 texCoord : TEXCOORD0, inout float4 position : POSITION)
{
    position = mul(position, MatrixTransform);
}

float4 SpritePixelShader(float4 color : COLOR0, float2 texCoord : TEXCOORD0) : COLOR0
{
    return tex2D(TextureSampler, texCoord) * Tint;
}

technique SpriteBatch < float4 ExpectedCentre = {48, 96, 192, 255}; >
{
    pass
    {
        VertexShader = compile vs_2_0 SpriteVertexShader();
        PixelShader = compile ps_2_0 SpritePixelShader();
    }
}

technique Additive
{
    pass
    {
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        VertexShader = compile vs_2_0 SpriteVertexShader();
        PixelShader = compile ps_2_0 SpritePixelShader();
    }
}
