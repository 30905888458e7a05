// D3DX geometry math: projection round trips, decomposition round trips, planes and ray
// tests against cases worked out by hand.
#include <d3dx9math.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares vectors within a tolerance, as the checks of projection, decomposition, planes and ray
// hits need. Where an operation has an inverse, the tests go there and back and expect the
// starting value, which needs no table of results. The other cases use small numbers whose answers
// can be found by hand. Inputs that have no answer, such as singular matrices and parallel lines,
// must be reported through the return value.
void ExpectVecNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tol, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(D3DXGeometryMath, ProjectMapsThroughTheViewportAndUnprojectInvertsIt)
{
    // The viewport is off the origin and uses part of the depth range, so a forgotten offset or
    // depth scale changes the result.
    const D3DVIEWPORT9 vp = {10, 20, 640, 480, 0.25f, 0.75f};
    D3DXMATRIX proj, view, world;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 3, 640.0f / 480.0f, 1.0f, 100.0f);
    D3DXVECTOR3 eye(2, 3, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixRotationY(&world, 0.7f);

    // Null matrices are identities: with all three null, clip space is object space.
    D3DXVECTOR3 out, in(0.5f, -0.5f, 0.5f);
    D3DXVec3Project(&out, &in, &vp, nullptr, nullptr, nullptr);
    // x is 10 + (1 + 0.5) * 320 = 490. Screen y runs downwards, so -0.5 gives 20 + (1 + 0.5) * 240
    // = 380. Depth is 0.25 + 0.5 * (0.75 - 0.25) = 0.5.
    ExpectVecNear(out, D3DXVECTOR3(10 + 1.5f * 320, 20 + 1.5f * 240, 0.5f), 1e-4f, "identity projection");

    struct Case {
        const char* name;
        // Null stands for an identity matrix; the others point to the local matrices above.
        const D3DXMATRIX *p, *v, *w;
    } cases[] = {{"all three", &proj, &view, &world}, {"no world", &proj, &view, nullptr},
                 {"projection only", &proj, nullptr, nullptr}, {"none", nullptr, nullptr, nullptr}};
    for (const Case& c : cases) {
        // In front of the eye in every case (w > 0 after the projection).
        const D3DXVECTOR3 points[] = {{0, 0, 2}, {1, -2, 3}, {-0.3f, 0.2f, 1.5f}};
        for (const D3DXVECTOR3& p : points) {
            D3DXVECTOR3 screen, back;
            D3DXVec3Project(&screen, &p, &vp, c.p, c.v, c.w);
            // Unprojecting must get the same viewport and matrices as the projection, or the point
            // does not return.
            ASSERT_NE(D3DXVec3Unproject(&back, &screen, &vp, c.p, c.v, c.w), nullptr) << c.name;
            ExpectVecNear(back, p, 1e-3f, c.name);
        }
    }
    // The look-at point lands at the viewport centre.
    D3DXVec3Project(&out, &at, &vp, &proj, &view, nullptr);
    EXPECT_NEAR(out.x, 10 + 320, 1e-3f);
    EXPECT_NEAR(out.y, 20 + 240, 1e-3f);

    // The second row is zero, so y is lost and the combined matrix has no inverse; the null return
    // is how the caller learns of it.
    D3DXMATRIX singular(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(D3DXVec3Unproject(&out, &in, &vp, nullptr, nullptr, &singular), nullptr);
}

TEST(D3DXGeometryMath, DecomposeThenComposeReturnsTheMatrix)
{
    struct Case {
        const char* name;
        D3DXVECTOR3 scale;
        D3DXVECTOR3 axis;
        float angle;
        D3DXVECTOR3 translation;
    } cases[] = {
        {"identity", {1, 1, 1}, {0, 1, 0}, 0, {0, 0, 0}},
        {"uniform scale, yaw, offset", {2, 2, 2}, {0, 1, 0}, 1.0f, {1, 2, 3}},
        {"non-uniform scale, oblique axis", {0.5f, 3, 1.5f}, {1, 2, -1}, 2.5f, {-4, 0.5f, 7}},
        {"mirrored", {1, 1, -2}, {1, 0, 0}, 0.3f, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX s, r, t, m;
        D3DXMatrixScaling(&s, c.scale.x, c.scale.y, c.scale.z);
        D3DXMatrixRotationAxis(&r, &c.axis, c.angle);
        D3DXMatrixTranslation(&t, c.translation.x, c.translation.y, c.translation.z);
        // Vectors are rows, so the leftmost matrix acts first: scale, then rotate, then move. The
        // rebuilt matrix below has to use the same order.
        m = s * r * t;
        D3DXVECTOR3 os, ot;
        D3DXQUATERNION oq;
        ASSERT_EQ(D3DXMatrixDecompose(&os, &oq, &ot, &m), S_OK) << c.name;
        ExpectVecNear(os, c.scale, 1e-4f, c.name);
        ExpectVecNear(ot, c.translation, 1e-5f, c.name);
        EXPECT_NEAR(D3DXQuaternionLength(&oq), 1.0f, 1e-4f) << c.name;
        D3DXMATRIX rs, rr, rt;
        D3DXMatrixScaling(&rs, os.x, os.y, os.z);
        D3DXMatrixRotationQuaternion(&rr, &oq);
        D3DXMatrixTranslation(&rt, ot.x, ot.y, ot.z);
        // The parts are multiplied again and compared as a matrix, because q and -q are the same
        // rotation and a direct comparison of quaternions could fail on the sign.
        const D3DXMATRIX back = rs * rr * rt;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(back.m[i][j], m.m[i][j], 1e-4f) << c.name << " " << i << j;
    }
    // With a y scale of 0 one axis has no length, so its direction, and with it the rotation,
    // can't be recovered.
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXVECTOR3 os, ot;
    D3DXQUATERNION oq;
    EXPECT_EQ(D3DXMatrixDecompose(&os, &oq, &ot, &flat), D3DERR_INVALIDCALL);
}

TEST(D3DXGeometryMath, YawPitchRollQuaternionIsTheMatrixRotation)
{
    // The order is yaw, pitch, roll, about y, x and z. Turns about a single axis come first, so a
    // swapped argument shows up before the mixed cases.
    const float angles[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.4f, -1.2f, 2.9f}, {-3, 0.5f, 0.1f}};
    for (const auto& a : angles) {
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
        D3DXMATRIX fromQ, direct;
        D3DXMatrixRotationQuaternion(&fromQ, &q);
        D3DXMatrixRotationYawPitchRoll(&direct, a[0], a[1], a[2]);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(fromQ.m[i][j], direct.m[i][j], 1e-5f) << a[0] << "," << a[1] << "," << a[2];
    }
}

TEST(D3DXGeometryMath, PlanesThroughPointsAndLineIntersections)
{
    // Clockwise seen from -z (left-handed front face): the normal points to -z.
    D3DXVECTOR3 a(0, 0, 2), b(0, 1, 2), c(1, 0, 2);
    D3DXPLANE p;
    D3DXPlaneFromPoints(&p, &a, &b, &c);
    EXPECT_NEAR(p.a, 0, 1e-6f);
    EXPECT_NEAR(p.b, 0, 1e-6f);
    EXPECT_NEAR(p.c, -1, 1e-6f);
    EXPECT_NEAR(p.d, 2, 1e-6f);

    // The segment ends at z = 1 and the plane lies at z = 2, so the hit is at twice the segment's
    // length.
    D3DXVECTOR3 from(1, 1, 0), to(1, 1, 1), hit;
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &p, &from, &to), nullptr);
    ExpectVecNear(hit, D3DXVECTOR3(1, 1, 2), 1e-6f, "beyond the segment: the whole line counts");
    // The direction is (4,0,0), at right angles to the normal.
    D3DXVECTOR3 along(5, 1, 0);
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &p, &from, &along), nullptr) << "parallel";
}

