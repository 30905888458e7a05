float4 PS() : COLOR
{
    return foo;
}
