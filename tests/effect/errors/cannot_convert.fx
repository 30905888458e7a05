struct S { float x; };
float4 PS() : COLOR
{
    S s;
    float4 v = s;
    return v;
}
