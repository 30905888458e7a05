// Volume textures and their levels, the volumes.
//
// A volume keeps its slices one after the other in one block of system memory, each slice
// laid out as a surface of the same format (rows of blocks for DXT formats). Volume
// textures are sampled only: no render target, depth or automatic mip map usage.
#pragma once

#include "d3d9/resources.h"

namespace d3d9 {

class VolumeTexture;

class Volume final : public DeviceChild<IDirect3DVolume9> {
public:
    Volume(Device* device, VolumeTexture* container, const D3DVOLUME_DESC& desc, bool lockable);
    ~Volume() override;

    // Allocates the memory; false when it cannot be had.
    bool Allocate();

    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, CONST void* data, DWORD size, DWORD flags) override
    {
        return privateData_.Set(guid, data, size, flags);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, void* data, DWORD* size) override
    {
        return privateData_.Get(guid, data, size);
    }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID guid) override { return privateData_.Free(guid); }
    HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DVOLUME_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE LockBox(D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockBox() override;

    const D3DVOLUME_DESC& desc() const { return desc_; }
    // The first slice; the others follow slicePitch() bytes apart.
    raster::Surface FirstSlice() { return {UINT(desc_.Format), desc_.Width, desc_.Height, rowPitch_, memory_.data()}; }
    UINT slicePitch() const { return slicePitch_; }
    std::size_t bytes() const { return memory_.size(); }
    BackendResource& backing() { return backing_; }

    // Marks `box` (whole when null) as changed by the CPU, for the backend to take again.
    void MarkDirty(const D3DBOX* box);
    // Copies the whole of `source`, a volume of the same format and size.
    void CopyFrom(Volume& source);

protected:
    bool Supports(REFIID riid) const override { return riid == IID_IDirect3DVolume9; }
    void OnFirstPublicRef() override;
    void OnLastPublicRef() override;
    RefCounted* InternalOwner() override;
    bool DestroyedByOwner() const override { return true; }

private:
    VolumeTexture* container_;
    D3DVOLUME_DESC desc_;
    bool lockable_;
    bool locked_ = false;
    UINT rowPitch_ = 0;
    UINT slicePitch_ = 0;
    std::vector<std::uint8_t> memory_;
    BackendResource backing_;
    ResourceData privateData_;
};

class VolumeTexture final : public TextureCommon<IDirect3DVolumeTexture9> {
public:
    VolumeTexture(Device* device, D3DPOOL pool, DWORD usage) : TextureCommon(device, pool, usage) {}
    ~VolumeTexture() override;
    bool Create(UINT width, UINT height, UINT depth, UINT levels, D3DFORMAT format);

    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    D3DRESOURCETYPE Type() const override { return D3DRTYPE_VOLUMETEXTURE; }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) override;
    HRESULT STDMETHODCALLTYPE LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox,
                                      DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockBox(UINT Level) override;
    HRESULT STDMETHODCALLTYPE AddDirtyBox(CONST D3DBOX* pDirtyBox) override;

    Volume* VolumeLevel(UINT level) { return volumes_[level].get(); }

protected:
    bool Supports(REFIID riid) const override
    {
        return riid == IID_IDirect3DVolumeTexture9 || riid == IID_IDirect3DBaseTexture9 ||
               riid == IID_IDirect3DResource9;
    }

private:
    std::vector<std::unique_ptr<Volume>> volumes_;
};

// The volume texture behind an interface pointer; null for any other texture.
VolumeTexture* AsVolumeTexture(IDirect3DBaseTexture9* texture);

// CreateVolumeTexture's rules; D3D_OK when the texture may be made.
HRESULT CheckVolumeParameters(const D3DCAPS9& caps, UINT width, UINT height, UINT depth, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool);
// UpdateTexture from a system-memory volume texture into a default-pool one.
HRESULT UpdateVolumeTexture(VolumeTexture& source, VolumeTexture& dest);

}  // namespace d3d9
