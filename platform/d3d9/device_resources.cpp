// Creation of resources and shaders, copies between surfaces, render targets.
#include <algorithm>
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/direct3d.h"
#include "d3d9/format_support.h"
#include "d3d9/volumes.h"
#include "raster/formats.h"
#include "raster/multisample.h"
#include "shader/bytecode.h"
#include "windows.h"

namespace d3d9 {

namespace {

// These masks list the usage flags the create methods accept; a request with a bit outside its
// mask is refused, not trimmed.
constexpr DWORD kTextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                                 D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_SOFTWAREPROCESSING;
constexpr DWORD kBufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING |
                                D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES;

// Relies on the pool constants being consecutive, from D3DPOOL_DEFAULT at 0 to D3DPOOL_SCRATCH at
// 3.
bool ValidPool(D3DPOOL pool) { return pool >= D3DPOOL_DEFAULT && pool <= D3DPOOL_SCRATCH; }

// Texture creation rules shared by 2D and cube textures.
HRESULT CheckTextureParameters(const D3DCAPS9& caps, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool)
{
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if (!ValidPool(pool) || (usage & ~kTextureUsages)) return D3DERR_INVALIDCALL;
    // The rasterizer samples no depth textures.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
    // Render targets live in the default pool only, and need a format that can be drawn to as well
    // as sampled, since the texture format test further down applies to them too.
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format)))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    if (!IsTextureFormat(format)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Compares format and top-level dimensions only; sample count, pool and usage are left for the
// caller to check.
bool SameShape(const D3DSURFACE_DESC& a, const D3DSURFACE_DESC& b)
{
    return a.Format == b.Format && a.Width == b.Width && a.Height == b.Height;
}

raster::Rect ToRaster(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Byte copy of a rectangle between two surfaces of one format (whole blocks for DXT).
void CopyBytes(Surface& src, const RECT& r, Surface& dst, LONG dx, LONG dy)
{
    // Both calls come before the bits are touched: the source's memory must be current before it
    // is read, and the destination must know which rectangle is about to be written by the CPU.
    src.SyncForCpu();
    dst.PrepareCpuWrite({dx, dy, dx + (r.right - r.left), dy + (r.bottom - r.top)});
    const FormatTraits* f = FindFormatTraits(src.desc().Format);
    // Sizes are rounded up to whole blocks, with f->bytes counted per block for DXT and per pixel
    // otherwise. A 10x6 area of an 8-byte-per-block format is 3 blocks wide and 2 high, so two
    // rows of 24 bytes are copied.
    const UINT block = f->compressed ? 4 : 1;
    const std::size_t rowBytes = std::size_t((r.right - r.left + block - 1) / block) * f->bytes;
    const UINT rows = UINT((r.bottom - r.top + block - 1) / block);
    for (UINT y = 0; y < rows; ++y) {
        // Offsets count block rows and block columns: in a DXT surface, top 8 starts at block row
        // 2. Each surface steps by its own pitch, as the two may differ. Callers must pass corners
        // that lie on block boundaries.
        const std::uint8_t* s = src.bits() + (std::size_t(r.top / block) + y) * src.pitch() + std::size_t(r.left / block) * f->bytes;
        std::uint8_t* d = dst.bits() + (std::size_t(dy / block) + y) * dst.pitch() + std::size_t(dx / block) * f->bytes;
        std::memcpy(d, s, rowBytes);
    }
}

bool RectInside(const RECT& r, const D3DSURFACE_DESC& d)
{
    // Empty and inverted rectangles fail as well. The signs are tested first, so the casts to
    // unsigned see only positive values.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && UINT(r.right) <= d.Width &&
           UINT(r.bottom) <= d.Height;
}

RECT WholeRect(const D3DSURFACE_DESC& d) { return {0, 0, LONG(d.Width), LONG(d.Height)}; }

}  // namespace

// All create methods here follow one pattern: the output is nulled before the checks, the object
// is built and referenced, its memory is allocated and the video memory budget is charged last.
// The caller's pointer is set only when everything has succeeded.
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE* shared)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared) return D3DERR_INVALIDCALL;  // resource sharing is not supported
    HRESULT hr = CheckTextureParameters(type_.caps, width, height, usage, format, pool);
    if (FAILED(hr)) return hr;
    // With generated mips the application sees one level, so it may ask for 0 or 1 but not for a
    // chain of its own.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) return D3DERR_INVALIDCALL;
    auto* texture = new Texture(this, pool, usage);
    // The reference is taken before Create so that each failure path can drop the object with a
    // plain Release; on success the same reference passes to the caller.
    texture->AddRef();
    if (!texture->Create(width, height, levels, format)) {
        texture->Release();
        return E_OUTOFMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT) {
        std::size_t bytes = 0;
        // The levels are counted from the finished texture, not from the levels argument, which
        // may be 0. Other pools are not charged to the video memory budget.
        for (UINT l = 0; l < texture->LevelCount(); ++l) bytes += texture->Level(0, l)->bytes();
        if (!TakeVideoMemory(bytes)) {
            texture->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    *out = texture;
    return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9** out, HANDLE* shared)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared) return D3DERR_INVALIDCALL;
    HRESULT hr = CheckTextureParameters(type_.caps, edge, edge, usage, format, pool);
    if (FAILED(hr)) return hr;
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) return D3DERR_INVALIDCALL;
    auto* texture = new CubeTexture(this, pool, usage);
    texture->AddRef();
    if (!texture->Create(edge, levels, format)) {
        texture->Release();
        return E_OUTOFMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT) {
        std::size_t bytes = 0;
        // The six faces have equal sizes, so face 0 of each level is measured and multiplied by 6.
        for (UINT l = 0; l < texture->LevelCount(); ++l) bytes += 6 * texture->Level(0, l)->bytes();
        if (!TakeVideoMemory(bytes)) {
            texture->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    *out = texture;
    return D3D_OK;
}

HRESULT Device::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DVolumeTexture9** out, HANDLE* shared)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared) return D3DERR_INVALIDCALL;
    // Volumes have their own rules, depth included, so the check shared by 2D and cube textures is
    // not used here.
    HRESULT hr = CheckVolumeParameters(type_.caps, width, height, depth, usage, format, pool);
    if (FAILED(hr)) return hr;
    auto* texture = new VolumeTexture(this, pool, usage);
    texture->AddRef();
    if (!texture->Create(width, height, depth, levels, format)) {
        texture->Release();
        return E_OUTOFMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT) {
        std::size_t bytes = 0;
        for (UINT l = 0; l < texture->LevelCount(); ++l) bytes += texture->VolumeLevel(l)->bytes();
        if (!TakeVideoMemory(bytes)) {
            texture->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    *out = texture;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   HANDLE* shared)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared || length == 0 || !ValidPool(pool) || pool == D3DPOOL_SCRATCH || (usage & ~kBufferUsages))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    // An FVF of 0 means the buffer's layout is described elsewhere. Otherwise the code must
    // describe a valid vertex, and the buffer must hold at least one: a 20-byte vertex does not
    // fit in a length of 16.
    if (fvf) {
        const UINT size = FvfVertexSize(fvf);
        if (size == 0 || length < size) return D3DERR_INVALIDCALL;
    }
    auto* vb = new VertexBuffer(this, pool, usage, length, fvf);
    vb->AddRef();
    if (!vb->Allocate()) {
        vb->Release();
        return E_OUTOFMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT && !TakeVideoMemory(length)) {
        vb->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = vb;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE* shared)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared || length == 0 || !ValidPool(pool) || pool == D3DPOOL_SCRATCH || (usage & ~kBufferUsages))
        return D3DERR_INVALIDCALL;
    // The format fixes the index size for later draws, which treat anything other than
    // D3DFMT_INDEX32 as 2 bytes.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    auto* ib = new IndexBuffer(this, pool, usage, length, format);
    ib->AddRef();
    if (!ib->Allocate()) {
        ib->Release();
        return E_OUTOFMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT && !TakeVideoMemory(length)) {
        ib->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = ib;
    return D3D_OK;
}

