// The fixed-function pipeline as IR programs.
//
// Vertex constants:  c0-c3 world x view x projection (columns), c4-c7 world x view,
//   c8-c10 the normal matrix (rows of the inverse of world x view), c12 global ambient,
//   c13-c16 material diffuse, ambient, specular, emissive, c17.x power,
//   c20 + 8 i light i: diffuse, specular, ambient, camera-space position, camera-space
//   direction towards the light, (att0, att1, att2, range), (cos theta/2, cos phi/2,
//   falloff, 1 / (cos theta/2 - cos phi/2)); c84 + 4 n texture transform n (columns).
// Pixel constants:  c0 texture factor, c1 + n stage n's D3DTSS_CONSTANT.
#include "shader/fixed_function.h"

#include <cmath>
#include <cstring>

namespace shader {

namespace {

// D3DTOP values.
enum : std::uint32_t {
    TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4, TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6, TOP_ADD = 7, TOP_ADDSIGNED = 8, TOP_ADDSIGNED2X = 9, TOP_SUBTRACT = 10,
    TOP_ADDSMOOTH = 11, TOP_BLENDDIFFUSEALPHA = 12, TOP_BLENDTEXTUREALPHA = 13, TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDTEXTUREALPHAPM = 15, TOP_BLENDCURRENTALPHA = 16, TOP_PREMODULATE = 17,
    TOP_MODULATEALPHA_ADDCOLOR = 18, TOP_MODULATECOLOR_ADDALPHA = 19, TOP_MODULATEINVALPHA_ADDCOLOR = 20,
    TOP_MODULATEINVCOLOR_ADDALPHA = 21, TOP_BUMPENVMAP = 22, TOP_BUMPENVMAPLUMINANCE = 23, TOP_DOTPRODUCT3 = 24,
    TOP_MULTIPLYADD = 25, TOP_LERP = 26,
};
// D3DTA values.
enum : std::uint32_t {
    TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4, TA_TEMP = 5, TA_CONSTANT = 6,
    // The low four bits pick a source and the two flags modify it. For example 0x32 is texture,
    // alpha replicated, then complemented.
    TA_SELECTMASK = 0xF, TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20,
};
// Values of D3DLIGHTTYPE, and on the next line D3DMATERIALCOLORSOURCE, so raw render state
// compares directly against them.
constexpr std::uint32_t kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3;
constexpr std::uint32_t kMcsMaterial = 0, kMcsColor1 = 1, kMcsColor2 = 2;

// These register numbers are shared by GenerateVertexProgram and FillVertexConstants and must
// change in both together. Lights take eight registers each from c20, so the texture transforms at
// c84 leave room for exactly eight lights.
constexpr std::uint16_t kWvp = 0, kWv = 4, kNormal = 8, kAmbient = 12, kMatDiffuse = 13, kMatAmbient = 14,
                        kMatSpecular = 15, kMatEmissive = 16, kMatPower = 17, kLights = 20, kTexTransforms = 84,
                        kVsUtility = 127;
// Stage constants start at c1 and the utility constant sits at c15, which leaves c1 to c14 for the
// stages.
constexpr std::uint16_t kTFactor = 0, kStageConstants = 1, kPsUtility = 15;

// Mixes the bytes one at a time, an XOR followed by a multiply, so both value and position of each
// byte affect the result. Overflow of the unsigned product wraps and is part of the mixing.
std::size_t HashBytes(const void* p, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

// Decides whether the stage has to sample its texture. Arg1 and arg2 count even when the operation
// ignores them, so the answer can be yes for a texture the result does not depend on; arg0 counts
// just for the two operations that take three arguments.
bool UsesTexture(const FixedFunctionStage& s)
{
    auto uses = [](std::uint32_t a) { return (a & TA_SELECTMASK) == TA_TEXTURE; };
    bool color = uses(s.colorArg1) || uses(s.colorArg2) ||
                 ((s.colorOp == TOP_MULTIPLYADD || s.colorOp == TOP_LERP) && uses(s.colorArg0)) ||
                 s.colorOp == TOP_BLENDTEXTUREALPHA || s.colorOp == TOP_BLENDTEXTUREALPHAPM;
    // A disabled alpha operation leaves its arguments without effect, so a texture selector left
    // in them must not cause a sample. The colour side needs no such test because MakePixelKey
    // asks about active stages alone.
    bool alpha = s.alphaOp != TOP_DISABLE &&
                 (uses(s.alphaArg1) || uses(s.alphaArg2) ||
                  ((s.alphaOp == TOP_MULTIPLYADD || s.alphaOp == TOP_LERP) && uses(s.alphaArg0)) ||
                  s.alphaOp == TOP_BLENDTEXTUREALPHA || s.alphaOp == TOP_BLENDTEXTUREALPHAPM);
    return color || alpha;
}

// Stages before the first disabled (or unsupported) one.
int ActiveStages(const FixedFunctionState& s)
{
    int n = 0;
    while (n < kFixedFunctionStages) {
        std::uint32_t op = s.stages[n].colorOp;
        // One stopped stage ends the cascade, whatever follows it: operations MODULATE, ADD,
        // DISABLE, ADD give 2. Both key builders call this, so the vertex and pixel programs agree
        // on the number of stages.
        if (op == TOP_DISABLE || op == TOP_BUMPENVMAP || op == TOP_BUMPENVMAPLUMINANCE || op == 0 || op > TOP_LERP)
            break;
        ++n;
    }
    return n;
}

}  // namespace

// Each stage starts out reading the coordinate set of its own number, and stage 0 alone is given a
// working colour and alpha operation here.
FixedFunctionState::FixedFunctionState()
{
    for (int i = 0; i < kFixedFunctionStages; ++i)
        stages[i].texCoordIndex = static_cast<std::uint32_t>(i);
    stages[0].colorOp = TOP_MODULATE;
    stages[0].alphaOp = TOP_SELECTARG1;
}

// Hashes the object's raw bytes, so any padding inside the key counts too; equal keys must be
// equal byte for byte to hash alike.
std::size_t FixedFunctionVertexKey::Hash() const { return HashBytes(this, sizeof *this); }
std::size_t FixedFunctionPixelKey::Hash() const { return HashBytes(this, sizeof *this); }

// Reduces the full state to what changes the generated vertex code. Values that merely feed
// constants, such as colours, matrices and light positions, stay out, so changing them needs new
// constants but no new program.
FixedFunctionVertexKey MakeVertexKey(const FixedFunctionState& s)
{
    FixedFunctionVertexKey k;
    k.hasNormal = s.hasNormal;
    k.hasDiffuse = s.hasDiffuse;
    k.hasSpecular = s.hasSpecular;
    k.lighting = s.lighting;
    // With lighting off these fields stay as constructed, so states that differ only in unused
    // lighting settings give the same key.
    if (s.lighting) {
        k.specular = s.specularEnable;
        k.normalize = s.normalizeNormals;
        k.localViewer = s.localViewer;
        // A vertex colour is chosen only when colour-from-vertex is on and the vertex really
        // carries that colour; otherwise the material is used. GenerateVertexProgram relies on
        // this, since it declares the colour inputs from the same hasDiffuse and hasSpecular
        // flags.
        auto source = [&](std::uint32_t src) -> std::uint8_t {
            if (!s.colorVertex)
                return kMcsMaterial;
            if (src == kMcsColor1 && s.hasDiffuse)
                return kMcsColor1;
            if (src == kMcsColor2 && s.hasSpecular)
                return kMcsColor2;
            return kMcsMaterial;
        };
        k.diffuseSource = source(s.diffuseSource);
        k.specularSource = source(s.specularSource);
        k.ambientSource = source(s.ambientSource);
        k.emissiveSource = source(s.emissiveSource);
        // The clamp keeps the loops over lights inside the state's light array and inside the
        // light constants.
        k.lightCount = static_cast<std::uint8_t>(std::min<std::uint32_t>(s.lightCount, kFixedFunctionLights));
        for (int i = 0; i < k.lightCount; ++i) {
            std::uint32_t t = s.lights[i].type;
            // Any type other than point or spot is recorded as directional, so the generator has
            // three cases to handle.
            k.lightTypes[i] = static_cast<std::uint8_t>(t == kLightPoint || t == kLightSpot ? t : kLightDirectional);
        }
    }
    for (int i = 0; i < 8; ++i)
        k.texCoordComponents[i] = std::min<std::uint8_t>(s.texCoordComponents[i], 4);
    int active = ActiveStages(s);
    for (int n = 0; n < active; ++n) {
        const FixedFunctionStage& st = s.stages[n];
        // The low word is the coordinate set and the high word the generation mode. For example
        // 0x00020001 means mode 2, camera-space position, and the set number 1 is then ignored.
        std::uint32_t set = st.texCoordIndex & 0xFFFF, gen = (st.texCoordIndex >> 16) & 0xFFFF;
        if (gen >= 1 && gen <= 3) {
            k.texGen[n] = static_cast<std::uint8_t>(gen);
            k.texComponents[n] = 3;
            k.texSource[n] = 0;
        } else if (set < 8 && k.texCoordComponents[set]) {
            // Stored one higher than the set number so that 0 can stand for a generated
            // coordinate; the generator subtracts the 1 again.
            k.texSource[n] = static_cast<std::uint8_t>(set + 1);
            k.texComponents[n] = k.texCoordComponents[set];
        } else {
            // With neither a generated nor a supplied coordinate there is nothing to transform, so
            // the transform flags are skipped as well.
            continue;
        }
        // The low byte is the component count; the projection flag, 256, lies above it. Flags of
        // 259 therefore mean a count of 3 with projection, and the vertex side takes the 3 while
        // MakePixelKey handles the flag.
        std::uint32_t count = st.textureTransformFlags & 0xFF;
        if (count >= 1 && count <= 4) {
            k.texTransform[n] = static_cast<std::uint8_t>(count);
            k.texComponents[n] = static_cast<std::uint8_t>(count);
        }
    }
    return k;
}

// Reduces the stage state to what changes the pixel code. The texture factor and stage constants
// are left out because FillPixelConstants supplies them at run time.
FixedFunctionPixelKey MakePixelKey(const FixedFunctionState& s)
{
    FixedFunctionPixelKey k;
    int active = ActiveStages(s);
    k.stageCount = static_cast<std::uint8_t>(active);
    for (int n = 0; n < active; ++n) {
        const FixedFunctionStage& st = s.stages[n];
        FixedFunctionPixelKey::Stage& o = k.stages[n];
        o.colorOp = static_cast<std::uint8_t>(st.colorOp);
        // 0x3F keeps the selector and both modifier flags. The arguments are stored in the order
        // arg1, arg2, arg0, the order ArgUsed and Operation index them by.
        o.colorArg[0] = static_cast<std::uint8_t>(st.colorArg1 & 0x3F);
        o.colorArg[1] = static_cast<std::uint8_t>(st.colorArg2 & 0x3F);
        o.colorArg[2] = static_cast<std::uint8_t>(st.colorArg0 & 0x3F);
        bool alphaOk = st.alphaOp >= TOP_SELECTARG1 && st.alphaOp <= TOP_LERP && st.alphaOp != TOP_BUMPENVMAP &&
                       st.alphaOp != TOP_BUMPENVMAPLUMINANCE;
        if (alphaOk) {
            o.alphaOp = static_cast<std::uint8_t>(st.alphaOp);
            o.alphaArg[0] = static_cast<std::uint8_t>(st.alphaArg1 & 0x3F);
            o.alphaArg[1] = static_cast<std::uint8_t>(st.alphaArg2 & 0x3F);
            o.alphaArg[2] = static_cast<std::uint8_t>(st.alphaArg0 & 0x3F);
        } else {
            // A disabled alpha operation passes the current alpha on.
            o.alphaOp = TOP_SELECTARG1;
            o.alphaArg[0] = TA_CURRENT;
        }
        o.resultTemp = (st.resultArg & TA_SELECTMASK) == TA_TEMP;
        // The texture type is recorded just for stages that may sample, so binding a texture to a
        // stage that ignores it does not create another program. A type above 3 is treated as no
        // texture.
        if (UsesTexture(st))
            o.texture = static_cast<std::uint8_t>(st.boundTexture <= 3 ? st.boundTexture : 0);
        // Projected coordinates: divided by the last of the counted components.
        std::uint32_t count = st.textureTransformFlags & 0xFF;
        // Fewer than two components leave nothing to divide by the last one. The range check also
        // keeps the component index computed in Stage between 1 and 3.
        o.projected = (st.textureTransformFlags & 256) && count >= 2 && count <= 4;
        o.texComponents = static_cast<std::uint8_t>(count ? count : 0);
    }
    k.specularAdd = s.specularEnable;
    // Generated vertex programs write both colours, so the inputs exist whenever vertices are
    // untransformed. Pretransformed vertices skip that program, and a colour they lack is replaced
    // in the pixel program by white for diffuse or zero for specular.
    k.diffuseFromInput = !s.pretransformed || s.hasDiffuse;
    k.specularFromInput = !s.pretransformed || s.hasSpecular;
    return k;
}

// ---------------------------------------------------------------------------------------
// Vertex program

namespace {

constexpr std::uint16_t kInPosition = 0, kInNormal = 1, kInDiffuse = 2, kInSpecular = 3, kInTex0 = 4;
constexpr std::uint16_t kOutPosition = 0, kOutDiffuse = 1, kOutSpecular = 2, kOutTex0 = 3;

}  // namespace

// Emits the program in dependency order: clip position, camera-space position, normal and view
// vector, then lighting, then one coordinate per stage. r0 to r2 hold the camera-space values
// through to the end because texture generation reads them after lighting.
Program GenerateVertexProgram(const FixedFunctionVertexKey& k)
{
    Builder b(Stage::Vertex);
    b.DeclareInput(Input(kInPosition), {Usage::Position, 0});
    if (k.hasNormal)
        b.DeclareInput(Input(kInNormal), {Usage::Normal, 0});
    if (k.hasDiffuse)
        b.DeclareInput(Input(kInDiffuse), {Usage::Color, 0});
    if (k.hasSpecular)
        b.DeclareInput(Input(kInSpecular), {Usage::Color, 1});
    for (int i = 0; i < 8; ++i)
        if (k.texCoordComponents[i])
            b.DeclareInput(Input(static_cast<std::uint16_t>(kInTex0 + i)), {Usage::TexCoord, static_cast<std::uint8_t>(i)});
    b.DeclareOutput(Output(kOutPosition), {Usage::Position, 0});
    b.DeclareOutput(Output(kOutDiffuse), {Usage::Color, 0});
    b.DeclareOutput(Output(kOutSpecular), {Usage::Color, 1});
    // A nonzero component count marks a stage that has a coordinate. The same test guards the loop
    // that writes the outputs, so declared and written outputs match.
    for (int n = 0; n < kFixedFunctionStages; ++n)
        if (k.texComponents[n])
            b.DeclareOutput(Output(static_cast<std::uint16_t>(kOutTex0 + n)),
                            {Usage::TexCoord, static_cast<std::uint8_t>(n)});
    // These values are embedded in the program itself; FillVertexConstants does not supply them.
    b.DefineFloat(kVsUtility, 0.0f, 1.0f, 0.5f, -1.0f);
    const Register zero = Const(kVsUtility);  // .x 0, .y 1, .z 0.5, .w -1
    auto one = Source(zero).Swz("y");

    // m4x4 takes the dot product of the position with four consecutive registers, which is why the
    // matrices are uploaded as columns.
    b.Emit(Op::M4x4, Output(kOutPosition), Input(kInPosition), Const(kWvp));

    // Camera-space values are needed for lighting or for any generated coordinate. Otherwise the
    // whole block is left out, and nothing later reads r0 to r2.
    bool needCamera = k.lighting;
    for (int n = 0; n < kFixedFunctionStages; ++n)
        needCamera |= k.texGen[n] != 0;
    const Register pos = Temp(0), normal = Temp(1), view = Temp(2);
    if (needCamera) {
        b.Emit(Op::M4x4, pos, Input(kInPosition), Const(kWv));
        if (k.hasNormal) {
            b.Emit(Op::M3x3, normal.Mask("xyz"), Input(kInNormal), Const(kNormal));
            if (k.normalize) {
                // Zero normals stay zero instead of dividing by zero.
                b.Emit(Op::Dp3, Temp(3).Mask("x"), normal, normal);
                // The predicate is true when the squared length is above zero. r3 is free as
                // scratch here because lighting gives it its ambient value later.
                b.EmitSetP(Compare::Gt, Predicate().Mask("x"), Temp(3).Swz("x"), Source(zero).Swz("x"));
                Instruction& in = b.Emit(Op::Nrm, normal.Mask("xyz"), normal);
                in.predicated = true;
                // One comparison governs the whole vector, so its single x result is spread over
                // each component of the predicated write.
                in.predicateSwizzle = kSwizzleXXXX;
            }
        } else {
            // Without normals N.L is zero for each light, which leaves just the ambient and
            // emissive terms in the lit colour.
            b.Emit(Op::Mov, normal, Source(zero).Swz("x"));
        }
        if (k.localViewer) {
            // The camera sits at the origin of camera space, so the negated position points from
            // the vertex to the eye.
            b.Emit(Op::Nrm, view.Mask("xyz"), -Source(pos));
        } else {
            // A non-local viewer is taken as infinitely far away: the view vector is the constant
            // (0, 0, -1) for each vertex.
            b.Emit(Op::Mov, view.Mask("xy"), Source(zero).Swz("x"));
            b.Emit(Op::Mov, view.Mask("z"), Source(zero).Swz("w"));
        }
    }

    // Picks the register for one material term. It does not check that a colour input was
    // declared; the key's sources already guarantee that.
    auto materialColor = [&](std::uint8_t source, std::uint16_t fallback) -> Source {
        if (source == kMcsColor1)
            return Input(kInDiffuse);
        if (source == kMcsColor2)
            return Input(kInSpecular);
        return Const(fallback);
    };

    if (k.lighting) {
        // From here r3 to r5 accumulate over all lights, while r6 to r9 are overwritten by each
        // light in turn.
        const Register ambient = Temp(3), diffuse = Temp(4), specular = Temp(5);
        const Register toLight = Temp(6), scratch = Temp(7), atten = Temp(8), lit = Temp(9);
        b.Emit(Op::Mov, ambient, Const(kAmbient));
        b.Emit(Op::Mov, diffuse, Source(zero).Swz("x"));
        if (k.specular)
            b.Emit(Op::Mov, specular, Source(zero).Swz("x"));
        for (int i = 0; i < k.lightCount; ++i) {
            // Register j of light i. The position of light 2, for example, is L(3) = c(20 + 16 +
            // 3) = c39.
            auto L = [&](int j) { return Const(static_cast<std::uint16_t>(kLights + 8 * i + j)); };
            std::uint8_t type = k.lightTypes[i];
            if (type == kLightDirectional) {
                // FillVertexConstants has already negated and normalized this direction, so it can
                // serve as the light vector directly, and distance plays no part.
                b.Emit(Op::Mov, toLight.Mask("xyz"), L(4));
                b.Emit(Op::Mov, atten.Mask("x"), one);
            } else {
                // Distance, direction and attenuation 1 / (a0 + a1 d + a2 d^2), zero past the range.
                b.Emit(Op::Add, toLight.Mask("xyz"), L(3), -Source(pos));
                b.Emit(Op::Dp3, scratch.Mask("x"), toLight, toLight);      // d^2
                b.Emit(Op::Rsq, scratch.Mask("y"), scratch.Swz("x"));      // 1 / d
                b.Emit(Op::Mul, toLight.Mask("xyz"), toLight, scratch.Swz("y"));
                // d is d^2 times 1/d, which saves a square root: d^2 = 4 gives 1/d = 0.5 and d =
                // 2.
                b.Emit(Op::Mul, scratch.Mask("z"), scratch.Swz("x"), scratch.Swz("y"));  // d
                // The denominator is built in two steps, first a2 d^2 + a0, then a1 d added. With
                // d = 2 and (a0, a1, a2) = (1, 0, 0.25) it is 2, so the attenuation is 0.5.
                b.Emit(Op::Mad, atten.Mask("x"), L(5).Swz("z"), scratch.Swz("x"), L(5).Swz("x"));
                b.Emit(Op::Mad, atten.Mask("x"), L(5).Swz("y"), scratch.Swz("z"), atten.Swz("x"));
                b.Emit(Op::Rcp, atten.Mask("x"), atten.Swz("x"));
                b.Emit(Op::Sge, scratch.Mask("w"), L(5).Swz("w"), scratch.Swz("z"));  // inside the range
                b.Emit(Op::Mul, atten.Mask("x"), atten.Swz("x"), scratch.Swz("w"));
                if (type == kLightSpot) {
                    // rho = cos of the angle from the spot axis; (rho - cos phi/2) scaled, to the falloff.
                    b.Emit(Op::Dp3, scratch.Mask("x"), toLight, L(4));
                    b.Emit(Op::Add, scratch.Mask("y"), scratch.Swz("x"), -L(6).Swz("y"));
                    // Maps the outer cone edge to 0 and the inner edge to 1. With cosines 0.9
                    // inner and 0.7 outer, rho = 0.8 gives 0.1 x 5 = 0.5, and a falloff of 2 turns
                    // that into 0.25. The clamp gives full strength inside the inner cone.
                    b.Emit(Op::Mul, scratch.Mask("y").Sat(), scratch.Swz("y"), L(6).Swz("w"));
                    b.Emit(Op::Pow, scratch.Mask("z"), scratch.Swz("y"), L(6).Swz("z"));
                    // Yields 1 inside the outer cone and 0 elsewhere. The clamped base alone is
                    // not enough: with a falloff of 0, raising zero to that power can give 1 and
                    // light points outside the cone.
                    b.Emit(Op::Slt, scratch.Mask("w"), L(6).Swz("y"), scratch.Swz("x"));  // outside the cone: 0
                    b.Emit(Op::Mul, scratch.Mask("z"), scratch.Swz("z"), scratch.Swz("w"));
                    b.Emit(Op::Mul, atten.Mask("x"), atten.Swz("x"), scratch.Swz("z"));
                }
            }
            // The light's ambient part fades with distance and cone but ignores the normal, so it
            // also reaches surfaces that face away.
            b.Emit(Op::Mad, ambient, L(2), atten.Swz("x"), ambient);
            b.Emit(Op::Dp3, lit.Mask("x"), normal, toLight);  // N.L
            if (k.specular) {
                // The half vector between light and eye; the specular term measures how closely
                // the normal lines up with it.
                b.Emit(Op::Add, scratch.Mask("xyz"), toLight, view);
                b.Emit(Op::Nrm, scratch.Mask("xyz"), scratch);
                b.Emit(Op::Dp3, lit.Mask("y"), normal, scratch);  // N.H
                b.Emit(Op::Mov, lit.Mask("w"), Const(kMatPower).Swz("x"));
            } else {
                // lit reads y as N.H and w as the power, so both need a defined value. A zero y
                // makes the specular result zero.
                b.Emit(Op::Mov, lit.Mask("yw"), Source(zero).Swz("x"));
            }
            b.Emit(Op::Lit, lit, lit);  // y: max(N.L, 0), z: (N.H)^p when lit
            // Both factors are attenuated here once, so the diffuse and specular sums below need
            // just the light's colours.
            b.Emit(Op::Mul, lit.Mask("yz"), lit, atten.Swz("x"));
            b.Emit(Op::Mad, diffuse, L(0), lit.Swz("y"), diffuse);
            if (k.specular)
                b.Emit(Op::Mad, specular, L(1), lit.Swz("z"), specular);
        }
        // colour = emissive + ambient x Ma + diffuse x Md; alpha from the diffuse material.
        const Register color = Temp(10);
        b.Emit(Op::Mul, color.Mask("xyz"), ambient, materialColor(k.ambientSource, kMatAmbient));
        b.Emit(Op::Add, color.Mask("xyz"), color, materialColor(k.emissiveSource, kMatEmissive));
        // Clamping happens after all lights have been summed and emissive and ambient added, so
        // several bright lights saturate together rather than one by one.
        b.Emit(Op::Mad, Output(kOutDiffuse).Mask("xyz").Sat(), diffuse, materialColor(k.diffuseSource, kMatDiffuse),
               color);
        // Lights do not touch alpha; it comes unchanged, apart from the clamp, from the diffuse
        // material or the vertex colour standing in for it.
        b.Emit(Op::Mov, Output(kOutDiffuse).Mask("w").Sat(), materialColor(k.diffuseSource, kMatDiffuse).Swz("w"));
        if (k.specular) {
            b.Emit(Op::Mul, Output(kOutSpecular).Mask("xyz").Sat(), specular,
                   materialColor(k.specularSource, kMatSpecular));
            b.Emit(Op::Mov, Output(kOutSpecular).Mask("w"), Source(zero).Swz("x"));
        } else {
            b.Emit(Op::Mov, Output(kOutSpecular), Source(zero).Swz("x"));
        }
    } else {
        // Without lighting the vertex colours pass straight through. Missing ones become white for
        // diffuse and zero for specular, which are neutral for modulation and addition.
        b.Emit(Op::Mov, Output(kOutDiffuse), k.hasDiffuse ? Source(Input(kInDiffuse)) : one);
        b.Emit(Op::Mov, Output(kOutSpecular), k.hasSpecular ? Source(Input(kInSpecular)) : Source(zero).Swz("x"));
    }

    for (int n = 0; n < kFixedFunctionStages; ++n) {
        if (!k.texComponents[n])
            continue;
        const Register coord = Temp(11);
        Destination out = Output(static_cast<std::uint16_t>(kOutTex0 + n));
        Source src;
        std::uint8_t components = 0;
        // Modes 1 and 2 reuse the camera-space normal and position, mode 3 computes a reflection,
        // and the default reads a vertex coordinate set.
        switch (k.texGen[n]) {
        case 1: src = normal; components = 3; break;
        case 2: src = pos; components = 3; break;
        case 3:
            // Reflection of the eye vector about the normal: 2 (N.E) N - E.
            b.Emit(Op::Dp3, coord.Mask("w"), normal, view);
            // Doubles N.E held in w. With N = (0, 1, 0) and E = (0.6, 0.8, 0), w goes from 0.8 to
            // 1.6 and the result is (-0.6, 0.8, 0).
            b.Emit(Op::Add, coord.Mask("w"), coord.Swz("w"), coord.Swz("w"));
            b.Emit(Op::Mad, coord.Mask("xyz"), normal, coord.Swz("w"), -Source(view));
            src = coord;
            components = 3;
            break;
        default:
            src = Input(static_cast<std::uint16_t>(kInTex0 + k.texSource[n] - 1));
            components = k.texCoordComponents[k.texSource[n] - 1];
            break;
        }
        if (!k.texTransform[n]) {
            b.Emit(Op::Mov, out, src);
            continue;
        }
        // The coordinate extended by 1 after its last component, then times the matrix.
        const Register ext = Temp(12);
        // Clears the components that neither the source nor the appended 1 will write.
        b.Emit(Op::Mov, ext, Source(zero).Swz("x"));
        // One bit per component present. Two components give mask 3, xy, and the 1 then goes to
        // bit 4, z, so ext = (u, v, 1, 0) and the third matrix row acts as the translation. A
        // four-component source has no room for the 1.
        std::uint8_t mask = static_cast<std::uint8_t>((1u << components) - 1);
        b.Emit(Op::Mov, Destination(ext).Mask(mask), src);
        if (components < 4)
            b.Emit(Op::Mov, Destination(ext).Mask(static_cast<std::uint8_t>(1u << components)), one);
        // All four products are computed whatever the count; the pixel program picks the component
        // to divide by when the stage is projected.
        b.Emit(Op::M4x4, coord, ext, Const(static_cast<std::uint16_t>(kTexTransforms + 4 * n)));
        b.Emit(Op::Mov, out, coord);
    }
    return b.Finish();
}

// ---------------------------------------------------------------------------------------
// Pixel program

namespace {

// These input numbers are one lower than the matching vertex outputs, as position is absent here.
// The two programs correspond through the declared usages, not through register numbers.
constexpr std::uint16_t kPsDiffuse = 0, kPsSpecular = 1, kPsTex0 = 2;

// Whether operation `op` reads argument a (0: arg1, 1: arg2, 2: arg0).
bool ArgUsed(std::uint8_t op, int a)
{
    if (op == TOP_SELECTARG1)
        return a == 0;
    if (op == TOP_SELECTARG2)
        return a == 1;
    if (op == TOP_MULTIPLYADD || op == TOP_LERP)
        return true;
    // Blend factors are fixed by the operation rather than taken from an argument, so they are not
    // reported here. That is why Run tests for BLENDCURRENTALPHA separately.
    return a < 2;
}

// Turns a pixel key into a program, stage by stage. r0 to r2 hold the current colour, the
// temporary and the stage's texel, r3 to r5 complemented arguments, and r7 to r9 intermediate
// values; new code must keep these ranges apart.
class PixelGenerator {
public:
    explicit PixelGenerator(const FixedFunctionPixelKey& k) : k_(k), b_(Stage::Pixel) {}

