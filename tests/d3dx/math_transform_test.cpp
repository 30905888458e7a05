// The transformation builders, array transforms, splines, plane and colour helpers,
// 16-bit floats and the matrix stack, from one table of values worked out by hand.
#include <d3dx9math.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Floats = std::vector<float>;

// Checks D3DX math functions against hand-worked numbers through one table. Each row's lambda
// builds its inputs, calls the function and flattens the result to a list of floats, and a single
// loop compares that list with the expected one. Apply turns a matrix into floats by moving points
// with it, so those rows are judged by where positions end up after the divide by w; Halves shows
// 16-bit floats by their bit patterns. A separate test covers the aligned matrix type on the heap.
Floats Apply(const D3DXMATRIX& m, std::initializer_list<D3DXVECTOR3> points)
{
    Floats out;
    for (const D3DXVECTOR3& p : points) {
        D3DXVECTOR3 q;
        D3DXVec3TransformCoord(&q, &p, &m);
        out.insert(out.end(), {q.x, q.y, q.z});
    }
    return out;
}

// A bit pattern up to 0xFFFF fits a float exactly, so patterns can sit in the common table. In the
// row that uses this, 65520 lies halfway between 65504 and 65536 and goes to infinity, 0x7C00; 1 +
// 2^-11 lies halfway between 0x3C00 and 0x3C01 and goes to the even 0x3C00, and 1 + 3 * 2^-11 goes
// to 0x3C02.
Floats Halves(std::initializer_list<float> values)
{
    Floats out;
    for (float v : values) out.push_back(static_cast<float>(D3DXFLOAT16(v).value));
    return out;
}

struct Case {
    const char* name;
    std::function<Floats()> compute;
    Floats expected;
};

