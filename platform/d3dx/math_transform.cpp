// D3DX transformation builders, array transforms, splines, plane transform, colour
// adjustment and 16-bit floats.
#include <d3dx9math.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX Translation(FLOAT x, FLOAT y, FLOAT z)
{
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}

// A null quaternion means no rotation, which lets the builders pass optional arguments straight
// through.
D3DXMATRIX Rotation(const D3DXQUATERNION* q)
{
    D3DXMATRIX m;
    return q ? *D3DXMatrixRotationQuaternion(&m, q) : Identity();
}

// Both the 3D and the 2D builder come down to this product.
D3DXMATRIX Compose(const D3DXVECTOR3& scalingCenter, const D3DXMATRIX& scalingRotation, const D3DXVECTOR3& scaling,
                   const D3DXVECTOR3& rotationCenter, const D3DXMATRIX& rotation, const D3DXVECTOR3& translation)
{
    D3DXMATRIX scalingRotationInverse, s;
    D3DXMatrixTranspose(&scalingRotationInverse, &scalingRotation);  // a pure rotation
    D3DXMatrixScaling(&s, scaling.x, scaling.y, scaling.z);
    // D3DX uses row vectors, so the leftmost factor acts first: move the scaling centre to the
    // origin, turn into the scaling axes, scale, turn back, move back, rotate about the rotation
    // centre, then translate. With scaling centre x = 1 and scale 2, a point at x = 3 goes to 2,
    // then 4, then 5.
    return Translation(-scalingCenter.x, -scalingCenter.y, -scalingCenter.z) * scalingRotationInverse * s *
           scalingRotation * Translation(scalingCenter.x, scalingCenter.y, scalingCenter.z) *
           Translation(-rotationCenter.x, -rotationCenter.y, -rotationCenter.z) * rotation *
           Translation(rotationCenter.x, rotationCenter.y, rotationCenter.z) *
           Translation(translation.x, translation.y, translation.z);
}

D3DXVECTOR3 Or(const D3DXVECTOR3* v, const D3DXVECTOR3& otherwise) { return v ? *v : otherwise; }
// The fallback also fills z when v is given: 0 suits centres and translations, while 1 for scaling
// leaves z unscaled.
D3DXVECTOR3 Lift(const D3DXVECTOR2* v, FLOAT otherwise) { return v ? D3DXVECTOR3(v->x, v->y, otherwise) : D3DXVECTOR3(otherwise, otherwise, otherwise); }

D3DXMATRIX RotationZ(FLOAT angle)
{
    D3DXMATRIX m;
    return *D3DXMatrixRotationZ(&m, angle);
}

// Strides are in bytes, so the vectors may sit inside larger vertex records: with a stride of 32,
// item 3 starts 96 bytes in. The index is widened before multiplying so that a 64-bit build
// doesn't wrap at 32 bits. With n = 0 nothing is touched and out is still returned.
template <typename Out, typename In, typename F>
Out* ForEach(Out* out, UINT outStride, const In* in, UINT inStride, UINT n, F f)
{
    for (UINT i = 0; i < n; ++i) {
        Out* o = reinterpret_cast<Out*>(reinterpret_cast<unsigned char*>(out) + std::size_t(i) * outStride);
        const In* v = reinterpret_cast<const In*>(reinterpret_cast<const unsigned char*>(in) + std::size_t(i) * inStride);
        f(o, v);
    }
    return out;
}

// The weights are 1 - f - g for v1, f for v2 and g for v3, so f = g = 0.25 gives v1 half the
// weight. Nothing is clamped; values outside the triangle extrapolate.
template <typename V>
V BaryCentric(const V& v1, const V& v2, const V& v3, FLOAT f, FLOAT g)
{
    return v1 + (v2 - v1) * f + (v3 - v1) * g;
}

