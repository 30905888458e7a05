// Every program the emitter accepts compiles and links in a real GL 4.5 core context:
// hand-written programs, the fixed-function generator's, the demo effect's and programs
// read from D3D9 bytecode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "d3dx/effect/effect_data.h"
#include "glsl_gl.h"
#include "glsl_programs.h"
#include "shader/bytecode.h"
#include "shader/fixed_function.h"
#include "shader/glsl/glsl.h"
#include "shader/hlsl/compiler.h"

namespace {

using namespace shader;

// The environment variable wins. The fallback is relative, so without the variable the tests must
// run from a directory two levels below the source tree.
std::string SourceDir()
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    return root ? root : "../..";
}

// A parse error is recorded with EXPECT rather than ASSERT, because gtest's ASSERT macros need a
// function returning void. The caller therefore still gets a program after a failure, and the
// tests that link it directly put Validate() between the two.
Program MustParse(const char* text)
{
    Program p;
    std::string error;
    EXPECT_TRUE(Parse(text, &p, &error)) << error << "\n" << text;
    return p;
}

// A pixel program that reads every semantic the vertex program hands on (up to the
// pixel stage's ten inputs).
Program PixelPartner(const std::vector<Semantic>& semantics)
{
    Builder b(Stage::Pixel);
    Register sum = b.NewTemp();
    // Semantics past the stage's limit are left undeclared, so the partner itself stays within the
    // pixel stage's input count however much the vertex program writes.
    for (size_t i = 0; i < semantics.size() && i < kPixelLimits.inputs; ++i) {
        // The register number is the semantic's place in the list: with {TexCoord 0, Color 0},
        // input 0 is TexCoord 0 and input 1 is Color 0.
        b.DeclareInput(Input(static_cast<std::uint16_t>(i)), semantics[i]);
        b.Emit(Op::Add, sum, sum, Input(static_cast<std::uint16_t>(i)));
    }
    // Writing the sum to the output makes every declared input contribute to the pixel's result.
    b.Emit(Op::Mov, Output(0), sum);
    return b.Finish();
}

// Collects the input semantics in declaration order, each one once. Several declarations may share
// a semantic, and LinkFailure() turns this list into vertex elements, where a repeat would ask for
// the same element twice.
std::vector<Semantic> PixelInputs(const Program& pixel)
{
    std::vector<Semantic> out;
    for (const Declaration& d : pixel.declarations)
        if (d.file == RegisterFile::Input && std::find(out.begin(), out.end(), d.semantic) == out.end())
            out.push_back(d.semantic);
    return out;
}

// Links the pair (either may be null: a partner stands in) in both shade modes; returns
// the first failure with the sources, or "".
std::string LinkFailure(const Program* vertex, const Program* pixel)
{
    // One variant goes to both emitters in each round, so the two stages are paired with the same
    // shade mode.
    for (bool flat : {false, true}) {
        glsl::Variant variant;
        variant.flatColors = flat;
        std::string vs, ps, why;
        std::vector<Semantic> outputs;
        if (vertex) {
            if (!glsl::EmitVertex(*vertex, variant, &vs, &why))
                return "EmitVertex: " + why;
            outputs = glsl::VertexOutputs(*vertex);
        } else {
            // Without a vertex program the pixel program decides what must be supplied, so pixel
            // must not be null here. PositionT goes first because the pretransformed emitter
            // refuses a list that lacks it.
            std::vector<Semantic> elements = {{Usage::PositionT, 0}};
            for (Semantic s : PixelInputs(*pixel))
                elements.push_back(s);
            if (!glsl::EmitPretransformedVertex(elements, variant, &vs, &why))
                return "EmitPretransformedVertex: " + why;
            // The position element is dropped, since the pixel stage is only told of the semantics
            // it can read. For a program reading TexCoord 0 and Color 0, elements holds three
            // entries and outputs the last two.
            outputs.assign(elements.begin() + 1, elements.end());
        }
        // The partner is built from outputs, so this has to follow the branch above. It is used
        // only when pixel is null.
        Program partner = PixelPartner(outputs);
        if (!glsl::EmitPixel(pixel ? *pixel : partner, outputs, variant, &ps, &why))
            return "EmitPixel: " + why;
        std::string log;
        GLuint program = glsltest::Link(vs, ps, &log);
        // A zero name means that compiling or linking failed. Both generated sources go with the
        // log, because its messages refer to lines of text that exist nowhere else.
        if (!program)
            return log + "\n--- vertex\n" + vs + "\n--- pixel\n" + ps;
        glDeleteProgram(program);
    }
    // The empty string stands for success, so callers compare with "" and gtest prints the whole
    // log on a mismatch.
    return "";
}

class GlslCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp() keeps the test body from running, so the tests can call GL without
        // checking for a context themselves.
        if (!glsltest::Context::Get())
            GTEST_SKIP() << "no OpenGL 4.5 core context on EGL's surfaceless platform";
    }
};

TEST_F(GlslCompile, HandWrittenPrograms)
{
    for (const auto& c : glsltest::kVertexPrograms) {
        SCOPED_TRACE(c.name);
        Program p = MustParse(c.text);
        // ASSERT leaves the test at the first invalid program, while the EXPECT below lets the
        // remaining programs run after a link failure.
        ASSERT_EQ(Validate(p), "");
        EXPECT_EQ(LinkFailure(&p, nullptr), "");
    }
    for (const auto& c : glsltest::kPixelPrograms) {
        SCOPED_TRACE(c.name);
        Program p = MustParse(c.text);
        ASSERT_EQ(Validate(p), "");
        EXPECT_EQ(LinkFailure(nullptr, &p), "");
    }
}

// A spread of fixed-function states: light types and counts, material sources, texture
// coordinate generation and transforms, and every texture stage operation with argument
// modifiers, in pairs of stages.
std::vector<FixedFunctionState> FixedFunctionStates()
{
    std::vector<FixedFunctionState> states;
    // The loop variable is the first stage's colour operation and also the seed of the other
    // fields. Taking remainders by different divisors varies the combinations without listing
    // them: 2 gives a normal, a diffuse colour and lighting but no specular colour, and 5 gives a
    // diffuse colour alone and turns lighting off.
    for (int op = 2; op <= 26; ++op) {
        FixedFunctionState s;
        s.hasNormal = op % 2 == 0;
        s.hasDiffuse = op % 3 != 0;
        s.hasSpecular = op % 4 == 0;
        s.texCoordComponents[0] = 2;
        s.texCoordComponents[1] = static_cast<std::uint8_t>(1 + op % 4);
        s.lighting = op % 5 != 0;
        s.specularEnable = op % 2 == 1;
        s.localViewer = op % 3 == 0;
        s.normalizeNormals = op % 4 == 1;
        // Diffuse, specular and ambient get three different values from 0 to 2 in every state, as
        // their offsets are 0, 1 and 2 modulo 3. Emissive repeats the diffuse choice.
        s.diffuseSource = static_cast<std::uint32_t>(op % 3);
        s.specularSource = static_cast<std::uint32_t>((op + 1) % 3);
        s.ambientSource = static_cast<std::uint32_t>((op + 2) % 3);
        s.emissiveSource = static_cast<std::uint32_t>(op % 3);
        // The divisor is one more than the limit, so the count runs from 0 up to a full light
        // array and the loop below cannot index past it.
        s.lightCount = static_cast<std::uint32_t>(op % (kFixedFunctionLights + 1));
        // Types cycle through 1, 2 and 3, starting at a place set by the operation: for 4, the
        // first three lights would be 2, 3 and 1.
        for (std::uint32_t l = 0; l < s.lightCount; ++l)
            s.lights[l].type = 1 + (l + static_cast<std::uint32_t>(op)) % 3;
        FixedFunctionStage& s0 = s.stages[0];
        s0.colorOp = static_cast<std::uint32_t>(op);
        s0.colorArg1 = 2 | (op % 2 ? 0x10u : 0u);
        s0.colorArg2 = static_cast<std::uint32_t>(op % 7) | (op % 3 ? 0x20u : 0u);
        s0.colorArg0 = 3;
        // This is a rotation of the same range, 2 to 26, so each operation also serves once as the
        // alpha operation and never beside itself as the colour operation: 2 pairs with 9, and 20
        // with 2.
        s0.alphaOp = static_cast<std::uint32_t>(2 + (op + 5) % 25);
        s0.resultArg = op % 4 == 0 ? 5u : 1u;
        s0.boundTexture = op % 6 == 0 ? 2u : 1u;
        s0.texCoordIndex = (op % 5 == 1 ? 0x30000u : op % 5 == 2 ? 0x10000u : op % 5 == 3 ? 0x20000u : 0u);
        s0.textureTransformFlags = op % 4 == 2 ? 3u | 256u : op % 4 == 3 ? 2u : 0u;
        FixedFunctionStage& s1 = s.stages[1];
        // The second stage walks the range backwards, from 26 down to 2, so each operation is also
        // tried as a second stage. The two stages agree only at 14.
        s1.colorOp = static_cast<std::uint32_t>(28 - op);
        s1.colorArg1 = 1;
        s1.colorArg2 = 2;
        s1.alphaOp = 4;
        s1.texCoordIndex = 1;
        // Every third state leaves the second stage with no bound texture, even where its
        // arguments or operation may differ from the first stage's.
        s1.boundTexture = op % 3 == 0 ? 0u : 1u;
        states.push_back(s);
    }
    FixedFunctionState pretransformed;
    pretransformed.pretransformed = true;
    pretransformed.hasDiffuse = true;
    pretransformed.texCoordComponents[0] = 2;
    states.push_back(pretransformed);
    return states;
}

