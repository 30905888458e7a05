/*
 * A small software rasteriser that draws one frame of the scene the way Direct3D 9 would.
 * RenderFrame draws the background first and keeps its colour aside and its depth in the composite
 * target. Pass 0 then lights the model into an intermediate image, and pass 1 redraws it,
 * stretched along its motion, into the composite while sampling that image. Last, the composite is
 * laid over the kept background. Vertex functions fill ClipVertex, DrawTriangle clips and
 * interpolates it, and a pixel callback turns the varyings into a colour.
 */
#include "preview.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace mediagen {
namespace {

// The trail pass needs the most, nine; a shader that writes more than this would overrun the
// arrays.
constexpr int kMaxVaryings = 10;

// A vertex before the divide by w, where position and varyings can still be interpolated linearly
// for clipping.
struct ClipVertex {
  Vec4 pos;
  float var[kMaxVaryings] = {};
};

enum class Cull { None, CounterClockwise };
enum class Blend { Replace, PremultipliedOver };

struct RasterState {
  Cull cull = Cull::CounterClockwise;
  bool zWrite = true;
  Blend blend = Blend::Replace;
  // Must cover each varying the pixel callback reads: those beyond this count are neither clipped
  // nor interpolated.
  int varyings = 0;
};

struct Target {
  int size;
  Image color;
  std::vector<float> depth;
  // Depth starts at 1, the far plane, so whatever survives clipping can pass the first test.
  explicit Target(int s) : size(s), color(s, s), depth(static_cast<size_t>(s) * s, 1.0f) {}
};

ClipVertex LerpVertex(const ClipVertex& a, const ClipVertex& b, float t, int n) {
  ClipVertex r;
  r.pos = a.pos + (b.pos - a.pos) * t;
  for (int i = 0; i < n; ++i) r.var[i] = a.var[i] + (b.var[i] - a.var[i]) * t;
  return r;
}

// Clips against the near (z >= 0) and far (z <= w) planes, as Direct3D does; x and y are
// left to the pixel bounds.
std::vector<ClipVertex> ClipPolygon(std::vector<ClipVertex> poly, int n) {
  for (int plane = 0; plane < 2; ++plane) {
    std::vector<ClipVertex> out;
    auto dist = [&](const ClipVertex& v) { return plane == 0 ? v.pos.z : v.pos.w - v.pos.z; };
    for (size_t i = 0; i < poly.size(); ++i) {
      const ClipVertex& a = poly[i];
      const ClipVertex& b = poly[(i + 1) % poly.size()];
      float da = dist(a), db = dist(b);
      if (da >= 0) out.push_back(a);
      // The crossing lies where the signed distance reaches zero: distances 3 and -1 give t = 3 /
      // 4. Each plane can add one corner, so a triangle may come back with five.
      if ((da >= 0) != (db >= 0)) out.push_back(LerpVertex(a, b, da / (da - db), n));
    }
    poly = std::move(out);
    if (poly.size() < 3) return {};
  }
  return poly;
}

// Draws one triangle with depth test, culling and blending. The callback gets perspective-correct
// varyings; returning an empty optional drops the pixel, leaving colour and depth untouched.
template <class Shader>
void DrawTriangle(Target& t, const ClipVertex (&tri)[3], const RasterState& state, Shader&& shade) {
  std::vector<ClipVertex> poly = ClipPolygon({tri[0], tri[1], tri[2]}, state.varyings);
  if (poly.empty()) return;
  struct Screen {
    float x, y, z, iw;
    float var[kMaxVaryings];
  };
  std::vector<Screen> s(poly.size());
  const float size = static_cast<float>(t.size);
  for (size_t i = 0; i < poly.size(); ++i) {
    // Near clipping has to come first: with this projection it leaves w at 1 or more, so the
    // division is defined and the sign of the area can be trusted.
    float iw = 1 / poly[i].pos.w;
    // Pixel centres at integer coordinates, as in Direct3D 9.
    s[i].x = (poly[i].pos.x * iw + 1) * 0.5f * size;
    s[i].y = (1 - poly[i].pos.y * iw) * 0.5f * size;
    s[i].z = poly[i].pos.z * iw;
    s[i].iw = iw;
    for (int k = 0; k < state.varyings; ++k) s[i].var[k] = poly[i].var[k] * iw;
  }
  for (size_t f = 1; f + 1 < s.size(); ++f) {
    const Screen& a = s[0];
    const Screen& b = s[f];
    const Screen& c = s[f + 1];
    // Positive area is clockwise on a screen whose y grows downward.
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // With culling off, triangles of negative area are drawn as well; the weights below divide by
    // the signed area, so they still come out positive inside.
    if (area == 0 || (state.cull == Cull::CounterClockwise && area < 0)) continue;
    // Only whole pixels between the extremes are visited, so 2.3 to 5.7 gives 3 to 5. Clamping to
    // the target does the sideways clipping that ClipPolygon leaves out.
    int x0 = std::max(0, static_cast<int>(std::ceil(std::min({a.x, b.x, c.x}))));
    int x1 = std::min(t.size - 1, static_cast<int>(std::floor(std::max({a.x, b.x, c.x}))));
    int y0 = std::max(0, static_cast<int>(std::ceil(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(t.size - 1, static_cast<int>(std::floor(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float px = static_cast<float>(x), py = static_cast<float>(y);
        float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        // Depth after the divide is linear on the screen, so unlike the varyings it needs no
        // correction.
        float z = w0 * a.z + w1 * b.z + w2 * c.z;
        size_t idx = static_cast<size_t>(y) * t.size + x;
        // Equal depth passes, so of two coinciding surfaces the later one is drawn on top.
        if (z > t.depth[idx]) continue;
        // Varyings over w and 1 / w are both linear on the screen, and their quotient restores the
        // value. Halfway between 0 at w = 1 and 1 at w = 3 this gives (1/6) / (2/3) = 0.25, not
        // 0.5.
        float iw = w0 * a.iw + w1 * b.iw + w2 * c.iw;
        float var[kMaxVaryings];
        for (int k = 0; k < state.varyings; ++k)
          var[k] = (w0 * a.var[k] + w1 * b.var[k] + w2 * c.var[k]) / iw;
        std::optional<Vec4> colour = shade(var);
        if (!colour) continue;
        Vec4& dst = t.color.pixels[idx];
        if (state.blend == Blend::Replace)
          dst = *colour;
        else
          dst = *colour + dst * (1 - colour->w);
        if (state.zWrite) t.depth[idx] = z;
      }
  }
}

Vec4 Saturate(Vec4 v) { return {Clamp01(v.x), Clamp01(v.y), Clamp01(v.z), Clamp01(v.w)}; }

// --- the effect, transcribed from media/hlsl.fx ------------------------------------------

struct EffectParams {
  // RenderFrame puts model times view in wv, and the projection alone in vp, so positions can be
  // moved in view space between the two.
  Mat4 wv, vp, lastWv;
  // Light and eye are in model space, which lets LitVertex pass positions and normals on
  // untransformed.
  Vec4 lightDir, eyePos, col;
};

// Pass 0: the lit model.
void LitVertex(const EffectParams& p, Vec3 pos, Vec3 normal, ClipVertex& out) {
  out.pos = Transform(TransformPoint(pos, p.wv), p.vp);
  out.var[0] = normal.x, out.var[1] = normal.y, out.var[2] = normal.z;
  Vec3 toEye = Xyz(p.eyePos) - pos;
  out.var[3] = toEye.x, out.var[4] = toEye.y, out.var[5] = toEye.z;
}

Vec4 LitPixel(const EffectParams& p, const float* var) {
  Vec3 n = Normalize({var[0], var[1], var[2]});
  Vec3 v = Normalize({var[3], var[4], var[5]});
  Vec3 l = Xyz(p.lightDir);
  Vec3 h = Normalize(l + v);
  float nl = Dot(n, l);
  float diffuse = Clamp01(nl);
  // The second factor fades the highlight out towards the shadow edge: full from nl = 0.25
  // upwards, zero where the surface faces away from the light.
  float specular = std::pow(Clamp01(Dot(n, h)), 40.0f) * Clamp01(4 * nl);
  float rim = std::pow(1 - Clamp01(Dot(n, v)), 3.0f);
  Vec3 base = Xyz(p.col);
  Vec3 c = base * (0.32f + 0.78f * diffuse) + Vec3{1, 1, 1} * (0.6f * specular) +
           Vec3{0.55f, 0.7f, 1.0f} * (0.35f * rim);
  // Alpha 1 marks the pixel as covered by the model; TrailPixel relies on it to keep the trail
  // behind.
  return Saturate({c.x, c.y, c.z, 1});
}

constexpr float kTrailFrames = 4.0f;  // trail length in frames of motion
constexpr float kTrailMax = 1.0f;     // but never longer than this, in view units
constexpr float kTrailOpacity = 0.85f;
constexpr float kHalfTexel = 0.5f / 512;

// Clip position to projective texture coordinates of the 512x512 pass 0 target.
Vec4 ClipToTexture(Vec4 c) {
  // Everything stays multiplied by w until TrailPixel divides. The half texel is needed because
  // pixel 0 has its centre at 0 on the screen, while texel 0 has its centre at 0.5 / 512.
  return {(c.x + c.w) * 0.5f + c.w * kHalfTexel, (c.w - c.y) * 0.5f + c.w * kHalfTexel, 0, c.w};
}

// Pass 1: vertices facing away from the motion are left behind along it.
void TrailVertex(const EffectParams& p, Vec3 pos, Vec3 normal, ClipVertex& out) {
  Vec4 now = TransformPoint(pos, p.wv);
  Vec4 last = TransformPoint(pos, p.lastWv);
  Vec3 back = Xyz(last) - Xyz(now);
  float len = Length(back);
  Vec3 n = TransformDirection(normal, p.wv);
  // A model at rest has a zero back vector, so no vertex counts as behind and nothing is
  // stretched.
  float behind = Dot(n, back) > 0 ? 1.0f : 0.0f;
  // A step of 0.1 is stretched 4 times to 0.4; a step of 0.5 only twice, to reach the limit of 1.
  // The lower bound on len avoids dividing by zero.
  float stretch = std::fmin(kTrailFrames, kTrailMax / std::fmax(len, 1e-5f));
  Vec4 moved = now;
  Vec3 offset = back * (stretch * behind);
  moved.x += offset.x, moved.y += offset.y, moved.z += offset.z;
  out.pos = Transform(moved, p.vp);
  // Both places are passed on: src is where the surface point really is and supplies the trail's
  // colour, here is where the stretched vertex lands and shows whether the model covers that
  // pixel.
  Vec4 src = ClipToTexture(Transform(now, p.vp));
  Vec4 here = ClipToTexture(out.pos);
  out.var[0] = src.x, out.var[1] = src.y, out.var[2] = src.z, out.var[3] = src.w;
  out.var[4] = here.x, out.var[5] = here.y, out.var[6] = here.z, out.var[7] = here.w;
  out.var[8] = 1 - behind;
}

Vec4 TrailPixel(const Image& srcMap, const float* var) {
  Vec4 src = srcMap.Sample(var[0] / var[3], var[1] / var[3]);
  Vec4 model = srcMap.Sample(var[4] / var[7], var[5] / var[7]);
  float fade = Clamp01(var[8]);
  // Scaling alpha along with the colour keeps the result premultiplied, as the blend expects.
  // Halfway along the trail the factor is 0.25 * 0.85 = 0.2125.
  Vec4 trail = src * (fade * fade * kTrailOpacity);
  // The model's own pixels stay as pass 0 drew them; the trail shows round them.
  return model + trail * (1 - model.w);
}

// --- the frame ----------------------------------------------------------------------

struct Matrices {
  Mat4 world, view, projection, model;
};

Matrices SceneMatrices(const SceneView& v, float time) {
  Matrices m;
  m.world = RotationY(v.angleY) * RotationX(v.angleX);
  m.view = LookAtLH({0, 0, -v.distance}, {0, 0, 0}, {0, 1, 0});
  m.projection = PerspectiveFovLH(kPi / 4, 1.0f, 1.0f, 100.0f);
  // Read from left to right: the model is set off its axis, turned about it by time, moved to its
  // place and then turned with the world. Time enters only here.
  m.model = Translation(1, 0, 0) * RotationY(10 * time) * Translation(1, 1, 0) * m.world;
  return m;
}

void DrawBackground(Target& t, const FlatModel& map, const TextureSet& textures, const Matrices& m) {
  Mat4 wvp = m.world * m.view * m.projection;
  RasterState state;
  state.varyings = 2;
  for (const WorldTriangle& tri : map.triangles) {
    auto tex = textures.find(map.materials[tri.material].texture);
    // A texture missing from the set is drawn white, so the surface still covers its pixels and
    // writes depth.
    const Image* image = tex == textures.end() ? nullptr : &tex->second;
    ClipVertex v[3];
    for (int k = 0; k < 3; ++k) {
      v[k].pos = TransformPoint(tri.position[k], wvp);
      v[k].var[0] = tri.uv[k].x, v[k].var[1] = tri.uv[k].y;
    }
    DrawTriangle(t, v, state, [&](const float* var) -> std::optional<Vec4> {
      if (!image) return Vec4{1, 1, 1, 1};
      Vec4 c = image->Sample(var[0], var[1]);
      return Vec4{c.x, c.y, c.z, 1};
    });
  }
}

}  // namespace

FrameImages RenderFrame(const FlatModel& ufo, const FlatModel& map, const TextureSet& textures,
                        const SceneView& view, bool drawModel) {
  Matrices now = SceneMatrices(view, view.time);
  // The same view angles serve both moments, so the trail shows the model's own motion and not a
  // turn of the view.
  Matrices last = SceneMatrices(view, view.time - view.frameTime);

  Target composite(view.size);
  DrawBackground(composite, map, textures, now);
  FrameImages out;
  // Pixels still at the starting depth were reached by no background triangle.
  for (float d : composite.depth) out.uncovered += d == 1.0f;
  Image backBuffer = composite.color;

  // This target has its own depth, so pass 0 ignores the background; hiding behind the terrain is
  // decided in pass 1 against the composite's depth.
  Target intermediate(view.size);
  composite.color = Image(view.size, view.size);  // colour cleared, the background's depth kept
  if (drawModel) {
    EffectParams p;
    Mat4 inv = Inverse(now.model);
    // With w = 0 the light is a direction and the inverse's translation does not shift it; the eye
    // below is a point and does move.
    Vec4 light = Transform({1, 1, -1, 0}, inv);
    light.w = 0;
    float len = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
    p.lightDir = light * (1 / len);
    p.eyePos = TransformPoint({0, 0, -view.distance}, inv);
    p.wv = now.model * now.view;
    p.vp = now.projection;
    p.lastWv = last.model * last.view;

    RasterState lit;
    lit.varyings = 6;
    RasterState trail;
    trail.varyings = 9;
    trail.cull = Cull::None;
    // Without depth writes, overlapping layers of the trail all blend, while the background can
    // still hide them.
    trail.zWrite = false;
    trail.blend = Blend::PremultipliedOver;
    // Passes are the outer loop because pass 1 samples the intermediate image, which must hold
    // every subset by then.
    for (int pass = 0; pass < 2; ++pass)
      for (uint32_t subset = 0; subset < ufo.materials.size(); ++subset) {
        p.col = ufo.materials[subset].diffuse;
        for (const WorldTriangle& tri : ufo.triangles) {
          if (tri.material != subset) continue;
          ClipVertex v[3];
          for (int k = 0; k < 3; ++k) {
            if (pass == 0)
              LitVertex(p, tri.position[k], tri.normal[k], v[k]);
            else
              TrailVertex(p, tri.position[k], tri.normal[k], v[k]);
          }
          if (pass == 0)
            DrawTriangle(intermediate, v, lit, [&](const float* var) -> std::optional<Vec4> { return LitPixel(p, var); });
          else
            DrawTriangle(composite, v, trail,
                         [&](const float* var) -> std::optional<Vec4> { return TrailPixel(intermediate.color, var); });
        }
      }
  }

  out.final = backBuffer;
  for (size_t i = 0; i < out.final.pixels.size(); ++i) {
    const Vec4& c = composite.color.pixels[i];
    Vec4& d = out.final.pixels[i];
    // The composite is premultiplied, so its colour is added unscaled: 0.2 at alpha 0.25 over 0.8
    // gives 0.2 + 0.6 = 0.8.
    d = c + d * (1 - c.w);
    d.w = 1;
  }
  out.intermediate = intermediate.color;
  out.composite = composite.color;
  return out;
}

// Bounds the model's vertices in pixels, with the same mapping as DrawTriangle but without the
// trail. Nothing is clipped or clamped, so the box can reach outside the image, and the vertices
// must lie in front of the eye for the divide to make sense. A model without triangles gives an
// inverted box, from 1e9 to -1e9.
ScreenBox ProjectedBox(const FlatModel& ufo, const SceneView& view) {
  Matrices m = SceneMatrices(view, view.time);
  Mat4 mvp = m.model * m.view * m.projection;
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const WorldTriangle& t : ufo.triangles)
    for (const Vec3& p : t.position) {
      Vec4 c = TransformPoint(p, mvp);
      float x = (c.x / c.w + 1) * 0.5f * static_cast<float>(view.size);
      float y = (1 - c.y / c.w) * 0.5f * static_cast<float>(view.size);
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  return {x0, y0, x1, y1};
}

}  // namespace mediagen
