// Scenes, clears and draws: the device state translated into the rasterizer's calls.
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/format_support.h"
#include "d3d9/query.h"

namespace d3d9 {

namespace {

// Float states arrive packed in a DWORD, so the bits are reinterpreted, not converted: 0x3F800000
// gives 1.0f, not 1065353216.0f. Copying with memcpy avoids the undefined behaviour of reading a
// DWORD through a float pointer.
float AsFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Lists spend a fixed number of vertices on each primitive, while strips and fans share them: 4
// triangles need 12 vertices as a list but 6 as a strip. An unknown type gives 0, which
// PrepareDraw uses to reject it. For indexed draws the same number counts indices.
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

// Inverse of a 4x4 matrix by cofactors; false when it is singular.
bool Invert(const float m[16], float out[16])
{
    // The cofactors go into a local array first, so out is written only once m has been read in
    // full, and it stays untouched when the matrix is singular. Callers must therefore check the
    // result before reading out.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The determinant comes from the first row of m and the first column of cofactors already
    // computed. For a matrix with 2 on the diagonal, inv[0] is 8, det is 2 * 8 = 16 and the result
    // is 8 / 16 = 0.5. Only an exact zero counts as singular.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) return false;
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
    return true;
}

// Row-major product a * b for row vectors, so a point goes through a first and b second. The
// output is written while the inputs are still being read, so out must not be the same array as a
// or b.
void MultiplyRows(const float a[16], const float b[16], float out[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
}

// Running out of memory keeps its own code; every other rasterizer failure is reported to the
// application as an invalid call.
HRESULT ToHresult(raster::Result r)
{
    switch (r) {
    case raster::Result::Ok: return D3D_OK;
    case raster::Result::OutOfMemory: return E_OUTOFMEMORY;
    default: return D3DERR_INVALIDCALL;
    }
}

}  // namespace

// Scenes do not nest: a second BeginScene without an EndScene fails and leaves the open scene as
// it was, and EndScene fails likewise when no scene is open.
HRESULT Device::BeginScene()
{
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// Fills two parallel tables, the memory views in the draw call and the backend resources behind
// them. Both persist from draw to draw, so an unbound slot is written as empty; otherwise a target
// that has been removed would stay attached. The pointers own nothing: renderTargets_ and
// depthStencil_ keep the surfaces alive.
void Device::BuildTargets()
{
    raster::DrawCall& call = *call_;
    for (int i = 0; i < raster::kMaxRenderTargets; ++i) {
        Surface* target = renderTargets_[i].get();
        call.colorTargets[i] = target ? target->view() : raster::Surface{};
        drawResources_.colorTargets[i] = target ? &target->backing() : nullptr;
    }
    call.depthStencil = depthStencil_ ? depthStencil_->view() : raster::Surface{};
    drawResources_.depthStencil = depthStencil_ ? &depthStencil_->backing() : nullptr;
}

HRESULT Device::Clear(DWORD count, CONST D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // Arguments are checked before the lost-device test below, so a bad call fails even when
    // nothing would be drawn. A count above 0 needs a rectangle array, and at least one flag, and
    // no unknown one, must be set.
    if ((count > 0 && !rects) || flags == 0 || (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    Surface* depth = depthStencil_.get();
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth) return D3DERR_INVALIDCALL;
    // This reads depth, so it relies on the check above having rejected a stencil clear without a
    // depth surface. A format with no stencil bits cannot take a stencil clear.
    if ((flags & D3DCLEAR_STENCIL) && FindFormatTraits(depth->desc().Format)->stencilBits == 0)
        return D3DERR_INVALIDCALL;
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // rejected too.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
    if (lost_ || needsReset_) return D3D_OK;  // nothing is drawn on a lost device

    raster::ClearCall clear;
    ClearResources resources;
    clear.flags = flags;
    clear.color = color;
    clear.z = z;
    clear.stencil = stencil;
    std::vector<raster::Rect> clipped;
    if (count > 0) {
        // The rectangles are only converted here, not cut to anything; viewport and scissor travel
        // beside them in the call. clear.rects points into this vector, so it has to live until
        // the backend call returns. With count 0 the call carries no rectangles.
        clipped.reserve(count);
        for (DWORD i = 0; i < count; ++i) clipped.push_back({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
        clear.rects = clipped.data();
        clear.rectCount = count;
    }
    const D3DVIEWPORT9& vp = state_.viewport;
    clear.viewport = {vp.X, vp.Y, vp.Width, vp.Height, vp.MinZ, vp.MaxZ};
    clear.scissorTestEnable = state_.renderStates[D3DRS_SCISSORTESTENABLE] != FALSE;
    clear.scissor = {state_.scissor.left, state_.scissor.top, state_.scissor.right, state_.scissor.bottom};
    for (int i = 0; i < raster::kMaxRenderTargets; ++i)
        if ((flags & D3DCLEAR_TARGET) && renderTargets_[i]) {
            clear.colorTargets[i] = renderTargets_[i]->view();
            resources.colorTargets[i] = &renderTargets_[i]->backing();
        }
    // The depth surface is attached whenever one is bound, even for a colour-only clear; the flags
    // passed along say which parts to clear.
    if (depth) {
        clear.depthStencil = depth->view();
        resources.depthStencil = &depth->backing();
    }
    HRESULT hr = ToHresult(backend_->Clear(clear, resources));
    // A cleared target may be a level of a texture that generates its own mips, and its lower
    // levels no longer match the new content. Standalone surfaces have no container and are
    // skipped.
    if (flags & D3DCLEAR_TARGET)
        for (auto& rt : renderTargets_)
            if (rt && rt->container()) rt->container()->MarkAutoMipsStale();
    return hr;
}

const VertexDeclaration* Device::CurrentDeclaration() { return state_.declaration.get(); }

// Translates the render states into the rasterizer's form: switches become booleans, while
// enumerated values are passed on as they are. PrepareDraw calls it only when kDirtyPipeline is
// set, so whatever changes an input read here, the first render target included, has to raise that
// flag.
void Device::BuildPipelineState()
{
    const DWORD* rs = state_.renderStates;
    raster::PipelineState& p = call_->state;
    p.fillMode = rs[D3DRS_FILLMODE];
    p.shadeMode = rs[D3DRS_SHADEMODE];
    p.cullMode = rs[D3DRS_CULLMODE];
    p.clipping = rs[D3DRS_CLIPPING] != FALSE;
    // Keeps only the bits of planes that exist; with six planes the mask is 0x3F, so 0xC1 becomes
    // 0x01.
    p.clipPlaneEnable = rs[D3DRS_CLIPPLANEENABLE] & ((1u << kClipPlanes) - 1);
    if (p.clipPlaneEnable) {
        // Fixed-function planes are given in world space; the rasterizer clips in clip space.
        float viewProjection[16], inverse[16];
        MultiplyRows(&state_.transforms[D3DTS_VIEW].m[0][0], &state_.transforms[D3DTS_PROJECTION].m[0][0],
                     viewProjection);
        // With a vertex shader the planes are already in clip space, so no inverse is computed.
        // When toClip is false, inverse holds no values and must not be read, which is why the
        // loop below copies the plane and continues.
        const bool toClip = !state_.vertexShader && Invert(viewProjection, inverse);
        for (int i = 0; i < kClipPlanes; ++i) {
            const float* plane = state_.clipPlanes[i];
            if (!toClip) {
                std::memcpy(p.clipPlanes[i], plane, sizeof p.clipPlanes[i]);
                continue;
            }
            // A point x_w = x_c * inverse: plane . x_w = x_c . (inverse * plane).
            for (int r = 0; r < 4; ++r)
                p.clipPlanes[i][r] = inverse[r * 4 + 0] * plane[0] + inverse[r * 4 + 1] * plane[1] +
                                     inverse[r * 4 + 2] * plane[2] + inverse[r * 4 + 3] * plane[3];
        }
    }
    // These three states hold float bits in a DWORD. Assigning them directly would convert the bit
    // pattern as an integer and give huge values.
    p.pointSize = AsFloat(rs[D3DRS_POINTSIZE]);
    p.depthBias = AsFloat(rs[D3DRS_DEPTHBIAS]);
    p.slopeScaleDepthBias = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    // Compared with D3DZB_FALSE because the state has more than two values: a W-buffer request
    // also turns the depth test on.
    p.zEnable = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    p.zWriteEnable = rs[D3DRS_ZWRITEENABLE] != FALSE;
    p.zFunc = rs[D3DRS_ZFUNC];
    p.alphaTestEnable = rs[D3DRS_ALPHATESTENABLE] != FALSE;
    p.alphaFunc = rs[D3DRS_ALPHAFUNC];
    // Only the low 8 bits form the reference value, so 0x180 is compared as 0x80.
    p.alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    p.stencilEnable = rs[D3DRS_STENCILENABLE] != FALSE;
    p.twoSidedStencil = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
    p.stencilFail = rs[D3DRS_STENCILFAIL];
    p.stencilZFail = rs[D3DRS_STENCILZFAIL];
    p.stencilPass = rs[D3DRS_STENCILPASS];
    p.stencilFunc = rs[D3DRS_STENCILFUNC];
    p.ccwStencilFail = rs[D3DRS_CCW_STENCILFAIL];
    p.ccwStencilZFail = rs[D3DRS_CCW_STENCILZFAIL];
    p.ccwStencilPass = rs[D3DRS_CCW_STENCILPASS];
    p.ccwStencilFunc = rs[D3DRS_CCW_STENCILFUNC];
    p.stencilRef = rs[D3DRS_STENCILREF];
    p.stencilMask = rs[D3DRS_STENCILMASK];
    p.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
    p.alphaBlendEnable = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    p.srcBlend = rs[D3DRS_SRCBLEND];
    p.destBlend = rs[D3DRS_DESTBLEND];
    p.blendOp = rs[D3DRS_BLENDOP];
    p.separateAlphaBlendEnable = rs[D3DRS_SEPARATEALPHABLENDENABLE] != FALSE;
    p.srcBlendAlpha = rs[D3DRS_SRCBLENDALPHA];
    p.destBlendAlpha = rs[D3DRS_DESTBLENDALPHA];
    p.blendOpAlpha = rs[D3DRS_BLENDOPALPHA];
    p.blendFactor = rs[D3DRS_BLENDFACTOR];
    p.colorWriteEnable = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    p.multisampleAntialias = rs[D3DRS_MULTISAMPLEANTIALIAS] != FALSE;
    // Samples of a nonmaskable target cannot be masked off one by one.
    const bool nonMaskable =
        renderTargets_[0] && renderTargets_[0]->desc().MultiSampleType == D3DMULTISAMPLE_NONMASKABLE;
    p.multisampleMask = nonMaskable ? 0xFFFFFFFF : rs[D3DRS_MULTISAMPLEMASK];
    p.lastPixel = rs[D3DRS_LASTPIXEL] != FALSE;
    p.scissorTestEnable = rs[D3DRS_SCISSORTESTENABLE] != FALSE;
    p.scissor = {state_.scissor.left, state_.scissor.top, state_.scissor.right, state_.scissor.bottom};
    const D3DVIEWPORT9& vp = state_.viewport;
    p.viewport = {vp.X, vp.Y, vp.Width, vp.Height, vp.MinZ, vp.MaxZ};
}

// Copies the declaration and the stream bindings into the draw call, and records
// layoutDeclaration_ and pretransformed_ for the program step. It has to run before BuildPrograms,
// which reads both. It returns false when no declaration is set.
bool Device::BuildVertexLayout()
{
    const VertexDeclaration* decl = CurrentDeclaration();
    raster::DrawCall& call = *call_;
    layoutDeclaration_ = decl;
    if (!decl) return false;
    call.elementCount = UINT(decl->elements().size());
    for (UINT i = 0; i < call.elementCount; ++i) {
        const D3DVERTEXELEMENT9& e = decl->elements()[i];
        call.elements[i] = {e.Stream, e.Offset, e.Type, e.Method, e.Usage, e.UsageIndex};
    }
    for (int s = 0; s < kStreams; ++s) {
        const StreamBinding& b = state_.streams[s];
        // The offset test keeps the unsigned subtraction below from wrapping. A 100-byte buffer
        // bound at offset 40 leaves 60 readable bytes, while offset 120 makes the stream empty,
        // and PrepareDraw then refuses a draw whose elements use it.
        if (b.buffer && b.offset <= b.buffer->size()) {
            call.streams[s] = {b.buffer->data() + b.offset, b.buffer->size() - b.offset, b.stride};
            drawResources_.streams[s] = &b.buffer->backing();
        } else {
            call.streams[s] = {};
            drawResources_.streams[s] = nullptr;
        }
    }
    pretransformed_ = decl->summary().pretransformed;
    return true;
}

// Gathers the fixed-function inputs into one structure, from which BuildPrograms derives both the
// program keys and the constants. It dereferences layoutDeclaration_, so BuildVertexLayout must
// have succeeded first.
void Device::FillFixedFunctionState(shader::FixedFunctionState* ff) const
{
    const VertexLayoutSummary& layout = layoutDeclaration_->summary();
    const bool vertexShader = state_.vertexShader.get() != nullptr;
    ff->pretransformed = layout.pretransformed;
    // A vertex shader feeds the fixed-function pixel stage with its colour outputs.
    ff->hasNormal = layout.hasNormal;
    ff->hasDiffuse = layout.hasDiffuse || vertexShader;
    ff->hasSpecular = layout.hasSpecular || vertexShader;
    std::memcpy(ff->texCoordComponents, layout.texCoordComponents, sizeof ff->texCoordComponents);
    // Index 256 is D3DTS_WORLDMATRIX(0) in the Direct3D numbering, the slot of the world matrix;
    // view, projection and texture matrices have their own constants below it.
    std::memcpy(ff->world, &state_.transforms[256], sizeof ff->world);
    std::memcpy(ff->view, &state_.transforms[D3DTS_VIEW], sizeof ff->view);
    std::memcpy(ff->projection, &state_.transforms[D3DTS_PROJECTION], sizeof ff->projection);
    const DWORD* rs = state_.renderStates;
    // A vertex shader replaces the fixed-function vertex stage, so lighting is off whatever the
    // render state says.
    ff->lighting = rs[D3DRS_LIGHTING] != FALSE && !vertexShader;
    ff->ambient = rs[D3DRS_AMBIENT];
    ff->specularEnable = rs[D3DRS_SPECULARENABLE] != FALSE;
    ff->colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    ff->diffuseSource = rs[D3DRS_DIFFUSEMATERIALSOURCE];
    ff->specularSource = rs[D3DRS_SPECULARMATERIALSOURCE];
    ff->ambientSource = rs[D3DRS_AMBIENTMATERIALSOURCE];
    ff->emissiveSource = rs[D3DRS_EMISSIVEMATERIALSOURCE];
    ff->normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != FALSE;
    ff->localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
    // The material, like the lights below, is copied as raw bytes. The assertion compares sizes
    // only, so the order and types of the fields must also stay the same as in the Direct3D
    // structure.
    static_assert(sizeof(ff->material) == sizeof(D3DMATERIAL9));
    std::memcpy(static_cast<void*>(&ff->material), &state_.material, sizeof(D3DMATERIAL9));
    ff->lightCount = 0;
    for (const auto& [index, slot] : state_.lights) {
        if (!slot.enabled) continue;
        // Disabled lights take no slot; enabled ones are packed from index 0 in the container's
        // order. Once the array is full, further enabled lights are ignored, not reported as an
        // error.
        if (ff->lightCount == shader::kFixedFunctionLights) break;  // MaxActiveLights
        static_assert(sizeof(shader::FixedFunctionLight) == sizeof(D3DLIGHT9));
        std::memcpy(static_cast<void*>(&ff->lights[ff->lightCount++]), &slot.light, sizeof(D3DLIGHT9));
    }
    for (int s = 0; s < kStages; ++s) {
        const DWORD* t = state_.stageStates[s];
        shader::FixedFunctionStage& stage = ff->stages[s];
        stage.colorOp = t[D3DTSS_COLOROP];
        stage.colorArg1 = t[D3DTSS_COLORARG1];
        stage.colorArg2 = t[D3DTSS_COLORARG2];
        stage.colorArg0 = t[D3DTSS_COLORARG0];
        stage.alphaOp = t[D3DTSS_ALPHAOP];
        stage.alphaArg1 = t[D3DTSS_ALPHAARG1];
        stage.alphaArg2 = t[D3DTSS_ALPHAARG2];
        stage.alphaArg0 = t[D3DTSS_ALPHAARG0];
        stage.resultArg = t[D3DTSS_RESULTARG];
        stage.texCoordIndex = t[D3DTSS_TEXCOORDINDEX];
        stage.textureTransformFlags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        stage.constant = t[D3DTSS_CONSTANT];
        std::memcpy(stage.textureTransform, &state_.transforms[D3DTS_TEXTURE0 + s], sizeof stage.textureTransform);
        const BaseTexture* bound = state_.textures[s].texture;
        // The codes are 0 for no texture, 1 for a 2D texture, 2 for a cube and 3 for a volume, so
        // a change of texture type is visible in the state the keys are made from.
        stage.boundTexture = !bound                                    ? 0
                             : bound->Type() == D3DRTYPE_CUBETEXTURE   ? 2
                             : bound->Type() == D3DRTYPE_VOLUMETEXTURE ? 3
                                                                       : 1;
    }
    ff->textureFactor = rs[D3DRS_TEXTUREFACTOR];
}

// Chooses a program and constants for each stage on its own, so a shader in one stage can be
// paired with fixed function in the other. Application constants are passed as pointers into
// state_, and generated ones as pointers into this device's arrays, so the draw call owns neither.
bool Device::BuildPrograms()
{
    raster::DrawCall& call = *call_;
    VertexShader* vs = state_.vertexShader.get();
    PixelShader* ps = state_.pixelShader.get();
    const bool fixedVertex = !vs && !pretransformed_;
    const bool fixedPixel = !ps;
    if (fixedVertex || fixedPixel) {
        FillFixedFunctionState(&ffState_);
        if (fixedVertex) {
            shader::FixedFunctionVertexKey key = shader::MakeVertexKey(ffState_);
            // The last program is kept with its key, so the cache is asked only when the key
            // differs or no program exists yet. The constants below are refilled either way,
            // because values can change while the key stays equal.
            if (!ffVertexProgram_ || !(key == ffVertexKey_)) {
                ffVertexKey_ = key;
                ffVertexProgram_ = fixedFunctionCache_.Vertex(key);
            }
            shader::FillVertexConstants(ffState_, ffVertexKey_, ffVertexConstants_);
        }
        if (fixedPixel) {
            shader::FixedFunctionPixelKey key = shader::MakePixelKey(ffState_);
            if (!ffPixelProgram_ || !(key == ffPixelKey_)) {
                ffPixelKey_ = key;
                ffPixelProgram_ = fixedFunctionCache_.Pixel(key);
            }
            shader::FillPixelConstants(ffState_, ffPixelKey_, ffPixelConstants_);
        }
    }
    if (vs) {
        call.vertexProgram = vs->program();
        call.vertexConstants = {&state_.vsFloat[0][0], kVertexFloatConstants, &state_.vsInt[0][0], kIntConstants,
                                state_.vsBool, kBoolConstants};
    } else if (fixedVertex) {
        call.vertexProgram = ffVertexProgram_;
        call.vertexConstants = {&ffVertexConstants_[0][0], shader::kFixedFunctionVertexConstants, nullptr, 0, nullptr, 0};
    } else {
        call.vertexProgram.reset();  // pre-transformed vertices skip the vertex stage
        call.vertexConstants = {};
    }
    if (ps) {
        call.pixelProgram = ps->program();
        call.pixelConstants = {&state_.psFloat[0][0], kPixelFloatConstants, &state_.psInt[0][0], kIntConstants,
                               state_.psBool, kBoolConstants};
    } else {
        call.pixelProgram = ffPixelProgram_;
        call.pixelConstants = {&ffPixelConstants_[0][0], shader::kFixedFunctionPixelConstants, nullptr, 0, nullptr, 0};
    }
    // A missing vertex program is legal, since pre-transformed vertices use none, but a draw
    // cannot go ahead without a pixel program.
    return call.pixelProgram != nullptr;
}

// Textures are bound again for every draw, but sampler states are copied only while kDirtySamplers
// is set. A slot without a texture gets null pointers, so nothing from an earlier draw remains.
void Device::BuildSamplers()
{
    raster::DrawCall& call = *call_;
    for (int slot = 0; slot < kSamplerSlots; ++slot) {
        raster::SamplerBinding* binding = nullptr;
        BackendResource** resource = nullptr;
        if (slot < raster::kMaxPixelSamplers) {
            binding = &call.pixelSamplers[slot];
            resource = &drawResources_.pixelTextures[slot];
        } else if (slot > 16) {
            // Slot 16 belongs to the displacement map, so vertex samplers start at 17: slot 19
            // becomes vertex sampler 2.
            binding = &call.vertexSamplers[slot - 17];
            resource = &drawResources_.vertexTextures[slot - 17];
        }
        if (!binding) continue;  // the displacement map sampler is not used
        BaseTexture* texture = state_.textures[slot].texture;
        binding->texture = texture ? &texture->SamplerView() : nullptr;
        *resource = texture ? &texture->backing() : nullptr;
        if (!(dirty_ & kDirtySamplers)) continue;
        const DWORD* s = state_.samplerStates[slot];
        binding->state.addressU = s[D3DSAMP_ADDRESSU];
        binding->state.addressV = s[D3DSAMP_ADDRESSV];
        binding->state.addressW = s[D3DSAMP_ADDRESSW];
        binding->state.borderColor = s[D3DSAMP_BORDERCOLOR];
        binding->state.magFilter = s[D3DSAMP_MAGFILTER];
        binding->state.minFilter = s[D3DSAMP_MINFILTER];
        binding->state.mipFilter = s[D3DSAMP_MIPFILTER];
        binding->state.mipLodBias = AsFloat(s[D3DSAMP_MIPMAPLODBIAS]);
        binding->state.maxMipLevel = s[D3DSAMP_MAXMIPLEVEL];
        binding->state.maxAnisotropy = s[D3DSAMP_MAXANISOTROPY];
        if (texture && texture->Pool() == D3DPOOL_MANAGED) {
            // A managed texture's LOD is its most detailed level.
            DWORD lod = texture->AsInterface()->GetLOD();
            // The coarser of the two limits wins: with a state of 1 and a texture LOD of 3,
            // sampling starts at level 3. A LOD of 0 leaves the sampler state as it was.
            if (lod > binding->state.maxMipLevel) binding->state.maxMipLevel = lod;
        }
    }
}

HRESULT Device::PrepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT* vertexCount,
                            const raster::VertexStream* userStream)
{
    *vertexCount = VertexCountOf(type, primitiveCount);
    // S_FALSE means there is nothing to draw but no error, and the draw methods turn it into
    // D3D_OK. A zero count with a valid type ends here, so on the next line a zero can only mean
    // an unknown type.
    if (*vertexCount == 0 && type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN) return S_FALSE;
    if (*vertexCount == 0 || primitiveCount > type_.caps.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    if (!CurrentDeclaration() || !renderTargets_[0]) return D3DERR_INVALIDCALL;
    if (lost_ || needsReset_) return S_FALSE;

    // The layout comes first because the program step reads pretransformed_ and the declaration
    // summary. Marking fixed function dirty makes BuildPrograms run even if only the vertex layout
    // changed.
    if (dirty_ & (kDirtyVertexLayout | kDirtyShaders)) {
        if (!BuildVertexLayout()) return D3DERR_INVALIDCALL;
        dirty_ |= kDirtyFixedFunction;
    }
    if (dirty_ & kDirtyPipeline) BuildPipelineState();
    if (dirty_ & kDirtyTargets) BuildTargets();
    if (dirty_ & (kDirtyFixedFunction | kDirtyShaders)) {
        if (!BuildPrograms()) return D3DERR_INVALIDCALL;
    }
    BuildSamplers();
    // This has to follow BuildVertexLayout, which would overwrite stream 0 with the bound buffer.
    // The vertices lie in the application's memory, so there is no backend resource for them.
    if (userStream) {
        call_->streams[0] = *userStream;
        drawResources_.streams[0] = nullptr;
    }
    // Every element's stream must be bound (user-memory draws bind stream 0 themselves).
    for (UINT i = 0; i < call_->elementCount; ++i)
        if (!call_->streams[call_->elements[i].stream].data) return D3DERR_INVALIDCALL;
    // The flags are cleared only once every step has succeeded. A draw that fails earlier leaves
    // them set, and the next one rebuilds the same parts.
    dirty_ = 0;
    call_->primitiveType = type;
    call_->primitiveCount = primitiveCount;
    return D3D_OK;
}

// Common end of the four draw methods, called after PrepareDraw has filled call_ and
// drawResources_. Textures behind the render targets are marked afterwards because their generated
// mips may no longer match the top level.
HRESULT Device::Execute(raster::DrawCall& call)
{
    HRESULT hr = ToHresult(backend_->Draw(call, drawResources_));
    for (auto& rt : renderTargets_)
        if (rt && rt->container()) rt->container()->MarkAutoMipsStale();
    return hr;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    UINT vertices = 0;
    HRESULT hr = PrepareDraw(type, primitiveCount, &vertices);
    if (hr != D3D_OK) return SUCCEEDED(hr) ? D3D_OK : hr;
    raster::DrawCall& call = *call_;
    // The draw call object is reused, so index fields left by an earlier indexed draw have to be
    // cleared here.
    call.indices = nullptr;
    call.indexCount = 0;
    call.startIndex = 0;
    call.baseVertex = 0;
    call.startVertex = startVertex;
    return Execute(call);
}

// The unnamed parameters are the minimum index and the vertex count, hints that this
// implementation does not use. The range check below covers the index buffer, not the vertices the
// indices point to.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                     UINT primitiveCount)
{
    IndexBuffer* ib = state_.indices.get();
    if (!ib) return D3DERR_INVALIDCALL;
    UINT vertices = 0;
    HRESULT hr = PrepareDraw(type, primitiveCount, &vertices);
    if (hr != D3D_OK) return SUCCEEDED(hr) ? D3D_OK : hr;
    const UINT indexSize = ib->format() == D3DFMT_INDEX32 ? 4 : 2;
    const UINT available = ib->size() / indexSize;
    // The sum is made in 64 bits so that a large startIndex cannot wrap. A 600-byte buffer of
    // 16-bit indices holds 300; starting at 290, four listed triangles need 12, and 302 is
    // rejected.
    if (std::uint64_t(startIndex) + vertices > available) return D3DERR_INVALIDCALL;
    raster::DrawCall& call = *call_;
    call.indices = ib->data();
    drawResources_.indices = &ib->backing();
    call.indexSize = indexSize;
    call.indexCount = available;
    call.startIndex = startIndex;
    call.baseVertex = baseVertex;
    call.startVertex = 0;
    return Execute(call);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, CONST void* data, UINT stride)
{
    if (!data || stride == 0) return D3DERR_INVALIDCALL;
    // The user's vertices are stream 0 for this draw; afterwards stream 0 is unbound.
    state_.streams[0] = StreamBinding{};
    // The binding was dropped above, before the remaining checks, so stream 0 stays unbound even
    // if this draw fails. The flag makes the layout follow that change.
    dirty_ |= kDirtyVertexLayout;
    if (const VertexDeclaration* decl = CurrentDeclaration())
        for (const D3DVERTEXELEMENT9& e : decl->elements())
            if (e.Stream != 0) return D3DERR_INVALIDCALL;
    // The stream's length is worked out from the primitive count: two listed triangles with a
    // 20-byte stride give 6 * 20 = 120 bytes.
    const UINT count = VertexCountOf(type, primitiveCount);
    const raster::VertexStream user = {static_cast<const std::uint8_t*>(data), count * stride, stride};
    UINT vertices = 0;
    HRESULT hr = PrepareDraw(type, primitiveCount, &vertices, &user);
    if (hr != D3D_OK) return SUCCEEDED(hr) ? D3D_OK : hr;
    raster::DrawCall& call = *call_;
    call.indices = nullptr;
    call.indexCount = 0;
    call.startIndex = 0;
    call.baseVertex = 0;
    call.startVertex = 0;
    hr = Execute(call);
    // The application's memory is only promised for the duration of this call, so the pointer is
    // removed. PrepareDraw cleared the dirty flags, so the layout is marked again and the next
    // draw takes stream 0 from state_.
    call.streams[0] = {};
    dirty_ |= kDirtyVertexLayout;
    return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, CONST void* indexData, D3DFORMAT indexFormat,
                                       CONST void* vertexData, UINT stride)
{
    if (!indexData || !vertexData || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    // Stream 0 and the indices are unbound by a user-memory draw.
    state_.streams[0] = StreamBinding{};
    // This happens before the declaration check, so from here on the index buffer is released even
    // if the call fails.
    state_.indices.Reset();
    dirty_ |= kDirtyVertexLayout;
    if (const VertexDeclaration* decl = CurrentDeclaration())
        for (const D3DVERTEXELEMENT9& e : decl->elements())
            if (e.Stream != 0) return D3DERR_INVALIDCALL;
    // Vertices up to minVertexIndex + numVertices - 1 are readable.
    const raster::VertexStream user = {static_cast<const std::uint8_t*>(vertexData),
                                       (minVertexIndex + numVertices) * stride, stride};
    UINT vertices = 0;
    HRESULT hr = PrepareDraw(type, primitiveCount, &vertices, &user);
    if (hr != D3D_OK) return SUCCEEDED(hr) ? D3D_OK : hr;
    raster::DrawCall& call = *call_;
    call.indices = indexData;
    drawResources_.indices = nullptr;
    call.indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    // There is no buffer size to go by, so the index count is exactly what the primitives consume:
    // 5 triangles in a strip read 7 indices.
    call.indexCount = vertices;
    call.startIndex = 0;
    call.baseVertex = 0;
    call.startVertex = 0;
    hr = Execute(call);
    call.streams[0] = {};
    call.indices = nullptr;
    dirty_ |= kDirtyVertexLayout;
    return hr;
}

HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD)
{
    // Software vertex processing into a buffer is not supported.
    return D3DERR_NOTAVAILABLE;
}

HRESULT Device::ValidateDevice(DWORD* passes)
{
    if (!passes) return D3DERR_INVALIDCALL;
    // Every state the API accepts is drawn in one pass, except the unsupported bump mapping.
    for (int s = 0; s < kStages; ++s) {
        const DWORD op = state_.stageStates[s][D3DTSS_COLOROP];
        // The first disabled colour stage ends the cascade, so operations set on later stages are
        // not examined, and neither is the alpha operation of this one.
        if (op == D3DTOP_DISABLE) break;
        if (op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE || op == D3DTOP_PREMODULATE)
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (op > D3DTOP_LERP) return D3DERR_UNSUPPORTEDCOLOROPERATION;
        const DWORD alpha = state_.stageStates[s][D3DTSS_ALPHAOP];
        if (alpha == D3DTOP_BUMPENVMAP || alpha == D3DTOP_BUMPENVMAPLUMINANCE || alpha == D3DTOP_PREMODULATE ||
            alpha > D3DTOP_LERP)
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    *passes = 1;
    return D3D_OK;
}

HRESULT Device::SetPaletteEntries(UINT, CONST PALETTEENTRY*) { return D3DERR_NOTAVAILABLE; }
HRESULT Device::GetPaletteEntries(UINT, PALETTEENTRY*) { return D3DERR_NOTAVAILABLE; }
HRESULT Device::SetCurrentTexturePalette(UINT) { return D3DERR_NOTAVAILABLE; }
HRESULT Device::GetCurrentTexturePalette(UINT*) { return D3DERR_NOTAVAILABLE; }

HRESULT Device::SetSoftwareVertexProcessing(BOOL software)
{
    // Only a mixed device switches; the one pipeline serves both.
    if (!(behavior_ & D3DCREATE_MIXED_VERTEXPROCESSING)) return software == softwareVertexProcessing_ ? D3D_OK : D3DERR_INVALIDCALL;
    softwareVertexProcessing_ = software != FALSE;
    return D3D_OK;
}

BOOL Device::GetSoftwareVertexProcessing() { return softwareVertexProcessing_ ? TRUE : FALSE; }

// A NaN fails the comparison and is refused, while negative values pass as off. No value is
// stored, so GetNPatchMode reports 0 whatever was set.
HRESULT Device::SetNPatchMode(float segments)
{
    // N-patches are not supported; 0 or 1 segment means off.
    return segments <= 1.0f ? D3D_OK : D3DERR_NOTAVAILABLE;
}

float Device::GetNPatchMode() { return 0.0f; }

HRESULT Device::DrawRectPatch(UINT, CONST float*, CONST D3DRECTPATCH_INFO*) { return D3DERR_NOTAVAILABLE; }
HRESULT Device::DrawTriPatch(UINT, CONST float*, CONST D3DTRIPATCH_INFO*) { return D3DERR_NOTAVAILABLE; }
HRESULT Device::DeletePatch(UINT) { return D3DERR_NOTAVAILABLE; }

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** out)
{
    // Only event queries: draws finish before they return, so an event is always reached.
    if (type != D3DQUERYTYPE_EVENT) {
        // Clears the caller's pointer so that a refused query type does not leave an old value
        // there; a null pointer is allowed in this check as well.
        if (out) *out = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    if (!out) return D3D_OK;  // a support check
    auto* query = new EventQuery(this);
    // The reference taken here belongs to the caller, who must release it.
    query->AddRef();
    *out = query;
    return D3D_OK;
}

}  // namespace d3d9
