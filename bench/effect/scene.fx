// A scene effect of ordinary size (about 200 lines) for the compile-time benchmark:
// skinned-free lighting with several lights, fog, a shadow-ish term, two techniques.

#define MAX_LIGHTS 3
#define PI 3.14159265

float4x4 mWorld : WORLD;
float4x4 mView : VIEW;
float4x4 mProj : PROJECTION;
float4x4 mWorldViewProj : WORLDVIEWPROJECTION;
float4 vEye;
float4 vAmbient = {0.1, 0.1, 0.12, 1};
float4 vFogColour = {0.5, 0.55, 0.6, 1};
float2 vFogRange = {10, 80};
float fTime;

struct Light
{
    float4 position;  // w 0: directional
    float4 colour;
    float4 attenuation;
};
Light lights[MAX_LIGHTS];
int lightCount = 2;

float4 vDiffuse = {1, 1, 1, 1};
float4 vSpecular = {1, 1, 1, 1};
float fShininess = 32;

texture DiffuseMap < string ResourceName = "diffuse.png"; >;
texture NormalMap;
texture DetailMap;

sampler DiffuseSampler = sampler_state
{
    Texture = <DiffuseMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
};
sampler NormalSampler = sampler_state
{
    Texture = <NormalMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
};
sampler DetailSampler = sampler_state
{
    Texture = <DetailMap>;
    MinFilter = Point; MagFilter = Linear;
    AddressU = Mirror; AddressV = Mirror;
};

struct VS_INPUT
{
    float4 position : POSITION;
    float3 normal : NORMAL;
    float3 tangent : TANGENT;
    float2 uv : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float3 worldPos : TEXCOORD1;
    float3 normal : TEXCOORD2;
    float3 tangent : TEXCOORD3;
    float fog : TEXCOORD4;
};

float FogFactor(float distance)
{
    return saturate((vFogRange.y - distance) / (vFogRange.y - vFogRange.x));
}

float3 Wobble(float3 p, float3 n)
{
    float phase = dot(p, float3(0.7, 0.3, 0.5)) + fTime * 2;
    return p + n * (sin(phase) * 0.02);
}

VS_OUTPUT SceneVS(VS_INPUT input, uniform bool wobble)
{
    VS_OUTPUT o;
    float4 world = mul(input.position, mWorld);
    float3 n = normalize(mul(input.normal, (float3x3)mWorld));
    if (wobble)
        world.xyz = Wobble(world.xyz, n);
    o.position = mul(mul(world, mView), mProj);
    o.uv = input.uv;
    o.worldPos = world.xyz;
    o.normal = n;
    o.tangent = normalize(mul(input.tangent, (float3x3)mWorld));
    o.fog = FogFactor(distance(world.xyz, vEye.xyz));
    return o;
}

float3 LightVector(Light light, float3 p, out float attenuation)
{
    float3 l;
    if (light.position.w == 0) {
        l = -light.position.xyz;
        attenuation = 1;
    } else {
        l = light.position.xyz - p;
        float d = length(l);
        attenuation = 1 / (light.attenuation.x + d * (light.attenuation.y + d * light.attenuation.z));
        l /= d;
    }
    return l;
}

float3 Shade(float3 n, float3 v, float3 p)
{
    float3 total = vAmbient.rgb;
    for (int i = 0; i < MAX_LIGHTS; i++) {
        float attenuation;
        float3 l = LightVector(lights[i], p, attenuation);
        float nl = dot(n, l);
        float3 h = normalize(l + v);
        float specular = pow(saturate(dot(n, h)), fShininess) * (nl > 0 ? 1 : 0);
        float3 lit = lights[i].colour.rgb * (saturate(nl) * vDiffuse.rgb + specular * vSpecular.rgb);
        total += lit * attenuation * (i < lightCount ? 1 : 0);
    }
    return total;
}

float3 PerturbedNormal(VS_OUTPUT input)
{
    float3 n = normalize(input.normal);
    float3 t = normalize(input.tangent - n * dot(n, input.tangent));
    float3 b = cross(n, t);
    float3 m = tex2D(NormalSampler, input.uv).xyz * 2 - 1;
    return normalize(m.x * t + m.y * b + m.z * n);
}

float4 ScenePS(VS_OUTPUT input, uniform bool detail) : COLOR
{
    float3 n = PerturbedNormal(input);
    float3 v = normalize(vEye.xyz - input.worldPos);
    float4 albedo = tex2D(DiffuseSampler, input.uv);
    if (detail)
        albedo.rgb *= tex2D(DetailSampler, input.uv * 8).rgb * 2;
    float3 colour = albedo.rgb * Shade(n, v, input.worldPos);
    colour = lerp(vFogColour.rgb, colour, input.fog);
    return float4(colour, albedo.a);
}

struct SKY_OUTPUT
{
    float4 position : POSITION;
    float3 direction : TEXCOORD0;
};

SKY_OUTPUT SkyVS(float4 position : POSITION)
{
    SKY_OUTPUT o;
    o.position = mul(position, mWorldViewProj).xyww;
    o.direction = position.xyz;
    return o;
}

float4 SkyPS(float3 direction : TEXCOORD0) : COLOR
{
    float3 d = normalize(direction);
    float height = saturate(d.y * 0.5 + 0.5);
    float sun = pow(saturate(dot(d, normalize(float3(0.3, 0.6, 0.2)))), 64);
    float3 sky = lerp(vFogColour.rgb, float3(0.2, 0.35, 0.7), height) + sun;
    float angle = atan2(d.z, d.x) / (2 * PI) + 0.5;
    float bands = frac(angle * 12 + fTime * 0.01) < 0.5 ? 0.02 : 0;
    return float4(sky + bands, 1);
}

technique Scene
{
    pass Sky
    {
        VertexShader = compile vs_2_0 SkyVS();
        PixelShader = compile ps_2_0 SkyPS();
        ZEnable = true;
        ZWriteEnable = false;
        CullMode = None;
    }
    pass Geometry
    {
        VertexShader = compile vs_2_0 SceneVS(false);
        PixelShader = compile ps_3_0 ScenePS(true);
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = false;
    }
}

technique SceneWobble
{
    pass Geometry
    {
        VertexShader = compile vs_2_0 SceneVS(true);
        PixelShader = compile ps_3_0 ScenePS(false);
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = CCW;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}
