// Direct3D 9 state in GL terms: the pipeline's fixed stages, sampler objects, vertex
// formats and the constant blocks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl/backend.h"
#include "gl/gl_device.h"
#include "gl/objects.h"
#include "raster/d3d_values.h"

namespace gl {

namespace d = raster::d3d;

namespace {

// The D3D compare values 1 to 8 index the table directly, so 4 gives GL_LEQUAL. Slot 0 and values
// of 9 and up pass every fragment.
GLenum Compare(std::uint32_t f)
{
    static constexpr GLenum kFuncs[] = {GL_ALWAYS, GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? kFuncs[f] : GL_ALWAYS;
}

// D3D's saturating increment and decrement (4 and 5) become GL_INCR and GL_DECR, which clamp; the
// wrapping ones (7 and 8) need the _WRAP names. Zero or an unknown value leaves the stencil as it
// is.
GLenum StencilOp(std::uint32_t op)
{
    static constexpr GLenum kOps[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? kOps[op] : GL_KEEP;
}

// BOTHSRCALPHA and BOTHINVSRCALPHA have no case here because they describe a pair; BlendPair takes
// them out first when they come as the source factor. Anything unlisted becomes GL_ONE.
GLenum BlendFactor(std::uint32_t b)
{
    switch (b) {
    case d::BLEND_ZERO: return GL_ZERO;
    case d::BLEND_ONE: return GL_ONE;
    case d::BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case d::BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case d::BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case d::BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case d::BLEND_DESTALPHA: return GL_DST_ALPHA;
    case d::BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case d::BLEND_DESTCOLOR: return GL_DST_COLOR;
    case d::BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case d::BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    // The constant colour comes from s.blendFactor, which ApplyPipeline sends with glBlendColor.
    case d::BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case d::BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    // These two read the fragment shader's second colour output (dual-source blending).
    case d::BLEND_SRCCOLOR2: return GL_SRC1_COLOR;
    case d::BLEND_INVSRCCOLOR2: return GL_ONE_MINUS_SRC1_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendOp(std::uint32_t op)
{
    switch (op) {
    case d::BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case d::BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case d::BLENDOP_MIN: return GL_MIN;
    case d::BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source one.
void BlendPair(std::uint32_t src, std::uint32_t dst, GLenum* s, GLenum* t)
{
    // In both special cases dst is ignored, so a caller may pass whatever the state holds there.
    if (src == d::BLEND_BOTHSRCALPHA) {
        *s = GL_SRC_ALPHA;
        *t = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == d::BLEND_BOTHINVSRCALPHA) {
        *s = GL_ONE_MINUS_SRC_ALPHA;
        *t = GL_SRC_ALPHA;
    } else {
        *s = BlendFactor(src);
        *t = BlendFactor(dst);
    }
}

// Values 2 to 5 are mirror, clamp, border and mirror-once. Wrap (1) and unknown values share the
// default.
GLenum AddressMode(std::uint32_t mode)
{
    switch (mode) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// The arguments of glVertexArrayAttribFormat that depend on the element's type.
struct AttributeFormat {
    // Holds a component count of 1 to 4, or the token GL_BGRA, so it must not be used to work out
    // byte sizes.
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// Returns false and leaves *f unset for a type with no GL counterpart here; BindVertexInput then
// leaves that attribute out.
bool FormatOf(std::uint8_t declType, AttributeFormat* f)
{
    switch (declType) {
    case d::DECLTYPE_FLOAT1: *f = {1, GL_FLOAT, GL_FALSE}; return true;
    case d::DECLTYPE_FLOAT2: *f = {2, GL_FLOAT, GL_FALSE}; return true;
    case d::DECLTYPE_FLOAT3: *f = {3, GL_FLOAT, GL_FALSE}; return true;
    case d::DECLTYPE_FLOAT4: *f = {4, GL_FLOAT, GL_FALSE}; return true;
    // D3DCOLOR lies in memory as B, G, R, A. GL_BGRA as the size makes GL swap it to RGBA, and GL
    // takes that token with unsigned bytes only when normalized is true.
    case d::DECLTYPE_D3DCOLOR: *f = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case d::DECLTYPE_UBYTE4: *f = {4, GL_UNSIGNED_BYTE, GL_FALSE}; return true;
    case d::DECLTYPE_SHORT2: *f = {2, GL_SHORT, GL_FALSE}; return true;
    case d::DECLTYPE_SHORT4: *f = {4, GL_SHORT, GL_FALSE}; return true;
    case d::DECLTYPE_UBYTE4N: *f = {4, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case d::DECLTYPE_SHORT2N: *f = {2, GL_SHORT, GL_TRUE}; return true;
    case d::DECLTYPE_SHORT4N: *f = {4, GL_SHORT, GL_TRUE}; return true;
    case d::DECLTYPE_USHORT2N: *f = {2, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    case d::DECLTYPE_USHORT4N: *f = {4, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    // 10-bit triples: GL's packed types carry a fourth, 2-bit component where D3D reads 1.
    case d::DECLTYPE_UDEC3: *f = {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE}; return true;
    case d::DECLTYPE_DEC3N: *f = {4, GL_INT_2_10_10_10_REV, GL_TRUE}; return true;
    case d::DECLTYPE_FLOAT16_2: *f = {2, GL_HALF_FLOAT, GL_FALSE}; return true;
    case d::DECLTYPE_FLOAT16_4: *f = {4, GL_HALF_FLOAT, GL_FALSE}; return true;
    default: return false;
    }
}

}  // namespace

namespace {

// Compares and copies as bytes: made with memset, so padding is zero too.
template <typename T>
bool Changed(T* have, const T& want, bool valid)
{
    // With valid false the comparison is skipped, so the caller sends the group again even if the
    // bytes happen to match.
    if (valid && std::memcmp(have, &want, sizeof(T)) == 0)
        return false;
    // The shadow is updated here and not by the caller, so whoever gets true must issue the GL
    // calls, or the shadow and the context drift apart.
    std::memcpy(have, &want, sizeof(T));
    return true;
}

}  // namespace

// Translates the whole D3D state into a local GlPipeline, then compares it group by group with
// shadow_ and issues GL calls only for groups that differ. A null depthFormat means no depth
// buffer and turns off depth, stencil and bias. New state belongs in one of the groups, or a
// change to it goes unnoticed.
void Backend::ApplyPipeline(const raster::PipelineState& s, bool pretransformed, const GlFormat* depthFormat,
                            std::uint32_t keepAlpha)
{
    const bool bias = depthFormat && (s.depthBias != 0.0f || s.slopeScaleDepthBias != 0.0f);
    // On a format's first use BiasStep changes GL state and clears shadow_.valid. Called after
    // valid is read below, it would leave the context different from what the shadow claims.
    const float biasStep = bias ? BiasStep(depthFormat->internal) : 0.0f;  // first: it draws

    GlPipeline p;
    // Fields of a stage that is off stay zero. New blend factors set while blending is off
    // therefore compare equal and cost no GL calls.
    std::memset(&p, 0, sizeof p);
    const raster::Viewport& v = s.viewport;
    p.view.viewport[0] = static_cast<float>(v.x);
    p.view.viewport[1] = static_cast<float>(v.y);
    p.view.viewport[2] = static_cast<float>(v.width);
    p.view.viewport[3] = static_cast<float>(v.height);
    // Pretransformed vertices bring their final depth, so minZ and maxZ must not scale it again.
    p.view.depthRange[0] = pretransformed ? 0.0f : v.minZ;
    p.view.depthRange[1] = pretransformed ? 1.0f : v.maxZ;
    // GL's front faces are D3D's clockwise ones here, so CULL_CW drops GL_FRONT and any value
    // other than NONE and CW drops GL_BACK. Zero means no culling.
    p.raster.cull = s.cullMode == d::CULL_NONE ? 0 : s.cullMode == d::CULL_CW ? GL_FRONT : GL_BACK;
    p.raster.fill = s.fillMode == d::FILL_POINT ? GL_POINT : s.fillMode == d::FILL_WIREFRAME ? GL_LINE : GL_FILL;
    p.raster.offset = bias;
    if (bias) {
        // D3D's bias is in depth units; GL's in steps that the driver chooses per format.
        p.raster.factor = s.slopeScaleDepthBias;
        // BiasStep returns a step above zero, so the division is defined. A depthBias of 0.001
        // with a step of 1/16777216 gives about 16777 units.
        p.raster.units = s.depthBias / biasStep;
    }
    // Six user planes, one bit each. UploadConstants applies the same mask and the same
    // pretransformed rule to clipPlaneEnable, and the two must stay in step.
    p.raster.clip = pretransformed ? 0 : s.clipPlaneEnable & 0x3F;

    const bool hasDepth = depthFormat != nullptr;
    const bool hasStencil = hasDepth && depthFormat->stencil;
    p.depth.test = hasDepth && s.zEnable;
    // With the test off the function is pinned to GL_ALWAYS, so a changed zFunc alone does not
    // dirty the group.
    p.depth.func = p.depth.test ? Compare(s.zFunc) : GL_ALWAYS;
    // GL writes no depth while the depth test is disabled, so the flag follows the test.
    p.depth.write = p.depth.test && s.zWriteEnable;

    p.stencil.test = hasStencil && s.stencilEnable;
    if (p.stencil.test) {
        // The reference is cut to the 8 bits a stencil buffer holds; 0x1FF becomes 0xFF.
        p.stencil.ref = static_cast<GLint>(s.stencilRef & 0xFF);
        p.stencil.mask = s.stencilMask;
        p.stencil.writeMask = s.stencilWriteMask;
        p.stencil.func[0] = Compare(s.stencilFunc);
        p.stencil.ops[0][0] = StencilOp(s.stencilFail);
        p.stencil.ops[0][1] = StencilOp(s.stencilZFail);
        p.stencil.ops[0][2] = StencilOp(s.stencilPass);
        // Front faces are D3D's clockwise ones; the counter-clockwise state goes to the back.
        const bool two = s.twoSidedStencil;
        // With two-sided stencil off, the back face gets the front's settings, so both faces act
        // alike. Reference and masks are shared by the faces in either case.
        p.stencil.func[1] = Compare(two ? s.ccwStencilFunc : s.stencilFunc);
        p.stencil.ops[1][0] = StencilOp(two ? s.ccwStencilFail : s.stencilFail);
        p.stencil.ops[1][1] = StencilOp(two ? s.ccwStencilZFail : s.stencilZFail);
        p.stencil.ops[1][2] = StencilOp(two ? s.ccwStencilPass : s.stencilPass);
    }

    p.blend.enable = s.alphaBlendEnable;
    if (s.alphaBlendEnable) {
        BlendPair(s.srcBlend, s.destBlend, &p.blend.factors[0], &p.blend.factors[1]);
        p.blend.ops[0] = BlendOp(s.blendOp);
        if (s.separateAlphaBlendEnable) {
            BlendPair(s.srcBlendAlpha, s.destBlendAlpha, &p.blend.factors[2], &p.blend.factors[3]);
            p.blend.ops[1] = BlendOp(s.blendOpAlpha);
        } else {
            // The alpha factors are filled in even without separate alpha blending, because
            // glBlendFuncSeparate and glBlendEquationSeparate always take both sets.
            p.blend.factors[2] = p.blend.factors[0];
            p.blend.factors[3] = p.blend.factors[1];
            p.blend.ops[1] = p.blend.ops[0];
        }
        // Targets without alpha (X8R8G8B8...) read a destination alpha of 1, whatever the
        // GL copy holds there.
        if (keepAlpha & 1)
            for (GLenum& f : p.blend.factors) {
                // With a destination alpha of 1, 1 - Ad is 0, and so is the colour factor of
                // saturate, min(As, 1 - Ad). The factors are rewritten in p, before the
                // comparison, so switching to a target with or without alpha shows up as a changed
                // blend group.
                if (f == GL_DST_ALPHA)
                    f = GL_ONE;
                else if (f == GL_ONE_MINUS_DST_ALPHA || f == GL_SRC_ALPHA_SATURATE)
                    f = GL_ZERO;
            }
        p.blend.color = s.blendFactor;
    }
    p.colorMask = s.colorWriteEnable & 0xF;
    p.scissor.enable = s.scissorTestEnable;
    if (s.scissorTestEnable) {
        p.scissor.rect[0] = s.scissor.left;
        p.scissor.rect[1] = s.scissor.top;
        // GL rejects a negative width or height. An inverted rectangle, say left 100 and right 40,
        // becomes an empty one that lets nothing through.
        p.scissor.rect[2] = std::max(0, s.scissor.right - s.scissor.left);
        p.scissor.rect[3] = std::max(0, s.scissor.bottom - s.scissor.top);
    }

    GlPipeline& have = shadow_.pipeline;
    // The old flag is kept for all the comparisons below, while the member is set at once because
    // every group is brought up to date in this call.
    const bool valid = shadow_.valid;
    shadow_.valid = true;
    if (Changed(&have.view, p.view, valid)) {
        // The indexed call takes floats and sets viewport 0 only.
        glViewportIndexedfv(0, p.view.viewport);
        glDepthRangef(p.view.depthRange[0], p.view.depthRange[1]);
    }
    if (Changed(&have.raster, p.raster, valid)) {
        if (p.raster.cull) {
            glEnable(GL_CULL_FACE);
            glCullFace(p.raster.cull);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glPolygonMode(GL_FRONT_AND_BACK, p.raster.fill);
        // GL has a separate offset switch for each polygon mode. All three follow the one flag, so
        // the bias also holds for wireframe and point fill.
        for (GLenum cap : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
            p.raster.offset ? glEnable(cap) : glDisable(cap);
        glPolygonOffset(p.raster.factor, p.raster.units);
        // Bit i of the mask switches clip distance i, so a mask of 0x5 enables distances 0 and 2
        // and disables the other four.
        for (GLenum i = 0; i < 6; ++i)
            (p.raster.clip & (1u << i)) ? glEnable(GL_CLIP_DISTANCE0 + i) : glDisable(GL_CLIP_DISTANCE0 + i);
    }
    if (Changed(&have.depth, p.depth, valid)) {
        p.depth.test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(p.depth.func);
        glDepthMask(p.depth.write ? GL_TRUE : GL_FALSE);
    }
    // When the test goes off only the switch is sent. GL keeps the old functions and masks, and
    // turning it on again changes the group, so all of them are sent anew.
    if (Changed(&have.stencil, p.stencil, valid)) {
        if (p.stencil.test) {
            glEnable(GL_STENCIL_TEST);
            const GLenum faces[2] = {GL_FRONT, GL_BACK};
            for (int f = 0; f < 2; ++f) {
                glStencilFuncSeparate(faces[f], p.stencil.func[f], p.stencil.ref, p.stencil.mask);
                glStencilOpSeparate(faces[f], p.stencil.ops[f][0], p.stencil.ops[f][1], p.stencil.ops[f][2]);
            }
            glStencilMask(p.stencil.writeMask);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
    }
    // Blending follows the same scheme: factors, equations and colour are sent only while it is
    // enabled.
    if (Changed(&have.blend, p.blend, valid)) {
        if (p.blend.enable) {
            glEnable(GL_BLEND);
            glBlendEquationSeparate(p.blend.ops[0], p.blend.ops[1]);
            glBlendFuncSeparate(p.blend.factors[0], p.blend.factors[1], p.blend.factors[2], p.blend.factors[3]);
            float factor[4];
            ColorToFloats(p.blend.color, factor);
            glBlendColor(factor[0], factor[1], factor[2], factor[3]);
        } else {
            glDisable(GL_BLEND);
        }
    }
    if (Changed(&have.colorMask, p.colorMask, valid)) {
        const std::uint32_t m = p.colorMask;
        // Bits 0 to 3 are red, green, blue and alpha. The state's mask goes to target 0 alone; the
        // loop opens all channels on the others.
        glColorMaski(0, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
        for (GLuint i = 1; i < raster::kMaxRenderTargets; ++i)
            glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (Changed(&have.scissor, p.scissor, valid)) {
        if (p.scissor.enable) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(p.scissor.rect[0], p.scissor.rect[1], p.scissor.rect[2], p.scissor.rect[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
}

// Finds how far one unit of glPolygonOffset moves the depth in the given format, by drawing and
// reading back once. The result is cached, so only the first call per format touches GL. That call
// disturbs the pipeline state and clears shadow_.valid, so callers must not have read the shadow
// yet. The result is always above zero.
float Backend::BiasStep(GLenum depthFormat)
{
    for (const auto& [format, step] : biasSteps_)
        if (format == depthFormat)
            return step;
    // Measured: one triangle over a 1x1 buffer at depth 0.5, offset by 1024 steps.
    constexpr float kUnits = 1024.0f;
    const GLuint texture = CreateObject(ObjectKind::Texture, GL_TEXTURE_2D);
    glTextureStorage2D(texture, 1, depthFormat, 1, 1);
    const GLuint fbo = CreateObject(ObjectKind::Framebuffer);
    glNamedFramebufferTexture(fbo, depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              texture, 0);
    // There is no colour attachment, so colour output is turned off for this framebuffer.
    glNamedFramebufferDrawBuffer(fbo, GL_NONE);
    std::string log;
    const GLuint program = CreateObject(ObjectKind::Program);
    // The triangle reaches from -1 to 3 on both axes and so covers the single pixel fully. Its z
    // of 0.5 ends up as depth 0.5 only with a zero-to-one clip range, which the subtraction below
    // relies on; GL's default range would give 0.75.
    const char* vertex = "#version 450\nout gl_PerVertex { vec4 gl_Position; };\n"
                         "void main() { const vec2 p[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));\n"
                         "gl_Position = vec4(p[gl_VertexID], 0.5, 1.0); }\n";
    const char* pixel = "#version 450\nvoid main() {}\n";
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    glShaderSource(shaders[0], 1, &vertex, nullptr);
    glShaderSource(shaders[1], 1, &pixel, nullptr);
    for (GLuint sh : shaders) {
        glCompileShader(sh);
        glAttachShader(program, sh);
    }
    glLinkProgram(program);
    // The linked program keeps its own executable, so the shader objects can go as soon as linking
    // is done.
    for (GLuint sh : shaders) {
        glDetachShader(program, sh);
        glDeleteShader(sh);
    }
    // From here on the context no longer matches the shadow. The binding is put back by hand after
    // the readback, the pipeline state by clearing shadow_.valid.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glViewportIndexedf(0, 0, 0, 1, 1);
    glDepthRangef(0, 1);
    // Any of these tests left on by an earlier draw could drop the fragment, and the readback
    // would then not show the offset.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_RASTERIZER_DISCARD);
    for (int i = 0; i < 6; ++i)
        glDisable(GL_CLIP_DISTANCE0 + static_cast<GLenum>(i));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // GL_ALWAYS lets every fragment pass, but the test itself must be enabled or GL writes no
    // depth.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The triangle is flat in depth, so the slope factor plays no part and the units alone move
    // it.
    glPolygonOffset(0.0f, kUnits);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Starting at 0.5 makes a readback that writes nothing look like no offset, which leads to the
    // fallback step.
    float depth = 0.5f;
    glGetTextureImage(texture, 0, GL_DEPTH_COMPONENT, GL_FLOAT, sizeof depth, &depth);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    // Makes the next ApplyPipeline send every group, undoing the viewport, depth, raster and
    // stencil changes made above.
    shadow_.valid = false;
    DeleteObject(ObjectKind::Program, program);
    DeleteObject(ObjectKind::Framebuffer, fbo);
    DeleteObject(ObjectKind::Texture, texture);
    // Dividing over 1024 steps spreads the rounding of the readback. If depth comes back as 0.5 +
    // 1024/16777216, the step is 1/16777216.
    float step = (depth - 0.5f) / kUnits;
    // Written as a negation so that a NaN is caught too. The fallback is 2^-24, one step of a
    // 24-bit buffer.
    if (!(step > 0.0f))
        step = 1.0f / 16777216.0f;
    // The fallback is cached like a measured value, so a format is not measured twice.
    biasSteps_.push_back({depthFormat, step});
    return step;
}

// Returns the GL sampler for a D3D sampler state, creating it on first use. The objects belong to
// samplers_; callers must not delete them.
GLuint Backend::Sampler(const raster::SamplerState& s)
{
    // The bias enters the key as raw bits, so keys compare exactly without float comparison.
    std::uint32_t bias;
    std::memcpy(&bias, &s.mipLodBias, 4);
    // Addresses and filters take 3 bits each from bit 0, the mip level 4 bits from 18 and the
    // anisotropy 8 bits from 22. Wrap on all axes, linear filters, level 0 and anisotropy 1 pack
    // to 73 + 1024 + 8192 + 65536 + 4194304 = 4269129. A new field needs bits of its own, or
    // different states would share a sampler.
    const std::uint64_t packed = static_cast<std::uint64_t>(s.addressU & 7) | (s.addressV & 7) << 3 |
                                 (s.addressW & 7) << 6 | (s.magFilter & 7) << 9 | (s.minFilter & 7) << 12 |
                                 (s.mipFilter & 7) << 15 | static_cast<std::uint64_t>(s.maxMipLevel & 15) << 18 |
                                 static_cast<std::uint64_t>(std::min(s.maxAnisotropy, 255u)) << 22;
    const SamplerKey key{packed, s.borderColor, bias};
    auto it = samplers_.find(key);
    if (it != samplers_.end())
        return it->second;
    // Bounds the cache for programs that keep varying a value such as the bias. Everything is
    // dropped at once, so a name from an earlier call should not be kept for later use.
    if (samplers_.size() >= 4096) {
        for (auto& [k, name] : samplers_)
            DeleteObject(ObjectKind::Sampler, name);
        samplers_.clear();
    }
    const GLuint sampler = CreateObject(ObjectKind::Sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(s.addressU)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(s.addressV)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(s.addressW)));
    // Filter 1 is point, 2 linear and 3 anisotropic. GL sets anisotropy apart from the filter, so
    // 3 counts as linear here.
    const bool magLinear = s.magFilter >= 2, minLinear = s.minFilter >= 2;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLenum minFilter;
    if (s.mipFilter == 0)
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (s.mipFilter == 1)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    // Only what differs from GL's defaults, which drivers have their fastest paths for.
    if (s.mipLodBias != 0.0f)
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, s.mipLodBias);
    // D3D's maxMipLevel is the index of the most detailed level allowed, hence a lower limit on
    // the LOD: 2 keeps levels 0 and 1 from being used.
    if (s.maxMipLevel)
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s.maxMipLevel));
    if (s.addressU == 4 || s.addressV == 4 || s.addressW == 4) {
        float border[4];
        ColorToFloats(s.borderColor, border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    }
    const DriverInfo* driver = Probe();
    // GL rejects an anisotropy below 1, and the driver sets the upper limit. A request of 16 on a
    // driver with 8 gives 8; a request of 0 gives 1.
    if (driver && driver->maxAnisotropy > 1.0f && (s.minFilter == 3 || s.magFilter == 3))
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY,
                            std::clamp(static_cast<float>(s.maxAnisotropy), 1.0f, driver->maxAnisotropy));
    samplers_.emplace(key, sampler);
    return sampler;
}

// Matches the program's inputs to the declaration by usage and index, attaches a buffer to each
// stream they need, then switches attribute arrays on or off. Returns false when a resource's GL
// buffer cannot be had, and the draw must then be dropped.
bool Backend::BindVertexInput(const raster::DrawCall& draw, const d3d9::DrawResources& resources,
                              const LinkedProgram& p)
{
    // The layout (which element feeds which location) changes with the program and the
    // declaration only; the buffers behind the streams with every draw of program memory.
    const bool sameLayout = vertexLayout_.program == &p && vertexLayout_.elementCount == draw.elementCount &&
                            std::memcmp(vertexLayout_.elements, draw.elements,
                                        draw.elementCount * sizeof(raster::VertexElement)) == 0;
    // One bit per attribute location in wanted, one per vertex stream in streams.
    std::uint32_t wanted = 0, streams = 0;
    for (std::size_t i = 0; i < p.vertexInputs.size(); ++i) {
        const shader::Semantic& want = p.vertexInputs[i];
        const auto location = static_cast<GLuint>(p.inputLocations[i]);
        const raster::VertexElement* element = nullptr;
        for (std::uint32_t e = 0; e < draw.elementCount; ++e) {
            const raster::VertexElement& el = draw.elements[e];
            if (el.type != d::DECLTYPE_UNUSED && el.usage == static_cast<std::uint8_t>(want.usage) &&
                el.usageIndex == want.index) {
                // The first matching element wins if a declaration repeats a usage and index.
                element = &el;
                break;
            }
        }
        AttributeFormat f;
        // The stream number is checked before it indexes draw.streams. An input skipped here gets
        // no array, so the shader reads the location's constant current value.
        if (!element || element->stream >= raster::kMaxStreams || !FormatOf(element->type, &f) ||
            !draw.streams[element->stream].data)
            continue;
        streams |= 1u << element->stream;
        wanted |= 1u << location;
        if (!sameLayout) {
            // The offset is relative to the vertex, and the binding index is the stream number.
            // Buffers can therefore change below without the formats being set again.
            glVertexArrayAttribFormat(vao_, location, f.size, f.type, f.normalized, element->offset);
            glVertexArrayAttribBinding(vao_, location, element->stream);
        }
    }
    for (GLuint s = 0; s < raster::kMaxStreams; ++s) {
        if (!(streams & (1u << s)))
            continue;
        const raster::VertexStream& stream = draw.streams[s];
        GLuint buffer;
        GLintptr offset;
        d3d9::BackendResource* r = resources.streams[s];
        // Data inside a resource's CPU bytes is drawn from its GL buffer at the same distance from
        // the start: a pointer 256 bytes in gives offset 256. Other memory goes through Stream,
        // which yields both the buffer and the offset.
        if (Holds(r, stream.data)) {
            GlResource* g = Ensure(*r);
            if (!g)
                return false;
            buffer = g->buffer;
            offset = stream.data - r->bytes;
        } else {
            offset = Stream(stream.data, stream.size, &buffer);
        }
        const auto stride = static_cast<GLsizei>(stream.stride);
        VertexLayout::Binding& b = vertexLayout_.bindings[s];
        // The last binding of each stream is remembered, so a draw from the same buffer, offset
        // and stride makes no call.
        if (b.buffer != buffer || b.offset != offset || b.stride != stride) {
            glVertexArrayVertexBuffer(vao_, s, buffer, offset, stride);
            b = {buffer, offset, stride};
        }
    }
    for (GLuint l = 0; l < 16; ++l) {
        // Only the difference from the last draw is sent: with 0b0011 enabled and 0b0101 wanted,
        // location 2 goes on and location 1 off.
        const bool on = wanted & (1u << l), was = enabledAttributes_ & (1u << l);
        if (on && !was)
            glEnableVertexArrayAttrib(vao_, l);
        else if (!on && was)
            glDisableVertexArrayAttrib(vao_, l);
    }
    enabledAttributes_ = wanted;
    vertexLayout_.program = &p;
    vertexLayout_.elementCount = draw.elementCount;
    // The elements are copied because the draw's array belongs to the caller; the next sameLayout
    // test compares against this copy.
    std::memcpy(vertexLayout_.elements, draw.elements, draw.elementCount * sizeof(raster::VertexElement));
    return true;
}

namespace {

// Writes `bytes` at `offset` of block `block` when they differ from what it holds: the
// changed range only.
void Update(GLuint block, std::vector<std::uint8_t>& shadow, std::size_t offset, const std::uint8_t* bytes,
            std::size_t size)
{
    // Works in 16-byte registers, so size must be a multiple of 16 and the shadow must reach
    // offset + size. If only bytes 20 to 23 of 64 differ, first stops at 16 and last at 32, and 16
    // bytes are sent.
    std::size_t first = 0, last = size;
    std::uint8_t* have = shadow.data() + offset;
    while (first < size && std::memcmp(have + first, bytes + first, std::min<std::size_t>(16, size - first)) == 0)
        first += 16;
    if (first >= size)
        return;
    // Ends at first + 16 at the latest, because the register at first is known to differ.
    while (last > first && std::memcmp(have + last - 16, bytes + last - 16, 16) == 0)
        last -= 16;
    // The shadow takes exactly the range sent to the buffer, so the two stay equal for the next
    // comparison.
    std::memcpy(have + first, bytes + first, last - first);
    glNamedBufferSubData(block, static_cast<GLintptr>(offset + first), static_cast<GLsizeiptr>(last - first),
                         bytes + first);
}

// The limit is the register count of the block and keeps a larger count from running past the
// shadow. Registers above the count keep their earlier values.
void UpdateFloats(GLuint block, std::vector<std::uint8_t>& shadow, const raster::Constants& c, std::uint32_t limit)
{
    const std::uint32_t n = std::min(c.floatCount, limit);
    if (n && c.floats)
        Update(block, shadow, 0, reinterpret_cast<const std::uint8_t*>(c.floats), n * 16);
}

// Packs 16 integer vectors followed by 16 booleans, each boolean in the first component of its own
// vector, 512 bytes in all. Unlike the floats, registers not supplied are written as zero.
void UpdateIntegers(GLuint block, std::vector<std::uint8_t>& shadow, const raster::Constants& c)
{
    std::int32_t data[32][4] = {};
    const std::uint32_t ni = std::min(c.intCount, 16u), nb = std::min(c.boolCount, 16u);
    if (c.ints)
        std::memcpy(data, c.ints, ni * 16);
    if (c.bools)
        for (std::uint32_t i = 0; i < nb; ++i)
            data[16 + i][0] = c.bools[i] != 0;
    Update(block, shadow, 0, reinterpret_cast<const std::uint8_t*>(data), sizeof(data));
}

}  // namespace

// Blocks 0 and 1 hold the vertex and pixel floats, 2 and 3 their integers and booleans, 4 the
// values taken from fixed state. Pretransformed draws leave the vertex constants alone, so those
// blocks keep what the last shader draw put there.
void Backend::UploadConstants(const raster::DrawCall& draw, bool pretransformed)
{
    if (!pretransformed) {
        UpdateFloats(blocks_[0], blockShadow_[0], draw.vertexConstants, 256);
        UpdateIntegers(blocks_[2], blockShadow_[2], draw.vertexConstants);
    }
    UpdateFloats(blocks_[1], blockShadow_[1], draw.pixelConstants, 224);
    UpdateIntegers(blocks_[3], blockShadow_[3], draw.pixelConstants);

    const raster::PipelineState& s = draw.state;
    // Four-component rows only, so the struct has no padding to upset Update's byte comparison: 5
    // rows and 6 planes of 16 bytes make 176. Components not set below stay zero.
    struct {
        float screenOffset[4];
        float viewport[4];
        float pointSize[4];
        float alphaTest[4];
        std::int32_t clipPlaneEnable[4];
        float clipPlanes[6][4];
    } params = {};
    static_assert(sizeof(params) == 176);
    // An empty viewport counts as 1 pixel, so the divisions below stay finite.
    const float w = static_cast<float>(std::max(1u, s.viewport.width));
    const float h = static_cast<float>(std::max(1u, s.viewport.height));
    // Half a pixel, so that pixel centres fall on integer coordinates. Vertically one
    // 1/256 sub-pixel step less: GL breaks ties on horizontal edges towards the bottom
    // edge (in rows), D3D towards the top one, and on the rasterizers' shared 1/256 grid
    // that step turns one rule into the other.
    params.screenOffset[0] = 1.0f / w;
    // Clip space is 2 units high, so half a pixel is 1/h and 1/256 of a pixel is 2/(256h). For h =
    // 480 the offset is -0.9921875/480, about -0.002067.
    params.screenOffset[1] = -(1.0f - 2.0f / 256.0f) / h;
    params.viewport[0] = static_cast<float>(s.viewport.x);
    params.viewport[1] = static_cast<float>(s.viewport.y);
    params.viewport[2] = w;
    params.viewport[3] = h;
    params.pointSize[0] = s.pointSize;
    // The reference stays on the 0 to 255 scale; it is not divided down to 0 to 1.
    params.alphaTest[0] = static_cast<float>(s.alphaRef & 0xFF);
    // A disabled test is sent as CMP_ALWAYS, so the enable flag needs no field of its own.
    params.alphaTest[1] = static_cast<float>(s.alphaTestEnable ? s.alphaFunc : d::CMP_ALWAYS);
    params.clipPlaneEnable[0] = pretransformed ? 0 : static_cast<std::int32_t>(s.clipPlaneEnable & 0x3F);
    std::memcpy(params.clipPlanes, s.clipPlanes, sizeof(params.clipPlanes));
    Update(blocks_[4], blockShadow_[4], 0, reinterpret_cast<const std::uint8_t*>(&params), sizeof(params));
}

}  // namespace gl
