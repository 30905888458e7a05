float4 PS() : COLOR
{
    if (true) {
        return 1;
