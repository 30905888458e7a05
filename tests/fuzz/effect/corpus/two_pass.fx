// A two-pass effect of the demo's kind: lit model, then a pass sampling the first's output.
float4x4 mWV;
float4x4 mVP;
float4 vLightDir = {0, 0, -1, 0};
float4 vCol = {1, 1, 1, 1};
texture SrcMap;
sampler SrcSampler = sampler_state { Texture = <SrcMap>; MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };

struct VS_OUT { float4 pos : POSITION; float3 normal : TEXCOORD0; float4 screen : TEXCOORD1; };

VS_OUT VS(float4 pos : POSITION, float3 normal : NORMAL)
{
    VS_OUT o;
    o.pos = mul(mul(pos, mWV), mVP);
    o.normal = normal;
    o.screen = float4((o.pos.x + o.pos.w) * 0.5, (o.pos.w - o.pos.y) * 0.5, 0, o.pos.w);
    return o;
}

float4 LitPS(float3 normal : TEXCOORD0) : COLOR
{
    float d = saturate(dot(normalize(normal), vLightDir.xyz));
    return float4(vCol.rgb * (0.25 + 0.75 * d), 1);
}

float4 CopyPS(float4 screen : TEXCOORD1) : COLOR
{
    return tex2Dproj(SrcSampler, screen) * 0.5;
}

technique TShader
{
    pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 LitPS(); ZEnable = true; CullMode = CCW; }
    pass P1 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 CopyPS(); AlphaBlendEnable = true; SrcBlend = One; DestBlend = InvSrcAlpha; }
}
