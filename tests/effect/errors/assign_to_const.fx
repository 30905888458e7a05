float4 PS() : COLOR
{
    const float k = 1;
    k = 2;
    return k;
}
