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

std::string SourceDir()
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    return root ? root : "../..";
}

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
    for (size_t i = 0; i < semantics.size() && i < kPixelLimits.inputs; ++i) {
        b.DeclareInput(Input(static_cast<std::uint16_t>(i)), semantics[i]);
        b.Emit(Op::Add, sum, sum, Input(static_cast<std::uint16_t>(i)));
    }
    b.Emit(Op::Mov, Output(0), sum);
    return b.Finish();
}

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
            std::vector<Semantic> elements = {{Usage::PositionT, 0}};
            for (Semantic s : PixelInputs(*pixel))
                elements.push_back(s);
            if (!glsl::EmitPretransformedVertex(elements, variant, &vs, &why))
                return "EmitPretransformedVertex: " + why;
            outputs.assign(elements.begin() + 1, elements.end());
        }
        Program partner = PixelPartner(outputs);
        if (!glsl::EmitPixel(pixel ? *pixel : partner, outputs, variant, &ps, &why))
            return "EmitPixel: " + why;
        std::string log;
        GLuint program = glsltest::Link(vs, ps, &log);
        if (!program)
            return log + "\n--- vertex\n" + vs + "\n--- pixel\n" + ps;
        glDeleteProgram(program);
    }
    return "";
}

class GlslCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!glsltest::Context::Get())
            GTEST_SKIP() << "no OpenGL 4.5 core context on EGL's surfaceless platform";
    }
};

TEST_F(GlslCompile, HandWrittenPrograms)
{
    for (const auto& c : glsltest::kVertexPrograms) {
        SCOPED_TRACE(c.name);
        Program p = MustParse(c.text);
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
        s.diffuseSource = static_cast<std::uint32_t>(op % 3);
        s.specularSource = static_cast<std::uint32_t>((op + 1) % 3);
        s.ambientSource = static_cast<std::uint32_t>((op + 2) % 3);
        s.emissiveSource = static_cast<std::uint32_t>(op % 3);
        s.lightCount = static_cast<std::uint32_t>(op % (kFixedFunctionLights + 1));
        for (std::uint32_t l = 0; l < s.lightCount; ++l)
            s.lights[l].type = 1 + (l + static_cast<std::uint32_t>(op)) % 3;
        FixedFunctionStage& s0 = s.stages[0];
        s0.colorOp = static_cast<std::uint32_t>(op);
        s0.colorArg1 = 2 | (op % 2 ? 0x10u : 0u);
        s0.colorArg2 = static_cast<std::uint32_t>(op % 7) | (op % 3 ? 0x20u : 0u);
        s0.colorArg0 = 3;
        s0.alphaOp = static_cast<std::uint32_t>(2 + (op + 5) % 25);
        s0.resultArg = op % 4 == 0 ? 5u : 1u;
        s0.boundTexture = op % 6 == 0 ? 2u : 1u;
        s0.texCoordIndex = (op % 5 == 1 ? 0x30000u : op % 5 == 2 ? 0x10000u : op % 5 == 3 ? 0x20000u : 0u);
        s0.textureTransformFlags = op % 4 == 2 ? 3u | 256u : op % 4 == 3 ? 2u : 0u;
        FixedFunctionStage& s1 = s.stages[1];
        s1.colorOp = static_cast<std::uint32_t>(28 - op);
        s1.colorArg1 = 1;
        s1.colorArg2 = 2;
        s1.alphaOp = 4;
        s1.texCoordIndex = 1;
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
    ASSERT_TRUE(fe.Compile(text, "hlsl.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data))
        << fe.diagnostics.Text();
    int pairs = 0;
    for (const auto& technique : data.techniques)
        for (const auto& pass : technique.passes) {
            SCOPED_TRACE(technique.name + "/" + pass.name);
            const Program* vs = pass.vertexShader >= 0 ? &data.shaders[pass.vertexShader].compiled.program : nullptr;
            const Program* ps = pass.pixelShader >= 0 ? &data.shaders[pass.pixelShader].compiled.program : nullptr;
            if (!vs && !ps)
                continue;
            EXPECT_EQ(LinkFailure(vs, ps), "");
            ++pairs;
        }
    EXPECT_GT(pairs, 0);
}

std::vector<std::uint32_t> ReadTokens(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
        if (!ReadBytecode(tokens.data(), tokens.size(), &p, &error) || !Validate(p).empty())
            continue;
        ++read;
        if (p.stage == Stage::Vertex)
            EXPECT_EQ(LinkFailure(&p, nullptr), "");
        else
            EXPECT_EQ(LinkFailure(nullptr, &p), "");
    }
    EXPECT_GT(read, 4);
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
    b.DeclareOutput(Output(15), {Usage::Color, 0}, kMaskZ | kMaskW);
    Program wide = b.Finish();
    std::string why;
    EXPECT_FALSE(glsl::CanExpress(wide, &why));
    EXPECT_NE(why.find("vertex outputs"), std::string::npos) << why;
    std::vector<Semantic> elements(17, {Usage::TexCoord, 0});
    elements[0] = {Usage::PositionT, 0};
    for (std::uint8_t i = 1; i < 17; ++i)
        elements[i].index = i;
    std::string source;
    EXPECT_FALSE(glsl::EmitPretransformedVertex(elements, {}, &source, &why));
    EXPECT_FALSE(glsl::EmitPretransformedVertex({{Usage::TexCoord, 0}}, {}, &source, &why));
    EXPECT_NE(why.find("PositionT"), std::string::npos) << why;
}
