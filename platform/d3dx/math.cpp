// The non-inline D3DX math: the documented D3DX formulas, row-vector convention.
#include <d3dx9math.h>

#include <cmath>

namespace {

// Takes the sixteen elements row by row, so the calls below read like the matrix on paper. With
// row vectors, a41 to a43 hold the translation.
D3DXMATRIX MakeRows(FLOAT a11, FLOAT a12, FLOAT a13, FLOAT a14, FLOAT a21, FLOAT a22, FLOAT a23, FLOAT a24,
                    FLOAT a31, FLOAT a32, FLOAT a33, FLOAT a34, FLOAT a41, FLOAT a42, FLOAT a43, FLOAT a44)
{
    return D3DXMATRIX(a11, a12, a13, a14, a21, a22, a23, a24, a31, a32, a33, a34, a41, a42, a43, a44);
}

// The three axes of a view basis put into the columns, with the eye's offsets in row 4.
D3DXMATRIX ViewFromAxes(const D3DXVECTOR3& xa, const D3DXVECTOR3& ya, const D3DXVECTOR3& za, const D3DXVECTOR3& eye)
{
    // For perpendicular unit axes the transposed basis is also its inverse, so this undoes the
    // camera's rotation. The dot products in row 4 then bring the eye to the origin: with the eye
    // at (0, 0, -5) and za = (0, 0, 1), _43 is 5 and the eye's z becomes -5 + 5 = 0.
    return MakeRows(xa.x, ya.x, za.x, 0,
                    xa.y, ya.y, za.y, 0,
                    xa.z, ya.z, za.z, 0,
                    -D3DXVec3Dot(&xa, &eye), -D3DXVec3Dot(&ya, &eye), -D3DXVec3Dot(&za, &eye), 1);
}

// Builds the view matrix around whatever direction is to become +z. The left-handed and
// right-handed variants share it and differ only in the sign of the direction they pass.
D3DXMATRIX LookAt(const D3DXVECTOR3* pEye, const D3DXVECTOR3* forward, const D3DXVECTOR3* pUp)
{
    D3DXVECTOR3 za, xa, ya;
    D3DXVec3Normalize(&za, forward);
    D3DXVec3Cross(&xa, pUp, &za);
    // The cross product has unit length only when up is perpendicular to za, so it is scaled here.
    // If up is parallel to za the product is zero, stays zero, and the resulting matrix cannot be
    // inverted.
    D3DXVec3Normalize(&xa, &xa);
    // No scaling is needed for ya, as za and xa are already perpendicular unit vectors.
    D3DXVec3Cross(&ya, &za, &xa);
    return ViewFromAxes(xa, ya, za, *pEye);
}

}  // namespace

// ---- vectors ---------------------------------------------------------------------------

D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV)
{
    FLOAT len = D3DXVec2Length(pV);
    *pOut = len > 0.0f ? *pV / len : D3DXVECTOR2(0, 0);  // a zero vector stays zero
    return pOut;
}

// Treats the input as the point (x, y, 0, 1): row 3 drops out and row 4 is added in full.
D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    const D3DXMATRIX& m = *pM;
    *pOut = D3DXVECTOR4(pV->x * m._11 + pV->y * m._21 + m._41, pV->x * m._12 + pV->y * m._22 + m._42,
                        pV->x * m._13 + pV->y * m._23 + m._43, pV->x * m._14 + pV->y * m._24 + m._44);
    return pOut;
}

// Projects back to w = 1 after the transform, so a result of (2, 4, z, 2) becomes (1, 2). The
// transformed w must not be zero.
D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    D3DXVECTOR4 v;
    D3DXVec2Transform(&v, pV, pM);
    *pOut = D3DXVECTOR2(v.x / v.w, v.y / v.w);
    return pOut;
}

// Leaves out row 4, so a translation has no effect on directions. The result is not scaled back to
// unit length.
D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    const D3DXMATRIX& m = *pM;
    *pOut = D3DXVECTOR2(pV->x * m._11 + pV->y * m._21, pV->x * m._12 + pV->y * m._22);
    return pOut;
}

// A zero vector gives zero instead of a division by zero; LookAt and the axis rotations rely on
// this. Input and output may be the same object, as in LookAt.
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    FLOAT len = D3DXVec3Length(pV);
    *pOut = len > 0.0f ? *pV / len : D3DXVECTOR3(0, 0, 0);
    return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    const D3DXMATRIX& m = *pM;
    // The inputs are copied first, so the result does not depend on whether the output overlaps
    // the vector.
    const FLOAT x = pV->x, y = pV->y, z = pV->z;
    *pOut = D3DXVECTOR4(x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
                        x * m._13 + y * m._23 + z * m._33 + m._43, x * m._14 + y * m._24 + z * m._34 + m._44);
    return pOut;
}

