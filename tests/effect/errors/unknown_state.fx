technique T
{
    pass P { ZEnabled = true; }
}