// Combines the adapter's answer for this format and window mode with the rasterizer's own sample
// counts. Quality counts from 0, so with levels at 1 only quality 0 passes. If the check fails,
// the remaining conditions are not evaluated.
bool Device::MultisampleAllowed(D3DFORMAT format, D3DMULTISAMPLE_TYPE type, DWORD quality)
{
    DWORD levels = 0;
    return SUCCEEDED(d3d_->CheckDeviceMultiSampleType(adapter_, type_.type, format, pp_.Windowed, type, &levels)) &&
           quality < levels && SampleCountOf(type, quality) != 0;
}

// Shared last step for render targets, depth surfaces and plain surfaces. It checks only the
// dimensions, and it writes out on success alone, so callers must have validated the pointer, the
// format, the pool and the multisampling, and must have nulled the output.
HRESULT Device::CreateSurfaceObject(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage,
                                    bool lockable, IDirect3DSurface9** out, D3DMULTISAMPLE_TYPE multisample,
                                    DWORD quality)
{
    if (width == 0 || height == 0 || width > type_.caps.MaxTextureWidth || height > type_.caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, multisample, quality, width, height};
    auto* surface = new Surface(this, Ownership::Standalone, nullptr, desc, lockable);
    surface->AddRef();
    if (!surface->Allocate()) {
        surface->Release();
        return E_OUTOFMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT && !TakeVideoMemory(surface->bytes())) {
        surface->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = surface;
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                   DWORD quality, BOOL lockable, IDirect3DSurface9** out, HANDLE* shared)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared || !IsRenderTargetFormat(format) || !MultisampleAllowed(format, ms, quality)) return D3DERR_INVALIDCALL;
    if (lockable && ms != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;  // multisampled targets cannot be locked
    return CreateSurfaceObject(width, height, format, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, lockable != FALSE, out,
                               ms, quality);
}

