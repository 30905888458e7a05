void F(out float x) { x = 1; }
float4 PS() : COLOR
{
    F(2);
    return 0;
}