TEST(D3DXMathMore, HandWorkedValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float h45 = std::sqrt(0.5f);
    const Case cases[] = {
        {"Transformation2D: scale (2,3) about (1,1), quarter turn, then (5,0)",
         [] {
             // (2,1) less the centre is (1,0), scaled (2,0), back at (3,1); the quarter turn about
             // the origin gives (-1,3), and the shift (4,3).
             D3DXMATRIX m; D3DXVECTOR2 sc(1, 1), s(2, 3), t(5, 0);
             return Apply(*D3DXMatrixTransformation2D(&m, &sc, 0, &s, nullptr, D3DX_PI / 2, &t), {{2, 1, 0}});
         },
         {4, 3, 0}},
        {"Transformation: x2 along axes turned a quarter about z acts on y",
         [h45] {
             // A quaternion holds the sine and cosine of the half angle, so h45 twice is a quarter
             // turn. It turns the scaling axes, not the point: the x2 lands on y, (0,1,0) becomes
             // (0,2,0), and the shift adds z = 1.
             D3DXMATRIX m; D3DXQUATERNION sr(0, 0, h45, h45); D3DXVECTOR3 s(2, 1, 1), t(0, 0, 1);
             return Apply(*D3DXMatrixTransformation(&m, nullptr, &sr, &s, nullptr, nullptr, &t), {{0, 1, 0}, {1, 0, 0}});
         },
         {0, 2, 1, 1, 0, 1}},
        {"Transformation with every argument null is the identity",
         [] { D3DXMATRIX m; return Apply(*D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), {{1, 2, 3}}); },
         {1, 2, 3}},
        {"AffineTransformation: x2, half turn about (1,0,0), then (0,1,0)",
         [] {
             // (1,0,0) doubles to (2,0,0), lies (1,0,0) from the centre, turns to (-1,0,0) and so
             // returns to the origin before the shift.
             D3DXMATRIX m; D3DXVECTOR3 rc(1, 0, 0), t(0, 1, 0); D3DXQUATERNION r(0, 0, 1, 0);
             return Apply(*D3DXMatrixAffineTransformation(&m, 2, &rc, &r, &t), {{1, 0, 0}});
         },
         {0, 1, 0}},
        {"AffineTransformation2D: x3, quarter turn about (1,1)",
         [] {
             D3DXMATRIX m; D3DXVECTOR2 rc(1, 1);
             return Apply(*D3DXMatrixAffineTransformation2D(&m, 3, &rc, D3DX_PI / 2, nullptr), {{1, 0, 0}});
         },
         {2, 3, 0}},  // (3,0) - (1,1) = (2,-1), turned to (1,2), + (1,1)
        {"Reflect in y = 1 given unnormalised",
         [] { D3DXMATRIX m; D3DXPLANE p(0, 2, 0, -2); return Apply(*D3DXMatrixReflect(&m, &p), {{3, 5, 7}}); },
         {3, -3, 7}},
        {"Shadow of a directional light from above on y = 0",
         [] { D3DXMATRIX m; D3DXVECTOR4 l(0, 1, 0, 0); D3DXPLANE p(0, 1, 0, 0); return Apply(*D3DXMatrixShadow(&m, &l, &p), {{2, 3, 4}}); },
         {2, 0, 4}},
        {"Shadow of a point light at (0,4,0) on y = 0",
         [] { D3DXMATRIX m; D3DXVECTOR4 l(0, 4, 0, 1); D3DXPLANE p(0, 1, 0, 0); return Apply(*D3DXMatrixShadow(&m, &l, &p), {{1, 2, 0}}); },
         {2, 0, 0}},
        {"Vec3TransformCoordArray over 16-byte strides",
         [] {
             struct Vertex { D3DXVECTOR3 p; DWORD colour; } in[2] = {{{0, 0, 0}, 0}, {{1, 1, 1}, 0}}, out[2] = {};
             D3DXMATRIX m; D3DXMatrixTranslation(&m, 1, 2, 3);
             D3DXVec3TransformCoordArray(&out[0].p, sizeof(Vertex), &in[0].p, sizeof(Vertex), &m, 2);
             return Floats{out[0].p.x, out[0].p.y, out[0].p.z, out[1].p.x, out[1].p.y, out[1].p.z};
         },
         {1, 2, 3, 2, 3, 4}},
        {"Vec2TransformArray keeps w",
         [] {
             // The input counts as (x, y, 0, 1), so w comes out as _44 = 5; this form does not
             // divide by it.
             D3DXVECTOR2 in[1] = {{1, 2}}; D3DXVECTOR4 out[1]; D3DXMATRIX m; D3DXMatrixScaling(&m, 2, 3, 1); m._44 = 5;
             D3DXVec2TransformArray(out, sizeof(D3DXVECTOR4), in, sizeof(D3DXVECTOR2), &m, 1);
             return Floats{out[0].x, out[0].y, out[0].z, out[0].w};
         },
         {2, 6, 0, 5}},
        {"Vec3BaryCentric f = 1/4, g = 1/2",
         [] { D3DXVECTOR3 o, a(0, 0, 0), b(4, 0, 0), c(0, 8, 0); D3DXVec3BaryCentric(&o, &a, &b, &c, 0.25f, 0.5f); return Floats{o.x, o.y, o.z}; },
         {1, 4, 0}},
        {"Vec2CatmullRom on a step at s = 1/4 and on a line at s = 1/2",
         [] {
             // On x the points are 0, 0, 1, 1, and (s + 3s^2 - 2s^3) / 2 at s = 1/4 is 0.203125.
             D3DXVECTOR2 o1, o2, p0(0, 0), p1(0, 1), p2(1, 2), p3(1, 3);
             D3DXVec2CatmullRom(&o1, &p0, &p1, &p2, &p3, 0.25f);
             D3DXVec2CatmullRom(&o2, &p0, &p1, &p2, &p3, 0.5f);
             return Floats{o1.x, o2.y};
         },
         {0.203125f, 1.5f}},
        {"Vec4Hermite from 0 to 1 at s = 1/4, flat and with a start tangent of 1",
         [] {
             // x is 3s^2 - 2s^3 = 0.15625; y adds the start tangent's s^3 - 2s^2 + s = 0.140625.
             D3DXVECTOR4 o, v1(0, 0, 0, 0), v2(1, 1, 0, 0), t1(0, 1, 0, 0), t2(0, 0, 0, 0);
             D3DXVec4Hermite(&o, &v1, &t1, &v2, &t2, 0.25f);
             return Floats{o.x, o.y};
         },
         {0.15625f, 0.296875f}},
        {"QuaternionToAxisAngle of 0.6 rad about y",
         [] {
             // The axis comes back as the quaternion stores it, not normalised, hence the expected
             // length sin 0.3.
             D3DXQUATERNION q(0, std::sin(0.3f), 0, std::cos(0.3f)); D3DXVECTOR3 axis; FLOAT angle;
             D3DXQuaternionToAxisAngle(&q, &axis, &angle);
             return Floats{axis.x, axis.y, axis.z, angle};
         },
         {0, std::sin(0.3f), 0, 0.6f}},
        {"PlaneTransform of y = 0 by the inverse transpose of a lift by 2",
         [] {
             // Planes transform by the inverse transpose of the matrix that moves points; the
             // expected 0, 1, 0, -2 is the plane y = 2.
             D3DXMATRIX t, it; D3DXMatrixTranslation(&t, 0, 2, 0); D3DXMatrixInverse(&it, nullptr, &t); D3DXMatrixTranspose(&it, &it);
             D3DXPLANE p(0, 1, 0, 0); D3DXPlaneTransform(&p, &p, &it);
             return Floats{p.a, p.b, p.c, p.d};
         },
         {0, 1, 0, -2}},
        {"ColorAdjustSaturation of red to grey and beyond",
         [] {
             // A channel becomes grey + s * (c - grey), with grey 0.2125 for pure red: at s = 2
             // red is 0.2125 + 2 * 0.7875 = 1.7875 and green is -0.2125, unclamped. Alpha is kept.
             D3DXCOLOR red(1, 0, 0, 0.5f), g, s;
             D3DXColorAdjustSaturation(&g, &red, 0); D3DXColorAdjustSaturation(&s, &red, 2);
             return Floats{g.r, g.g, g.b, g.a, s.r, s.g, s.a};
         },
         {0.2125f, 0.2125f, 0.2125f, 0.5f, 1.7875f, -0.2125f, 0.5f}},
        {"ColorAdjustContrast x2",
         [] { D3DXCOLOR c(0.75f, 0.25f, 0.5f, 1), o; D3DXColorAdjustContrast(&o, &c, 2); return Floats{o.r, o.g, o.b, o.a}; },
         {1, 0, 0.5f, 1}},
        {"Float32To16: exact, largest, overflow, smallest subnormal, rounding, ties to even",
         [] { return Halves({1.0f, -2.0f, 65504.0f, 65520.0f, std::ldexp(1.0f, -24), 0.1f, 1.0f / 3, 1.0f + std::ldexp(1.0f, -11),
                             1.0f + 3 * std::ldexp(1.0f, -11), std::ldexp(1.0f, -26), -0.0f}); },
         {0x3C00, 0xC000, 0x7BFF, 0x7C00, 0x0001, 0x2E66, 0x3555, 0x3C00, 0x3C02, 0x0000, 0x8000}},
        {"Float16To32: a third, the smallest subnormal, infinity, minus two",
         [] {
             D3DXFLOAT16 h[4]; h[0].value = 0x3555; h[1].value = 0x0001; h[2].value = 0x7C00; h[3].value = 0xC000;
             FLOAT f[4]; D3DXFloat16To32Array(f, h, 4);
             return Floats(f, f + 4);
         },
         {0.333251953125f, std::ldexp(1.0f, -24), inf, -2.0f}},
        {"MatrixStack: Scale then Translate, a pushed TranslateLocal, popped again",
         [] {
             ID3DXMatrixStack* s = nullptr;
             Floats out;
             if (FAILED(D3DXCreateMatrixStack(0, &s))) return out;
             // Scale and Translate apply after what is there: 1 * 2 + 1 = 3. TranslateLocal
             // applies before it: (1 + 1) * 2 + 1 = 5. Pop brings back 3. If the stack cannot be
             // created, the empty list returned above fails the size check.
             s->Scale(2, 2, 2); s->Translate(1, 0, 0);
             out = Apply(*s->GetTop(), {{1, 0, 0}});
             s->Push(); s->TranslateLocal(1, 0, 0);
             Floats pushed = Apply(*s->GetTop(), {{1, 0, 0}});
             out.insert(out.end(), pushed.begin(), pushed.end());
             out.push_back(static_cast<float>(s->Pop() == S_OK));
             Floats popped = Apply(*s->GetTop(), {{1, 0, 0}});
             out.insert(out.end(), popped.begin(), popped.end());
             out.push_back(static_cast<float>(s->Pop() == D3DERR_INVALIDCALL));  // the last matrix stays
             s->Release();
             return out;
         },
         {3, 0, 0, 5, 0, 0, 1, 3, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const Floats got = c.compute();
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Infinity needs an exact compare: inf - inf is NaN, which EXPECT_NEAR would not
            // accept.
            if (std::isinf(c.expected[i])) EXPECT_EQ(got[i], c.expected[i]) << c.name << " [" << i << "]";
            else EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << c.name << " [" << i << "]";
        }
    }
}

TEST(D3DXMathMore, AlignedMatrixIsAlignedOnTheHeapAndConvertsFromPlain)
{
    D3DXMATRIXA16* m = new D3DXMATRIXA16[3];
    // An element is 64 bytes, a multiple of 16, so an aligned first one keeps the rest of the
    // array aligned.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&m[i]) % 16, 0u);
    D3DXMATRIX plain;
    D3DXMatrixTranslation(&plain, 1, 2, 3);
    m[1] = plain;
    EXPECT_EQ(m[1]._42, 2.0f);
    delete[] m;
}

}  // namespace
