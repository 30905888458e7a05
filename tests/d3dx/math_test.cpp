// D3DX math against values worked out by hand from the documented formulas, and against
// identities that any correct implementation satisfies.
#include <d3dx9math.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Compares matrices, vectors, quaternions and colours with results derived by hand, or with a
// second route to the same result. Builder functions run from a table of calls and expected
// matrices, and later tests use those builders to check inverses, view and projection mappings,
// and quaternions. The expectations rest on row vectors: translation sits in the fourth row, and
// the left factor of a product acts first. This tolerance serves where floating-point rounding is
// expected; results made of small whole numbers are compared exactly.
constexpr float kTol = 1e-5f;

// Names the element in a failure by row and column counted from 1, as in the member names _11 to
// _44.
void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tol, const std::string& what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tol) << what << " element (" << r + 1 << "," << c + 1 << ")";
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

struct BuilderCase {
    const char* name;
    // The builders return a pointer to the matrix they were given. The lambdas dereference it in
    // the return statement, so the local matrix is copied out before it goes away.
    std::function<D3DXMATRIX()> build;
    D3DXMATRIX expected;
};

TEST(D3DXMath, BuildersMatchHandDerivedMatrices)
{
    // With row vectors the sine above the diagonal is positive for turns about x and z, and
    // negative for y.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // The y scale is the cotangent of half the angle; the x scale is that divided by the aspect
    // ratio of 2, hence ys / 2 in the table.
    const float ys = 1.0f / std::tan(0.5f);  // fovy = 1 rad
    // Depth terms follow from the near and far planes. For 1 and 101 the scale is 101 / 100 = 1.01
    // and the offset -1.01; for PerspectiveLH with 1 and 3 it is 3 / 2 = 1.5. OrthoLH uses 1 / (3
    // - 1) = 0.5. The off-centre x offset is (0 + 4) / (0 - 4) = -1. The Transpose case writes
    // over its own input, so a routine that reads elements it has already replaced would fail.
    const BuilderCase cases[] = {
        {"Translation", [] { D3DXMATRIX m; return *D3DXMatrixTranslation(&m, 1, 2, 3); },
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1)},
        {"Scaling", [] { D3DXMATRIX m; return *D3DXMatrixScaling(&m, 2, 3, 4); },
         D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1)},
        {"RotationX", [] { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, 0.5f); },
         D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1)},
        {"RotationY", [] { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, 0.5f); },
         D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1)},
        {"RotationZ", [] { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, 0.5f); },
         D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"RotationAxis(unnormalised x axis)", [] { D3DXMATRIX m; D3DXVECTOR3 a(3, 0, 0); return *D3DXMatrixRotationAxis(&m, &a, 0.5f); },
         D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1)},
        {"PerspectiveFovLH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveFovLH(&m, 1.0f, 2.0f, 1.0f, 101.0f); },
         D3DXMATRIX(ys / 2, 0, 0, 0, 0, ys, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0)},
        {"PerspectiveFovRH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveFovRH(&m, 1.0f, 2.0f, 1.0f, 101.0f); },
         D3DXMATRIX(ys / 2, 0, 0, 0, 0, ys, 0, 0, 0, 0, -1.01f, -1, 0, 0, -1.01f, 0)},
        {"PerspectiveLH", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveLH(&m, 2, 4, 1, 3); },
         D3DXMATRIX(1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0)},
        {"OrthoLH", [] { D3DXMATRIX m; return *D3DXMatrixOrthoLH(&m, 4, 2, 1, 3); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1)},
        {"OrthoRH", [] { D3DXMATRIX m; return *D3DXMatrixOrthoRH(&m, 4, 2, 1, 3); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, 0, 0, -0.5f, 1)},
        {"OrthoOffCenterLH", [] { D3DXMATRIX m; return *D3DXMatrixOrthoOffCenterLH(&m, 0, 4, 0, 2, 0, 1); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1)},
        {"LookAtLH down +z from (0,0,-5)",
         [] { D3DXMATRIX m; D3DXVECTOR3 e(0, 0, -5), a(0, 0, 0), u(0, 1, 0); return *D3DXMatrixLookAtLH(&m, &e, &a, &u); },
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1)},
        {"LookAtRH down +z from (0,0,-5)",
         [] { D3DXMATRIX m; D3DXVECTOR3 e(0, 0, -5), a(0, 0, 0), u(0, 1, 0); return *D3DXMatrixLookAtRH(&m, &e, &a, &u); },
         D3DXMATRIX(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -5, 1)},
        {"Transpose", [] { D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); return *D3DXMatrixTranspose(&m, &m); },
         D3DXMATRIX(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16)},
        {"Multiply applies the left matrix first (scale then translate)",
         [] { D3DXMATRIX s, t; D3DXMatrixScaling(&s, 2, 2, 2); D3DXMatrixTranslation(&t, 1, 0, 0); return s * t; },
         D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1)},
        {"YawPitchRoll(yaw only) is RotationY",
         [] { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, 0.5f, 0, 0); },
         D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1)},
        {"RotationQuaternion of a half-turn about z",
         [] { D3DXMATRIX m; D3DXQUATERNION q(0, 0, 1, 0); return *D3DXMatrixRotationQuaternion(&m, &q); },
         D3DXMATRIX(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
    };
    for (const BuilderCase& bc : cases) ExpectMatrixNear(bc.build(), bc.expected, kTol, bc.name);
}

