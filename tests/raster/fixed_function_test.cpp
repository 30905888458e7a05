// The fixed-function programs: texture stage operations, lighting, and their cache.
#include <cmath>

#include "raster/fixed_function_cache.h"
#include "raster/program.h"
#include "raster_fixture.h"
#include "shader/fixed_function.h"

using namespace rastertest;
namespace d = raster::d3d;

namespace {

// D3DTOP / D3DTA values used below.
enum : std::uint32_t {
    DISABLE = 1, SELECTARG1 = 2, SELECTARG2 = 3, MODULATE = 4, MODULATE2X = 5, MODULATE4X = 6, ADD = 7,
    ADDSIGNED = 8, ADDSIGNED2X = 9, SUBTRACT = 10, ADDSMOOTH = 11, BLENDDIFFUSEALPHA = 12, BLENDTEXTUREALPHA = 13,
    BLENDFACTORALPHA = 14, BLENDCURRENTALPHA = 16, DOTPRODUCT3 = 24, MULTIPLYADD = 25, LERP = 26,
    TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4, TA_TEMP = 5,
    // These two are modifier bits, ORed onto one of the selectors 0 to 5. Texture with alpha
    // replicated and then complemented is 2 | 0x20 | 0x10 = 0x32, which the last table row reads
    // as (1 - ta) in each channel.
    TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20,
};

// The renderer is built on the first call and then reused by every draw in this file, so its two
// worker threads are not started again for each table row.
Renderer& Shared()
{
    static Renderer renderer(2);
    return renderer;
}

// Takes components in r, g, b, a order and puts alpha in the top byte, matching the layout of the
// A8R8G8B8 target. The clamp matters because the table's formulas leave the 0 to 1 range: SUBTRACT
// gives 0 - 0.6 in blue, which must become 0 just as it does in the render target.
std::uint32_t Pack(const float v[4])
{
    // Adding 0.5 before truncating rounds to nearest: 0.4 * 0.251 * 255 = 25.6 becomes 26, where
    // plain truncation would give 25.
    auto q = [](float f) { return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return q(v[3]) << 24 | q(v[0]) << 16 | q(v[1]) << 8 | q(v[2]);
}

// Draws a screen quad through the fixed-function pixel program of `state` and returns
// the pixel. Diffuse D, specular S, texture T (1x1), factor F as below.
std::uint32_t RunStages(shader::FixedFunctionState state)
{
    // The state arrives by value, so these overrides stay local to the call. They replace whatever
    // the caller put in these fields; tests choose only the stage operations.
    state.pretransformed = true;
    state.hasDiffuse = true;
    state.hasSpecular = false;
    state.textureFactor = 0x80FF8040;  // F = (1, 0.5, 0.25, 0.5)
    for (auto& s : state.stages)
        s.boundTexture = 1;
    // The texture holds one texel, so filtering has no differing neighbours to mix into T.
    OwnedTexture tex(d::FMT_A8R8G8B8, 1, 1);
    FillRect(tex.Level(0).surface, Rect{0, 0, 1, 1}, 0xCC336699);  // T = (0.2, 0.4, 0.6, 0.8)
    Image target(d::FMT_A8R8G8B8, 4, 4);
    FixedFunctionCache cache;
    // The key is taken only after the overrides above, because both the generated program and the
    // constants below are derived from it. A key made earlier would describe a different state.
    shader::FixedFunctionPixelKey key = shader::MakePixelKey(state);
    ScreenDraw draw(target, cache.Pixel(key));
    float pc[shader::kFixedFunctionPixelConstants][4];
    shader::FillPixelConstants(state, key, pc);
    draw.call.pixelConstants.floats = &pc[0][0];
    // The count is in four-component registers, not single floats, which is why it equals the
    // first dimension of pc. The pointer set above refers to this local array, so the array has to
    // live until the draw has run.
    draw.call.pixelConstants.floatCount = shader::kFixedFunctionPixelConstants;
    // Every sampler sees the same texture, so T is the same whichever stage samples it.
    for (int i = 0; i < 8; ++i)
        draw.call.pixelSamplers[i].texture = &tex.texture;
    draw.Quad(0, 0, 4, 4, 0x80FF4000);  // D = (1, 0.25, 0, 0.5)
    EXPECT_EQ(draw.Run(Shared()), Result::Ok);
    // The quad covers the whole target with constant inputs, so one covered pixel stands for all
    // of them.
    return target.Raw32(1, 1);
}

// Each row configures stage 0 alone, renders it, and compares the pixel with the same formula
// evaluated in floating point on the CPU.
TEST(FixedFunction, TextureStageOperations)
{
    // These must stay in step with the colours in RunStages. They are exact byte fractions, not
    // the rounded decimals of its comments: 0x80 is 128 / 255 = 0.50196, not 0.5.
    const float D[4] = {1, 64 / 255.0f, 0, 128 / 255.0f};
    const float T[4] = {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0xCC / 255.0f};
    const float F[4] = {1, 128 / 255.0f, 64 / 255.0f, 128 / 255.0f};
    struct Case {
        // arg0 comes last because only the three-operand operations, MULTIPLYADD and LERP, use it;
        // the other rows leave it 0.
        std::uint32_t op, arg1, arg2, arg0;
        // Called once per colour channel: d, t and f are that channel of D, T and F, while da, ta
        // and fa are the alphas and stay the same for all three. The BLENDCURRENTALPHA row uses da
        // because at stage 0 the current colour is still the diffuse one.
        float (*rgb)(float d, float t, float f, float da, float ta, float fa);
    } cases[] = {
        {SELECTARG1, TA_TEXTURE, TA_DIFFUSE, 0, [](float, float t, float, float, float, float) { return t; }},
        {SELECTARG2, TA_TEXTURE, TA_DIFFUSE, 0, [](float d, float, float, float, float, float) { return d; }},
        {MODULATE, TA_TEXTURE, TA_DIFFUSE, 0, [](float d, float t, float, float, float, float) { return t * d; }},
        {MODULATE2X, TA_TEXTURE, TA_DIFFUSE, 0, [](float d, float t, float, float, float, float) { return 2 * t * d; }},
        {MODULATE4X, TA_TEXTURE, TA_DIFFUSE, 0, [](float d, float t, float, float, float, float) { return 4 * t * d; }},
        {ADD, TA_TEXTURE, TA_TFACTOR, 0, [](float, float t, float f, float, float, float) { return t + f; }},
        {ADDSIGNED, TA_TEXTURE, TA_DIFFUSE, 0, [](float d, float t, float, float, float, float) { return t + d - 0.5f; }},
        {ADDSIGNED2X, TA_TEXTURE, TA_DIFFUSE, 0,
         [](float d, float t, float, float, float, float) { return 2 * (t + d - 0.5f); }},
        {SUBTRACT, TA_DIFFUSE, TA_TEXTURE, 0, [](float d, float t, float, float, float, float) { return d - t; }},
        {ADDSMOOTH, TA_TEXTURE, TA_DIFFUSE, 0, [](float d, float t, float, float, float, float) { return t + d - t * d; }},
        {BLENDDIFFUSEALPHA, TA_TEXTURE, TA_TFACTOR, 0,
         [](float, float t, float f, float da, float, float) { return t * da + f * (1 - da); }},
        {BLENDTEXTUREALPHA, TA_DIFFUSE, TA_TFACTOR, 0,
         [](float d, float, float f, float, float ta, float) { return d * ta + f * (1 - ta); }},
        {BLENDFACTORALPHA, TA_DIFFUSE, TA_TEXTURE, 0,
         [](float d, float t, float, float, float, float fa) { return d * fa + t * (1 - fa); }},
        {BLENDCURRENTALPHA, TA_TEXTURE, TA_TFACTOR, 0,
         [](float, float t, float f, float da, float, float) { return t * da + f * (1 - da); }},
        {MULTIPLYADD, TA_TEXTURE, TA_DIFFUSE, TA_TFACTOR,
         [](float d, float t, float f, float, float, float) { return f + t * d; }},
        {LERP, TA_TEXTURE, TA_DIFFUSE, TA_TFACTOR,
         [](float d, float t, float f, float, float, float) { return f * t + (1 - f) * d; }},
        {SELECTARG1, TA_TEXTURE | TA_COMPLEMENT, TA_DIFFUSE, 0,
         [](float, float t, float, float, float, float) { return 1 - t; }},
        {SELECTARG1, TA_DIFFUSE | TA_ALPHAREPLICATE, 0, 0, [](float, float, float, float da, float, float) { return da; }},
        {MODULATE, TA_TEXTURE | TA_ALPHAREPLICATE | TA_COMPLEMENT, TA_TFACTOR, 0,
         [](float, float, float f, float, float ta, float) { return (1 - ta) * f; }},
    };
    for (const Case& c : cases) {
        shader::FixedFunctionState s;
        s.stages[0].colorOp = c.op;
        s.stages[0].colorArg1 = c.arg1;
        s.stages[0].colorArg2 = c.arg2;
        s.stages[0].colorArg0 = c.arg0;
        // Alpha has its own operation. Selecting the texture's alpha in every row gives a fixed
        // expected value of 0xCC, so a colour operation that leaks into alpha shows up.
        s.stages[0].alphaOp = SELECTARG1;
        s.stages[0].alphaArg1 = TA_TEXTURE;
        float expect[4];
        for (int k = 0; k < 3; ++k)
            expect[k] = c.rgb(D[k], T[k], F[k], D[3], T[3], F[3]);
        expect[3] = T[3];
        std::uint32_t got = RunStages(s);
        std::uint32_t want = Pack(expect);
        // Channels are compared one byte at a time, since a difference of one in a high byte would
        // be huge in the packed word. The allowance of 1 covers rounding to 8 bits.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 1)
                << "op " << c.op << " got " << std::hex << got << " want " << want;
    }
}

TEST(FixedFunction, StageChainsTempResultAndDot3)
{
    // Stage 0 writes TEMP, stage 1 adds TEMP to the diffuse colour; stage 2 is disabled so
    // stage 3's operation never runs.
    shader::FixedFunctionState s;
    s.stages[0].colorOp = SELECTARG1;
    s.stages[0].colorArg1 = TA_TFACTOR;
    // Sending the result to TEMP leaves CURRENT untouched, which is what lets stage 1 still read
    // the diffuse colour through TA_CURRENT.
    s.stages[0].resultArg = TA_TEMP;
    s.stages[0].alphaOp = SELECTARG1;
    s.stages[0].alphaArg1 = TA_TFACTOR;
    // The two colours are multiplied. Green is 0x80 / 255 * 0x40 = 32.1, stored as 0x20; blue is
    // 0x40 times 0, hence 0.
    s.stages[1].colorOp = MODULATE;
    s.stages[1].colorArg1 = TA_TEMP;
    s.stages[1].colorArg2 = TA_CURRENT;  // still the diffuse colour
    s.stages[1].alphaOp = DISABLE;       // alpha passes through: the diffuse alpha
    // If the chain did not stop at stage 2, this would replace the product with the specular
    // colour and the comparison below would fail.
    s.stages[3].colorOp = SELECTARG1;
    s.stages[3].colorArg1 = TA_SPECULAR;
    EXPECT_EQ(RunStages(s), 0x80FF2000u);  // (1*1, 0.5*0.25, 0.25*0) alpha 0.5

    shader::FixedFunctionState dot;
    // No alpha operation is set here, yet the expected alpha is 0 although D's alpha is 0.5: the
    // dot product writes all four channels. The sum is about -0.15 - 0.0002 - 0.025 = -0.175,
    // times 4 is -0.7, clamped to 0.
    dot.stages[0].colorOp = DOTPRODUCT3;
    dot.stages[0].colorArg1 = TA_TEXTURE;
    dot.stages[0].colorArg2 = TA_TFACTOR;
    // 4 * ((0.2-0.5)(1-0.5) + (0.4-0.5)(0.502-0.5) + (0.6-0.5)(0.251-0.5)) < 0: black, alpha too.
    EXPECT_EQ(RunStages(dot), 0u);
}

// Walks 2 lighting settings, 3 light types and 4 variants, 24 states in all. The bits of variant
// switch several features together, so the programs differ in shape without trying every
// combination.
TEST(FixedFunction, GeneratedProgramsAreValidForEveryShape)
{
    FixedFunctionCache cache;
    for (int lighting = 0; lighting < 2; ++lighting)
        for (std::uint32_t type : {1u, 2u, 3u})
            for (int variant = 0; variant < 4; ++variant) {
                shader::FixedFunctionState s;
                // Only variant 3 lacks a normal, so a lit program must also be valid when there is
                // no normal to light with.
                s.hasNormal = variant != 3;
                s.hasDiffuse = variant & 1;
                s.hasSpecular = variant & 2;
                s.texCoordComponents[0] = 2;
                s.texCoordComponents[1] = 3;
                s.lighting = lighting;
                s.specularEnable = variant >= 2;
                s.normalizeNormals = variant & 1;
                s.localViewer = variant & 2;
                s.lightCount = 8;
                for (auto& l : s.lights)
                    l.type = type;
                s.stages[0].texCoordIndex = 1;
                // Variants 0 to 3 give 1, 258, 259 and 260: a component count of 1 to 4, with bit
                // 256 added in all but the first.
                s.stages[0].textureTransformFlags = static_cast<std::uint32_t>((variant + 1) | (variant ? 256 : 0));
                s.stages[1].colorOp = MODULATE;
                // In Direct3D the upper half of this value picks a generated coordinate source and
                // the lower half a coordinate set. Variant 0 therefore passes set 0 through and
                // the others use generated coordinates.
                s.stages[1].texCoordIndex = static_cast<std::uint32_t>(variant) << 16;
                s.stages[1].boundTexture = 2;
                auto vk = shader::MakeVertexKey(s);
                auto pk = shader::MakePixelKey(s);
                shader::Program vp = shader::GenerateVertexProgram(vk);
                shader::Program pp = shader::GeneratePixelProgram(pk);
                // Validate returns its complaint as text, so an empty string means the program is
                // valid. The dump is printed only on failure.
                EXPECT_EQ(shader::Validate(vp), "") << shader::Dump(vp);
                EXPECT_EQ(shader::Validate(pp), "") << shader::Dump(pp);
                EXPECT_TRUE(cache.Vertex(vk));
                EXPECT_TRUE(cache.Pixel(pk));
            }
    std::size_t n = cache.size();
    shader::FixedFunctionState s;
    cache.Vertex(shader::MakeVertexKey(s));
    cache.Vertex(shader::MakeVertexKey(s));
    // The default state has a key the loop did not produce, so the first lookup adds one entry.
    // The second builds an equal key from scratch and must find that entry, which shows that keys
    // are matched by value.
    EXPECT_EQ(cache.size(), n + 1) << "one program per key";
}

// Runs the fixed-function vertex program on one vertex and returns its outputs.
struct VertexResult {
    float position[4], diffuse[4], specular[4], tex0[4];
};
// Runs the generated program directly on a Machine, without the renderer or the cache. Leaving uv
// null means that input register 4 is not filled, for programs that read no texture coordinates.
VertexResult RunVertex(const shader::FixedFunctionState& s, const float pos[3], const float normal[3],
                       const float uv[2] = nullptr)
{
    auto key = shader::MakeVertexKey(s);
    std::string error;
    auto program = CompileProgram(shader::GenerateVertexProgram(key), &error);
    EXPECT_TRUE(program) << error;
    float c[shader::kFixedFunctionVertexConstants][4];
    // Uses the same key as the program, so the constants match the registers that program reads.
    shader::FillVertexConstants(s, key, c);
    Constants constants;
    constants.floats = &c[0][0];
    constants.floatCount = shader::kFixedFunctionVertexConstants;
    Machine m;
    m.Bind(*program, constants, nullptr, 0);
    // Every lane gets the same vertex, so reading lane 0 alone afterwards is enough.
    for (int i = 0; i < kLanes; ++i) {
        for (int k = 0; k < 3; ++k) {
            m.Input(0, k)[i] = pos[k];
            m.Input(1, k)[i] = normal[k];
        }
        // Position needs w = 1, otherwise the translations in the matrices would have no effect.
        m.Input(0, 3)[i] = 1.0f;
        if (uv) {
            m.Input(4, 0)[i] = uv[0];
            m.Input(4, 1)[i] = uv[1];
        }
    }
    m.Run(false);
    VertexResult r;
    for (int k = 0; k < 4; ++k) {
        r.position[k] = m.Output(0, k)[0];
        r.diffuse[k] = m.Output(1, k)[0];
        r.specular[k] = m.Output(2, k)[0];
        r.tex0[k] = m.Output(3, k)[0];
    }
    return r;
}

TEST(FixedFunction, LightingFollowsTheLightingEquations)
{
    shader::FixedFunctionState s;
    s.hasNormal = true;
    s.ambient = 0xFF202020;  // 32/255
    s.material.diffuse[0] = 0.8f;
    s.material.diffuse[1] = 0.6f;
    s.material.diffuse[2] = 0.4f;
    s.material.diffuse[3] = 0.5f;
    s.material.ambient[0] = s.material.ambient[1] = s.material.ambient[2] = 1.0f;
    s.material.emissive[2] = 0.1f;
    s.material.specular[0] = s.material.specular[1] = s.material.specular[2] = 1.0f;
    s.material.power = 8.0f;
    // World moves the vertex; the view turns 90 degrees about y so camera-space vectors
    // differ from world-space ones.
    s.world[12] = 1.0f;
    // Matrices here are for row vectors, with translation in the last row. This one takes world
    // (x, y, z) to (z, y, 5 - x), so the vertex at world (1, 0, 0) lands at (0, 0, 4).
    const float view[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1};
    std::memcpy(s.view, view, sizeof view);
    const float pos[3] = {0, 0, 0}, normal[3] = {0, 1, 0};

    struct Case {
        const char* name;
        shader::FixedFunctionLight light;
        bool specular;
        float expect[3];
    };
    const float amb = 32 / 255.0f;
    shader::FixedFunctionLight dir;
    dir.type = 3;
    dir.direction[0] = 0;
    dir.direction[1] = -1;
    dir.direction[2] = -1;  // 45 degrees onto the normal: N.L = cos 45
    dir.diffuse[0] = dir.diffuse[1] = dir.diffuse[2] = 1;
    dir.specular[0] = dir.specular[1] = dir.specular[2] = 1;
    shader::FixedFunctionLight point;
    point.type = 1;
    point.position[0] = 1;
    point.position[1] = 2;  // 2 above the vertex (world (1, 0, 0))
    point.range = 10;
    point.attenuation0 = 0;
    point.attenuation1 = 0.5f;  // 1 / (0.5 d) = 1
    point.diffuse[0] = point.diffuse[1] = point.diffuse[2] = 1;
    shader::FixedFunctionLight farPoint = point;
    // The vertex is 2 away, beyond this range of 1.5, so only ambient and emissive light remain.
    farPoint.range = 1.5f;
    shader::FixedFunctionLight spot = point;
    spot.type = 2;
    spot.direction[1] = -1;
    spot.theta = 0.2f;
    spot.phi = 0.4f;
    spot.falloff = 1;
    // The distance is about 2.06, well inside the range of 10, so it is the cone and not the range
    // that makes this case dark.
    spot.position[0] = 1.5f;  // off the axis by atan(0.5 / 2) = 0.245 rad > phi / 2: dark
    const float c45 = std::sqrt(0.5f);
    Case cases[] = {
        {"directional", dir, false, {amb + 0.8f * c45, amb + 0.6f * c45, amb + 0.1f + 0.4f * c45}},
        {"point", point, false, {amb + 0.8f, amb + 0.6f, amb + 0.1f + 0.4f}},
        {"point out of range", farPoint, false, {amb, amb, amb + 0.1f}},
        {"spot outside the cone", spot, false, {amb, amb, amb + 0.1f}},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one light's settings from carrying over to the next.
        shader::FixedFunctionState t = s;
        t.lights[0] = c.light;
        t.lightCount = 1;
        VertexResult r = RunVertex(t, pos, normal);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(r.diffuse[k], std::min(c.expect[k], 1.0f), 1e-4f) << c.name << " " << k;
        // Alpha comes from the material's diffuse alpha and must not change with the light.
        EXPECT_NEAR(r.diffuse[3], 0.5f, 1e-6f) << c.name;
    }
    // Specular with a non-local viewer: H = normalize(L + (0, 0, -1)) in camera space.
    shader::FixedFunctionState t = s;
    t.lights[0] = dir;
    t.lightCount = 1;
    t.specularEnable = true;
    t.localViewer = false;
    VertexResult r = RunVertex(t, pos, normal);
    // Camera space: N = (0, 1, 0); towards the light (0, 1, 1)/sqrt2 turned by the view
    // into (-1, 1, 0)/sqrt2... the half vector with (0, 0, -1) and its N.H ^ 8:
    float L[3] = {c45, c45, 0};
    // For directions the view maps (x, y, z) to (z, y, -x), so (0, 1, 1) / sqrt2 becomes the (c45,
    // c45, 0) in L. Subtracting 1 from z adds the fixed direction towards a non-local viewer.
    float H[3] = {L[0], L[1], L[2] - 1};
    float len = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
    // H is (0.707, 0.707, -1) with length sqrt2, so N.H = 0.5 and the highlight is 0.5 ^ 8 =
    // 0.0039. Light and material specular are both 1, so nothing scales it.
    float highlight = std::pow(H[1] / len, 8.0f);
    EXPECT_NEAR(r.specular[0], highlight, 1e-4f);
    // Lighting off: the vertex colours (white without them).
    t.lighting = false;
    r = RunVertex(t, pos, normal);
    EXPECT_EQ(r.diffuse[0], 1.0f);
    EXPECT_EQ(r.specular[0], 0.0f);
}

TEST(FixedFunction, TransformsAndTextureCoordinates)
{
    shader::FixedFunctionState s;
    s.lighting = false;
    s.texCoordComponents[0] = 2;
    s.world[12] = 2;  // translate x by 2
    s.projection[0] = 0.5f;
    const float pos[3] = {1, 1, 1}, normal[3] = {0, 0, 1}, uv[2] = {0.25f, 0.75f};
    VertexResult r = RunVertex(s, pos, normal, uv);
    // World first, then projection: (1 + 2) * 0.5 = 1.5. Applying them the other way round would
    // give 2.5.
    EXPECT_FLOAT_EQ(r.position[0], 1.5f);
    EXPECT_FLOAT_EQ(r.position[1], 1.0f);
    EXPECT_FLOAT_EQ(r.tex0[0], 0.25f);
    EXPECT_FLOAT_EQ(r.tex0[1], 0.75f);
    // A 2D texture transform takes its translation from the third row.
    s.stages[0].textureTransformFlags = 2;
    s.stages[0].textureTransform[8] = 0.5f;
    s.stages[0].textureTransform[9] = -0.5f;
    s.stages[0].textureTransform[0] = 2;
    r = RunVertex(s, pos, normal, uv);
    // The coordinate acts as (u, v, 1), so the third row is added whole: u = 0.25 * 2 + 0.5 = 1
    // and v = 0.75 - 0.5 = 0.25.
    EXPECT_FLOAT_EQ(r.tex0[0], 1.0f);
    EXPECT_FLOAT_EQ(r.tex0[1], 0.25f);
}

}  // namespace
