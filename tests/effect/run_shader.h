// Compiles one function of an effect source and runs it on the IR interpreter, for the
// tables of programs with exact outputs.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace effecttest {

struct ShaderRun {
    std::string error;                          // compile or run failure, empty on success
    std::array<std::array<float, 4>, 16> lanes; // oC0 (pixel) or the POSITION output (vertex) per lane
    std::uint32_t killed = 0;                   // lanes discarded (bit per lane)
};

// Inputs: every lane reads TEXCOORD0 = (x + 1, y + 2, 0.5, -1) for its pixel (x, y) of
// the 4x4 block (pixel shaders) or POSITION = the same (vertex shaders).
// `uniforms` gives values to parameters by name, components in declaration order.
// `texels` (2x2, 0xAARRGGBB) is bound to every sampler with the sampler's own states;
// with `cube` they are six 1x1 faces (+x, -x, +y, -y, +z, -z) of a cube texture.
ShaderRun RunShader(const std::string& source, const std::string& entry, const std::string& profile,
                    const std::map<std::string, std::vector<float>>& uniforms = {},
                    const std::vector<std::uint32_t>& texels = {}, bool cube = false);

}  // namespace effecttest
