float4 PS() : COLOR
{
    float a[2] = {1, 2};
    return a[2];
}
