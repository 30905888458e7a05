/*
 * Implements volume textures as a chain of volumes, each with its own system memory that programs
 * lock and the backend takes over through a BackendResource. Create builds the levels and links
 * their backings to the texture's; the texture's per-level calls go to the volume after a range
 * check. CPU writes are announced as dirty regions: LockBox, CopyFrom and AddDirtyBox all go
 * through Volume::MarkDirty. SyncForCpu runs before the CPU uses the memory, except in a
 * discarding lock.
 */
#include "d3d9/volumes.h"

#include <algorithm>
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/format_support.h"

namespace d3d9 {

namespace {

// Block formats address 4x4 blocks within a slice; slices stay whole.
bool BoxInside(const D3DBOX& b, const D3DVOLUME_DESC& d)
{
    // Strict comparisons refuse empty boxes, and since the edges are unsigned, the checks on the
    // far edges bound the near ones too.
    return b.Left < b.Right && b.Top < b.Bottom && b.Front < b.Back && b.Right <= d.Width && b.Bottom <= d.Height &&
           b.Back <= d.Depth;
}

// Counts levels down to 1x1x1, each extent stopping at 1 while the others go on halving: 16x4x2 is
// followed by 8x2x1, 4x1x1, 2x1x1 and 1x1x1, so 5 levels.
UINT FullChainLength(UINT width, UINT height, UINT depth)
{
    UINT levels = 1;
    while (width > 1 || height > 1 || depth > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        depth = std::max(1u, depth / 2);
        ++levels;
    }
    return levels;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Volumes

Volume::Volume(Device* device, VolumeTexture* container, const D3DVOLUME_DESC& desc, bool lockable)
    : DeviceChild(device), container_(container), desc_(desc), lockable_(lockable)
{
    backing_.kind = BackendResource::Kind::Volume;
    backing_.usage = desc.Usage;
    backing_.pool = desc.Pool;
}

Volume::~Volume() { ReleaseBacking(device_, backing_); }

bool Volume::Allocate()
{
    rowPitch_ = FormatRowPitch(desc_.Format, desc_.Width);
    slicePitch_ = rowPitch_ * FormatRowCount(desc_.Format, desc_.Height);
    const std::size_t bytes = std::size_t(slicePitch_) * desc_.Depth;
    if (bytes == 0) return false;
    try {
        memory_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Filled in only now: the surface holds a raw pointer into memory_, which must not be resized
    // afterwards.
    backing_.surface = FirstSlice();
    backing_.depth = desc_.Depth;
    backing_.slicePitch = slicePitch_;
    return true;
}

// Public references to a level are passed on to the texture, one for however many the program
// holds, so the texture stays alive while one of its volumes is in use.
void Volume::OnFirstPublicRef() { container_->AddRefPublic(); }
void Volume::OnLastPublicRef() { container_->ReleasePublic(); }
RefCounted* Volume::InternalOwner() { return container_; }

HRESULT Volume::GetContainer(REFIID riid, void** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    return container_->QueryInterface(riid, out);
}

HRESULT Volume::GetDesc(D3DVOLUME_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

void Volume::MarkDirty(const D3DBOX* box)
{
    const D3DBOX b = box ? *box : D3DBOX{0, 0, desc_.Width, desc_.Height, 0, desc_.Depth};
    const LONG h = LONG(desc_.Height);
    // The dirty region is a flat rectangle, so slices count as stacked vertically, desc_.Height
    // rows each. With height 16, a box with Top 4, Bottom 8, Front 1 and Back 3 becomes rows 20 to
    // 40: 1 * 16 + 4 and 2 * 16 + 8. Rows lying between the slices' parts are included.
    backing_.MarkDirty({LONG(b.Left), LONG(b.Front) * h + LONG(b.Top), LONG(b.Right), LONG(b.Back - 1) * h + LONG(b.Bottom)});
}

HRESULT Volume::LockBox(D3DLOCKED_BOX* out, CONST D3DBOX* box, DWORD flags)
{
    if (!out) return D3DERR_INVALIDCALL;
    out->pBits = nullptr;
    out->RowPitch = out->SlicePitch = 0;
    if (!lockable_ || locked_) return D3DERR_INVALIDCALL;
    if (flags & ~DWORD(D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK |
                       D3DLOCK_DONOTWAIT | D3DLOCK_NO_DIRTY_UPDATE))
        return D3DERR_INVALIDCALL;
    const FormatTraits* traits = FindFormatTraits(desc_.Format);
    std::size_t offset = 0;
    if (box) {
        if (!BoxInside(*box, desc_)) return D3DERR_INVALIDCALL;
        UINT x = box->Left, y = box->Top;
        // With width 10, Right may be 4, 8 or 10 but not 9. Left and Top then turn from texels
        // into blocks, to match rowPitch_ and traits->bytes, which count whole blocks: Left 8
        // becomes x = 2.
        if (traits->compressed) {
            // Whole blocks, as for surfaces: ends on a block unless at the edge.
            const bool rightOk = (box->Right & 3) == 0 || box->Right == desc_.Width;
            const bool bottomOk = (box->Bottom & 3) == 0 || box->Bottom == desc_.Height;
            if ((box->Left & 3) || (box->Top & 3) || !rightOk || !bottomOk) return D3DERR_INVALIDCALL;
            x /= 4;
            y /= 4;
        }
        offset = std::size_t(box->Front) * slicePitch_ + std::size_t(y) * rowPitch_ + std::size_t(x) * traits->bytes;
    }
    // A discarding lock leaves the contents undefined: the device's copy is not fetched.
    if (flags & D3DLOCK_DISCARD)
        backing_.deviceNewer = false;
    else
        SyncForCpu(device_, backing_);
    // Marked at lock time, since UnlockBox knows neither the box nor the flags.
    if (!(flags & D3DLOCK_READONLY)) MarkDirty(box);
    locked_ = true;
    out->RowPitch = INT(rowPitch_);
    out->SlicePitch = INT(slicePitch_);
    out->pBits = memory_.data() + offset;
    return D3D_OK;
}

HRESULT Volume::UnlockBox()
{
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

// Works on system memory: both sides are synced first, and the whole destination is marked so that
// the backend takes the new contents.
void Volume::CopyFrom(Volume& source)
{
    SyncForCpu(source.device_, source.backing_);
    SyncForCpu(device_, backing_);
    std::memcpy(memory_.data(), source.memory_.data(), std::min(memory_.size(), source.memory_.size()));
    MarkDirty(nullptr);
}

// ---------------------------------------------------------------------------------------
// Volume textures

bool VolumeTexture::Create(UINT width, UINT height, UINT depth, UINT levels, D3DFORMAT format)
{
    const UINT full = FullChainLength(width, height, depth);
    levelCount_ = levels == 0 ? full : std::min(levels, full);
    if (levelCount_ > raster::kMaxMipLevels) return false;
    owner_ = device_;
    backing_.kind = BackendResource::Kind::VolumeTexture;
    backing_.usage = usage_;
    backing_.pool = pool_;
    backing_.surface = {UINT(format), width, height, 0, nullptr};
    backing_.depth = depth;
    backing_.levelCount = levelCount_;
    const bool lockable = pool_ != D3DPOOL_DEFAULT || (usage_ & D3DUSAGE_DYNAMIC);
    view_.kind = raster::TextureKind::Volume;
    view_.format = format;
    view_.levelCount = levelCount_;
    UINT w = width, h = height, d = depth;
    for (UINT l = 0; l < levelCount_; ++l) {
        D3DVOLUME_DESC desc{format, D3DRTYPE_VOLUME, usage_, pool_, w, h, d};
        auto level = std::make_unique<Volume>(device_, this, desc, lockable);
        if (!level->Allocate()) return false;
        view_.levels[l] = level->FirstSlice();
        view_.depth[l] = d;
        view_.slicePitch[l] = level->slicePitch();
        level->backing().parent = &backing_;
        level->backing().subresource = l;
        // The address stays valid while volumes_ grows, because each volume is on the heap behind
        // a unique_ptr and only the pointers move.
        backing_.subresources.push_back(&level->backing());
        volumes_.push_back(std::move(level));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        d = std::max(1u, d / 2);
    }
    return true;
}

// Levels first: their backings refer to the texture's.
VolumeTexture::~VolumeTexture() { volumes_.clear(); }

HRESULT VolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc)
{
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    return volumes_[level]->GetDesc(desc);
}

HRESULT VolumeTexture::GetVolumeLevel(UINT level, IDirect3DVolume9** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    volumes_[level]->AddRef();
    *out = volumes_[level].get();
    return D3D_OK;
}

HRESULT VolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, CONST D3DBOX* box, DWORD flags)
{
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    return volumes_[level]->LockBox(locked, box, flags);
}

HRESULT VolumeTexture::UnlockBox(UINT level)
{
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    return volumes_[level]->UnlockBox();
}

HRESULT VolumeTexture::AddDirtyBox(CONST D3DBOX* box)
{
    const D3DVOLUME_DESC& top = volumes_[0]->desc();
    if (box && !BoxInside(*box, top)) return D3DERR_INVALIDCALL;
    // The box scales down with each level; every level it touches is taken again.
    D3DBOX b = box ? *box : D3DBOX{0, 0, top.Width, top.Height, 0, top.Depth};
    for (auto& level : volumes_) {
        const D3DVOLUME_DESC& d = level->desc();
        // At least one texel, inside the level.
        D3DBOX scaled;
        // The near edge is limited first, so that near + 1 never exceeds the extent and the
        // clamp's range is valid. For width 5 and a box from 4 to 5, halving gives 2 to 3, but
        // level 1 is only 2 wide: Left becomes 1 and Right 2, the last texel.
        scaled.Left = std::min(b.Left, d.Width - 1);
        scaled.Top = std::min(b.Top, d.Height - 1);
        scaled.Front = std::min(b.Front, d.Depth - 1);
        scaled.Right = std::clamp(b.Right, scaled.Left + 1, d.Width);
        scaled.Bottom = std::clamp(b.Bottom, scaled.Top + 1, d.Height);
        scaled.Back = std::clamp(b.Back, scaled.Front + 1, d.Depth);
        level->MarkDirty(&scaled);
        // Near edges round down and far edges up, so a partly covered texel counts as touched: 5
        // to 6 becomes 2 to 3.
        b = {b.Left / 2, b.Top / 2, (b.Right + 1) / 2, (b.Bottom + 1) / 2, b.Front / 2, (b.Back + 1) / 2};
    }
    return D3D_OK;
}

VolumeTexture* AsVolumeTexture(IDirect3DBaseTexture9* texture)
{
    return texture ? dynamic_cast<VolumeTexture*>(texture) : nullptr;
}

HRESULT CheckVolumeParameters(const D3DCAPS9& caps, UINT width, UINT height, UINT depth, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool)
{
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP)) return D3DERR_NOTAVAILABLE;
    // Nonzero extents matter later: AddDirtyBox subtracts 1 from them, which would wrap for 0.
    if (width == 0 || height == 0 || depth == 0 || width > caps.MaxVolumeExtent || height > caps.MaxVolumeExtent ||
        depth > caps.MaxVolumeExtent)
        return D3DERR_INVALIDCALL;
    if (pool < D3DPOOL_DEFAULT || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    // Sampled only: no target, depth or generated mip maps.
    if (usage & ~DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if (!IsTextureFormat(format)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT UpdateVolumeTexture(VolumeTexture& src, VolumeTexture& dst)
{
    if (src.Pool() != D3DPOOL_SYSTEMMEM || dst.Pool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    const D3DVOLUME_DESC& top = dst.VolumeLevel(0)->desc();
    // The destination's top level matches some source level; the levels below follow.
    UINT skip = 0;
    auto same = [](const D3DVOLUME_DESC& a, const D3DVOLUME_DESC& b) {
        return a.Format == b.Format && a.Width == b.Width && a.Height == b.Height && a.Depth == b.Depth;
    };
    while (skip < src.LevelCount() && !same(src.VolumeLevel(skip)->desc(), top)) ++skip;
    // The source must also reach far enough down. A 32x32x32 source with 6 levels and an 8x8x8
    // destination with 4 give skip = 2, and 2 + 4 fits in 6; with 5 source levels the update is
    // refused.
    if (skip == src.LevelCount() || skip + dst.LevelCount() > src.LevelCount()) return D3DERR_INVALIDCALL;
    // Create halves both chains by the same rule, so below equal tops the remaining pairs match in
    // size too, as CopyFrom requires.
    for (UINT l = 0; l < dst.LevelCount(); ++l) dst.VolumeLevel(l)->CopyFrom(*src.VolumeLevel(skip + l));
    return D3D_OK;
}

}  // namespace d3d9
