// Compiled fixed-function programs, generated once per key (shader/fixed_function.h).
// The runtime keeps one cache per device and asks it at each fixed-function draw; the
// constants still come from shader::FillVertexConstants / FillPixelConstants per draw.
#pragma once

#include <memory>
#include <unordered_map>

#include "raster/renderer.h"
#include "shader/fixed_function.h"

namespace raster {

class FixedFunctionCache {
public:
    // Never null: generated programs are valid by construction.
    std::shared_ptr<const CompiledProgram> Vertex(const shader::FixedFunctionVertexKey& key);
    std::shared_ptr<const CompiledProgram> Pixel(const shader::FixedFunctionPixelKey& key);

    std::size_t size() const { return vertex_.size() + pixel_.size(); }

private:
    struct VertexHash {
        std::size_t operator()(const shader::FixedFunctionVertexKey& k) const { return k.Hash(); }
    };
    struct PixelHash {
        std::size_t operator()(const shader::FixedFunctionPixelKey& k) const { return k.Hash(); }
    };
    std::unordered_map<shader::FixedFunctionVertexKey, std::shared_ptr<const CompiledProgram>, VertexHash> vertex_;
    std::unordered_map<shader::FixedFunctionPixelKey, std::shared_ptr<const CompiledProgram>, PixelHash> pixel_;
};

}  // namespace raster
