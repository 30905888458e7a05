float4 PS() : COLOR
{
    float f = 1;
    return f(2);
}
