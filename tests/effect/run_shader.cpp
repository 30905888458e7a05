/*
 * Wraps one shader function in a one-pass technique, compiles it with the effect front end, reads
 * the resulting bytecode back into a program and runs that on the interpreter over a 4x4 block. A
 * stage that fails ends the run early and leaves its text in `error`. The compiled effect says
 * where parameter values and samplers go, so constants and texture units are filled from its
 * tables before they are bound. Inputs are written after binding, and results are read after the
 * run.
 */
#include "run_shader.h"

#include <cstring>

#include "d3dx/effect/effect_data.h"
#include "raster/program.h"
#include "raster/sampler.h"
#include "shader/bytecode.h"
#include "shader/hlsl/compiler.h"

namespace effecttest {

ShaderRun RunShader(const std::string& source, const std::string& entry, const std::string& profileName,
                    const std::map<std::string, std::vector<float>>& uniforms, const std::vector<std::uint32_t>& texels,
                    bool cube)
{
    // Value-initialised, so an early return carries zero lanes and no killed bits beside the
    // error.
    ShaderRun run{};
    // Profile "ps_2_0" with entry "PS" appends `PixelShader = compile ps_2_0 PS();`. The leading
    // newline ends a last source line that is a line comment or a directive.
    std::string text = source + "\ntechnique T { pass P { " +
                       std::string(profileName[0] == 'p' ? "PixelShader" : "VertexShader") + " = compile " + profileName +
                       " " + entry + "(); } }\n";
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    if (!fe.Compile(text, "test.fx", {}, nullptr) || !d3dx_effect::BuildEffect(fe, &data)) {
        run.error = fe.diagnostics.Text();
        return run;
    }
    const d3dx_effect::Shader& sh = data.shaders.at(0);
    // Through the bytecode, as the device receives it.
    shader::Program program;
    std::string error;
    std::vector<std::uint32_t> tokens(sh.bytecode.begin(), sh.bytecode.end());
    if (!shader::ReadBytecode(tokens.data(), tokens.size(), &program, &error)) {
        run.error = "bytecode: " + error;
        return run;
    }
    auto compiled = raster::CompileProgram(program, &error);
    if (!compiled) {
        run.error = "interpreter: " + error;
        return run;
    }
    // 256 registers of four floats. Components that nothing below writes read as zero.
    std::vector<float> floats(256 * 4, 0.0f);
    for (const d3dx_effect::ConstantUse& c : sh.constants) {
        const d3dx_effect::Parameter& p = data.parameters[c.parameter];
        auto it = uniforms.find(p.name);
        // `slots[i]` places component i, counted in floats from the first register, and a negative
        // slot skips it. With firstRegister 2 and slot 5 the value lands in floats[13], which is
        // c3.y.
        for (size_t i = 0; i < c.slots.size(); ++i) {
            if (c.slots[i] < 0) continue;
            float f;
            if (it != uniforms.end()) {
                // A uniform shorter than its parameter leaves the rest at zero, not at the
                // defaults.
                if (i >= it->second.size()) break;
                f = it->second[i];
            } else {  // the parameter's default
                std::memcpy(&f, &p.value[i], sizeof f);
                // Default values are raw 32-bit words. An int 3 copied as bits would be a tiny
                // denormal, so types other than float and half are converted by value to 3.0f.
                if (p.bases[i] != hlsl::BaseType::Float && p.bases[i] != hlsl::BaseType::Half)
                    f = static_cast<float>(static_cast<std::int32_t>(p.value[i]));
            }
            floats[static_cast<size_t>(c.firstRegister * 4 + c.slots[i])] = f;
        }
    }
    raster::Constants constants;
    constants.floats = floats.data();
    // Counts registers, not floats.
    constants.floatCount = 256;

    raster::Texture texture;
    std::vector<std::uint32_t> bits = texels;
    // Sized once, because the pointers taken to its elements below would dangle if it grew.
    std::vector<raster::TextureUnit> units(sh.samplers.size());
    std::vector<const raster::TextureUnit*> unitPointers(16, nullptr);
    if (!texels.empty() && cube) {
        texture.kind = raster::TextureKind::Cube;
        texture.format = 21;  // A8R8G8B8
        texture.levelCount = 1;
        for (size_t f = 0; f < 6 && f < bits.size(); ++f)
            texture.levels[f] = raster::Surface{21, 1, 1, 4, reinterpret_cast<std::uint8_t*>(&bits[f])};
    } else if (!texels.empty()) {
        texture.format = 21;
        texture.levelCount = 1;
        // Two texels of four bytes make the row pitch 8. The surface spans four texels, so
        // `texels` must hold at least that many.
        texture.levels[0] = raster::Surface{21, 2, 2, 8, reinterpret_cast<std::uint8_t*>(bits.data())};
    }
    for (size_t i = 0; i < sh.samplers.size(); ++i) {
        raster::SamplerBinding b;
        b.texture = texels.empty() ? nullptr : &texture;
        for (const d3dx_effect::StateOp& op : data.parameters[sh.samplers[i].parameter].samplerStates) {
            switch (op.state) {
            case 1: b.state.addressU = op.value; break;
            case 2: b.state.addressV = op.value; break;
            case 5: b.state.magFilter = op.value; break;
            case 6: b.state.minFilter = op.value; break;
            case 7: b.state.mipFilter = op.value; break;
            default: break;
            }
        }
        raster::PrepareTextureUnit(b, &units[i]);
        // Placed by the sampler's register index, not its position in the list: a lone sampler at
        // index 3 fills entry 3 and the others stay null.
        unitPointers[static_cast<size_t>(sh.samplers[i].index)] = &units[i];
    }

    raster::Machine m;
    m.Bind(*compiled, constants, unitPointers.data(), 16);
    bool pixel = profileName[0] == 'p';
    int inputReg = -1;
    for (const shader::Declaration& d : program.declarations)
        if (d.file == shader::RegisterFile::Input) inputReg = d.index;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            int lane = raster::LaneOf(x, y);
            float in[4] = {static_cast<float>(x + 1), static_cast<float>(y + 2), 0.5f, -1.0f};
            if (inputReg >= 0)
                for (int c = 0; c < 4; ++c) m.Input(inputReg, c)[lane] = in[c];
        }
    m.Run(pixel);
    int outReg = 0;
    if (!pixel) outReg = compiled->OutputFor({shader::Usage::Position, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            int lane = raster::LaneOf(x, y);
            // Results are stored row by row whatever lane order the machine uses: pixel (2, 1)
            // goes to entry 6, and its killed bit is 0x40.
            for (int c = 0; c < 4; ++c) run.lanes[static_cast<size_t>(y * 4 + x)][c] = m.Output(outReg, c)[lane];
            if (pixel && m.killed()[lane]) run.killed |= 1u << (y * 4 + x);
        }
    return run;
}

}  // namespace effecttest
