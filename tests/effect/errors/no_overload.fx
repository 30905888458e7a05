float4 PS() : COLOR
{
    return dot(1, 2, 3);
}
