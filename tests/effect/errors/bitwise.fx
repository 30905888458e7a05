float4 PS() : COLOR
{
    int a = 1;
    return a << 2;
}
