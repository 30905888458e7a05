float4 PS() : COLOR
{
    break;
    return 0;
}