    // Makes one pass over the stages to declare inputs and find which registers are read before
    // being written, then initializes those and emits the stages in order.
    Program Run()
    {
        if (k_.diffuseFromInput)
            b_.DeclareInput(Input(kPsDiffuse), {Usage::Color, 0});
        if (k_.specularFromInput)
            b_.DeclareInput(Input(kPsSpecular), {Usage::Color, 1});
        b_.DefineFloat(kPsUtility, 0.0f, 1.0f, 0.5f, 4.0f);
        // Tracking these keeps needless moves out of the program while each register that is read
        // still gets a starting value.
        bool readsTemp = false, readsCurrentFirst = false;
        for (int n = 0; n < k_.stageCount; ++n) {
            const FixedFunctionPixelKey::Stage& st = k_.stages[n];
            // A stage without a texture declares neither coordinate nor sampler, and its texture
            // reads are replaced by 1.
            if (st.texture) {
                b_.DeclareInput(Input(static_cast<std::uint16_t>(kPsTex0 + n)), {Usage::TexCoord, static_cast<std::uint8_t>(n)});
                b_.DeclareSampler(static_cast<std::uint16_t>(n),
                                  st.texture == 2   ? TextureType::Cube
                                  : st.texture == 3 ? TextureType::Volume
                                                    : TextureType::Texture2D);
            }
            for (int a = 0; a < 3; ++a) {
                bool colorUses = ArgUsed(st.colorOp, a), alphaUses = ArgUsed(st.alphaOp, a);
                readsTemp |= (colorUses && (st.colorArg[a] & TA_SELECTMASK) == TA_TEMP) ||
                             (alphaUses && (st.alphaArg[a] & TA_SELECTMASK) == TA_TEMP);
                if (n == 0)
                    readsCurrentFirst |= (colorUses && (st.colorArg[a] & TA_SELECTMASK) == TA_CURRENT) ||
                                         (alphaUses && (st.alphaArg[a] & TA_SELECTMASK) == TA_CURRENT);
            }
            // Stage 0 reads the current colour indirectly when it blends by current alpha. When it
            // writes to the temporary instead, the current colour must be set too, as no stage has
            // written it yet.
            if (n == 0)
                readsCurrentFirst |= st.colorOp == TOP_BLENDCURRENTALPHA || st.alphaOp == TOP_BLENDCURRENTALPHA ||
                                     st.resultTemp;
        }
        // CURRENT starts as the diffuse colour, TEMP as zero.
        if (readsCurrentFirst || k_.stageCount == 0)
            b_.Emit(Op::Mov, kCurrent, Diffuse());
        if (readsTemp)
            b_.Emit(Op::Mov, kTemp, Util("x"));
        for (int n = 0; n < k_.stageCount; ++n) {
            // The last stage may write the output register directly, which saves a move. It may
            // not when a specular add still has to follow, or when its result goes to the
            // temporary, since the final colour is then the current register.
            bool last = n + 1 == k_.stageCount && !(k_.specularAdd && k_.specularFromInput);
            Stage(n, last && !k_.stages[n].resultTemp);
        }
        bool wroteOutput = k_.stageCount > 0 && !k_.stages[k_.stageCount - 1].resultTemp &&
                           !(k_.specularAdd && k_.specularFromInput);
        if (k_.specularAdd && k_.specularFromInput) {
            // Specular is added to the colour channels and clamped; alpha is copied from the
            // current register unchanged.
            b_.Emit(Op::Add, Output(0).Mask("xyz").Sat(), kCurrent, Input(kPsSpecular));
            b_.Emit(Op::Mov, Output(0).Mask("w"), kCurrent);
        } else if (!wroteOutput) {
            // Reached with no active stages, where the current register holds the diffuse colour,
            // or when the last stage wrote to the temporary.
            b_.Emit(Op::Mov, Output(0), kCurrent);
        }
        return b_.Finish();
    }

private:
    static constexpr Register kCurrent = {RegisterFile::Temp, 0};
    static constexpr Register kTemp = {RegisterFile::Temp, 1};
    static constexpr Register kTexture = {RegisterFile::Temp, 2};

