// D3DX geometry math: projection to and from the screen, matrix decomposition, planes
// through points, and ray tests against triangles, spheres and boxes.
#include <d3dx9math.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// world x view x projection, a null matrix counting as the identity.
D3DXMATRIX Combined(const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (pWorld) m = *pWorld;
    // Vectors are rows multiplied from the left, so world must come first and projection last;
    // swapping two factors gives a different transform.
    if (pView) D3DXMatrixMultiply(&m, &m, pView);
    if (pProjection) D3DXMatrixMultiply(&m, &m, pProjection);
    return m;
}

}  // namespace

// Applies the combined matrix, with the divide by w done inside D3DXVec3TransformCoord, then maps
// the -1 to 1 range onto the viewport. With a null viewport the result stays in that range's
// coordinates.
D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                    const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    const D3DXMATRIX m = Combined(pProjection, pView, pWorld);
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, pV, &m);
    if (pViewport) {
        const D3DVIEWPORT9& vp = *pViewport;
        clip.x = static_cast<FLOAT>(vp.X) + (1.0f + clip.x) * static_cast<FLOAT>(vp.Width) * 0.5f;
        // Y is flipped because screen rows grow downward. With Y 0 and Height 600, y = 1 gives row
        // 0, y = 0 gives 300 and y = -1 gives 600.
        clip.y = static_cast<FLOAT>(vp.Y) + (1.0f - clip.y) * static_cast<FLOAT>(vp.Height) * 0.5f;
        clip.z = vp.MinZ + clip.z * (vp.MaxZ - vp.MinZ);
    }
    *pOut = clip;
    return pOut;
}

// Reverses D3DXVec3Project: the viewport mapping is undone first, then the combined matrix is
// inverted and applied. Returns null, with pOut unwritten, when the matrix has no inverse or the
// viewport would cause a division by zero.
D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                      const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    D3DXMATRIX m = Combined(pProjection, pView, pWorld);
    if (!D3DXMatrixInverse(&m, nullptr, &m)) return nullptr;
    D3DXVECTOR3 clip = *pV;
    if (pViewport) {
        const D3DVIEWPORT9& vp = *pViewport;
        if (vp.Width == 0 || vp.Height == 0 || vp.MaxZ == vp.MinZ) return nullptr;
        // With X 0 and Width 800, a screen x of 600 becomes 2 * 600 / 800 - 1 = 0.5.
        clip.x = 2.0f * (pV->x - static_cast<FLOAT>(vp.X)) / static_cast<FLOAT>(vp.Width) - 1.0f;
        clip.y = 1.0f - 2.0f * (pV->y - static_cast<FLOAT>(vp.Y)) / static_cast<FLOAT>(vp.Height);
        clip.z = (pV->z - vp.MinZ) / (vp.MaxZ - vp.MinZ);
    }
    D3DXVec3TransformCoord(pOut, &clip, &m);
    return pOut;
}

// Each scale is the length of one of the upper three rows; dividing the rows by their scales
// leaves a rotation, provided the rows are perpendicular. Translation is the fourth row. Outputs
// are written only after the checks have passed.
HRESULT WINAPI D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation,
                                   D3DXVECTOR3* pOutTranslation, const D3DXMATRIX* pM)
{
    if (!pOutScale || !pOutRotation || !pOutTranslation || !pM) return D3DERR_INVALIDCALL;
    const D3DXMATRIX& m = *pM;
    D3DXVECTOR3 rows[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
    D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
    if (scale.x == 0 || scale.y == 0 || scale.z == 0) return D3DERR_INVALIDCALL;
    // A mirroring matrix: the reflection goes into the z scale so the rest is a rotation.
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &rows[0], &rows[1]);
    // Rows (2,0,0), (0,3,0), (0,0,-4) give a cross product of (0,0,6) and a dot product of -24, so
    // the z scale becomes -4 and the third row becomes (0,0,1). A mirror along x ends up in z too.
    if (D3DXVec3Dot(&cross, &rows[2]) < 0) scale.z = -scale.z;
    D3DXMATRIX rotation;
    D3DXMatrixIdentity(&rotation);
    const FLOAT s[3] = {scale.x, scale.y, scale.z};
    for (int r = 0; r < 3; ++r) {
        rotation.m[r][0] = m.m[r][0] / s[r];
        rotation.m[r][1] = m.m[r][1] / s[r];
        rotation.m[r][2] = m.m[r][2] / s[r];
    }
    D3DXQuaternionRotationMatrix(pOutRotation, &rotation);
    *pOutScale = scale;
    *pOutTranslation = D3DXVECTOR3(m._41, m._42, m._43);
    return S_OK;
}

// Combines three half-angle rotations, in radians: roll about z acts first, then pitch about x,
// then yaw about y.
D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll)
{
    const FLOAT cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
    const FLOAT cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
    const FLOAT cr = std::cos(roll * 0.5f), sr = std::sin(roll * 0.5f);
    *pOut = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                           cy * cp * cr + sy * sp * sr);
    return pOut;
}