// The curve passes through v1 at s = 0 and v2 at s = 1; v0 and v3 only shape the slopes there, (v2
// - v0) / 2 and (v3 - v1) / 2. For values 0, 1, 2, 3 and s = 0.5 the sum is 2 + 1 + 0 + 0, halved
// to 1.5.
template <typename V>
V CatmullRom(const V& v0, const V& v1, const V& v2, const V& v3, FLOAT s)
{
    const FLOAT s2 = s * s, s3 = s2 * s;
    return (v1 * 2.0f + (v2 - v0) * s + (v0 * 2.0f - v1 * 5.0f + v2 * 4.0f - v3) * s2 +
            (v1 * 3.0f - v0 - v2 * 3.0f + v3) * s3) * 0.5f;
}

// Runs from v1 to v2 with tangents t1 and t2 at the ends. At s = 0.5 the four weights are 0.5,
// 0.125, 0.5 and -0.125; at s = 0 and s = 1 the tangent weights vanish.
template <typename V>
V Hermite(const V& v1, const V& t1, const V& v2, const V& t2, FLOAT s)
{
    const FLOAT s2 = s * s, s3 = s2 * s;
    return v1 * (2 * s3 - 3 * s2 + 1) + t1 * (s3 - 2 * s2 + s) + v2 * (-2 * s3 + 3 * s2) + t2 * (s3 - s2);
}

// Works on a copy so that the caller's plane stays as it is. Normalizing scales d along with the
// normal, so the plane itself doesn't move.
D3DXPLANE Normalized(const D3DXPLANE* p)
{
    D3DXPLANE n;
    return *D3DXPlaneNormalize(&n, p);
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter,
                                            const D3DXQUATERNION* pScalingRotation, const D3DXVECTOR3* pScaling,
                                            const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation,
                                            const D3DXVECTOR3* pTranslation)
{
    // Each omitted argument falls back to the value that has no effect: 0 for centres and
    // translation, 1 for scaling, identity for rotations.
    const D3DXVECTOR3 zero(0, 0, 0), one(1, 1, 1);
    *pOut = Compose(Or(pScalingCenter, zero), Rotation(pScalingRotation), Or(pScaling, one), Or(pRotationCenter, zero),
                    Rotation(pRotation), Or(pTranslation, zero));
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* pOut, const D3DXVECTOR2* pScalingCenter,
                                              FLOAT ScalingRotation, const D3DXVECTOR2* pScaling,
                                              const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                              const D3DXVECTOR2* pTranslation)
{
    *pOut = Compose(Lift(pScalingCenter, 0), RotationZ(ScalingRotation), Lift(pScaling, 1), Lift(pRotationCenter, 0),
                    RotationZ(Rotation), Lift(pTranslation, 0));
    return pOut;
}