    // Selects from (0, 1, 0.5, 4): "x" is 0, "y" is 1, "z" is 0.5 and "w" is 4. The w component
    // differs from the vertex program's utility constant, where it is -1.
    Source Util(const char* swz) { return Const(kPsUtility).Swz(swz); }
    Source Diffuse() { return k_.diffuseFromInput ? Source(Input(kPsDiffuse)) : Util("y"); }
    Source Specular() { return k_.specularFromInput ? Source(Input(kPsSpecular)) : Util("x"); }

    // The value of argument `code` into a register for slot `slot`; `alpha` selects the
    // alpha channel (the result is replicated).
    Source Arg(int stage, std::uint8_t code, int slot, bool alpha)
    {
        Source s;
        switch (code & TA_SELECTMASK) {
        case TA_DIFFUSE: s = Diffuse(); break;
        case TA_CURRENT: s = kCurrent; break;
        case TA_TEXTURE: s = k_.stages[stage].texture ? Source(kTexture) : Util("y"); break;
        case TA_TFACTOR: s = Const(kTFactor); break;
        case TA_SPECULAR: s = Specular(); break;
        case TA_TEMP: s = kTemp; break;
        case TA_CONSTANT: s = Const(static_cast<std::uint16_t>(kStageConstants + stage)); break;
        default: s = Util("x"); break;
        }
        // Alpha replication comes before the complement, so code 0x32 yields 1 - texture alpha in
        // each channel.
        if (alpha || (code & TA_ALPHAREPLICATE))
            s = s.Swz("w");
        if (code & TA_COMPLEMENT) {
            // Each slot has its own register, r3 to r5, so three complemented arguments of one
            // operation do not overwrite one another.
            Register r = Temp(static_cast<std::uint16_t>(3 + slot));
            b_.Emit(Op::Add, r, Util("y"), -s);
            return r;
        }
        return s;
    }

