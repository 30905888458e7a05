float4 PS(float2 uv : TEXCOORD0) : COLOR
{
    return uv.xyz.xyzw;
}