TEST(D3DXMath, VectorTransformsFollowTheRowVectorConvention)
{
    // Sixteen different entries tell rows from columns: x must be 1 + 5 + 9 + 13 = 28, while a
    // transposed product would give 1 + 2 + 3 + 4 = 10.
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXVECTOR3 p(1, 1, 1);
    D3DXVECTOR4 out4;
    D3DXVec3Transform(&out4, &p, &m);  // rows 1+2+3+4
    EXPECT_EQ(out4, D3DXVECTOR4(28, 32, 36, 40));

    D3DXVECTOR4 v(1, 0, 0, 2);
    // x is 1 + 2 * 13 = 27; the given w weights the translation row and is not taken as 1.
    D3DXVec4Transform(&out4, &v, &m);  // row 1 + 2 * row 4
    EXPECT_EQ(out4, D3DXVECTOR4(27, 30, 33, 36));

    D3DXVECTOR3 out3;
    // The coordinate form divides by the resulting w, here 40.
    D3DXVec3TransformCoord(&out3, &p, &m);
    EXPECT_NEAR(out3.x, 28.0f / 40, kTol);
    EXPECT_NEAR(out3.z, 36.0f / 40, kTol);
    D3DXVec3TransformNormal(&out3, &p, &m);  // rows 1+2+3, translation ignored
    // x is 1 + 5 + 9 = 15. A direction has w = 0, so moving an object leaves it alone.
    EXPECT_EQ(out3, D3DXVECTOR3(15, 18, 21));
}

TEST(D3DXMath, NormalizeDotCrossLength)
{
    D3DXVECTOR4 v(1, 2, 2, 4), n;
    // 1 + 4 + 4 + 16 = 25; leaving out w would give a length of 3.
    D3DXVec4Normalize(&n, &v);  // over all four components: |v| = 5
    EXPECT_NEAR(n.x, 0.2f, kTol);
    EXPECT_NEAR(n.w, 0.8f, kTol);
    D3DXVECTOR4 zero(0, 0, 0, 0);
    D3DXVec4Normalize(&n, &zero);  // no NaN from a zero vector
    EXPECT_EQ(n, zero);

    D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z;
    D3DXVec3Cross(&z, &x, &y);
    EXPECT_EQ(z, D3DXVECTOR3(0, 0, 1));
    // The result has to be complete before x is written, since its components are still needed as
    // input.
    D3DXVec3Cross(&x, &x, &y);  // output aliasing an input
    EXPECT_EQ(x, D3DXVECTOR3(0, 0, 1));
    D3DXVECTOR3 a(3, 4, 12);
    // 9 + 16 + 144 = 169, the square of 13.
    EXPECT_FLOAT_EQ(D3DXVec3Length(&a), 13.0f);
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &y), 4.0f);
}

TEST(D3DXMath, InverseTimesMatrixIsIdentity)
{
    D3DXMATRIX rx, ry, t, s, m, inv;
    D3DXMatrixRotationX(&rx, 0.7f);
    D3DXMatrixRotationY(&ry, -1.3f);
    D3DXMatrixTranslation(&t, 1, -2, 3);
    D3DXMatrixScaling(&s, 2, 0.5f, 3);
    // The third matrix has a fourth column other than 0,0,0,1, so an inverse that assumes an
    // affine matrix fails on it. The first two combine turns and offsets, one with uneven scaling.
    const D3DXMATRIX inputs[] = {s * rx * t, ry * t * rx, D3DXMATRIX(2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 0, 2)};
    for (const D3DXMATRIX& in : inputs) {
        m = in;
        ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
        ExpectMatrixNear(m * inv, Identity(), 1e-5f, "M x M^-1");
        ExpectMatrixNear(inv * m, Identity(), 1e-5f, "M^-1 x M");
    }
    // The inverse may be written over its own input.
    m = inputs[0];
    // The original is kept because the next call replaces m, and the product needs it.
    D3DXMATRIX copy = m;
    D3DXMatrixInverse(&m, nullptr, &m);
    ExpectMatrixNear(copy * m, Identity(), 1e-5f, "in place");

    float det = 0;
    // Row 2 is twice row 1, so the determinant is 0. The failed call must return null, still
    // report the determinant, and leave the output matrix as it was.
    D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1), untouched = Identity();
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&untouched));
    // 2 * 0.5 * 3 = 3.
    EXPECT_NEAR(D3DXMatrixDeterminant(&s), 3.0f, kTol);
}