// The intermediate vector keeps w for the division, and it also allows the output to be the input
// vector.
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    D3DXVECTOR4 v;
    D3DXVec3Transform(&v, pV, pM);
    *pOut = D3DXVECTOR3(v.x / v.w, v.y / v.w, v.z / v.w);
    return pOut;
}

// For surface normals under uneven scaling, the caller has to pass the inverse transpose of the
// matrix; with the plain matrix they no longer stand perpendicular to the surface.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    const D3DXMATRIX& m = *pM;
    const FLOAT x = pV->x, y = pV->y, z = pV->z;
    *pOut = D3DXVECTOR3(x * m._11 + y * m._21 + z * m._31, x * m._12 + y * m._22 + z * m._32,
                        x * m._13 + y * m._23 + z * m._33);
    return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV)
{
    FLOAT len = D3DXVec4Length(pV);
    *pOut = len > 0.0f ? *pV / len : D3DXVECTOR4(0, 0, 0, 0);
    return pOut;
}

// Uses the given w instead of an assumed 1, so w = 0 ignores the translation row and w = 1 applies
// it fully. No division by w takes place.
D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    const D3DXMATRIX& m = *pM;
    const FLOAT x = pV->x, y = pV->y, z = pV->z, w = pV->w;
    *pOut = D3DXVECTOR4(x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
                        x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44);
    return pOut;
}

// ---- matrices --------------------------------------------------------------------------

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    // Works in a local copy so that a matrix can be transposed in place; writing straight to the
    // output would overwrite _12 before it was read for _21.
    D3DXMATRIX t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[r][c] = pM->m[c][r];
    *pOut = t;
    return pOut;
}

// With row vectors the product applies pM1 first and pM2 second.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    // The product is gathered here so that the output may be one of the inputs, which
    // D3DXMatrixRotationYawPitchRoll depends on.
    D3DXMATRIX p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.m[r][c] = pM1->m[r][0] * pM2->m[0][c] + pM1->m[r][1] * pM2->m[1][c] + pM1->m[r][2] * pM2->m[2][c] +
                        pM1->m[r][3] * pM2->m[3][c];
    *pOut = p;
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    D3DXMATRIX p;
    D3DXMatrixMultiply(&p, pM1, pM2);
    return D3DXMatrixTranspose(pOut, &p);
}

