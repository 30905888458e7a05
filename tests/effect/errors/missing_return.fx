float F(float x)
{
    if (x > 0) return 1;
}
