// Included by include_and_macros.fx.
#define TINT(c) ((c) * float4(1, 0.5, 0.25, 1))
static const float kCells = 8;

float4 Checker(float2 uv)
{
    float2 cell = floor(uv * kCells);
    return fmod(cell.x + cell.y, 2) == 0 ? 1 : 0;
}