TEST_F(GlslCompile, FixedFunctionPrograms)
{
    for (const FixedFunctionState& s : FixedFunctionStates()) {
        Program vertex = GenerateVertexProgram(MakeVertexKey(s));
        Program pixel = GeneratePixelProgram(MakePixelKey(s));
        SCOPED_TRACE(Dump(vertex) + Dump(pixel));
        // For the pretransformed state the generated vertex program is left out of the link, and
        // LinkFailure() supplies a pretransformed vertex shader built from the pixel program's
        // inputs.
        EXPECT_EQ(LinkFailure(s.pretransformed ? nullptr : &vertex, &pixel), "");
    }
}

TEST_F(GlslCompile, DemoEffectPrograms)
{
    std::ifstream in(SourceDir() + "/media/hlsl.fx");
    ASSERT_TRUE(in) << "media/hlsl.fx";
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    // BuildEffect() reads what the front end holds, so it runs only after Compile() has succeeded.
    // A failure in either prints the collected diagnostics.
    ASSERT_TRUE(fe.Compile(text, "hlsl.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data))
        << fe.diagnostics.Text();
    int pairs = 0;
    for (const auto& technique : data.techniques)
        for (const auto& pass : technique.passes) {
            SCOPED_TRACE(technique.name + "/" + pass.name);
            // A negative index means that the pass sets no shader for that stage. The pointers
            // refer into data.shaders, which must not change while they are in use.
            const Program* vs = pass.vertexShader >= 0 ? &data.shaders[pass.vertexShader].program : nullptr;
            const Program* ps = pass.pixelShader >= 0 ? &data.shaders[pass.pixelShader].program : nullptr;
            // LinkFailure() can stand in for one missing stage but not both, as it would then read
            // the inputs of a null pixel program.
            if (!vs && !ps)
                continue;
            EXPECT_EQ(LinkFailure(vs, ps), "");
            ++pairs;
        }
    // Without this count an effect whose passes held no shaders would pass with nothing linked.
    EXPECT_GT(pairs, 0);
}

std::vector<std::uint32_t> ReadTokens(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Whole tokens only: the division drops one to three trailing bytes, so a file of 10 bytes
    // gives 2 tokens.
    std::vector<std::uint32_t> tokens(bytes.size() / 4);
    std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    return tokens;
}

// Bytecode of each model: the fuzz corpus, and the hand-written programs written out in
// the models that can hold them and read back.
TEST_F(GlslCompile, BytecodePrograms)
{
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> streams;
    for (const auto& e : std::filesystem::directory_iterator(SourceDir() + "/tests/shader/corpus"))
        streams.push_back({e.path().filename().string(), ReadTokens(e.path())});
    auto add = [&](const glsltest::ProgramText& c) {
        Program p = MustParse(c.text);
        std::vector<std::uint32_t> tokens;
        std::string error;
        // A program that no bytecode can be written for is left out without a failure;
        // HandWrittenPrograms links it from its text anyway.
        if (WriteBytecode(p, &tokens, &error))
            streams.push_back({c.name, tokens});
    };
    for (const auto& c : glsltest::kVertexPrograms)
        add(c);
    for (const auto& c : glsltest::kPixelPrograms)
        add(c);
    int read = 0;
    for (const auto& [name, tokens] : streams) {
        SCOPED_TRACE(name);
        Program p;
        std::string error;
        // Streams that cannot be read or do not validate are passed over, as corpus entries need
        // not be valid programs. Validate() runs only after a successful read.
        if (!ReadBytecode(tokens.data(), tokens.size(), &p, &error) || !Validate(p).empty())
            continue;
        ++read;
        if (p.stage == Stage::Vertex)
            EXPECT_EQ(LinkFailure(&p, nullptr), "");
        else
            EXPECT_EQ(LinkFailure(nullptr, &p), "");
    }
    // At least five streams must get as far as linking, so a reader that refused nearly everything
    // would not pass unnoticed.
    EXPECT_GT(read, 4);
}

// Random valid programs: every operation with random registers, swizzles, modifiers,
// masks, saturation, predication and relative addressing, inside random nests of ifs,
// loops and subroutine calls. Whatever Validate() accepts must compile and link.
class RandomProgram {
public:
    // The multiplier spreads neighbouring seeds apart, and the 1 keeps seed 0 from starting at
    // zero. A seed repeats its program within one build, but the order in which function arguments
    // are drawn is the compiler's choice, so another compiler may give a different program.
    explicit RandomProgram(unsigned seed) : state_(seed * 2654435761u + 1) {}

    Program Make(Stage stage)
    {
        Builder b(stage);
        const bool vertex = stage == Stage::Vertex;
        // Inputs 0 to 3 are all declared because Value() picks among exactly these. In a vertex
        // program the first is the position and the rest are TexCoord 1 to 3; in a pixel program
        // they are TexCoord 0 to 3.
        for (std::uint16_t i = 0; i < 4; ++i)
            b.DeclareInput(Input(i),
                           {vertex && i == 0 ? Usage::Position : Usage::TexCoord, static_cast<std::uint8_t>(i)});
        if (vertex)
            for (std::uint16_t i = 0; i < 4; ++i)
                b.DeclareOutput(Output(i), {i == 0 ? Usage::Position : Usage::TexCoord, static_cast<std::uint8_t>(i)});
        b.DeclareSampler(0).DeclareSampler(1, TextureType::Cube).DeclareSampler(2, TextureType::Volume);
        // Float constant 5 lies within the ranges that Value() and the matrix operands draw from,
        // so defined and undefined constants mix. Its last component is too small for a normal
        // float, which tests how the emitter writes such literals.
        b.DefineFloat(5, 1.0f, -0.5f, 0.0f, 1e-40f).DefineInt(1, 3, 1, 2, 0).DefineBool(2, true);
        vertex_ = vertex;
        // Counts only the open loops, while the open list also holds ifs: a loop with an if inside
        // has two entries but a depth of 1.
        int depth = 0;
        std::vector<Op> open;
        for (int n = 0, count = 8 + Next(24); n < count; ++n) {
            // Picks 0 to 3 choose flow control and the rest arithmetic. A pick whose condition
            // fails, such as opening a fourth block or breaking outside a loop, falls through to
            // arithmetic, so each step still emits something.
            int pick = Next(10);
            if (pick == 0 && open.size() < 3) {
                static const Op kOpens[] = {Op::If, Op::IfC, Op::Loop, Op::Rep};
                Op op = kOpens[Next(4)];
                if (op == Op::If)
                    b.EmitSource(Op::If, Next(2) ? Source(ConstBool(Index(16))) : Predicate(Next(2)));
                else if (op == Op::IfC)
                    b.EmitCompare(Op::IfC, static_cast<Compare>(1 + Next(6)), Value(), Value());
                else if (op == Op::Loop)
                    b.EmitSource(Op::Loop, LoopCounter(), ConstInt(Index(16)));
                else
                    b.EmitSource(Op::Rep, ConstInt(Index(16)));
                open.push_back(op);
                depth += op == Op::Loop || op == Op::Rep;
            } else if (pick == 1 && !open.empty()) {
                // Blocks close innermost first, and the end instruction must match the one that
                // opened the block.
                Op op = open.back();
                open.pop_back();
                if (op == Op::Loop || op == Op::Rep)
                    --depth;
                b.Emit(op == Op::Loop ? Op::EndLoop : op == Op::Rep ? Op::EndRep : Op::EndIf);
            } else if (pick == 2 && depth > 0) {
                int kind = Next(3);
                if (kind == 0)
                    b.Emit(Op::Break);
                else if (kind == 1)
                    b.EmitCompare(Op::BreakC, static_cast<Compare>(1 + Next(6)), Value(), Value());
                else
                    b.EmitSource(Op::BreakP, Predicate(Next(2)));
            } else if (pick == 3) {
                b.EmitSource(Next(2) ? Op::Call : Op::CallNz, Label(static_cast<std::uint16_t>(1 + Next(2))),
                             Next(2) ? Source(ConstBool(Index(16))) : Predicate(Next(2)));
            } else {
                Arithmetic(b, depth > 0);
            }
        }
        // Blocks still open after the last step are closed here, before the return, so the nesting
        // balances and no subroutine label lands inside a block.
        while (!open.empty()) {
            Op op = open.back();
            open.pop_back();
            b.Emit(op == Op::Loop ? Op::EndLoop : op == Op::Rep ? Op::EndRep : Op::EndIf);
        }
        b.Emit(Op::Ret);
        // Both labels are always defined, since the calls above pick either one. Label 1 calls
        // label 2, which calls nothing, so subroutines nest without recursion.
        for (std::uint16_t l = 1; l <= 2; ++l) {
            b.EmitSource(Op::LabelDef, Label(l));
            Arithmetic(b, false);
            if (l == 1)
                b.EmitSource(Op::Call, Label(2));
            b.Emit(Op::Ret);
        }
        return b.Finish();
    }

private:
    int Next(int n)
    {
        // A linear congruential step that wraps at 32 bits. The low eight bits are dropped because
        // they repeat with short periods. From seed 0 the state goes from 1 to 1103527590, so the
        // first draw, Next(24), gives 14 and the main body gets 22 steps. n must be positive.
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 8) % static_cast<unsigned>(n));
    }
    std::uint16_t Index(int n) { return static_cast<std::uint16_t>(Next(n)); }

    Source Predicate(bool negate)
    {
        Source p = Source(shader::Predicate()).Swz(static_cast<std::uint8_t>(Next(256)));
        p.modifier = negate ? SourceModifier::Negate : SourceModifier::None;
        return p;
    }

    Source Value()
    {
        Source s;
        // The last two kinds, pixel position and face, exist only for the pixel stage, so vertex
        // programs draw from the first three.
        int kind = Next(vertex_ ? 3 : 5);
        if (kind == 0)
            s = Temp(Index(8));
        else if (kind == 1)
            s = Input(Index(4));
        else if (kind == 2)
            s = Const(Index(12));
        else
            s = kind == 3 ? PixelPosition() : PixelFace();
        s.swizzle = static_cast<std::uint8_t>(Next(256));
        s.modifier = static_cast<SourceModifier>(Next(4));
        // Only constants are addressed relatively, about one in four. Pixel programs always use
        // the loop counter; vertex programs choose between it and the address register.
        if (s.file == RegisterFile::Const && Next(4) == 0)
            s = s.Rel(vertex_ && Next(2) ? RegisterFile::Address : RegisterFile::LoopCounter,
                      static_cast<std::uint8_t>(Next(4)));
        return s;
    }

    void Arithmetic(Builder& b, bool inLoop)
    {
        static const Op kOps[] = {Op::Mov, Op::Add, Op::Sub, Op::Mul, Op::Mad, Op::Dp2Add, Op::Dp3, Op::Dp4,
                                  Op::Rcp, Op::Rsq, Op::Exp, Op::Log, Op::Expp, Op::Logp, Op::Pow, Op::Min,
                                  Op::Max, Op::Slt, Op::Sge, Op::Sgn, Op::Frc, Op::Abs, Op::Nrm, Op::Lrp,
                                  Op::Cmp, Op::Cnd, Op::Crs, Op::Lit, Op::Dst, Op::SinCos, Op::M4x4, Op::M4x3,
                                  Op::M3x4, Op::M3x3, Op::M3x2, Op::Mova, Op::TexLd, Op::TexLdp, Op::TexLdb,
                                  Op::TexLdl, Op::TexLdd, Op::TexKill, Op::Dsx, Op::Dsy, Op::SetP};
        Op op = kOps[Next(static_cast<int>(std::size(kOps)))];
        if (vertex_ && (op == Op::Dsx || op == Op::Dsy || op == Op::TexKill))
            op = Op::Frc;  // pixel programs only
        if (!vertex_ && op == Op::Mova)
            op = Op::Sgn;  // vertex programs only
        Destination d = Next(3) ? Destination(Temp(Index(8))) : Destination(Output(Index(4)));
        if (!vertex_ && Next(8) == 0)
            d = DepthOut();
        if (vertex_ && inLoop && d.file == RegisterFile::Output && Next(2))
            d.relative = true;
        // Starts at 1 so that the mask is never empty. The operations below that restrict their
        // destination then overwrite it, so they must stay after this line.
        d.mask = static_cast<std::uint8_t>(1 + Next(15));
        d.saturate = Next(4) == 0;
        if (op == Op::SinCos)
            d.mask = static_cast<std::uint8_t>(1 + Next(3));
        // A matrix operation writes one component per row, so the mask follows from the row count:
        // four rows fill xyzw, three xyz and two xy.
        if (op == Op::M4x4 || op == Op::M3x4)
            d.mask = kMaskXYZW;
        if (op == Op::M4x3 || op == Op::M3x3)
            d.mask = kMaskX | kMaskY | kMaskZ;
        if (op == Op::M3x2)
            d.mask = kMaskX | kMaskY;
        // The whole destination is replaced, which also drops any relative addressing or
        // saturation chosen above.
        if (op == Op::Mova)
            d = Destination(Address()).Mask(static_cast<std::uint8_t>(1 + Next(15)));
        if (op == Op::SetP) {
            b.EmitSetP(static_cast<Compare>(1 + Next(6)), Destination(shader::Predicate()).Mask(d.mask), Value(),
                       Value());
            return;
        }
        if (op == Op::TexKill) {
            b.EmitSource(Op::TexKill, Value());
            return;
        }
        Source sampler = Sampler(Index(3));
        sampler.swizzle = static_cast<std::uint8_t>(Next(256));
        // This test and the matrix one below depend on the order of the Op enumerators: an
        // operation inserted between the two ends would be given a sampler or a matrix operand.
        const bool texture = op >= Op::TexLd && op <= Op::TexLdd;
        // The matrix starts at a plain constant, with no modifier or relative address, since its
        // rows are read from consecutive registers: starting at 7, four rows reach 10.
        Source m = Const(Index(8));
        const bool matrix = op >= Op::M4x4 && op <= Op::M3x2;
        Instruction& in = b.Emit(op, d, Value(), texture ? sampler : matrix ? m : Value(), Value(), Value());
        // About one instruction in five is predicated by editing the instruction just emitted.
        // SetP and TexKill have already returned and are never predicated here.
        if (Next(5) == 0) {
            in.predicated = true;
            in.predicateNegate = Next(2);
            in.predicateSwizzle = static_cast<std::uint8_t>(Next(256));
        }
    }

    std::uint32_t state_;
    // Set by Make() before anything is drawn, because Value() and Arithmetic() use it to choose
    // what the stage allows.
    bool vertex_ = true;
};

