/*
 * Allocates zeroed memory for surfaces, textures and buffers, hands out pointers into it through
 * locks, and keeps their private data and reference rules. A texture builds one surface per face
 * and level, and its own lock and query calls check the indices and pass on to that surface. Each
 * backing carries two facts between the runtime and the device: whether the device's copy is
 * newer, and which area the CPU has changed. Code that touches texels therefore syncs first and
 * marks dirty afterwards. Allocation must succeed before a view or a lock is used, because both
 * hold raw pointers into the vectors.
 */
#include "d3d9/resources.h"

#include <algorithm>
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/format_support.h"
#include "raster/formats.h"

namespace d3d9 {

// ---------------------------------------------------------------------------------------
// Private data

ResourceData::~ResourceData()
{
    // Drops the reference that each stored object still holds; plain byte entries free themselves.
    for (auto& [guid, entry] : entries_)
        if (entry.object) entry.object->Release();
}

HRESULT ResourceData::Set(REFGUID guid, const void* data, DWORD size, DWORD flags)
{
    // Null data is accepted only with size 0, which stores an empty entry.
    if (!data && size) return D3DERR_INVALIDCALL;
    // The old value goes first because emplace leaves an existing key untouched. Having nothing to
    // free is no error here, so the result is ignored.
    Free(guid);
    Entry entry;
    if (flags & D3DSPD_IUNKNOWN) {
        if (size != sizeof(IUnknown*) || !data) return D3DERR_INVALIDCALL;
        entry.object = *static_cast<IUnknown* const*>(data);
        if (entry.object) entry.object->AddRef();
    } else {
        entry.bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    }
    entries_.emplace(guid, std::move(entry));
    return D3D_OK;
}

// The size is both input and output. With 16 bytes stored, a null buffer returns 16 and succeeds,
// and a buffer of 8 fails with D3DERR_MOREDATA and also returns 16, so the caller can retry.
HRESULT ResourceData::Get(REFGUID guid, void* data, DWORD* size) const
{
    if (!size) return D3DERR_INVALIDCALL;
    auto it = entries_.find(guid);
    if (it == entries_.end()) return D3DERR_NOTFOUND;
    const Entry& entry = it->second;
    const DWORD needed = entry.object ? DWORD(sizeof(IUnknown*)) : DWORD(entry.bytes.size());
    if (!data) {
        *size = needed;
        return D3D_OK;
    }
    if (*size < needed) {
        *size = needed;
        return D3DERR_MOREDATA;
    }
    if (entry.object) {
        // The caller receives a reference of its own, separate from the one the entry keeps, and
        // must release it.
        entry.object->AddRef();
        std::memcpy(data, &entry.object, sizeof(IUnknown*));
    } else if (needed) {
        std::memcpy(data, entry.bytes.data(), needed);
    }
    *size = needed;
    return D3D_OK;
}

HRESULT ResourceData::Free(REFGUID guid)
{
    auto it = entries_.find(guid);
    if (it == entries_.end()) return D3DERR_NOTFOUND;
    // Balances the reference taken in Set; the entry must still exist at this point, so the erase
    // comes after.
    if (it->second.object) it->second.object->Release();
    entries_.erase(it);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------
// Surfaces

Surface::Surface(Device* device, Ownership ownership, BaseTexture* container, const D3DSURFACE_DESC& desc,
                 bool lockable)
    : Resource(device, desc.Pool, desc.Usage), ownership_(ownership), container_(container), desc_(desc),
      lockable_(lockable)
{
    backing_.kind = BackendResource::Kind::Surface;
    backing_.usage = desc.Usage;
    backing_.pool = desc.Pool;
}

// The backing is released in the destructor's body, while the memory its view points at still
// exists; members are destroyed only after the body.
Surface::~Surface() { ReleaseBacking(device_, backing_); }

bool Surface::Allocate()
{
    pitch_ = FormatRowPitch(desc_.Format, desc_.Width);
    samples_ = SampleCountOf(desc_.MultiSampleType, desc_.MultiSampleQuality);
    // Each sample has a full image of its own, so an image of 1000 bytes with 4 samples takes
    // 4000. A size of zero counts as failure.
    const std::size_t bytes = FormatSurfaceBytes(desc_.Format, desc_.Width, desc_.Height) * samples_;
    if (bytes == 0) return false;
    try {
        memory_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The view copies the pitch, sample count and data pointer, so it is taken after all three are
    // set. Resizing memory_ later would leave this copy, and a texture's sampler view, pointing at
    // freed memory.
    backing_.surface = view();
    return true;
}

// A surface in a texture passes its public reference on to the texture, so a program that keeps
// only a level still keeps the whole texture alive. ownership_ never changes after construction,
// so OnLastPublicRef undoes the same case.
void Surface::OnFirstPublicRef()
{
    switch (ownership_) {
    case Ownership::InTexture: container_->AsObject()->AddRefPublic(); break;
    case Ownership::InDevice: HoldDevice(device_, true); break;
    case Ownership::Standalone: Resource::OnFirstPublicRef(); break;
    }
}

void Surface::OnLastPublicRef()
{
    switch (ownership_) {
    case Ownership::InTexture: container_->AsObject()->ReleasePublic(); break;
    case Ownership::InDevice: UnholdDevice(device_, true); break;
    case Ownership::Standalone: Resource::OnLastPublicRef(); break;
    }
}

// Only a texture level names an owner; surfaces of the device return null like standalone ones,
// though DestroyedByOwner is true for them.
RefCounted* Surface::InternalOwner()
{
    return ownership_ == Ownership::InTexture ? container_->AsObject() : nullptr;
}

HRESULT Surface::GetContainer(REFIID riid, void** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    switch (ownership_) {
    case Ownership::InTexture: return container_->AsInterface()->QueryInterface(riid, out);
    case Ownership::InDevice: {
        // A surface owned by the device can also name swap chain 0 as its container; other
        // interface requests go to the device itself.
        if (riid == IID_IDirect3DSwapChain9) {
            IDirect3DSwapChain9* chain = nullptr;
            HRESULT hr = DeviceInterface(device_)->GetSwapChain(0, &chain);
            *out = chain;
            return hr;
        }
        return DeviceInterface(device_)->QueryInterface(riid, out);
    }
    case Ownership::Standalone: return DeviceInterface(device_)->QueryInterface(riid, out);
    }
    return E_NOINTERFACE;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

// Takes the lock in the order check, sync, mark dirty, publish the pointer. Every failure returns
// before locked_ or the backing is changed, so a failed lock needs no unlock.
HRESULT Surface::LockInternal(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags)
{
    if (!out) return D3DERR_INVALIDCALL;
    if (locked_ || samples_ > 1) return D3DERR_INVALIDCALL;  // samples are read through a resolve only
    const FormatTraits* traits = FindFormatTraits(desc_.Format);
    if (!traits) return D3DERR_INVALIDCALL;
    std::size_t offset = 0;
    if (rect) {
        // The signs are tested before the casts to UINT, since a negative edge would turn into a
        // huge value. Empty and inverted rectangles are refused.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            UINT(rect->right) > desc_.Width || UINT(rect->bottom) > desc_.Height)
            return D3DERR_INVALIDCALL;
        if (traits->compressed) {
            // Block formats lock whole blocks: the rectangle starts on a block, and ends on one
            // unless it reaches the surface's edge.
            const bool rightOk = (rect->right & 3) == 0 || UINT(rect->right) == desc_.Width;
            // On a surface 10 high, a bottom of 8 or 10 passes and 9 fails, because 9 cuts through
            // a block that goes on.
            const bool bottomOk = (rect->bottom & 3) == 0 || UINT(rect->bottom) == desc_.Height;
            if ((rect->left & 3) || (rect->top & 3) || !rightOk || !bottomOk) return D3DERR_INVALIDCALL;
            // The pitch here spans a row of 4x4 blocks and traits->bytes is the size of one block:
            // left 8, top 4 gives 1 * pitch + 2 * block bytes.
            offset = std::size_t(rect->top / 4) * pitch_ + std::size_t(rect->left / 4) * traits->bytes;
        } else {
            // With 4-byte texels and a pitch of 256, left 10, top 3 gives 768 + 40 = 808.
            offset = std::size_t(rect->top) * pitch_ + std::size_t(rect->left) * traits->bytes;
        }
    }
    // A discarding lock leaves the contents undefined: the device's copy is not fetched.
    if (flags & D3DLOCK_DISCARD)
        backing_.deviceNewer = false;
    else
        SyncForCpu();
    // A read-only lock leaves the dirty area alone, so a backend has nothing new to upload. A null
    // rectangle marks the whole surface.
    if (!(flags & D3DLOCK_READONLY)) {
        const raster::Rect whole = {0, 0, LONG(desc_.Width), LONG(desc_.Height)};
        backing_.MarkDirty(rect ? raster::Rect{rect->left, rect->top, rect->right, rect->bottom} : whole);
    }
    locked_ = true;
    out->Pitch = INT(pitch_);
    out->pBits = memory_.data() + offset;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, CONST RECT* rect, DWORD flags)
{
    if (!out) return D3DERR_INVALIDCALL;
    // Cleared before the remaining checks, so a refused lock leaves a null pointer rather than a
    // stale one.
    out->pBits = nullptr;
    out->Pitch = 0;
    if (!lockable_) return D3DERR_INVALIDCALL;
    if (flags & ~DWORD(D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK |
                       D3DLOCK_DONOTWAIT | D3DLOCK_NO_DIRTY_UPDATE))
        return D3DERR_INVALIDCALL;
    return LockInternal(out, rect, flags);
}

HRESULT Surface::UnlockRect()
{
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // The lower levels are not rebuilt here: the mark makes the next SamplerView do it, so several
    // locks between draws cost one rebuild. Without automatic mip maps the mark has no effect.
    if (container_ && ownership_ == Ownership::InTexture && this == container_->Level(0, 0))
        container_->MarkAutoMipsStale();
    return D3D_OK;
}

HRESULT Surface::GetDC(HDC* hdc)
{
    // GDI drawing on Direct3D surfaces is not supported.
    if (hdc) *hdc = nullptr;
    return D3DERR_NOTAVAILABLE;
}

HRESULT Surface::ReleaseDC(HDC) { return D3DERR_INVALIDCALL; }

Surface* AsSurface(IDirect3DSurface9* surface) { return surface ? dynamic_cast<Surface*>(surface) : nullptr; }

// ---------------------------------------------------------------------------------------
// Textures

namespace {

// Counts halvings until both sides are 1, with the shorter side held at 1: 8x2, 4x1, 2x1, 1x1
// gives 4 levels.
UINT FullChainLength(UINT width, UINT height)
{
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

}  // namespace

// Sets up the texture's backing and sampler view, then creates the levels face by face. On failure
// the levels made so far stay in levels_ and are cleaned up by the destructor.
bool BaseTexture::Build(Device* device, IDirect3DBaseTexture9*, UINT width, UINT height, UINT levels, UINT faces,
                        DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    const UINT full = FullChainLength(width, height);
    autoMips_ = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0 && !FindFormatTraits(format)->compressed;
    // Zero asks for the full chain, automatic mip maps always get it, and a larger request is cut:
    // 20 levels for 256x64 become 9.
    levelCount_ = (levels == 0 || autoMips_) ? full : std::min(levels, full);
    if (levelCount_ > raster::kMaxMipLevels) return false;
    faces_ = faces;
    owner_ = device;
    backing_.kind = faces == 6 ? BackendResource::Kind::CubeTexture : BackendResource::Kind::Texture;
    backing_.usage = usage;
    backing_.pool = pool;
    // The texture's own backing carries only format and size; the texels are reached through its
    // subresources.
    backing_.surface = {UINT(format), width, height, 0, nullptr};
    backing_.levelCount = levelCount_;
    // Default-pool textures can be locked only when dynamic; render targets are excluded below
    // whatever their pool.
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    view_.kind = faces == 6 ? raster::TextureKind::Cube : raster::TextureKind::Texture2D;
    view_.format = format;
    view_.levelCount = levelCount_;
    for (UINT f = 0; f < faces; ++f) {
        UINT w = width, h = height;
        for (UINT l = 0; l < levelCount_; ++l) {
            D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage & ~DWORD(D3DUSAGE_AUTOGENMIPMAP), pool,
                                 D3DMULTISAMPLE_NONE, 0, w, h};
            auto level = std::make_unique<Surface>(device, Ownership::InTexture, this, desc,
                                                   lockable && !(usage & D3DUSAGE_RENDERTARGET));
            if (!level->Allocate()) return false;
            // Levels of a face lie together, the same order Level() uses: with 4 levels, face 2
            // level 1 is index 9.
            view_.levels[f * levelCount_ + l] = level->view();
            level->backing().parent = &backing_;
            level->backing().subresource = f * levelCount_ + l;
            // This raw pointer stays valid as levels_ grows, because the vector moves the
            // unique_ptrs and not the surfaces.
            backing_.subresources.push_back(&level->backing());
            levels_.push_back(std::move(level));
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    return true;
}

BaseTexture::~BaseTexture()
{
    // Levels first: their backings refer to the texture's.
    levels_.clear();
    // owner_ is still null if Build was never called or stopped at the level limit, and then no
    // backing was set up.
    if (owner_) ReleaseBacking(owner_, backing_);
}

const raster::Texture& BaseTexture::SamplerView()
{
    if (autoMips_ && autoMipsStale_) RegenerateMips();
    return view_;
}

void BaseTexture::RegenerateMips()
{
    autoMipsStale_ = false;
    for (UINT f = 0; f < faces_; ++f)
        for (UINT l = 1; l < levelCount_; ++l) {
            // Each level is made from the one above it, so the loop must run downwards from level
            // 0. The source is fetched first in case the device has drawn to it.
            Level(f, l - 1)->SyncForCpu();
            Level(f, l)->PrepareCpuWrite();
            raster::DownsampleBox(Level(f, l - 1)->view(), Level(f, l)->view());
        }
}

BaseTexture* AsBaseTexture(IDirect3DBaseTexture9* texture)
{
    return texture ? dynamic_cast<BaseTexture*>(texture) : nullptr;
}

template <class Interface>
DWORD TextureCommon<Interface>::SetLOD(DWORD lod)
{
    if (this->pool_ != D3DPOOL_MANAGED) return 0;
    DWORD old = lod_;
    // Clamped to the last real level: with 4 levels, 9 is stored as 3.
    lod_ = std::min<DWORD>(lod, levelCount_ - 1);
    return old;
}

template <class Interface>
HRESULT TextureCommon<Interface>::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter)
{
    if (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    autoGenFilter_ = filter;  // the box filter serves both
    return D3D_OK;
}

// The member bodies are in this source file, so other files can link to them only through these
// explicit instantiations.
template class TextureCommon<IDirect3DTexture9>;
template class TextureCommon<IDirect3DCubeTexture9>;
template class TextureCommon<IDirect3DVolumeTexture9>;

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= VisibleLevels()) return D3DERR_INVALIDCALL;
    return Level(0, level)->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (level >= VisibleLevels()) return D3DERR_INVALIDCALL;
    Surface* s = Level(0, level);
    // The returned reference belongs to the caller.
    s->AddRef();
    *out = s;
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags)
{
    if (level >= VisibleLevels()) return D3DERR_INVALIDCALL;
    return Level(0, level)->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level)
{
    if (level >= VisibleLevels()) return D3DERR_INVALIDCALL;
    return Level(0, level)->UnlockRect();
}

HRESULT Texture::AddDirtyRect(CONST RECT*)
{
    // Textures have one copy of their texels, so nothing needs updating.
    return D3D_OK;
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= VisibleLevels()) return D3DERR_INVALIDCALL;
    return Level(0, level)->GetDesc(desc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The cast turns a negative face into a large number, so one comparison covers both ends.
    if (UINT(face) >= 6 || level >= VisibleLevels()) return D3DERR_INVALIDCALL;
    Surface* s = Level(UINT(face), level);
    s->AddRef();
    *out = s;
    return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags)
{
    if (UINT(face) >= 6 || level >= VisibleLevels()) return D3DERR_INVALIDCALL;
    return Level(UINT(face), level)->LockRect(locked, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    if (UINT(face) >= 6 || level >= VisibleLevels()) return D3DERR_INVALIDCALL;
    return Level(UINT(face), level)->UnlockRect();
}

HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, CONST RECT*)
{
    return UINT(face) < 6 ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------------------------------
// Buffers

template <class Interface, class Desc>
bool Buffer<Interface, Desc>::Allocate()
{
    try {
        memory_.assign(size_, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The backing keeps a raw pointer, so memory_ must keep its size from here on.
    backing_.bytes = memory_.data();
    backing_.byteCount = size_;
    return true;
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (flags & ~DWORD(D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK |
                       D3DLOCK_DONOTWAIT))
        return D3DERR_INVALIDCALL;
    // DISCARD and NOOVERWRITE are for dynamic buffers; draws never run behind the program,
    // so both give the same memory at once.
    if ((flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) && !(this->usage_ & D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    // Subtracting avoids the overflow that offset + size could have. In a buffer of 100, offset 60
    // takes up to 40 bytes.
    if (offset > size_ || (size && size > size_ - offset)) return D3DERR_INVALIDCALL;
    // Buffer locks nest, unlike surface locks, and each successful one needs its own Unlock.
    ++lockCount_;
    // The range is marked as a rectangle one row high. Size 0 means up to the end: in a buffer of
    // 100, offset 60 marks 60 to 100, while size 20 marks 60 to 80.
    if (!(flags & D3DLOCK_READONLY))
        backing_.MarkDirty({LONG(offset), 0, LONG(size ? offset + size : size_), 1});
    *data = memory_.data() + offset;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::Unlock()
{
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    --lockCount_;
    return D3D_OK;
}

template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, size_, fvf_};
    return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, size_};
    return D3D_OK;
}

}  // namespace d3d9
