// The .x reader on arbitrary bytes: parse, merge into a model, and check the model's
// invariants (every index names a vertex, every attribute a material or 0).
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/model.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    d3dx::xfile::Document doc;
    d3dx::xfile::Model model;
    std::string error;
    if (!d3dx::xfile::ParseDocument(data, size, &doc, &error) || !d3dx::xfile::BuildModel(doc, &model, &error)) {
        if (error.empty()) std::abort();  // a failure always says why
        return 0;
    }
    const std::size_t vertices = model.VertexCount();
    for (std::uint32_t i : model.indices)
        if (i >= vertices) std::abort();
    for (std::uint32_t a : model.attributes)
        if (a != 0 && a >= model.materials.size()) std::abort();
    if (model.indices.size() != model.attributes.size() * 3) std::abort();
    if ((model.hasNormals && model.normals.size() != vertices * 3) ||
        (model.hasTexCoords && model.texCoords.size() != vertices * 2) ||
        (model.hasColors && model.colors.size() != vertices))
        std::abort();
    return 0;
}