namespace {

// Cofactor expansion of the 4x4 matrix: the adjugate in `adj` and the determinant.
// Computed in double so that the inverse of a well-conditioned float matrix is exact to
// float precision.
double Adjugate(const D3DXMATRIX& a, double adj[4][4])
{
    // Flat copy in row order, so m[6] is _23. It relies on the sixteen floats lying one after
    // another from _11.
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = (&a._11)[i];
    double inv[16];
    // Each element of inv is a signed 3x3 determinant, stored already transposed. inv[4], in row 2
    // and column 1, leaves out the row and column of m[1], which is in row 1 and column 2. A
    // change to one index or sign here spoils the inverse for some matrices only.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    for (int i = 0; i < 16; ++i) adj[i / 4][i % 4] = inv[i];
    // Expands along the first row of the matrix, whose cofactors sit in the first column of inv
    // because of the transposition. For a diagonal of 2, 3, 4, 1, inv[0] is 12 and the determinant
    // is 2 * 12 = 24.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* pM)
{
    double adj[4][4];
    return static_cast<FLOAT>(Adjugate(*pM, adj));
}

// Divides the adjugate by the determinant: for the diagonal 2, 3, 4, 1 the first element is 12 /
// 24 = 0.5. When there is no inverse it returns null and leaves pOut untouched, so callers have to
// check the result.
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM)
{
    double adj[4][4];
    double det = Adjugate(*pM, adj);
    // Stored before the test, so the caller learns the determinant even when the inversion fails.
    // The pointer is optional.
    if (pDeterminant) *pDeterminant = static_cast<FLOAT>(det);
    // Only an exact zero counts as singular; a tiny determinant still goes through. The second
    // test catches infinity and NaN from bad or huge elements.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    double r = 1.0 / det;
    D3DXMATRIX out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<FLOAT>(adj[i][j] * r);
    *pOut = out;
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz)
{
    *pOut = MakeRows(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z)
{
    *pOut = MakeRows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return pOut;
}

// A positive quarter turn takes +y to +z, as row 2 becomes (0, 0, 1).
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT angle)
{
    FLOAT c = std::cos(angle), s = std::sin(angle);
    *pOut = MakeRows(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return pOut;
}

// A positive quarter turn takes +z to +x; the minus sign therefore sits in row 1, unlike in the X
// and Z versions.
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT angle)
{
    FLOAT c = std::cos(angle), s = std::sin(angle);
    *pOut = MakeRows(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle)
{
    FLOAT c = std::cos(angle), s = std::sin(angle);
    *pOut = MakeRows(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

// The terms hold for a unit axis, hence the normalization. With the axis (0, 0, 1) the first row
// reduces to (c, s, 0), the same as D3DXMatrixRotationZ. A zero axis leaves just c on the
// diagonal, which is not a rotation in general.
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, pV);
    FLOAT c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *pOut = MakeRows(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                     t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                     t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0,
                     0, 0, 0, 1);
    return pOut;
}

// Expects a unit quaternion and does not normalize it. For a quarter turn about z, z and w are
// both about 0.7071, so row 1 is (1 - 2 * 0.5, 2 * 0.5, 0) = (0, 1, 0).
D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ)
{
    const FLOAT x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
    *pOut = MakeRows(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                     2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                     2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                     0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll)
{
    // Roll about z first, then pitch about x, then yaw about y.
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    D3DXMatrixMultiply(pOut, &rz, &rx);
    // The output is also the left operand here, which works because D3DXMatrixMultiply finishes
    // the product before storing it.
    return D3DXMatrixMultiply(pOut, pOut, &ry);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp)
{
    // The target ends up on +z: from an eye at (0, 0, -5), the origin gets the view depth 5.
    D3DXVECTOR3 forward = *pAt - *pEye;
    *pOut = LookAt(pEye, &forward, pUp);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp)
{
    // The reversed direction becomes +z, so the target lies on -z: from an eye at (0, 0, 5), the
    // origin gets z = -5.
    D3DXVECTOR3 backward = *pEye - *pAt;
    *pOut = LookAt(pEye, &backward, pUp);
    return pOut;
}

// The 1 in _34 copies view z into w for the later division. With zn = 1 and zf = 2, _33 is 2 and
// _43 is -2, so z = 1 gives 0 / 1 = 0 and z = 2 gives 2 / 2 = 1. w and h measure the view at the
// near plane; they must not be zero, and zn and zf must differ.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    *pOut = MakeRows(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return pOut;
}

// Visible points have negative z here, so _34 is -1 to keep w positive. Depth still runs from 0 at
// -zn to 1 at -zf.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    *pOut = MakeRows(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    // fovy is the full vertical angle in radians: a right angle gives ys = 1. aspect is width over
    // height, so 16 / 9 narrows xs to 0.5625.
    FLOAT ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect;
    *pOut = MakeRows(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    FLOAT ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect;
    *pOut = MakeRows(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return pOut;
}

// The shift stands in row 3, where it is multiplied by z and then divided by w = z, so it is the
// same at each depth. For l = -1, r = 3 and zn = 1, _11 is 0.5 and _31 is -0.5, which sends x = 3
// on the near plane to 1 and x = -1 to -1.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf)
{
    *pOut = MakeRows(2 * zn / (r - l), 0, 0, 0, 0, 2 * zn / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t),
                     zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return pOut;
}

// The shift terms have the opposite sign to the left-handed version because they are multiplied by
// a negative z.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf)
{
    *pOut = MakeRows(2 * zn / (r - l), 0, 0, 0, 0, 2 * zn / (t - b), 0, 0, (l + r) / (r - l), (t + b) / (t - b),
                     zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return pOut;
}

// w stays 1, so size does not depend on depth. With zn = 1 and zf = 3, z = 3 gives 3 * 0.5 - 0.5 =
// 1.
D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    *pOut = MakeRows(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    *pOut = MakeRows(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zn - zf), 0, 0, 0, zn / (zn - zf), 1);
    return pOut;
}

// With w fixed at 1 the shift belongs in row 4, not in row 3 as for the perspective version. For l
// = 0 and r = 640, x = 0 maps to -1 and x = 640 to 1. Passing b larger than t flips y, as is usual
// for screen coordinates.
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf)
{
    *pOut = MakeRows(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                     (t + b) / (b - t), zn / (zn - zf), 1);
    return pOut;
}

// Differs from the left-handed version only in the sign of _33.
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf)
{
    *pOut = MakeRows(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zn - zf), 0, (l + r) / (l - r),
                     (t + b) / (b - t), zn / (zn - zf), 1);
    return pOut;
}