TEST_F(GlslCompile, RandomPrograms)
{
    int valid = 0;
    for (unsigned seed = 0; seed < 300; ++seed) {
        // Even seeds make vertex programs and odd ones pixel programs, 150 of each.
        Program p = RandomProgram(seed).Make(seed % 2 ? Stage::Pixel : Stage::Vertex);
        if (!Validate(p).empty())
            continue;
        ++valid;
        SCOPED_TRACE(Dump(p));
        EXPECT_EQ(p.stage == Stage::Vertex ? LinkFailure(&p, nullptr) : LinkFailure(nullptr, &p), "");
    }
    // At most 49 of the 300 programs may be invalid, so the generator cannot drift into producing
    // programs that are mostly skipped.
    EXPECT_GT(valid, 250);
}

}  // namespace

// What cannot be expressed is refused with a reason, and no source is produced; these
// need no GL.
TEST(GlslEmit, RefusesWhatItCannotExpress)
{
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"ps_3_0\nmov r0, c224\n", "c224 is out of range"},
        {"vs_3_0\nmov r0, v0\n", "input v0 is not declared"},
    };
    for (const Case& c : cases) {
        Program p;
        std::string error;
        ASSERT_TRUE(Parse(c.text, &p, &error)) << error;
        // The source starts non-empty so that finding it empty later shows that the emitter
        // cleared it.
        std::string why, source = "stale";
        EXPECT_FALSE(glsl::CanExpress(p, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        glsl::Variant v;
        bool ok = p.stage == Stage::Vertex ? glsl::EmitVertex(p, v, &source, &why)
                                           : glsl::EmitPixel(p, {}, v, &source, &why);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(source.empty());
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // Sixteen semantics for the pixel stage are more than GL promises to carry.
    Builder b(Stage::Vertex);
    b.DeclareOutput(Output(0), {Usage::Position, 0});
    for (std::uint16_t i = 1; i < 16; ++i)
        b.DeclareOutput(Output(i), {Usage::TexCoord, static_cast<std::uint8_t>(i)}, kMaskX | kMaskY);
    // Register 15 already carries a texture coordinate in xy, so the colour shares it through zw.
    // That makes 16 semantics besides the position in only 16 registers.
    b.DeclareOutput(Output(15), {Usage::Color, 0}, kMaskZ | kMaskW);
    Program wide = b.Finish();
    std::string why;
    EXPECT_FALSE(glsl::CanExpress(wide, &why));
    EXPECT_NE(why.find("vertex outputs"), std::string::npos) << why;
    // PositionT plus TexCoord 1 to 16 asks for 16 values to be handed on, the same number as in
    // the vertex program above.
    std::vector<Semantic> elements(17, {Usage::TexCoord, 0});
    elements[0] = {Usage::PositionT, 0};
    for (std::uint8_t i = 1; i < 17; ++i)
        elements[i].index = i;
    std::string source;
    EXPECT_FALSE(glsl::EmitPretransformedVertex(elements, {}, &source, &why));
    // A single element is well within the count, so the refusal here comes from the missing
    // PositionT, and the reason must name it.
    EXPECT_FALSE(glsl::EmitPretransformedVertex({{Usage::TexCoord, 0}}, {}, &source, &why));
    EXPECT_NE(why.find("PositionT"), std::string::npos) << why;
}