// The normal is the cross product of the edges pV1-pV2 and pV1-pV3, so swapping two points turns
// the plane round. (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,1).
D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                      const D3DXVECTOR3* pV3)
{
    const D3DXVECTOR3 e1 = *pV2 - *pV1, e2 = *pV3 - *pV1;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(pOut, pV1, &n);
}

D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                           const D3DXVECTOR3* pV2)
{
    const D3DXVECTOR3 d = *pV2 - *pV1;
    const FLOAT denom = D3DXPlaneDotNormal(pP, &d);
    // A line parallel to the plane, or lying in it, has no single crossing point.
    if (denom == 0) return nullptr;
    // t is not clamped, so the hit may lie beyond either point. For the plane z = 5 and points at
    // z 0 and z 2, t is 5 / 2 = 2.5.
    const FLOAT t = -D3DXPlaneDotCoord(pP, pV1) / denom;
    *pOut = *pV1 + d * t;
    return pOut;
}

// The hit is p0 + u * (p1 - p0) + v * (p2 - p0), and the distance counts in lengths of pRayDir.
// Both faces of the triangle can be hit, since det may have either sign. The three outputs are
// optional and written only on a hit.
BOOL WINAPI D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                             const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                             FLOAT* pDist)
{
    // Moeller-Trumbore, solved in double so thin triangles do not lose their hits.
    const double e1[3] = {p1->x - p0->x, p1->y - p0->y, p1->z - p0->z};
    const double e2[3] = {p2->x - p0->x, p2->y - p0->y, p2->z - p0->z};
    const double d[3] = {pRayDir->x, pRayDir->y, pRayDir->z};
    auto cross = [](const double* a, const double* b, double* o) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double pv[3];
    cross(d, e2, pv);
    const double det = dot(e1, pv);
    // Zero means the ray is parallel to the triangle or the triangle has no area.
    if (det == 0) return FALSE;
    const double inv = 1.0 / det;
    const double t[3] = {pRayPos->x - p0->x, pRayPos->y - p0->y, pRayPos->z - p0->z};
    const double u = dot(t, pv) * inv;
    if (u < 0 || u > 1) return FALSE;
    double q[3];
    cross(t, e1, q);
    const double v = dot(d, q) * inv;
    if (v < 0 || u + v > 1) return FALSE;
    const double dist = dot(e2, q) * inv;
    if (dist < 0) return FALSE;
    if (pU) *pU = static_cast<FLOAT>(u);
    if (pV) *pV = static_cast<FLOAT>(v);
    if (pDist) *pDist = static_cast<FLOAT>(dist);
    return TRUE;
}

BOOL WINAPI D3DXSphereBoundProbe(const D3DXVECTOR3* pCenter, FLOAT Radius, const D3DXVECTOR3* pRayPosition,
                                 const D3DXVECTOR3* pRayDirection)
{
    const D3DXVECTOR3 toCenter = *pCenter - *pRayPosition;
    const FLOAT c = D3DXVec3LengthSq(&toCenter) - Radius * Radius;
    if (c <= 0) return TRUE;  // the ray starts inside
    const FLOAT b = D3DXVec3Dot(&toCenter, pRayDirection);
    if (b <= 0) return FALSE;  // the sphere is behind
    const FLOAT a = D3DXVec3LengthSq(pRayDirection);
    // Discriminant of the ray-sphere quadratic; the direction need not be unit length. Centre 5
    // ahead, radius 1, direction length 2: c = 24, b = 10, a = 4, and 100 - 96 = 4 is a hit.
    return b * b - a * c >= 0 ? TRUE : FALSE;
}

// Intersects the ray's parameter range with the slab of each axis in turn; the box is hit if some
// range is left.
BOOL WINAPI D3DXBoxBoundProbe(const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax, const D3DXVECTOR3* pRayPosition,
                              const D3DXVECTOR3* pRayDirection)
{
    const FLOAT lo[3] = {pMin->x, pMin->y, pMin->z}, hi[3] = {pMax->x, pMax->y, pMax->z};
    const FLOAT o[3] = {pRayPosition->x, pRayPosition->y, pRayPosition->z};
    const FLOAT d[3] = {pRayDirection->x, pRayDirection->y, pRayDirection->z};
    // Starting at 0 rather than minus infinity rejects boxes behind the ray.
    FLOAT tNear = 0, tFar = std::numeric_limits<FLOAT>::infinity();
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this slab cannot be divided by d; it misses unless its origin lies
        // between the two faces.
        if (d[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return FALSE;
            continue;
        }
        FLOAT t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        // A negative direction meets the high face first. Slab 1 to 3, origin 5, direction -1: t0
        // = 4 and t1 = 2 are swapped.
        if (t0 > t1) std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return FALSE;
    }
    return TRUE;
}