    // One operation into `result`'s `mask` components.
    void Operation(int stage, std::uint8_t op, const std::uint8_t* args, bool alpha, std::uint8_t mask,
                   Register kResult)
    {
        // Arguments the operation does not read are not fetched; the zero is a placeholder that no
        // instruction uses. The choice must agree with ArgUsed, because Run initializes the
        // current and temporary registers according to that function.
        Source a1 = op != TOP_SELECTARG2 ? Arg(stage, args[0], 0, alpha) : Util("x");
        Source a2 = op != TOP_SELECTARG1 ? Arg(stage, args[1], 1, alpha) : Util("x");
        Source a0 = (op == TOP_MULTIPLYADD || op == TOP_LERP) ? Arg(stage, args[2], 2, alpha) : Util("x");
        // The clamp to [0, 1] applies to the final write alone. Values in r9 may leave that range,
        // so ADDSIGNED2X of 0.75 and 0.5 passes through 1.25 and 0.75 before 1.5 is clamped to 1.
        Destination d = Destination(kResult).Mask(mask).Sat();
        // Intermediate values live in r9: only the last instruction writes the result, so
        // the result may be a register the arguments read (or an output).
        const Register mid = Temp(9);
        Destination raw = Destination(mid).Mask(mask);
        auto alphaOf = [&](Source s) { return s.Swz("w"); };
        switch (op) {
        case TOP_SELECTARG1: b_.Emit(Op::Mov, d, a1); break;
        case TOP_SELECTARG2: b_.Emit(Op::Mov, d, a2); break;
        case TOP_MODULATE: b_.Emit(Op::Mul, d, a1, a2); break;
        case TOP_MODULATE2X:
            b_.Emit(Op::Mul, raw, a1, a2);
            b_.Emit(Op::Add, d, mid, mid);
            break;
        case TOP_MODULATE4X:
            b_.Emit(Op::Mul, raw, a1, a2);
            b_.Emit(Op::Mul, d, mid, Util("w"));
            break;
        case TOP_ADD: b_.Emit(Op::Add, d, a1, a2); break;
        case TOP_ADDSIGNED:
            b_.Emit(Op::Add, raw, a1, a2);
            b_.Emit(Op::Add, d, mid, -Util("z"));
            break;
        case TOP_ADDSIGNED2X:
            b_.Emit(Op::Add, raw, a1, a2);
            b_.Emit(Op::Add, raw, mid, -Util("z"));
            b_.Emit(Op::Add, d, mid, mid);
            break;
        case TOP_SUBTRACT: b_.Emit(Op::Add, d, a1, -a2); break;
        case TOP_ADDSMOOTH:  // a1 + a2 (1 - a1)
            // One mad gives a2 - a1 a2, which is a2 (1 - a1). With both at 0.5 that is 0.25, and
            // adding a1 gives 0.75.
            b_.Emit(Op::Mad, raw, -a1, a2, a2);
            b_.Emit(Op::Add, d, mid, a1);
            break;
        // lrp computes f a1 + (1 - f) a2, so a factor of 1 selects the first argument.
        case TOP_BLENDDIFFUSEALPHA: b_.Emit(Op::Lrp, d, alphaOf(Diffuse()), a1, a2); break;
        case TOP_BLENDTEXTUREALPHA:
            b_.Emit(Op::Lrp, d, k_.stages[stage].texture ? alphaOf(kTexture) : Util("y"), a1, a2);
            break;
        case TOP_BLENDFACTORALPHA: b_.Emit(Op::Lrp, d, alphaOf(Const(kTFactor)), a1, a2); break;
        case TOP_BLENDCURRENTALPHA: b_.Emit(Op::Lrp, d, alphaOf(kCurrent), a1, a2); break;
        case TOP_BLENDTEXTUREALPHAPM: {  // a1 + a2 (1 - texture alpha)
            // With no texture bound the alpha counts as 1, which removes the second argument and
            // leaves a1.
            Source ta = k_.stages[stage].texture ? alphaOf(kTexture) : Util("y");
            b_.Emit(Op::Mad, raw, -ta, a2, a2);
            b_.Emit(Op::Add, d, mid, a1);
            break;
        }
        case TOP_MODULATEALPHA_ADDCOLOR: b_.Emit(Op::Mad, d, alphaOf(a1), a2, a1); break;
        case TOP_MODULATECOLOR_ADDALPHA: b_.Emit(Op::Mad, d, a1, a2, alphaOf(a1)); break;
        case TOP_MODULATEINVALPHA_ADDCOLOR:  // (1 - a1.a) a2 + a1
            b_.Emit(Op::Mad, raw, -alphaOf(a1), a2, a2);
            b_.Emit(Op::Add, d, mid, a1);
            break;
        case TOP_MODULATEINVCOLOR_ADDALPHA:  // (1 - a1) a2 + a1.a
            b_.Emit(Op::Mad, raw, -a1, a2, a2);
            b_.Emit(Op::Add, d, mid, alphaOf(a1));
            break;
        case TOP_DOTPRODUCT3: {
            // 4 (a1 - 0.5).(a2 - 0.5), in every channel.
            Register t1 = Temp(7), t2 = Temp(8);
            // Shifts the packed range [0, 1] to [-0.5, 0.5]. For a1 = a2 = (1, 0.5, 0.5) the dot
            // product is 0.25, and the final factor 4 brings it to 1.
            b_.Emit(Op::Add, t1.Mask("xyz"), a1, -Util("z"));
            b_.Emit(Op::Add, t2.Mask("xyz"), a2, -Util("z"));
            b_.Emit(Op::Dp3, raw, t1, t2);
            b_.Emit(Op::Mul, d, mid, Util("w"));
            break;
        }
        case TOP_MULTIPLYADD: b_.Emit(Op::Mad, d, a1, a2, a0); break;
        case TOP_LERP: b_.Emit(Op::Lrp, d, a0, a1, a2); break;
        case TOP_PREMODULATE:
        default: b_.Emit(Op::Mov, d, a1); break;
        }
    }

