/*
 * Each lookup returns the program already compiled for an equal key, or on a miss generates,
 * compiles and stores one; vertex and pixel programs sit in separate maps, and nothing here
 * evicts, so entries last as long as the cache.
 */
#include "raster/fixed_function_cache.h"

#include "raster/program.h"

namespace raster {

std::shared_ptr<const CompiledProgram> FixedFunctionCache::Vertex(const shader::FixedFunctionVertexKey& key)
{
    auto it = vertex_.find(key);
    if (it != vertex_.end())
        return it->second;
    std::string error;
    auto program = CompileProgram(shader::GenerateVertexProgram(key), &error);
    vertex_.emplace(key, program);
    return program;
}

std::shared_ptr<const CompiledProgram> FixedFunctionCache::Pixel(const shader::FixedFunctionPixelKey& key)
{
    auto it = pixel_.find(key);
    if (it != pixel_.end())
        return it->second;
    std::string error;
    auto program = CompileProgram(shader::GeneratePixelProgram(key), &error);
    pixel_.emplace(key, program);
    return program;
}

}  // namespace raster
