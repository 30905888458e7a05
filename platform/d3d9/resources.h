// Resources: surfaces, textures, cube textures, vertex and index buffers.
//
// Every resource's memory is plain system memory: the reference rasterizer reads and writes
// it directly (draws finish before they return, so nothing is ever in flight), and a
// backend with memory of its own mirrors it through the resource's `backing()`. A
// standalone resource holds a public reference on its device while the program holds one
// on it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "d3d9/device_child.h"
#include "raster/renderer.h"

namespace d3d9 {

class Device;

// Private data, priority and device of every resource.
class ResourceData {
public:
    ~ResourceData();
    HRESULT Set(REFGUID guid, const void* data, DWORD size, DWORD flags);
    HRESULT Get(REFGUID guid, void* data, DWORD* size) const;
    HRESULT Free(REFGUID guid);

private:
    struct Entry {
        std::vector<BYTE> bytes;
        IUnknown* object = nullptr;  // D3DSPD_IUNKNOWN: held with a reference
    };
    struct Less {
        bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
    };
    std::map<GUID, Entry, Less> entries_;
};

// Where a resource lives: standalone (it holds the device), inside a texture, or owned by
// the device (the back buffer and the automatic depth buffer).
enum class Ownership { Standalone, InTexture, InDevice };

template <class Interface>
class Resource : public DeviceChild<Interface> {
public:
    Resource(Device* device, D3DPOOL pool, DWORD usage) : DeviceChild<Interface>(device), pool_(pool), usage_(usage) {}

    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, CONST void* data, DWORD size, DWORD flags) override
    {
        return privateData_.Set(guid, data, size, flags);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, void* data, DWORD* size) override
    {
        return privateData_.Get(guid, data, size);
    }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID guid) override { return privateData_.Free(guid); }
    DWORD STDMETHODCALLTYPE SetPriority(DWORD priority) override
    {
        if (pool_ != D3DPOOL_MANAGED) return 0;  // only managed resources have a priority
        DWORD old = priority_;
        priority_ = priority;
        return old;
    }
    DWORD STDMETHODCALLTYPE GetPriority() override { return pool_ == D3DPOOL_MANAGED ? priority_ : 0; }
    void STDMETHODCALLTYPE PreLoad() override {}

    D3DPOOL pool() const { return pool_; }
    DWORD usage() const { return usage_; }

protected:
    bool BlocksReset() const override { return pool_ == D3DPOOL_DEFAULT; }

    D3DPOOL pool_;
    DWORD usage_;
    DWORD priority_ = 0;
    ResourceData privateData_;
};

class BaseTexture;

class Surface final : public Resource<IDirect3DSurface9> {
public:
    // `container` is the texture for InTexture surfaces, null otherwise.
    Surface(Device* device, Ownership ownership, BaseTexture* container, const D3DSURFACE_DESC& desc, bool lockable);
    ~Surface() override;

    // Allocates the memory; false when it cannot be had.
    bool Allocate();

    HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect() override;
    HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) override;
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) override;
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_SURFACE; }

    const D3DSURFACE_DESC& desc() const { return desc_; }
    raster::Surface view() { return {UINT(desc_.Format), desc_.Width, desc_.Height, pitch_, memory_.data(), samples_}; }
    std::uint32_t samples() const { return samples_; }
    std::uint8_t* bits() { return memory_.data(); }
    UINT pitch() const { return pitch_; }
    bool locked() const { return locked_; }
    Ownership ownership() const { return ownership_; }
    BaseTexture* container() const { return container_; }
    std::size_t bytes() const { return memory_.size(); }

    // Locks made by the runtime itself (no lockability rule).
    HRESULT LockInternal(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags = 0);

    BackendResource& backing() { return backing_; }
    // Before the runtime reads the memory: the device's copy comes back when it is newer.
    void SyncForCpu() { d3d9::SyncForCpu(device_, backing_); }
    // Before the runtime writes `r` of the memory (the rest keeps its contents).
    void PrepareCpuWrite(const raster::Rect& r)
    {
        SyncForCpu();
        backing_.MarkDirty(r);
    }
    void PrepareCpuWrite() { PrepareCpuWrite({0, 0, LONG(desc_.Width), LONG(desc_.Height)}); }

protected:
    bool Supports(REFIID riid) const override
    {
        return riid == IID_IDirect3DSurface9 || riid == IID_IDirect3DResource9;
    }
    void OnFirstPublicRef() override;
    void OnLastPublicRef() override;
    RefCounted* InternalOwner() override;
    bool DestroyedByOwner() const override { return ownership_ != Ownership::Standalone; }

private:
    Ownership ownership_;
    BaseTexture* container_;
    D3DSURFACE_DESC desc_;
    bool lockable_;
    bool locked_ = false;
    UINT pitch_ = 0;
    std::uint32_t samples_ = 1;  // multisampled: one image per sample (raster/multisample.h)
    std::vector<std::uint8_t> memory_;
    BackendResource backing_;
};

// What textures share: their sampler view and backing; 2D and cube textures also their
// levels as surfaces (volume textures keep volumes instead: volumes.h).
class BaseTexture {
public:
    virtual ~BaseTexture();
    virtual IDirect3DBaseTexture9* AsInterface() = 0;
    virtual RefCounted* AsObject() = 0;
    virtual D3DPOOL Pool() const = 0;
    virtual DWORD Usage() const = 0;
    virtual D3DRESOURCETYPE Type() const = 0;