// ---- quaternions -----------------------------------------------------------------------

D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    // A zero quaternion stays zero and does not become the identity.
    FLOAT len = D3DXQuaternionLength(pQ);
    *pOut = len > 0.0f ? *pQ / len : D3DXQUATERNION(0, 0, 0, 0);
    return pOut;
}

// The argument order agrees with D3DXMatrixMultiply. Both operands are copied, so the output may
// be either of them. Two quarter turns about z, each with z = w = 0.7071, give z = 1 and w = 0, a
// half turn.
D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    // Hamilton product a * b with a = Q2, b = Q1: rotating by Q1 and then by Q2.
    const D3DXQUATERNION a = *pQ2, b = *pQ1;
    *pOut = D3DXQUATERNION(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
                           a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                           a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
                           a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
    return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, pV);
    // Half the angle is used because a quaternion acts twice in a rotation; a half turn about z is
    // (0, 0, 1, 0).
    FLOAT s = std::sin(angle / 2);
    *pOut = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle / 2));
    return pOut;
}

// Expects a pure rotation; scaling in the matrix distorts the result. Each branch first finds one
// component from the diagonal, with s four times its size, and gets the others by dividing by s.
// The branches exist to keep s away from zero.
D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    const D3DXMATRIX& m = *pM;
    FLOAT trace = m._11 + m._22 + m._33;
    D3DXQUATERNION q;
    // For a rotation the trace is 4 * w * w - 1, so a positive trace means that w is larger than
    // 0.5 in size and a good divisor.
    if (trace > 0) {
        FLOAT s = std::sqrt(trace + 1.0f) * 2;
        q = D3DXQUATERNION((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, s / 4);
    } else if (m._11 >= m._22 && m._11 >= m._33) {
        FLOAT s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2;
        q = D3DXQUATERNION(s / 4, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s);
    } else if (m._22 >= m._33) {
        FLOAT s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2;
        q = D3DXQUATERNION((m._12 + m._21) / s, s / 4, (m._23 + m._32) / s, (m._31 - m._13) / s);
    } else {
        // A half turn about z lands here: the diagonal is -1, -1, 1, s is 4, and the result is z =
        // 1, w = 0.
        FLOAT s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2;
        q = D3DXQUATERNION((m._13 + m._31) / s, (m._23 + m._32) / s, s / 4, (m._12 - m._21) / s);
    }
    *pOut = q;
    return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2, FLOAT t)
{
    // Interpolates along the shorter arc.
    FLOAT d = D3DXQuaternionDot(pQ1, pQ2);
    D3DXQUATERNION q2 = *pQ2;
    // A quaternion and its negative describe the same rotation, so flipping one input removes the
    // long way round without changing the end orientation.
    if (d < 0) {
        d = -d;
        q2 = -q2;
    }
    // Plain linear weights stay in use for nearly equal inputs, where the sine below would
    // approach zero. The limit also keeps acos away from a dot product that rounding has pushed
    // above 1.
    FLOAT k1 = 1 - t, k2 = t;
    if (d < 0.9999f) {
        // The dot product is the cosine of the angle only for unit quaternions, so the inputs
        // should be normalized. For d = 0 and t = 0.5 both weights come to about 0.7071.
        FLOAT theta = std::acos(d), s = std::sin(theta);
        k1 = std::sin((1 - t) * theta) / s;
        k2 = std::sin(t * theta) / s;
    }
    *pOut = *pQ1 * k1 + q2 * k2;
    return pOut;
}

// ---- planes ----------------------------------------------------------------------------

D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP)
{
    // Only the normal counts for the length, but d is divided too, so the plane stays where it is:
    // (0, 3, 4, 10) becomes (0, 0.6, 0.8, 2).
    FLOAT len = std::sqrt(pP->a * pP->a + pP->b * pP->b + pP->c * pP->c);
    *pOut = len > 0 ? D3DXPLANE(pP->a / len, pP->b / len, pP->c / len, pP->d / len) : D3DXPLANE(0, 0, 0, 0);
    return pOut;
}

// Chooses d so that the point satisfies ax + by + cz + d = 0: the point (0, 5, 0) with the normal
// (0, 1, 0) gives d = -5. The normal is taken as it is, so plane distances are true lengths only
// if it has unit length.
D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal)
{
    *pOut = D3DXPLANE(pNormal->x, pNormal->y, pNormal->z, -D3DXVec3Dot(pPoint, pNormal));
    return pOut;
}
