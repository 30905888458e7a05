// ID3DXSprite: a queue of textured quads, sorted and drawn in batches of one texture.
#include <d3dx9.h>

#include "d3dx/com_object.h"
#include "d3dx/overlay/overlay_state.h"

#include <algorithm>
#include <new>
#include <vector>

namespace d3dx {
namespace {

// The fields follow the order that kSpaceFvf fixes: position, diffuse colour, one texture
// coordinate pair. There is no rhw, so the device still transforms these vertices, unlike
// ScreenVertex.
struct SpaceVertex {
    FLOAT x, y, z;
    D3DCOLOR color;
    FLOAT u, v;
};
constexpr DWORD kSpaceFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// One Draw call, kept until Flush. The corners have already been through the sprite transform, so
// a later SetTransform affects new sprites and not those in the queue.
struct QueuedSprite {
    IDirect3DTexture9* texture;
    D3DXVECTOR3 corners[4];  // top-left, top-right, bottom-left, bottom-right
    FLOAT u0, v0, u1, v1;
    D3DCOLOR color;
    // The z of the transformed position, used by the two depth sorts.
    FLOAT depth;
};

class Sprite final : public ComObject<ID3DXSprite, IID_ID3DXSprite> {
public:
    explicit Sprite(IDirect3DDevice9* device) : device_(device)
    {
        device_->AddRef();
        D3DXMatrixIdentity(&transform_);
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) override { return HandOutDevice(device_, ppDevice); }
    HRESULT STDMETHODCALLTYPE GetTransform(D3DXMATRIX* pTransform) override
    {
        if (!pTransform) return D3DERR_INVALIDCALL;
        *pTransform = transform_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTransform(CONST D3DXMATRIX* pTransform) override
    {
        if (!pTransform) return D3DERR_INVALIDCALL;
        transform_ = *pTransform;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetWorldViewRH(CONST D3DXMATRIX* pWorld, CONST D3DXMATRIX* pView) override
    {
        return SetWorldView(pWorld, pView);
    }
    HRESULT STDMETHODCALLTYPE SetWorldViewLH(CONST D3DXMATRIX* pWorld, CONST D3DXMATRIX* pView) override
    {
        return SetWorldView(pWorld, pView);
    }

    HRESULT STDMETHODCALLTYPE Begin(DWORD Flags) override
    {
        // A second Begin without an End is refused; it would capture the overlay's own states over
        // the program's saved ones.
        if (begun_) return D3DERR_INVALIDCALL;
        flags_ = Flags;
        if (!(flags_ & D3DXSPRITE_DONOTSAVESTATE)) {
            HRESULT hr = saved_.Save(device_);
            if (FAILED(hr)) return hr;
        }
        // Set after the save has succeeded, so a failed Begin leaves Draw, Flush and End refusing
        // to run.
        begun_ = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Draw(LPDIRECT3DTEXTURE9 pTexture, CONST RECT* pSrcRect, CONST D3DXVECTOR3* pCenter,
                                   CONST D3DXVECTOR3* pPosition, D3DCOLOR Color) override
    {
        if (!begun_ || !pTexture) return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC desc;
        HRESULT hr = pTexture->GetLevelDesc(0, &desc);
        if (FAILED(hr)) return hr;
        // Without a source rectangle the whole top level is drawn. Its size also divides the
        // texture coordinates below.
        RECT r = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        if (pSrcRect) r = *pSrcRect;
        const D3DXVECTOR3 c = pCenter ? *pCenter : D3DXVECTOR3(0, 0, 0);
        const D3DXVECTOR3 p = pPosition ? *pPosition : D3DXVECTOR3(0, 0, 0);
        const FLOAT w = static_cast<FLOAT>(r.right - r.left), h = static_cast<FLOAT>(r.bottom - r.top);

        QueuedSprite s;
        s.texture = pTexture;
        // The centre is the point of the sprite that lands on the position. A 64 by 32 sprite with
        // centre (32, 16) at position (100, 50) covers x 68 to 132 and y 34 to 66 before the
        // transform.
        const D3DXVECTOR3 local[4] = {{-c.x, -c.y, -c.z}, {w - c.x, -c.y, -c.z}, {-c.x, h - c.y, -c.z}, {w - c.x, h - c.y, -c.z}};
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 at = local[i] + p;
            D3DXVec3TransformCoord(&s.corners[i], &at, &transform_);
        }
        // Texels become fractions of the top level: a rectangle from 16 to 48 on a texture 64 wide
        // gives u0 = 0.25 and u1 = 0.75.
        s.u0 = r.left / static_cast<FLOAT>(desc.Width);
        s.v0 = r.top / static_cast<FLOAT>(desc.Height);
        s.u1 = r.right / static_cast<FLOAT>(desc.Width);
        s.v1 = r.bottom / static_cast<FLOAT>(desc.Height);
        s.color = Color;
        // Depth is taken at the position alone, without the centre offset, so sprites drawn at one
        // position under one transform tie in the depth sorts.
        D3DXVECTOR3 origin;
        D3DXVec3TransformCoord(&origin, &p, &transform_);
        s.depth = origin.z;
        try {
            queue_.push_back(s);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // The reference is added after the push has succeeded, so the out-of-memory return has
        // none to give back. It keeps the texture alive until ClearQueue; with the flag set, the
        // caller must keep it alive until the flush.
        if (!(flags_ & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE)) pTexture->AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Flush() override
    {
        if (!begun_) return D3DERR_INVALIDCALL;
        // An empty queue returns before any device state is touched.
        if (queue_.empty()) return S_OK;
        Sort();
        if (!(flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) {
            // Object-space and billboard sprites lie in the scene, so the program's depth setting
            // is kept for them; screen-space sprites turn the depth test off.
            const bool inSpace = (flags_ & (D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD)) != 0;
            SetOverlayStates(device_, (flags_ & D3DXSPRITE_ALPHABLEND) != 0, inSpace, true, D3DTEXF_LINEAR, false);
        }
        HRESULT hr = S_OK;
        // Draws each run of neighbours with the same texture as one batch: textures A, A, B give
        // the ranges [0, 2) and [2, 3). Runs are not merged across the queue, so the sort order
        // decides how many batches there are. The first failed draw stops the loop.
        for (std::size_t first = 0; first < queue_.size() && SUCCEEDED(hr);) {
            std::size_t last = first + 1;
            while (last < queue_.size() && queue_[last].texture == queue_[first].texture) ++last;
            hr = DrawBatch(first, last);
            first = last;
        }
        // The queue is emptied after a failed draw too, so its texture references are dropped and
        // the sprites are not drawn again.
        ClearQueue();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE End() override
    {
        if (!begun_) return D3DERR_INVALIDCALL;
        // Flush comes first: it needs begun_ still true, and its draws must reach the device
        // before the saved states return. Its result is handed back, but a failure does not stop
        // the restore.
        HRESULT hr = Flush();
        if (!(flags_ & D3DXSPRITE_DONOTSAVESTATE)) saved_.Restore();
        begun_ = false;
        return hr;
    }

    HRESULT STDMETHODCALLTYPE OnLostDevice() override
    {
        // An open Begin is closed first, because End may still need the state block that the next
        // line releases. The next Begin that saves state makes a new block, which leaves
        // OnResetDevice nothing to do.
        if (begun_) End();
        saved_.Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override { return S_OK; }

private:
    ~Sprite() override
    {
        // Sprites still queued may hold texture references. These and the state block go before
        // the device reference that the constructor took.
        ClearQueue();
        saved_.Release();
        device_->Release();
    }

    // Either hand: view space keeps x to the right and y up, which is all a billboard needs.
    HRESULT SetWorldView(CONST D3DXMATRIX* pWorld, CONST D3DXMATRIX* pView)
    {
        // A null matrix counts as identity.
        if (pWorld) world_ = *pWorld; else D3DXMatrixIdentity(&world_);
        if (pView) view_ = *pView; else D3DXMatrixIdentity(&view_);
        haveWorldView_ = true;
        return S_OK;
    }

    void Sort()
    {
        // Ordering by pointer value has no meaning of its own; it puts equal textures side by side
        // so that Flush can batch them.
        auto byTexture = [](const QueuedSprite& a, const QueuedSprite& b) { return a.texture < b.texture; };
        auto frontToBack = [](const QueuedSprite& a, const QueuedSprite& b) { return a.depth < b.depth; };
        auto backToFront = [](const QueuedSprite& a, const QueuedSprite& b) { return a.depth > b.depth; };
        // If several sort flags are set, the first one tested wins: front to back, then back to
        // front, then texture. With none, drawing follows the order of the Draw calls. The stable
        // sort keeps that order among ties, which matters where sprites overlap.
        if (flags_ & D3DXSPRITE_SORT_DEPTH_FRONTTOBACK) std::stable_sort(queue_.begin(), queue_.end(), frontToBack);
        else if (flags_ & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT) std::stable_sort(queue_.begin(), queue_.end(), backToFront);
        else if (flags_ & D3DXSPRITE_SORT_TEXTURE) std::stable_sort(queue_.begin(), queue_.end(), byTexture);
    }

    // Billboards: each corner's offset from the sprite's origin is kept in view space, so
    // the quad faces the eye; the device then draws with identity world and view.
    void Billboard(const QueuedSprite& s, D3DXVECTOR3 out[4]) const
    {
        D3DXMATRIX world = world_, view = view_;
        if (!haveWorldView_) {
            device_->GetTransform(D3DTS_WORLD, &world);
            device_->GetTransform(D3DTS_VIEW, &view);
        }
        const D3DXMATRIX worldView = world * view;
        // Corners 0 and 3 are opposite, so half their sum is the middle of the quad. This point
        // alone goes through world and view.
        const D3DXVECTOR3 middle = (s.corners[0] + s.corners[3]) * 0.5f;
        D3DXVECTOR3 centre;
        D3DXVec3TransformCoord(&centre, &middle, &worldView);
        for (int i = 0; i < 4; ++i) {
            const D3DXVECTOR3 d = s.corners[i] - middle;
            // Sprite corners run downwards in y while view space runs upwards, hence the minus
            // sign. The offsets skip the world and view matrices, so a scale in those does not
            // change the quad's size.
            out[i] = centre + D3DXVECTOR3(d.x, -d.y, 0);
        }
    }

    HRESULT DrawBatch(std::size_t first, std::size_t last)
    {
        device_->SetTexture(0, queue_[first].texture);
        const std::size_t count = last - first;
        if (flags_ & (D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD)) {
            std::vector<SpaceVertex> v;
            v.reserve(count * 6);
            for (std::size_t i = first; i < last; ++i) {
                const QueuedSprite& s = queue_[i];
                D3DXVECTOR3 c[4] = {s.corners[0], s.corners[1], s.corners[2], s.corners[3]};
                if (flags_ & D3DXSPRITE_BILLBOARD) Billboard(s, c);
                const FLOAT uv[4][2] = {{s.u0, s.v0}, {s.u1, s.v0}, {s.u0, s.v1}, {s.u1, s.v1}};
                // Two triangles, 0-1-2 and 2-1-3, share the edge between corners 1 and 2. Three
                // sprites therefore give 18 vertices and a primitive count of 6.
                for (int k : {0, 1, 2, 2, 1, 3}) v.push_back({c[k].x, c[k].y, c[k].z, s.color, uv[k][0], uv[k][1]});
            }
            // The vertices are already in view space, so with identity world and view only the
            // device's projection still acts on them.
            if (flags_ & D3DXSPRITE_BILLBOARD) {
                D3DXMATRIX identity;
                D3DXMatrixIdentity(&identity);
                device_->SetTransform(D3DTS_WORLD, &identity);
                device_->SetTransform(D3DTS_VIEW, &identity);
            }
            device_->SetFVF(kSpaceFvf);
            return device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(count * 2), v.data(), sizeof(SpaceVertex));
        }
        // Screen-space corners are pixel positions, and rhw = 1 makes the device skip its
        // transforms. A corner at x = 100 is sent as 99.5.
        std::vector<ScreenVertex> v;
        v.reserve(count * 6);
        for (std::size_t i = first; i < last; ++i) {
            const QueuedSprite& s = queue_[i];
            const FLOAT uv[4][2] = {{s.u0, s.v0}, {s.u1, s.v0}, {s.u0, s.v1}, {s.u1, s.v1}};
            // Pixel centres sit on whole coordinates: half a pixel back puts texel centres on them.
            for (int k : {0, 1, 2, 2, 1, 3})
                v.push_back({s.corners[k].x - 0.5f, s.corners[k].y - 0.5f, s.corners[k].z, 1.0f, s.color, uv[k][0], uv[k][1]});
        }
        device_->SetFVF(kScreenFvf);
        return device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(count * 2), v.data(), sizeof(ScreenVertex));
    }

    void ClearQueue()
    {
        // The flag must be the one in force when the sprites were drawn, or references would leak
        // or be released twice. That holds because Begin alone changes flags_, and End has emptied
        // the queue before another Begin can succeed.
        if (!(flags_ & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE))
            for (QueuedSprite& s : queue_) s.texture->Release();
        queue_.clear();
    }

    IDirect3DDevice9* device_;
    D3DXMATRIX transform_;
    D3DXMATRIX world_, view_;
    // Set by SetWorldView and not cleared afterwards, so the given matrices stay in use for later
    // Begin and End pairs.
    bool haveWorldView_ = false;
    DWORD flags_ = 0;
    bool begun_ = false;
    SavedState saved_;
    std::vector<QueuedSprite> queue_;
};

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXCreateSprite(LPDIRECT3DDEVICE9 pDevice, LPD3DXSPRITE* ppSprite)
{
    // With a null argument nothing is written to ppSprite. If the allocation fails it receives
    // null, since the nothrow form of new returns null instead of throwing.
    if (!pDevice || !ppSprite) return D3DERR_INVALIDCALL;
    *ppSprite = new (std::nothrow) d3dx::Sprite(pDevice);
    return *ppSprite ? S_OK : E_OUTOFMEMORY;
}