// A uniform scale looks the same along any axes, so no scaling rotation is needed. Scaling is
// about the origin; the rotation centre affects the rotation alone.
D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT Scaling, const D3DXVECTOR3* pRotationCenter,
                                                  const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation)
{
    const D3DXVECTOR3 zero(0, 0, 0);
    *pOut = Compose(zero, Identity(), D3DXVECTOR3(Scaling, Scaling, Scaling), Or(pRotationCenter, zero),
                    ::Rotation(pRotation), Or(pTranslation, zero));
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation2D(D3DXMATRIX* pOut, FLOAT Scaling,
                                                    const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                                    const D3DXVECTOR2* pTranslation)
{
    *pOut = Compose(D3DXVECTOR3(0, 0, 0), Identity(), D3DXVECTOR3(Scaling, Scaling, 1), Lift(pRotationCenter, 0),
                    RotationZ(Rotation), Lift(pTranslation, 0));
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane)
{
    // The factor 2 in the formula below holds only for a normal of unit length.
    const D3DXPLANE p = Normalized(pPlane);
    const FLOAT n[4] = {p.a, p.b, p.c, p.d};
    // Subtracts twice the signed distance along the normal. The last column stays (0, 0, 0, 1), so
    // w is preserved. For the plane y = 1, that is (0, 1, 0, -1), m[1][1] is -1 and m[3][1] is 2,
    // so y = 3 maps to -3 + 2 = -1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pOut->m[r][c] = (r == c ? 1.0f : 0.0f) - (c < 3 ? 2.0f * n[r] * n[c] : 0.0f);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane)
{
    const D3DXPLANE p = Normalized(pPlane);
    const FLOAT n[4] = {p.a, p.b, p.c, p.d};
    const FLOAT l[4] = {pLight->x, pLight->y, pLight->z, pLight->w};
    // The light's w selects its kind: 0 for a direction, 1 for a position.
    const FLOAT d = n[0] * l[0] + n[1] * l[1] + n[2] * l[2] + n[3] * l[3];
    // A point v becomes d * v - (v . plane) * light, and the result needs a divide by w. With
    // plane y = 0 and a light at (0, 4, 0, 1), d is 4; the point (1, 2, 0, 1) gives (4, 0, 0, 2),
    // which is (2, 0, 0). Points on the plane are just scaled by d, so they stay in place.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pOut->m[r][c] = (r == c ? d : 0.0f) - n[r] * l[c];
    return pOut;
}

// The input is taken as (x, y, 0, 1) and all four results are kept, without a divide by w.
D3DXVECTOR4* WINAPI D3DXVec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n)
{
    return ForEach(pOut, OutStride, pV, VStride, n, [pM](D3DXVECTOR4* o, const D3DXVECTOR2* v) { D3DXVec2Transform(o, v, pM); });
}
// The Coord form divides by the resulting w, so projection matrices can be used with a
// two-component output.
D3DXVECTOR2* WINAPI D3DXVec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV,
                                                UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return ForEach(pOut, OutStride, pV, VStride, n, [pM](D3DXVECTOR2* o, const D3DXVECTOR2* v) { D3DXVec2TransformCoord(o, v, pM); });
}
// The Normal form treats w as 0, so the matrix's translation has no effect. Lengths are not
// restored to 1 afterwards.
D3DXVECTOR2* WINAPI D3DXVec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV,
                                                 UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return ForEach(pOut, OutStride, pV, VStride, n, [pM](D3DXVECTOR2* o, const D3DXVECTOR2* v) { D3DXVec2TransformNormal(o, v, pM); });
}
D3DXVECTOR4* WINAPI D3DXVec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n)
{
    return ForEach(pOut, OutStride, pV, VStride, n, [pM](D3DXVECTOR4* o, const D3DXVECTOR3* v) { D3DXVec3Transform(o, v, pM); });
}
D3DXVECTOR3* WINAPI D3DXVec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV,
                                                UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return ForEach(pOut, OutStride, pV, VStride, n, [pM](D3DXVECTOR3* o, const D3DXVECTOR3* v) { D3DXVec3TransformCoord(o, v, pM); });
}
D3DXVECTOR3* WINAPI D3DXVec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV,
                                                 UINT VStride, const D3DXMATRIX* pM, UINT n)
{
    return ForEach(pOut, OutStride, pV, VStride, n, [pM](D3DXVECTOR3* o, const D3DXVECTOR3* v) { D3DXVec3TransformNormal(o, v, pM); });
}
// The vector's own w takes part, so w = 0 ignores translation and w = 1 applies it.
D3DXVECTOR4* WINAPI D3DXVec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR4* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n)
{
    return ForEach(pOut, OutStride, pV, VStride, n, [pM](D3DXVECTOR4* o, const D3DXVECTOR4* v) { D3DXVec4Transform(o, v, pM); });
}

