// hlsl.fx: the saucer's look and its motion trail, technique TShader.
//
// Pass 0 lights the model into the intermediate target, alpha 1 where the model is.
// Pass 1 draws the model again into the composite target, stretched back along its
// motion: every vertex whose normal faces away from the motion is moved back past where it
// was in the previous frame, so the faces between the model's front and back become a
// trail. The trail takes its colour from the pass 0 image at the point's present position
// and fades toward its end. Pass 1 writes colour already weighted by its alpha, because the
// composite is blended onto the back buffer with ONE / INVSRCALPHA.

float4x4 mWV;      // object to view space, this frame
float4x4 mVP;      // view to clip space
float4x4 mLastWV;  // object to view space, the previous frame
float4 vLightDir;  // toward the light, in object space, unit length, w 0
float4 vEyePos;    // the eye in object space, w 1
float4 vCol;       // diffuse colour of the subset being drawn

texture SrcMap;    // pass 0's image, set while pass 1 is active
sampler SrcSampler = sampler_state
{
    Texture = <SrcMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

static const float TrailFrames = 4.0;        // trail length in frames of motion...
static const float TrailMax = 1.0;           // ...but never longer than this, in view units
static const float TrailOpacity = 0.85;
static const float HalfTexel = 0.5 / 512.0;  // both targets are 512x512

//----------------------------------------------------------------------------------------
// Pass 0: diffuse and specular light from vLightDir, and a cool rim toward the outline
// that keeps the model apart from the background.

struct LitVertex
{
    float4 pos    : POSITION;
    float3 normal : TEXCOORD0;
    float3 toEye  : TEXCOORD1;
};

LitVertex LitVS(float4 pos : POSITION, float3 normal : NORMAL)
{
    LitVertex o;
    o.pos = mul(mul(pos, mWV), mVP);
    o.normal = normal;
    o.toEye = vEyePos.xyz - pos.xyz;
    return o;
}

float4 LitPS(float3 normal : TEXCOORD0, float3 toEye : TEXCOORD1) : COLOR
{
    float3 n = normalize(normal);
    float3 v = normalize(toEye);
    float3 l = vLightDir.xyz;
    float3 h = normalize(l + v);
    float nl = dot(n, l);
    float diffuse = saturate(nl);
    float specular = pow(saturate(dot(n, h)), 40) * saturate(4 * nl);
    float rim = pow(1 - saturate(dot(n, v)), 3);
    float3 c = vCol.rgb * (0.32 + 0.78 * diffuse)
             + 0.6 * specular
             + float3(0.55, 0.7, 1.0) * (0.35 * rim);
    return float4(saturate(c), 1);
}

//----------------------------------------------------------------------------------------
// Pass 1: the model and its trail.

struct TrailVertex
{
    float4 pos  : POSITION;
    float4 src  : TEXCOORD0;  // the point's present position in the pass 0 image
    float4 here : TEXCOORD1;  // where the vertex is drawn, in the same image
    float  fade : TEXCOORD2;  // 1 on the model, 0 at the end of the trail
};

// Projective coordinates in a 512x512 target of a clip-space position, with the
// half-texel offset that puts pixel centres on texel centres.
float4 ToTexture(float4 clip)
{
    return float4((clip.x + clip.w) * 0.5 + clip.w * HalfTexel,
                  (clip.w - clip.y) * 0.5 + clip.w * HalfTexel,
                  0, clip.w);
}

TrailVertex TrailVS(float4 pos : POSITION, float3 normal : NORMAL)
{
    float4 now = mul(pos, mWV);
    float4 last = mul(pos, mLastWV);
    float3 back = last.xyz - now.xyz;              // from here to where it was
    float3 n = mul(float4(normal, 0), mWV).xyz;
    float behind = dot(n, back) > 0 ? 1 : 0;       // faces away from the motion
    // A still model (or the first frame, when mLastWV equals mWV) has no trail.
    float stretch = min(TrailFrames, TrailMax / max(length(back), 1e-5));
    float4 moved = now;
    moved.xyz += back * (stretch * behind);

    TrailVertex o;
    o.pos = mul(moved, mVP);
    o.src = ToTexture(mul(now, mVP));
    o.here = ToTexture(o.pos);
    o.fade = 1 - behind;
    return o;
}

float4 TrailPS(float4 src : TEXCOORD0, float4 here : TEXCOORD1, float fade : TEXCOORD2) : COLOR
{
    float4 trail = tex2Dproj(SrcSampler, src) * (fade * fade * TrailOpacity);
    float4 model = tex2Dproj(SrcSampler, here);
    // The model's own pixels stay as pass 0 drew them; the trail shows round them. Both
    // samples come from a target cleared to 0, so they are already weighted by alpha.
    return model + trail * (1 - model.a);
}

//----------------------------------------------------------------------------------------

technique TShader
{
    pass P0
    {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 LitPS();
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = CCW;
        AlphaBlendEnable = false;
    }

    // Over the background's depth; no depth writes and no culling, so the stretched faces
    // of either winding all show and overlap by blending.
    pass P1
    {
        VertexShader = compile vs_2_0 TrailVS();
        PixelShader = compile ps_2_0 TrailPS();
        ZEnable = true;
        ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = InvSrcAlpha;
    }
}