    // Samples first, so both operations can read the texel. r2 is reused by each textured stage,
    // so an earlier stage's texel is lost unless its result carried it on.
    void Stage(int n, bool toOutput)
    {
        const FixedFunctionPixelKey::Stage& s = k_.stages[n];
        if (s.texture) {
            Source coord = Input(static_cast<std::uint16_t>(kPsTex0 + n));
            Op op = Op::TexLd;
            if (s.projected) {
                // texldp divides by .w: bring the last counted component there.
                int last = s.texComponents - 1;
                // A count of 3 gives the swizzle xyzz, so the lookup divides by z; a count of 4
                // leaves the coordinate as it is.
                coord = coord.Swz(MakeSwizzle(0, 1, 2, last));
                op = Op::TexLdp;
            }
            b_.Emit(op, kTexture, coord, Sampler(static_cast<std::uint16_t>(n)));
        }
        // The colour operation writes .xyz and the alpha operation .w of the result.
        Register result = toOutput ? Output(0) : (s.resultTemp ? kTemp : kCurrent);
        if (s.colorOp == TOP_DOTPRODUCT3) {  // fills alpha too
            // The dot product fills all four channels, so the stage's alpha operation is not
            // emitted; it would overwrite the alpha just written.
            Operation(n, s.colorOp, s.colorArg, false, kMaskXYZW, result);
            return;
        }
        // Colour can go first even when both operations read the register being written: this one
        // leaves .w alone, and the alpha operation reads just .w.
        Operation(n, s.colorOp, s.colorArg, false, static_cast<std::uint8_t>(kMaskX | kMaskY | kMaskZ), result);
        Operation(n, s.alphaOp, s.alphaArg, true, kMaskW, result);
    }

