// GL programs from the GLSL emitter, linked per (vertex program, pixel program, variant)
// and kept in a bounded cache.
#include <cstdio>

#include "gl/backend.h"
#include "gl/objects.h"
#include "raster/d3d_values.h"

namespace gl {

namespace {

constexpr std::size_t kMaxPrograms = 512;

// Returns 0 on failure with the driver's log in why, and leaves no shader object behind. On
// success the caller owns the shader. These objects bypass CreateObject, so they are not part of
// the live count.
GLuint CompileStage(GLenum stage, const std::string& source, std::string* why)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The length may be reported as 0, so at least one character is kept for a terminator.
        // Appending through c_str() later drops the padding after the end of the log.
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        if (why)
            *why = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "pixel") + " program: " + log.c_str();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::size_t Backend::ProgramKeyHash::operator()(const ProgramKey& k) const
{
    // Hashes program identity by address, not by content. The flat flag ends up in the lowest bit,
    // so the two shading variants of one pair differ in hash.
    std::size_t h = std::hash<const void*>()(k.vertex);
    h = h * 31 + std::hash<const void*>()(k.pixel);
    h = h * 31 + std::hash<std::uint64_t>()(k.elements);
    return h * 2 + k.flat;
}

// Looks the program up and builds it when it is absent. Null means that emitting, compiling or
// linking failed, and nothing is cached then. The result points into the cache and is valid only
// until its entry is dropped, which a later call may do.
const LinkedProgram* Backend::Program(const raster::DrawCall& draw, bool pretransformed, std::string* why)
{
    ProgramKey key{pretransformed ? nullptr : draw.vertexProgram.get(), draw.pixelProgram.get(), 0,
                   draw.state.shadeMode == raster::d3d::SHADE_FLAT};
    std::vector<shader::Semantic> elements;
    if (pretransformed) {
        // Pre-transformed vertices have no vertex program to identify them, so the key takes an
        // order-dependent hash of the element semantics. Offsets and types are left out, as they
        // do not affect the generated shader.
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t i = 0; i < draw.elementCount; ++i) {
            const raster::VertexElement& e = draw.elements[i];
            elements.push_back({static_cast<shader::Usage>(e.usage), e.usageIndex});
            h = (h ^ (static_cast<std::uint64_t>(e.usage) << 8 | e.usageIndex)) * 1099511628211ull;
        }
        key.elements = h;
    }
    if (auto it = programs_.find(key); it != programs_.end()) {
        // Pre-transformed keys hold a hash of the semantics: the entry's own list decides.
        if (!pretransformed || it->second.linked.vertexInputs == elements) {
            // Moves the entry to the front as most recently used. Splicing relinks the list node,
            // so the stored age iterator stays valid.
            programAge_.splice(programAge_.begin(), programAge_, it->second.age);
            return &it->second.linked;
        }
        // A different element list hashed to the same key. The old entry gives way to the new one,
        // and the vertex layout must forget it first, since its pointer is about to dangle.
        if (vertexLayout_.program == &it->second.linked)
            vertexLayout_.program = nullptr;
        DeleteObject(ObjectKind::Program, it->second.linked.program);
        programAge_.erase(it->second.age);
        programs_.erase(it);
    }

    const shader::glsl::Variant variant{key.flat};
    const shader::Program& pixel = raster::SourceOf(*draw.pixelProgram);
    std::string vs, ps;
    std::vector<shader::Semantic> outputs;
    LinkedProgram linked;
    if (pretransformed) {
        if (!shader::glsl::EmitPretransformedVertex(elements, variant, &vs, why))
            return nullptr;
        // Element i of the declaration is fed to attribute location i. PositionT becomes the
        // vertex position and is therefore not among the outputs offered to the pixel stage.
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (elements[i].usage != shader::Usage::PositionT)
                outputs.push_back(elements[i]);
            linked.vertexInputs.push_back(elements[i]);
            linked.inputLocations.push_back(static_cast<std::int8_t>(i));
        }
    } else {
        const shader::Program& vertex = raster::SourceOf(*draw.vertexProgram);
        if (!shader::glsl::EmitVertex(vertex, variant, &vs, why))
            return nullptr;
        outputs = shader::glsl::VertexOutputs(vertex);
        for (const shader::Declaration& d : vertex.declarations)
            if (d.file == shader::RegisterFile::Input) {
                // Here the location is the input register's number, which may leave gaps: inputs
                // v0 and v3 give locations 0 and 3.
                linked.vertexInputs.push_back(d.semantic);
                linked.inputLocations.push_back(static_cast<std::int8_t>(d.index));
            }
    }
    // Needs the vertex stage's outputs, so it has to come after either branch above.
    if (!shader::glsl::EmitPixel(pixel, outputs, variant, &ps, why))
        return nullptr;

    const GLuint v = CompileStage(GL_VERTEX_SHADER, vs, why);
    if (!v)
        return nullptr;
    const GLuint p = CompileStage(GL_FRAGMENT_SHADER, ps, why);
    if (!p) {
        glDeleteShader(v);
        return nullptr;
    }
    linked.program = CreateObject(ObjectKind::Program);
    glAttachShader(linked.program, v);
    glAttachShader(linked.program, p);
    glLinkProgram(linked.program);
    // A linked program keeps its own executable, so the shaders can go at once, whether or not
    // linking succeeded.
    glDetachShader(linked.program, v);
    glDetachShader(linked.program, p);
    glDeleteShader(v);
    glDeleteShader(p);
    GLint ok = GL_FALSE;
    glGetProgramiv(linked.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(linked.program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(linked.program, length, nullptr, log.data());
        if (why)
            *why = std::string("link: ") + log.c_str();
        DeleteObject(ObjectKind::Program, linked.program);
        return nullptr;
    }

    // Makes room before inserting: at 512 entries the least recently used one, at the back of the
    // list, is dropped. The list and the map hold the same keys, so the lookup finds its entry.
    if (programs_.size() >= kMaxPrograms) {
        auto oldest = programs_.find(programAge_.back());
        if (vertexLayout_.program == &oldest->second.linked)
            vertexLayout_.program = nullptr;
        DeleteObject(ObjectKind::Program, oldest->second.linked.program);
        programs_.erase(oldest);
        programAge_.pop_back();
    }
    programAge_.push_front(key);
    CachedProgram& cached = programs_[key];
    cached.linked = std::move(linked);
    // The key holds raw addresses. Sharing ownership here keeps the programs alive as long as the
    // entry, so a new program cannot appear at an old address and match it.
    cached.vertex = pretransformed ? nullptr : draw.vertexProgram;
    cached.pixel = draw.pixelProgram;
    cached.age = programAge_.begin();
    return &cached.linked;
}

}  // namespace gl
