// An effect of the first programmable hardware: vs_1_1 with ps_1_1 and ps_1_4.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Tint = {0.5, 0.25, 1, 1};
sampler BaseMap;

void VS(float4 position : POSITION, float2 uv : TEXCOORD0, out float4 oPosition : POSITION, out float2 oUv : TEXCOORD0,
        out float4 oColour : COLOR0)
{
    oPosition = mul(position, WorldViewProj);
    oUv = uv;
    oColour = Tint;
}

float4 PS11(float2 uv : TEXCOORD0, float4 colour : COLOR0) : COLOR
{
    return colour;
}

float4 PS14(float2 uv : TEXCOORD0, float4 colour : COLOR0) : COLOR
{
    return tex2D(BaseMap, uv) * colour;
}

technique ShaderModel1 < float4 ExpectedCentre = {128, 64, 255, 255}; >
{
    pass P0
    {
        VertexShader = compile vs_1_1 VS();
        PixelShader = compile ps_1_1 PS11();
    }
}

technique ShaderModel14
{
    pass P0
    {
        VertexShader = compile vs_1_1 VS();
        PixelShader = compile ps_1_4 PS14();
    }
}