    // Held by reference, so the key must outlive the generator. GeneratePixelProgram meets this by
    // using a temporary generator within one statement.
    const FixedFunctionPixelKey& k_;
    Builder b_;
};

}  // namespace

Program GeneratePixelProgram(const FixedFunctionPixelKey& key)
{
    return PixelGenerator(key).Run();
}

// ---------------------------------------------------------------------------------------
// Constants

namespace {

using Matrix = float[16];

// Row-major product for row vectors, so a is applied before b. The result is built in a local
// array, which lets out be the same memory as a or b.
void Multiply(const float* a, const float* b, float* out)
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// Transposes a row-major matrix into registers, so that the dot product of a row vector with
// register i gives component i. The x translation m[12], for example, lands in c[0][3], where it
// meets the position's w.
void Columns(const float* m, float (*c)[4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            c[i][j] = m[j * 4 + i];
}

void Color(const float* in, float* out)
{
    std::memcpy(out, in, 4 * sizeof(float));
}

// Unpacks a D3DCOLOR, alpha in the top byte, to RGBA floats: 0x80FF0000 becomes (1, 0, 0, 0.502).
void ColorOf(std::uint32_t c, float* out)
{
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>(c >> 24) / 255.0f;
}

}  // namespace

// Fills the registers that GenerateVertexProgram reads. The key must be built from the same state,
// as its light count and transform flags decide which registers get values; the rest stay zero.
// The array c needs room for kFixedFunctionVertexConstants registers.
void FillVertexConstants(const FixedFunctionState& s, const FixedFunctionVertexKey& key, float (*c)[4])
{
    std::memset(c, 0, sizeof(float) * 4 * kFixedFunctionVertexConstants);
    float wv[16], wvp[16];
    Multiply(s.world, s.view, wv);
    Multiply(wv, s.projection, wvp);
    Columns(wvp, c + kWvp);
    Columns(wv, c + kWv);
    // Normal matrix: rows of the inverse of the upper 3x3 of world x view.
    const float a = wv[0], b = wv[1], cc = wv[2], d = wv[4], e = wv[5], f = wv[6], g = wv[8], h = wv[9], i = wv[10];
    float det = a * (e * i - f * h) - b * (d * i - f * g) + cc * (d * h - e * g);
    // A singular matrix gives a zero normal matrix instead of a division by zero, so the
    // transformed normals become zero as well.
    float inv = det != 0.0f ? 1.0f / det : 0.0f;
    // Normals need the inverse transpose, and dotting with the rows of the inverse gives just
    // that. A world scale of 2 along x makes the first row (0.5, 0, 0), so the normal's x is
    // halved.
    float m[9] = {(e * i - f * h) * inv, (cc * h - b * i) * inv, (b * f - cc * e) * inv,
                  (f * g - d * i) * inv, (a * i - cc * g) * inv, (cc * d - a * f) * inv,
                  (d * h - e * g) * inv, (b * g - a * h) * inv, (a * e - b * d) * inv};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c[kNormal + r][k] = m[r * 3 + k];
    ColorOf(s.ambient, c[kAmbient]);
    Color(s.material.diffuse, c[kMatDiffuse]);
    Color(s.material.ambient, c[kMatAmbient]);
    Color(s.material.specular, c[kMatSpecular]);
    Color(s.material.emissive, c[kMatEmissive]);
    c[kMatPower][0] = s.material.power;
    // Lights are given in world space, so the view matrix alone takes them to camera space; the
    // world matrix does not apply.
    const float* v = s.view;
    for (int l = 0; l < key.lightCount; ++l) {
        const FixedFunctionLight& light = s.lights[l];
        float (*L)[4] = c + kLights + 8 * l;
        Color(light.diffuse, L[0]);
        Color(light.specular, L[1]);
        Color(light.ambient, L[2]);
        const float* p = light.position;
        for (int k = 0; k < 3; ++k)
            L[3][k] = p[0] * v[0 * 4 + k] + p[1] * v[1 * 4 + k] + p[2] * v[2 * 4 + k] + v[3 * 4 + k];
        L[3][3] = 1.0f;
        const float* dir = light.direction;
        float dv[3];
        // A direction is moved without the view's translation row, unlike the position above.
        for (int k = 0; k < 3; ++k)
            dv[k] = dir[0] * v[0 * 4 + k] + dir[1] * v[1 * 4 + k] + dir[2] * v[2 * 4 + k];
        float len = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
        // Normalized and negated, so it points towards the light as the spot and directional code
        // expects. A zero direction stays zero rather than dividing by zero.
        for (int k = 0; k < 3; ++k)
            L[4][k] = len > 0.0f ? -dv[k] / len : 0.0f;
        L[5][0] = light.attenuation0;
        L[5][1] = light.attenuation1;
        L[5][2] = light.attenuation2;
        L[5][3] = light.range;
        // Theta and phi are full cone angles in radians, hence the halves. Cones of 60 and 90
        // degrees give cosines 0.866 and 0.707 and a scale of about 6.29.
        float cosTheta = std::cos(light.theta * 0.5f), cosPhi = std::cos(light.phi * 0.5f);
        L[6][0] = cosTheta;
        L[6][1] = cosPhi;
        L[6][2] = light.falloff;
        // When the inner cone is not narrower than the outer, the huge scale makes the clamped
        // ramp jump to 1 just inside the outer edge, a hard-edged spot with no division by zero.
        L[6][3] = cosTheta > cosPhi ? 1.0f / (cosTheta - cosPhi) : 1e30f;
    }
    // Uploaded just for stages whose transform is in the key, the same stages for which the
    // generator emits a matrix multiply.
    for (int n = 0; n < kFixedFunctionStages; ++n)
        if (key.texTransform[n])
            Columns(s.stages[n].textureTransform, c + kTexTransforms + 4 * n);
}

// The key is not consulted: the texture factor and each stage's constant are written whether or
// not the program reads them. The array c needs room for kFixedFunctionPixelConstants registers.
void FillPixelConstants(const FixedFunctionState& s, const FixedFunctionPixelKey&, float (*c)[4])
{
    std::memset(c, 0, sizeof(float) * 4 * kFixedFunctionPixelConstants);
    ColorOf(s.textureFactor, c[kTFactor]);
    for (int n = 0; n < kFixedFunctionStages; ++n)
        ColorOf(s.stages[n].constant, c[kStageConstants + n]);
}

}  // namespace shader