    // The rasterizer's view; regenerates the mip chain first when it is automatic and stale.
    const raster::Texture& SamplerView();
    UINT LevelCount() const { return levelCount_; }
    UINT FaceCount() const { return faces_; }
    Surface* Level(UINT face, UINT level) { return levels_[face * levelCount_ + level].get(); }
    void MarkAutoMipsStale() { autoMipsStale_ = true; }
    // Rebuilds the levels below the first from it.
    void RegenerateMips();
    BackendResource& backing() { return backing_; }

protected:
    bool Build(Device* device, IDirect3DBaseTexture9* self, UINT width, UINT height, UINT levels, UINT faces,
               DWORD usage, D3DFORMAT format, D3DPOOL pool);

    std::vector<std::unique_ptr<Surface>> levels_;
    UINT levelCount_ = 0;
    UINT faces_ = 1;
    raster::Texture view_;
    BackendResource backing_;
    Device* owner_ = nullptr;  // the device, for the backing
    bool autoMips_ = false;
    bool autoMipsStale_ = false;
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
    DWORD lod_ = 0;
};

template <class Interface>
class TextureCommon : public Resource<Interface>, public BaseTexture {
public:
    using Resource<Interface>::Resource;

    IDirect3DBaseTexture9* AsInterface() override { return this; }
    RefCounted* AsObject() override { return this; }
    D3DPOOL Pool() const override { return this->pool_; }
    DWORD Usage() const override { return this->usage_; }

    DWORD STDMETHODCALLTYPE SetLOD(DWORD lod) override;
    DWORD STDMETHODCALLTYPE GetLOD() override { return this->pool_ == D3DPOOL_MANAGED ? lod_ : 0; }
    // Automatic mip maps show one level, as the API has it.
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return autoMips_ ? 1 : levelCount_; }
    HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
    void STDMETHODCALLTYPE GenerateMipSubLevels() override
    {
        if (autoMips_) RegenerateMips();
    }

protected:
    UINT VisibleLevels() const { return autoMips_ ? 1 : levelCount_; }
};

class Texture final : public TextureCommon<IDirect3DTexture9> {
public:
    Texture(Device* device, D3DPOOL pool, DWORD usage) : TextureCommon(device, pool, usage) {}
    bool Create(UINT width, UINT height, UINT levels, D3DFORMAT format)
    {
        return Build(this->device_, this, width, height, levels, 1, usage_, format, pool_);
    }

    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
    D3DRESOURCETYPE Type() const override { return D3DRTYPE_TEXTURE; }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect,
                                       DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) override;
    HRESULT STDMETHODCALLTYPE AddDirtyRect(CONST RECT* pDirtyRect) override;

protected:
    bool Supports(REFIID riid) const override
    {
        return riid == IID_IDirect3DTexture9 || riid == IID_IDirect3DBaseTexture9 || riid == IID_IDirect3DResource9;
    }
};

class CubeTexture final : public TextureCommon<IDirect3DCubeTexture9> {
public:
    CubeTexture(Device* device, D3DPOOL pool, DWORD usage) : TextureCommon(device, pool, usage) {}
    bool Create(UINT edge, UINT levels, D3DFORMAT format)
    {
        return Build(this->device_, this, edge, edge, levels, 6, usage_, format, pool_);
    }

    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    D3DRESOURCETYPE Type() const override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                                IDirect3DSurface9** ppCubeMapSurface) override;
    HRESULT STDMETHODCALLTYPE LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect,
                                       CONST RECT* pRect, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
    HRESULT STDMETHODCALLTYPE AddDirtyRect(D3DCUBEMAP_FACES FaceType, CONST RECT* pDirtyRect) override;

protected:
    bool Supports(REFIID riid) const override
    {
        return riid == IID_IDirect3DCubeTexture9 || riid == IID_IDirect3DBaseTexture9 ||
               riid == IID_IDirect3DResource9;
    }
};

// The texture object behind an interface pointer the program passes in; null for one this
// runtime did not make.
BaseTexture* AsBaseTexture(IDirect3DBaseTexture9* texture);
Surface* AsSurface(IDirect3DSurface9* surface);

// Vertex and index buffers: a block of bytes with a lock.
template <class Interface, class Desc>
class Buffer : public Resource<Interface> {
public:
    Buffer(Device* device, D3DPOOL pool, DWORD usage, UINT size, BackendResource::Kind kind)
        : Resource<Interface>(device, pool, usage), size_(size)
    {
        backing_.kind = kind;
        backing_.usage = usage;
        backing_.pool = pool;
    }
    ~Buffer() override { ReleaseBacking(this->device_, backing_); }
    bool Allocate();

    HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;

    const std::uint8_t* data() const { return memory_.data(); }
    UINT size() const { return size_; }
    BackendResource& backing() { return backing_; }

protected:
    UINT size_;
    UINT lockCount_ = 0;
    std::vector<std::uint8_t> memory_;
    BackendResource backing_;
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC> {
public:
    VertexBuffer(Device* device, D3DPOOL pool, DWORD usage, UINT size, DWORD fvf)
        : Buffer(device, pool, usage, size, BackendResource::Kind::VertexBuffer), fvf_(fvf)
    {
    }
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

protected:
    bool Supports(REFIID riid) const override
    {
        return riid == IID_IDirect3DVertexBuffer9 || riid == IID_IDirect3DResource9;
    }

private:
    DWORD fvf_;
};

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC> {
public:
    IndexBuffer(Device* device, D3DPOOL pool, DWORD usage, UINT size, D3DFORMAT format)
        : Buffer(device, pool, usage, size, BackendResource::Kind::IndexBuffer), format_(format)
    {
    }
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
    D3DFORMAT format() const { return format_; }

protected:
    bool Supports(REFIID riid) const override
    {
        return riid == IID_IDirect3DIndexBuffer9 || riid == IID_IDirect3DResource9;
    }

private:
    D3DFORMAT format_;
};

}  // namespace d3d9
