// Small vector and matrix helpers in the Direct3D convention: row vectors (p * M),
// left-handed, the same formulas as the D3DX functions the demo calls, so the preview sees
// the scene exactly as the demo builds it.
#pragma once

#include <cmath>

namespace mediagen {

constexpr float kPi = 3.14159265358979f;

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return a * s; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back unchanged, which avoids dividing by zero. LookAtLH relies on the unit
// length this gives every other input.
inline Vec3 Normalize(Vec3 a) {
  float len = Length(a);
  return len > 0 ? a * (1.0f / len) : a;
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

inline Vec4 operator+(Vec4 a, Vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vec4 operator-(Vec4 a, Vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vec4 operator*(Vec4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vec3 Xyz(Vec4 a) { return {a.x, a.y, a.z}; }

// A NaN fails both comparisons and is returned as it came.
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
// Maps x to 0 at e0 and 1 at e1, with zero slope at both ends. The edges must differ because their
// difference is the divisor; with e0 above e1 the curve falls as x grows. For edges 0 and 2, x =
// 0.5 gives t = 0.25 and a result of 0.0625 * 2.5 = 0.15625.
inline float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A 4x4 matrix, m[row][col]; points are row vectors multiplied from the left.
struct Mat4 {
  // Starts as the identity, so the builders below set just the entries that differ from it.
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// With row vectors, a * b applies a first and b second, so a chain reads left to right as world *
// view * projection.
inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// The result keeps its w. After a perspective matrix the caller still has to divide x, y and z by
// it.
inline Vec4 Transform(Vec4 v, const Mat4& a) {
  const float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  for (int j = 0; j < 4; ++j)
    out[j] = in[0] * a.m[0][j] + in[1] * a.m[1][j] + in[2] * a.m[2][j] + in[3] * a.m[3][j];
  return {out[0], out[1], out[2], out[3]};
}
// w = 1 brings in row 3, the translation; TransformDirection passes w = 0 so that row drops out.
inline Vec4 TransformPoint(Vec3 p, const Mat4& a) { return Transform({p.x, p.y, p.z, 1}, a); }
// The length is not restored, so a direction sent through Scaling(0.35f) comes out 0.35 times as
// long. Normalize it afterwards if a unit vector is needed.
inline Vec3 TransformDirection(Vec3 d, const Mat4& a) {
  return Xyz(Transform({d.x, d.y, d.z, 0}, a));
}

// The offset sits in the last row because points multiply from the left; in the last column it
// would end up in w instead.
inline Mat4 Translation(float x, float y, float z) {
  Mat4 r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

inline Mat4 Scaling(float s) {
  Mat4 r;
  // m[3][3] stays 1. Scaling it too would cancel the effect once x, y and z are divided by w.
  r.m[0][0] = r.m[1][1] = r.m[2][2] = s;
  return r;
}

// The angle is in radians. A quarter turn takes +y to +z and +z to -y, as rows 1 and 2 show with c
// = 0 and s = 1.
inline Mat4 RotationX(float a) {
  Mat4 r;
  float c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

// The signs are mirrored compared with RotationX: a quarter turn takes +z to +x and +x to -z.
inline Mat4 RotationY(float a) {
  Mat4 r;
  float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// Builds the world-to-view matrix: the eye lands on the origin and `at` on the positive z axis.
// eye and at must differ, and up must not be parallel to the line between them, or the cross
// product is zero and the view loses its x and y axes.
inline Mat4 LookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
  Vec3 z = Normalize(at - eye);
  Vec3 x = Normalize(Cross(up, z));
  // No Normalize is needed here, since z and x are already unit length and perpendicular.
  Vec3 y = Cross(z, x);
  Mat4 r;
  // The axes go into the columns, the transpose of the camera's own rotation, which for a rotation
  // is its inverse.
  r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x; r.m[0][3] = 0;
  r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y; r.m[1][3] = 0;
  r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z; r.m[2][3] = 0;
  // The eye position is measured along each view axis and negated, so transforming the eye itself
  // gives 0, 0, 0.
  r.m[3][0] = -Dot(x, eye);
  r.m[3][1] = -Dot(y, eye);
  r.m[3][2] = -Dot(z, eye);
  r.m[3][3] = 1;
  return r;
}

// fovY is the full vertical angle in radians and aspect is width over height. Depth after the
// divide by w runs from 0 at zn to 1 at zf. With zn = 1 and zf = 101, the z terms are 1.01 and
// -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
inline Mat4 PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  float ys = 1.0f / std::tan(fovY / 2);
  float xs = ys / aspect;
  Mat4 r;
  r.m[0][0] = xs;
  r.m[1][1] = ys;
  r.m[2][2] = zf / (zf - zn);
  // Copies view-space z into w, which makes distant things smaller after the divide.
  r.m[2][3] = 1;
  r.m[3][2] = -zn * zf / (zf - zn);
  // Clears the identity's 1; otherwise w would be z + 1.
  r.m[3][3] = 0;
  return r;
}

// Inverse by cofactors; the demo's matrices are rigid motions and always invertible.
inline Mat4 Inverse(const Mat4& a) {
  // Treats the matrix as 16 values in row order, so m[5] is a.m[1][1]. Each inv entry below is a
  // signed 3x3 determinant, already stored in transposed position.
  const float* m = &a.m[0][0];
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
           m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
           m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
           m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
           m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
            m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
           m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
           m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
            m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
            m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
           m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
           m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
            m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
            m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands the determinant along the first row, reusing the four cofactors already computed. It
  // must be non-zero, as every entry is divided by it.
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  Mat4 r;
  float* o = &r.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] / det;
  return r;
}

}  // namespace mediagen