TEST(D3DXGeometryMath, RayTests)
{
    // u is the weight of p1 and v that of p2. With sides of length 2, the point (0.5, 1) gives u =
    // 0.25 and v = 0.5. At (1.5, 1.5) they add up to 1.5, which is beyond 1 and a miss.
    const D3DXVECTOR3 p0(0, 0, 5), p1(2, 0, 5), p2(0, 2, 5);
    struct TriCase {
        const char* name;
        D3DXVECTOR3 pos, dir;
        BOOL hit;
        float u, v, dist;
    } tris[] = {
        {"inside", {0.5f, 0.5f, 0}, {0, 0, 1}, TRUE, 0.25f, 0.25f, 5},
        {"scaled direction", {0.5f, 1, 0}, {0, 0, 2}, TRUE, 0.25f, 0.5f, 2.5f},
        {"back face", {0.5f, 0.5f, 10}, {0, 0, -1}, TRUE, 0.25f, 0.25f, 5},
        {"outside the hypotenuse", {1.5f, 1.5f, 0}, {0, 0, 1}, FALSE, 0, 0, 0},
        {"behind the origin", {0.5f, 0.5f, 6}, {0, 0, 1}, FALSE, 0, 0, 0},
        {"parallel", {0.5f, 0.5f, 0}, {1, 0, 0}, FALSE, 0, 0, 0},
    };
    for (const TriCase& c : tris) {
        // No expected value is -1, so an output the call left unwritten fails the check.
        float u = -1, v = -1, dist = -1;
        EXPECT_EQ(D3DXIntersectTri(&p0, &p1, &p2, &c.pos, &c.dir, &u, &v, &dist), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(u, c.u, 1e-6f) << c.name;
            EXPECT_NEAR(v, c.v, 1e-6f) << c.name;
            EXPECT_NEAR(dist, c.dist, 1e-5f) << c.name;
        }
    }

    // The box just encloses the sphere of radius 1. A ray at (0.95, 0.95) passes about 1.34 from
    // the centre, outside the sphere but still through the box.
    const D3DXVECTOR3 centre(0, 0, 10), lo(-1, -1, 9), hi(1, 1, 11);
    struct ProbeCase {
        const char* name;
        D3DXVECTOR3 pos, dir;
        BOOL sphere, box;
    } probes[] = {
        {"straight at it", {0, 0, 0}, {0, 0, 1}, TRUE, TRUE},
        {"pointing away", {0, 0, 0}, {0, 0, -1}, FALSE, FALSE},
        {"starting inside", {0, 0, 10}, {1, 0, 0}, TRUE, TRUE},
        {"passing beside", {3, 0, 0}, {0, 0, 1}, FALSE, FALSE},
        {"box corner outside the sphere", {0.95f, 0.95f, 0}, {0, 0, 1}, FALSE, TRUE},
        {"oblique hit", {-5, 0, 5}, {1, 0, 1}, TRUE, TRUE},
    };
    for (const ProbeCase& c : probes) {
        EXPECT_EQ(D3DXSphereBoundProbe(&centre, 1.0f, &c.pos, &c.dir), c.sphere) << c.name;
        EXPECT_EQ(D3DXBoxBoundProbe(&lo, &hi, &c.pos, &c.dir), c.box) << c.name;
    }
}

}  // namespace