// Defines the three public curve functions for one vector size. The templates return by value, so
// the result is complete before *pOut is written and pOut may be one of the inputs.
#define D3DX_SPLINES(V, N)                                                                                            \
    V* WINAPI D3DXVec##N##BaryCentric(V* pOut, const V* pV1, const V* pV2, const V* pV3, FLOAT f, FLOAT g)            \
    {                                                                                                                 \
        *pOut = BaryCentric(*pV1, *pV2, *pV3, f, g);                                                                  \
        return pOut;                                                                                                  \
    }                                                                                                                 \
    V* WINAPI D3DXVec##N##CatmullRom(V* pOut, const V* pV0, const V* pV1, const V* pV2, const V* pV3, FLOAT s)        \
    {                                                                                                                 \
        *pOut = CatmullRom(*pV0, *pV1, *pV2, *pV3, s);                                                                \
        return pOut;                                                                                                  \
    }                                                                                                                 \
    V* WINAPI D3DXVec##N##Hermite(V* pOut, const V* pV1, const V* pT1, const V* pV2, const V* pT2, FLOAT s)           \
    {                                                                                                                 \
        *pOut = Hermite(*pV1, *pT1, *pV2, *pT2, s);                                                                   \
        return pOut;                                                                                                  \
    }
D3DX_SPLINES(D3DXVECTOR2, 2)
D3DX_SPLINES(D3DXVECTOR3, 3)
D3DX_SPLINES(D3DXVECTOR4, 4)
#undef D3DX_SPLINES

void WINAPI D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle)
{
    // Either output may be null. The axis is the quaternion's vector part as it stands, not
    // normalized: for a unit quaternion its length is the sine of half the angle.
    if (pAxis) *pAxis = D3DXVECTOR3(pQ->x, pQ->y, pQ->z);
    // For a unit quaternion w is the cosine of half the angle, so w = 0 gives pi. The clamp keeps
    // a w slightly beyond 1 through rounding from making acos return NaN.
    if (pAngle) *pAngle = 2.0f * std::acos(pQ->w < -1.0f ? -1.0f : pQ->w > 1.0f ? 1.0f : pQ->w);
}

// Multiplies the plane as a row vector by pM, without normalizing the result. To move a plane
// along with points, pM must be the inverse transpose of the matrix applied to those points.
D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM)
{
    const D3DXPLANE p = *pP;  // pOut may be pP
    const D3DXMATRIX& m = *pM;
    *pOut = D3DXPLANE(p.a * m._11 + p.b * m._21 + p.c * m._31 + p.d * m._41,
                      p.a * m._12 + p.b * m._22 + p.c * m._32 + p.d * m._42,
                      p.a * m._13 + p.b * m._23 + p.c * m._33 + p.d * m._43,
                      p.a * m._14 + p.b * m._24 + p.c * m._34 + p.d * m._44);
    return pOut;
}

D3DXPLANE* WINAPI D3DXPlaneTransformArray(D3DXPLANE* pOut, UINT OutStride, const D3DXPLANE* pP, UINT PStride,
                                          const D3DXMATRIX* pM, UINT n)
{
    return ForEach(pOut, OutStride, pP, PStride, n, [pM](D3DXPLANE* o, const D3DXPLANE* p) { D3DXPlaneTransform(o, p, pM); });
}

D3DXCOLOR* WINAPI D3DXColorAdjustSaturation(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s)
{
    const D3DXCOLOR c = *pC;
    // The weights sum to 1, so a grey colour is unaffected. s = 0 gives grey, 1 the input, and
    // more than 1 exaggerates, without clamping. Pure red at s = 0.5 has grey 0.2125 and becomes
    // about (0.606, 0.106, 0.106).
    const FLOAT grey = c.r * 0.2125f + c.g * 0.7154f + c.b * 0.0721f;
    *pOut = D3DXCOLOR(grey + s * (c.r - grey), grey + s * (c.g - grey), grey + s * (c.b - grey), c.a);
    return pOut;
}