TEST(D3DXMath, LookAtMapsEyeToOriginAndTargetOntoPositiveZ)
{
    // The target is (-4, -2, 12) from the eye, so the up vector is not at right angles to the view
    // direction and the function has to straighten it.
    D3DXVECTOR3 eye(3, 4, -7), at(-1, 2, 5), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXVECTOR3 e, t;
    D3DXVec3TransformCoord(&e, &eye, &view);
    D3DXVec3TransformCoord(&t, &at, &view);
    EXPECT_NEAR(D3DXVec3Length(&e), 0.0f, 1e-5f);
    EXPECT_NEAR(t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.y, 0.0f, 1e-5f);
    D3DXVECTOR3 d = at - eye;
    // A view matrix turns and moves but does not scale, so the target keeps its distance from the
    // eye, the square root of 164 or about 12.8.
    EXPECT_NEAR(t.z, D3DXVec3Length(&d), 1e-4f);

    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    D3DXVec3TransformCoord(&t, &at, &view);
    EXPECT_NEAR(t.z, -D3DXVec3Length(&d), 1e-4f);  // right-handed views look down -z
}

TEST(D3DXMath, PerspectiveMapsNearAndFarToDepthZeroAndOne)
{
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 0.5f, 100.0f);
    D3DXVECTOR3 nearPt(0, 0, 0.5f), farPt(0, 0, 100.0f), out;
    // Depth reaches 0 to 1 after the division by w, so the coordinate transform is needed here. It
    // returns its output pointer, which gives z at once.
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &nearPt, &proj)->z, 0.0f, 1e-6f);
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &farPt, &proj)->z, 1.0f, 1e-5f);
}

TEST(D3DXMath, QuaternionsAgreeWithMatrices)
{
    D3DXVECTOR3 axis(1, 2, -0.5f);
    D3DXQUATERNION q1, q2, q12, back;
    D3DXQuaternionRotationAxis(&q1, &axis, 0.8f);
    D3DXVECTOR3 yAxis(0, 1, 0);
    D3DXQuaternionRotationAxis(&q2, &yAxis, -0.4f);
    // The argument order matches the matrix product m1 * m2 below, the reverse of the usual
    // notation for quaternion products.
    D3DXQuaternionMultiply(&q12, &q1, &q2);  // q1 first, then q2

    D3DXMATRIX m1, m2, m12;
    D3DXMatrixRotationAxis(&m1, &axis, 0.8f);
    D3DXMatrixRotationY(&m2, -0.4f);
    D3DXMatrixRotationQuaternion(&m12, &q12);
    ExpectMatrixNear(m12, m1 * m2, 1e-5f, "quaternion product vs matrix product");

    D3DXQuaternionRotationMatrix(&back, &m12);
    // The product of the w parts is negative when the signs differ. That test holds up here
    // because these angles keep w far from 0.
    if (back.w * q12.w < 0) back = -back;  // q and -q are one rotation
    EXPECT_NEAR(back.x, q12.x, 1e-5f);
    EXPECT_NEAR(back.w, q12.w, 1e-5f);

    D3DXQUATERNION id, mid;
    D3DXQuaternionIdentity(&id);
    // Half way from no turn to -0.4 about y must be the turn by -0.2, whose w is cos(0.1).
    D3DXQuaternionSlerp(&mid, &id, &q2, 0.5f);
    D3DXQUATERNION half;
    D3DXQuaternionRotationAxis(&half, &yAxis, -0.2f);
    EXPECT_NEAR(mid.y, half.y, 1e-5f);
    EXPECT_NEAR(mid.w, half.w, 1e-5f);
}

TEST(D3DXMath, ColorPacksWithClamping)
{
    // The constructor takes red, green, blue, alpha, while the packed value has alpha on top. 0.5
    // * 255 = 127.5 rounds up to 0x80.
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f)), 0xFFFF8000u);
    // Without clamping, 2.0 would need more than eight bits and spill into alpha, and -1 would
    // wrap.
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(2.0f, -1.0f, 0.0f, 0.0f)), 0x00FF0000u);
    D3DXCOLOR c(0x80FF0040u);
    EXPECT_NEAR(c.a, 128 / 255.0f, kTol);
    EXPECT_NEAR(c.b, 64 / 255.0f, kTol);
    // Dividing by 255 and packing again must give back the same bytes.
    EXPECT_EQ(static_cast<DWORD>(c), 0x80FF0040u);
}

}  // namespace