// The unnamed argument is the discard hint, which has no effect here. Whether the surface can be
// locked depends on its format, not on a request from the caller.
HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                          DWORD quality, BOOL, IDirect3DSurface9** out, HANDLE* shared)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared || !IsDepthStencilFormat(format) || !MultisampleAllowed(format, ms, quality)) return D3DERR_INVALIDCALL;
    return CreateSurfaceObject(width, height, format, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                               FindFormatTraits(format)->lockableDepth, out, ms, quality);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE* shared)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Managed plain surfaces do not exist in Direct3D 9, while the scratch and system memory pools
    // are allowed.
    if (shared || !ValidPool(pool) || pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    const FormatTraits* f = FindFormatTraits(format);
    // Plain surfaces are created lockable, so a depth format is accepted only if it permits
    // locking.
    if (!f || (f->depthStencil && !f->lockableDepth)) return D3DERR_INVALIDCALL;
    return CreateSurfaceObject(width, height, format, pool, 0, true, out);
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* source, CONST RECT* sourceRect, IDirect3DSurface9* dest,
                              CONST POINT* destPoint)
{
    Surface* src = AsSurface(source);
    Surface* dst = AsSurface(dest);
    if (!src || !dst || src->device() != this || dst->device() != this) return D3DERR_INVALIDCALL;
    // Uploads go one way, from system memory to the default pool. Copies between two default-pool
    // surfaces belong to StretchRect.
    if (src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (src->desc().Format != dst->desc().Format || (dst->usage() & D3DUSAGE_DEPTHSTENCIL) || src->locked() ||
        dst->locked() || dst->samples() > 1)
        return D3DERR_INVALIDCALL;
    RECT r = sourceRect ? *sourceRect : WholeRect(src->desc());
    if (!RectInside(r, src->desc())) return D3DERR_INVALIDCALL;
    POINT p = destPoint ? *destPoint : POINT{0, 0};
    // The destination takes the size of the source rectangle, and nothing is scaled or clipped. A
    // 64-wide source placed at x = 32 would end at 96, so a destination 64 wide refuses it.
    RECT d = {p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    if (!RectInside(d, dst->desc())) return D3DERR_INVALIDCALL;
    // Joining the four corner values with OR tests them at once: a bit in the low two positions
    // means that some corner is not on a 4-pixel block boundary. An x of 6 leaves bit 1 set and
    // fails.
    if (FindFormatTraits(src->desc().Format)->compressed && ((r.left | r.top | p.x | p.y) & 3)) return D3DERR_INVALIDCALL;
    CopyBytes(*src, r, *dst, p.x, p.y);
    if (dst->container()) dst->container()->MarkAutoMipsStale();
    return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest)
{
    BaseTexture* src = AsBaseTexture(source);
    BaseTexture* dst = AsBaseTexture(dest);
    VolumeTexture* srcVolume = AsVolumeTexture(source);
    VolumeTexture* dstVolume = AsVolumeTexture(dest);
    // Volumes go through their own copy routine, and a volume cannot be paired with another kind
    // of texture.
    if (srcVolume || dstVolume)
        return srcVolume && dstVolume ? UpdateVolumeTexture(*srcVolume, *dstVolume) : D3DERR_INVALIDCALL;
    if (!src || !dst || src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT ||
        src->Type() != dst->Type())
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& s0 = src->Level(0, 0)->desc();
    // The destination's top level matches some source level; the levels below follow.
    UINT skip = 0;
    while (skip < src->LevelCount() && !SameShape(src->Level(0, skip)->desc(), dst->Level(0, 0)->desc())) ++skip;
    if (skip == src->LevelCount() || s0.Format != dst->Level(0, 0)->desc().Format) return D3DERR_INVALIDCALL;
    const bool autoGen = (dst->Usage() & D3DUSAGE_AUTOGENMIPMAP) != 0;
    const UINT levels = autoGen ? 1 : dst->LevelCount();
    // A 256x256 source with 9 levels and a 64x64 destination with 7 give skip = 2, and 2 + 7 = 9
    // just fits. With fewer source levels the lowest destination levels would have nothing to copy
    // from, so the call fails before any byte is written.
    if (skip + levels > src->LevelCount()) return D3DERR_INVALIDCALL;
    for (UINT f = 0; f < src->FaceCount(); ++f)
        for (UINT l = 0; l < levels; ++l) {
            Surface* s = src->Level(f, skip + l);
            CopyBytes(*s, WholeRect(s->desc()), *dst->Level(f, l), 0, 0);
        }
    // Only the top level was copied in this case, so the levels below it are rebuilt from the new
    // content at once.
    if (autoGen) dst->RegenerateMips();
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
    Surface* src = AsSurface(renderTarget);
    Surface* dst = AsSurface(destSurface);
    if (!src || !dst || src->device() != this || dst->device() != this) return D3DERR_INVALIDCALL;
    // A multisampled target is read by resolving it with StretchRect first.
    if (!(src->usage() & D3DUSAGE_RENDERTARGET) || dst->pool() != D3DPOOL_SYSTEMMEM ||
        !SameShape(src->desc(), dst->desc()) || dst->locked() || src->samples() > 1)
        return D3DERR_INVALIDCALL;
    // The shapes were found equal above, so the whole source rectangle also fits the destination,
    // and CopyBytes can work without converting or scaling.
    CopyBytes(*src, WholeRect(src->desc()), *dst, 0, 0);
    return D3D_OK;
}

HRESULT Device::GetFrontBufferData(UINT, IDirect3DSurface9*)
{
    // Reading the screen back is not supported; GetRenderTargetData reads the back buffer.
    return D3DERR_NOTAVAILABLE;
}

// Resolves into memory supplied by the caller. The resolved view points into that vector, so the
// vector must outlive the view and must not be resized while it is in use. The contents of both
// are of use only when true is returned.
bool Device::Resolve(const raster::Surface& multisampled, std::vector<std::uint8_t>* memory, raster::Surface* resolved)
{
    *resolved = multisampled;
    resolved->samples = 1;
    // The view keeps the size, format and pitch of the source but has one sample, so room for a
    // single sample image is enough.
    memory->resize(raster::SampleImageBytes(multisampled));
    resolved->bits = memory->data();
    return backend_->Resolve(multisampled, *resolved) == raster::Result::Ok;
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, CONST RECT* sourceRect, IDirect3DSurface9* dest,
                            CONST RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    Surface* src = AsSurface(source);
    Surface* dst = AsSurface(dest);
    if (!src || !dst || src == dst || src->device() != this || dst->device() != this) return D3DERR_INVALIDCALL;
    if (src->pool() != D3DPOOL_DEFAULT || dst->pool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    // The destination is a render target or a plain surface; a texture level only as a target.
    if (!(dst->usage() & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && dst->ownership() == Ownership::InTexture)
        return D3DERR_INVALIDCALL;
    RECT s = sourceRect ? *sourceRect : WholeRect(src->desc());
    RECT d = destRect ? *destRect : WholeRect(dst->desc());
    if (!RectInside(s, src->desc()) || !RectInside(d, dst->desc())) return D3DERR_INVALIDCALL;
    const bool depth = (src->usage() | dst->usage()) & D3DUSAGE_DEPTHSTENCIL;
    if (depth) {
        // Depth buffers are copied whole, same size, format and samples, without filtering.
        if (sourceRect || destRect || !SameShape(src->desc(), dst->desc()) || src->samples() != dst->samples() ||
            filter > D3DTEXF_POINT)
            return D3DERR_INVALIDCALL;
        std::memcpy(dst->bits(), src->bits(), src->bytes());
        return D3D_OK;
    }
    // Colour conversion is possible only into a render target format; any other destination must
    // have the same format as the source.
    if (!IsRenderTargetFormat(dst->desc().Format) && dst->desc().Format != src->desc().Format) return D3DERR_INVALIDCALL;
    // Colours leave a multisampled surface resolved; a multisampled destination takes the
    // copy in every sample.
    if (src->samples() > 1 && dst->samples() > 1) return D3DERR_INVALIDCALL;
    // The backend is tried first. The CPU path takes over when it declines, and handles
    // multisampled destinations directly, since the copy then has to be repeated for each sample.
    if (dst->samples() > 1 ||
        !backend_->StretchRect(src->backing(), ToRaster(s), dst->backing(), ToRaster(d), filter == D3DTEXF_LINEAR)) {
        src->SyncForCpu();
        dst->PrepareCpuWrite(ToRaster(d));
        raster::Surface from = src->view();
        std::vector<std::uint8_t> resolved;
        // After a resolve, from refers to the resolved vector instead of the surface, so that
        // vector has to stay alive through the copy loop below.
        if (src->samples() > 1 && !Resolve(src->view(), &resolved, &from)) return D3DERR_INVALIDCALL;
        const raster::Surface to = dst->view();
        for (std::uint32_t i = 0; i < to.samples; ++i)
            if (!raster::CopyRect(from, ToRaster(s), raster::SampleImage(to, i), ToRaster(d), DWORD(filter)))
                return D3DERR_INVALIDCALL;
    }
    if (dst->container()) dst->container()->MarkAutoMipsStale();
    return D3D_OK;
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, CONST RECT* rect, D3DCOLOR color)
{
    Surface* s = AsSurface(surface);
    if (!s || s->device() != this || s->pool() != D3DPOOL_DEFAULT || (s->usage() & D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    // A level of an ordinary texture cannot be filled; it has to be a render target. Standalone
    // surfaces in the default pool need no such usage.
    if (s->ownership() == Ownership::InTexture && !(s->usage() & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : WholeRect(s->desc());
    if (!RectInside(r, s->desc())) return D3DERR_INVALIDCALL;
    // The surface is prepared for a CPU write only if the backend turns the fill down.
    if (!backend_->ColorFill(s->backing(), ToRaster(r), color)) {
        s->PrepareCpuWrite(ToRaster(r));
        if (!raster::FillRect(s->view(), ToRaster(r), color)) return D3DERR_INVALIDCALL;
    }
    if (s->container()) s->container()->MarkAutoMipsStale();
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* target)
{
    if (index >= type_.caps.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
    Surface* s = AsSurface(target);
    // A null target is a legal request to unbind, but a non-null pointer must be a surface of this
    // device created as a render target.
    if (target && (!s || s->device() != this || !(s->usage() & D3DUSAGE_RENDERTARGET))) return D3DERR_INVALIDCALL;
    // Slot 0 can be replaced but never emptied here, which is also what makes it valid to read
    // s->desc() for the viewport below.
    if (index == 0 && !s) return D3DERR_INVALIDCALL;
    renderTargets_[index].Reset(s);
    if (index == 0) {
        // A new first target resets the viewport and the scissor rectangle to all of it.
        state_.viewport = {0, 0, s->desc().Width, s->desc().Height, 0.0f, 1.0f};
        state_.scissor = {0, 0, LONG(s->desc().Width), LONG(s->desc().Height)};
        // Viewport and scissor are part of the pipeline state, and so is the sample mask, which
        // depends on the multisample type of target 0. Without this flag the next draw would use
        // the old target's values.
        dirty_ |= kDirtyPipeline;
    }
    if (s && s->container()) s->container()->MarkAutoMipsStale();
    dirty_ |= kDirtyTargets;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= type_.caps.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
    Surface* s = renderTargets_[index].get();
    if (!s) return D3DERR_NOTFOUND;
    // The caller receives its own reference and must release it; the device's binding is not
    // affected.
    s->AddRef();
    *out = s;
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    // A null surface unbinds the depth buffer. Clears that ask for depth or stencil then fail, and
    // draws receive an empty depth view.
    Surface* s = AsSurface(surface);
    if (surface && (!s || s->device() != this || !(s->usage() & D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
    depthStencil_.Reset(s);
    dirty_ |= kDirtyTargets;
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    Surface* s = depthStencil_.get();
    if (!s) return D3DERR_NOTFOUND;
    s->AddRef();
    *out = s;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------
// Shaders

namespace {

// Shared by both shader kinds. The bytecode is measured, parsed, compiled and offered to the
// backend before the shader object is created, so each failure leaves the output null with nothing
// to release.
template <class ShaderType, class Interface>
HRESULT CreateShader(Device* device, const DWORD* function, bool pixel, Interface** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!function) return D3DERR_INVALIDCALL;
    // Bytecode carries no length: read up to the end token, within a generous bound.
    constexpr std::size_t kMaxTokens = 1u << 20;
    const std::size_t length = shader::BytecodeLength(reinterpret_cast<const std::uint32_t*>(function), kMaxTokens);
    // A length of 0 means that no usable end was found. Rejecting it here also ensures that the
    // first token exists before it is read as the version.
    if (length == 0) return D3DERR_INVALIDCALL;
    const DWORD version = function[0];
    // The high word of the version token names the shader kind: 0xFFFE for vertex and 0xFFFF for
    // pixel. A ps_2_0 program starts with 0xFFFF0200, so CreateVertexShader refuses it.
    if ((version >> 16) != (pixel ? 0xFFFFu : 0xFFFEu)) return D3DERR_INVALIDCALL;
    shader::Program program;
    std::string error;
    if (!shader::ReadBytecode(reinterpret_cast<const std::uint32_t*>(function), length, &program, &error))
        return D3DERR_INVALIDCALL;
    std::shared_ptr<const raster::CompiledProgram> compiled = raster::CompileProgram(program, &error);
    if (!compiled) return D3DERR_INVALIDCALL;
    // A program can compile for the rasterizer and still be refused by the active backend. The
    // reason goes to the debugger output, because the return code alone cannot tell this case from
    // malformed bytecode.
    if (!device->backend()->AcceptsProgram(program, &error)) {
        OutputDebugStringA(("Direct3D9: CreateShader: the device cannot run this program: " + error + "\n").c_str());
        return D3DERR_INVALIDCALL;
    }
    // The tokens are copied, so the application may free its bytecode once the call returns.
    auto* s = new ShaderType(device, std::vector<DWORD>(function, function + length), std::move(compiled));
    s->AddRef();
    *out = s;
    return D3D_OK;
}

}  // namespace

HRESULT Device::CreateVertexShader(CONST DWORD* function, IDirect3DVertexShader9** out)
{
    return CreateShader<VertexShader>(this, function, false, out);
}

HRESULT Device::CreatePixelShader(CONST DWORD* function, IDirect3DPixelShader9** out)
{
    return CreateShader<PixelShader>(this, function, true, out);
}

}  // namespace d3d9