D3DXCOLOR* WINAPI D3DXColorAdjustContrast(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT c)
{
    const D3DXCOLOR in = *pC;
    *pOut = D3DXCOLOR(0.5f + c * (in.r - 0.5f), 0.5f + c * (in.g - 0.5f), 0.5f + c * (in.b - 0.5f), in.a);
    return pOut;
}

D3DXFLOAT16* WINAPI D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n)
{
    for (UINT i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &pIn[i], 4);
        const std::uint32_t sign = (bits >> 16) & 0x8000u;
        // With the sign removed, the bit patterns of floats sort like integers, so the ranges
        // below are told apart by plain comparisons.
        const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
        std::uint32_t half;
        if (magnitude > 0x7F800000u) {
            half = 0x7E00u | ((magnitude >> 13) & 0x3FFu);  // NaN, quiet, payload kept where it fits
        } else if (magnitude >= 0x477FF000u) {
            // The threshold is 65520, halfway between 65504, the largest finite half, and 65536;
            // the tie rounds up to infinity.
            half = 0x7C00u;  // rounds past 65504, or infinity
        } else if (magnitude >= 0x38800000u) {
            // Normal: rebias the exponent, round the 13 dropped bits to nearest even.
            const std::uint32_t m = magnitude - 0x38000000u;
            // Adding 0xFFF plus the lowest kept bit carries on a tie only if that bit is odd. A
            // carry out of the mantissa correctly raises the exponent. For 1.0, 0x3F800000 less
            // 0x38000000 is 0x07800000, which shifts down to 0x3C00.
            half = (m + 0xFFFu + ((m >> 13) & 1u)) >> 13;
        } else if (magnitude > 0x33000000u) {
            // Subnormal half: shift the mantissa with its implicit bit into place.
            const std::uint32_t exponent = magnitude >> 23;
            const std::uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
            const std::uint32_t shift = 126u - exponent;  // 14..24
            // The result counts units of 2^-24. For an input of 2^-15 the exponent is 112 and the
            // shift 14, so 0x800000 becomes 0x200, or 512 units.
            const std::uint32_t kept = mantissa >> shift;
            const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
            const std::uint32_t halfway = 1u << (shift - 1);
            // Ties go to the even value. Rounding up from 0x3FF gives 0x400, which is the smallest
            // normal half, so that carry needs no special case.
            half = kept + ((rest > halfway || (rest == halfway && (kept & 1u))) ? 1u : 0u);
        } else {
            // Exactly half the smallest subnormal also lands here, since the tie goes to even 0.
            // The sign is added below, so negative zero survives.
            half = 0;  // below half the smallest subnormal
        }
        pOut[i].value = static_cast<WORD>(sign | half);
    }
    return pOut;
}

FLOAT* WINAPI D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n)
{
    for (UINT i = 0; i < n; ++i) {
        const std::uint32_t h = pIn[i].value;
        const std::uint32_t sign = (h & 0x8000u) << 16;
        const std::uint32_t exponent = (h >> 10) & 0x1Fu;
        const std::uint32_t mantissa = h & 0x3FFu;
        std::uint32_t bits;
        if (exponent == 31) {
            // A zero mantissa gives infinity; otherwise the NaN payload moves to the top of the
            // wider mantissa.
            bits = sign | 0x7F800000u | (mantissa << 13);
        } else if (exponent != 0) {
            // The two exponent biases are 127 and 15, hence 112. For 0x3C00 the exponent 15
            // becomes 127, giving 0x3F800000, which is 1.0.
            bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
        } else {
            // Covers zero and subnormals. The product is exact, because the mantissa has at most
            // 10 bits and the result is a normal float or zero: 0x0001 gives 2^-24.
            const float value = static_cast<float>(mantissa) * (1.0f / 16777216.0f);  // m x 2^-24
            std::memcpy(&bits, &value, 4);
            // The value above is never negative, so its sign bit is free; 0x8000 thus becomes
            // negative zero.
            bits |= sign;
        }
        std::memcpy(&pOut[i], &bits, 4);
    }
    return pOut;
}
