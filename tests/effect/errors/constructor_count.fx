float4 PS() : COLOR
{
    return float4(1, 2, 3);
}
