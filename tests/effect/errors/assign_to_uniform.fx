float4 vCol;
float4 PS() : COLOR
{
    vCol = 1;
    return vCol;
}
