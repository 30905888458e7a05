// ID3DXLine: each segment of a polyline becomes a quad Width pixels across (with a
// one-pixel feather on both sides when antialiased), and a pattern is a 32x1 alpha
// texture repeated along the line.
#include <d3dx9.h>

#include "d3dx/com_object.h"
#include "d3dx/overlay/overlay_state.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace d3dx {
namespace {

// A position in pixels with a depth already mapped to the viewport's range.
struct ScreenPoint {
    FLOAT x, y, z;
};

// Both drawing methods reduce their input to strips of screen points, which DrawStrips turns into
// one triangle list. Begin and End bracket the device states saved in saved_; a draw outside such
// a pair makes its own, so a caller with many lines saves work by calling Begin once.
class Line final : public ComObject<ID3DXLine, IID_ID3DXLine> {
public:
    explicit Line(IDirect3DDevice9* device) : device_(device) { device_->AddRef(); }

    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) override { return HandOutDevice(device_, ppDevice); }
    HRESULT STDMETHODCALLTYPE Begin() override
    {
        // A nested Begin fails before saving, so saved_ keeps the states from before the first
        // one.
        if (begun_) return D3DERR_INVALIDCALL;
        HRESULT hr = saved_.Save(device_);
        if (FAILED(hr)) return hr;
        begun_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE End() override
    {
        if (!begun_) return D3DERR_INVALIDCALL;
        saved_.Restore();
        begun_ = false;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Draw(CONST D3DXVECTOR2* pVertexList, DWORD dwVertexListCount, D3DCOLOR Color) override
    {
        if (!pVertexList && dwVertexListCount) return D3DERR_INVALIDCALL;
        std::vector<std::vector<ScreenPoint>> strips(1);
        // The vertices are taken as pixels already, so the whole list is one strip at depth 0.
        for (DWORD i = 0; i < dwVertexListCount; ++i) strips[0].push_back({pVertexList[i].x, pVertexList[i].y, 0});
        return DrawStrips(strips, Color);
    }

    HRESULT STDMETHODCALLTYPE DrawTransform(CONST D3DXVECTOR3* pVertexList, DWORD dwVertexListCount,
                                            CONST D3DXMATRIX* pTransform, D3DCOLOR Color) override
    {
        if ((!pVertexList && dwVertexListCount) || !pTransform) return D3DERR_INVALIDCALL;
        D3DVIEWPORT9 vp;
        HRESULT hr = device_->GetViewport(&vp);
        if (FAILED(hr)) return hr;
        // Perspective divide and viewport mapping: on an 800-wide viewport at X = 0, x/w of -1, 0
        // and 1 gives 0, 400 and 800. y is flipped because screen rows count downwards.
        auto toScreen = [&vp](const D3DXVECTOR4& c) {
            return ScreenPoint{vp.X + (c.x / c.w + 1.0f) * 0.5f * vp.Width, vp.Y + (1.0f - c.y / c.w) * 0.5f * vp.Height,
                               vp.MinZ + c.z / c.w * (vp.MaxZ - vp.MinZ)};
        };
        // Segments are cut at the near plane (z = 0 in clip space); a cut starts a new strip.
        std::vector<std::vector<ScreenPoint>> strips(1);
        // Written as i + 1 < count so that 0 vertices don't wrap the unsigned bound; fewer than
        // two vertices yield no segment.
        for (DWORD i = 0; i + 1 < dwVertexListCount; ++i) {
            D3DXVECTOR4 a, b;
            D3DXVec3Transform(&a, &pVertexList[i], pTransform);
            D3DXVec3Transform(&b, &pVertexList[i + 1], pTransform);
            if (a.z < 0 && b.z < 0) {
                // A segment wholly in front of the near plane is dropped, and the strip before it
                // is closed so that its end isn't joined to whatever follows.
                if (!strips.back().empty()) strips.emplace_back();
                continue;
            }
            const bool cutStart = a.z < 0, cutEnd = b.z < 0;
            // Moves the outside end along the segment to z = 0. With a.z = -1 and b.z = 3 the
            // factor is -1 / -4 = 0.25, and -1 + 4 * 0.25 = 0. This has to happen in clip space,
            // before the divide by w.
            if (cutStart) a = a + (b - a) * (a.z / (a.z - b.z));
            if (cutEnd) b = b + (a - b) * (b.z / (b.z - a.z));
            if (cutStart && !strips.back().empty()) strips.emplace_back();
            // In a continuing strip the start point is already there as the previous segment's
            // end, so it is added only to an empty strip.
            if (strips.back().empty()) strips.back().push_back(toScreen(a));
            strips.back().push_back(toScreen(b));
            // The next visible segment must not connect to this cut. A trailing empty strip does
            // no harm, since DrawStrips finds no segments in it.
            if (cutEnd) strips.emplace_back();
        }
        return DrawStrips(strips, Color);
    }

    HRESULT STDMETHODCALLTYPE SetPattern(DWORD dwPattern) override
    {
        pattern_ = dwPattern;
        // The texture holds the old bits, so it is dropped and rebuilt by the next patterned draw.
        ReleasePattern();
        return S_OK;
    }
    DWORD STDMETHODCALLTYPE GetPattern() override { return pattern_; }
    HRESULT STDMETHODCALLTYPE SetPatternScale(FLOAT fPatternScale) override
    {
        patternScale_ = fPatternScale;
        return S_OK;
    }
    FLOAT STDMETHODCALLTYPE GetPatternScale() override { return patternScale_; }
    HRESULT STDMETHODCALLTYPE SetWidth(FLOAT fWidth) override
    {
        // Written as a negated comparison so that NaN is rejected along with negative widths.
        if (!(fWidth >= 0)) return D3DERR_INVALIDCALL;
        width_ = fWidth;
        return S_OK;
    }
    FLOAT STDMETHODCALLTYPE GetWidth() override { return width_; }
    HRESULT STDMETHODCALLTYPE SetAntialias(BOOL bAntialias) override
    {
        antialias_ = bAntialias != FALSE;
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE GetAntialias() override { return antialias_; }
    HRESULT STDMETHODCALLTYPE SetGLLines(BOOL bGLLines) override
    {
        glLines_ = bGLLines != FALSE;
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE GetGLLines() override { return glLines_; }

    HRESULT STDMETHODCALLTYPE OnLostDevice() override
    {
        // End has to run before the release, while the saved states can still be restored.
        if (begun_) End();
        saved_.Release();
        ReleasePattern();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override { return S_OK; }

private:
    ~Line() override
    {
        saved_.Release();
        ReleasePattern();
        device_->Release();
    }

    void ReleasePattern()
    {
        if (patternTexture_) patternTexture_->Release();
        patternTexture_ = nullptr;
    }

    // Builds the pattern texture on first need; later draws reuse it until SetPattern or
    // OnLostDevice drops it.
    HRESULT MakePattern()
    {
        if (patternTexture_) return S_OK;
        HRESULT hr = device_->CreateTexture(32, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &patternTexture_, nullptr);
        if (FAILED(hr)) return hr;
        D3DLOCKED_RECT lr;
        hr = patternTexture_->LockRect(0, &lr, nullptr, 0);
        if (FAILED(hr)) return hr;
        DWORD* texels = static_cast<DWORD*>(lr.pBits);
        // Bit 0 is the leftmost texel, so the line starts with the lowest bit. Both texel values
        // are white and differ only in alpha, which leaves the line's colour unchanged.
        for (int i = 0; i < 32; ++i) texels[i] = (pattern_ >> i) & 1 ? 0xFFFFFFFFu : 0x00FFFFFFu;
        return patternTexture_->UnlockRect(0);
    }

    // One strip across a segment from offset `from` to offset `to` (pixels from the
    // centre line), with the alphas at its two edges.
    static void Band(std::vector<ScreenVertex>& out, const ScreenPoint& p0, const ScreenPoint& p1, FLOAT nx, FLOAT ny,
                     FLOAT from, FLOAT to, D3DCOLOR colorFrom, D3DCOLOR colorTo, FLOAT u0, FLOAT u1)
    {
        // a and c lie at p0, b and d at p1; the two triangles share the edge b-c. The fourth
        // value, 1, is the reciprocal w of an already transformed vertex, and 0.5 is the middle of
        // the one-texel-high pattern texture.
        const ScreenVertex a = {p0.x + nx * from, p0.y + ny * from, p0.z, 1, colorFrom, u0, 0.5f};
        const ScreenVertex b = {p1.x + nx * from, p1.y + ny * from, p1.z, 1, colorFrom, u1, 0.5f};
        const ScreenVertex c = {p0.x + nx * to, p0.y + ny * to, p0.z, 1, colorTo, u0, 0.5f};
        const ScreenVertex d = {p1.x + nx * to, p1.y + ny * to, p1.z, 1, colorTo, u1, 0.5f};
        out.insert(out.end(), {a, b, c, c, b, d});
    }

    HRESULT DrawStrips(const std::vector<std::vector<ScreenPoint>>& strips, D3DCOLOR color)
    {
        // A pattern without set bits shows nothing, and one with all bits set is a solid line that
        // needs no texture.
        if (pattern_ == 0) return S_OK;
        const bool patterned = pattern_ != 0xFFFFFFFFu;
        if (patterned) {
            HRESULT hr = MakePattern();
            if (FAILED(hr)) return hr;
        }
        const FLOAT half = std::max(width_, 1.0f) * 0.5f;
        // For an antialiased width of 4, half is 2: the core reaches 1.5 pixels from the centre
        // and the feather fades out at 2.5. At width 1 the core has no extent and only the two
        // feathers remain.
        const FLOAT inner = antialias_ ? std::max(half - 0.5f, 0.0f) : half, outer = half + 0.5f;
        const D3DCOLOR clear = color & 0x00FFFFFFu;
        D3DCOLOR core = color;
        // Antialiased lines thinner than a pixel keep the one-pixel geometry and fade instead:
        // width 0.5 turns alpha 255 into 127.
        if (antialias_ && width_ < 1.0f) core = (DWORD((color >> 24) * std::max(width_, 0.0f)) << 24) | clear;
        // Pixels covered by one repeat of the 32 bits. A scale of 2 gives 64, so each bit spans
        // two pixels; a scale that isn't positive counts as 1.
        const FLOAT patternLength = 32.0f * (patternScale_ > 0 ? patternScale_ : 1.0f);

        std::vector<ScreenVertex> v;
        // Runs on across segments and strips, so the pattern doesn't restart at a corner or after
        // a near-plane cut.
        FLOAT distance = 0;
        for (const std::vector<ScreenPoint>& strip : strips) {
            for (std::size_t i = 0; i + 1 < strip.size(); ++i) {
                const ScreenPoint &p0 = strip[i], &p1 = strip[i + 1];
                const FLOAT dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::sqrt(dx * dx + dy * dy);
                // Coinciding points have no direction, and dividing by their length would produce
                // invalid normals.
                if (len < 1e-6f) continue;
                // Unit normal of the segment; Band offsets both ends along it.
                const FLOAT nx = -dy / len, ny = dx / len;
                const FLOAT u0 = distance / patternLength, u1 = (distance + len) / patternLength;
                Band(v, p0, p1, nx, ny, -inner, inner, core, core, u0, u1);
                if (antialias_) {
                    Band(v, p0, p1, nx, ny, inner, outer, core, clear, u0, u1);
                    // The negative offsets put this feather on the other side, again running from
                    // the core's colour to zero alpha.
                    Band(v, p0, p1, nx, ny, -inner, -outer, core, clear, u0, u1);
                }
                distance += len;
            }
        }
        if (v.empty()) return S_OK;

        // Set up only once there is something to draw, so empty input never touches the device's
        // states.
        const bool implicit = !begun_;
        if (implicit) {
            HRESULT hr = Begin();
            if (FAILED(hr)) return hr;
        }
        SetOverlayStates(device_, true, false, patterned, D3DTEXF_POINT, true);
        // A solid line clears stage 0, so that no texture left there by earlier drawing stays
        // bound.
        device_->SetTexture(0, patterned ? patternTexture_ : nullptr);
        device_->SetFVF(kScreenFvf);
        HRESULT hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(ScreenVertex));
        // Only a Begin made here is ended here; inside the caller's own pair the changed states
        // stay until the caller's End.
        if (implicit) End();
        return hr;
    }

    // Holds a reference from the constructor to the destructor, so the device outlives the line.
    IDirect3DDevice9* device_;
    SavedState saved_;
    bool begun_ = false;
    DWORD pattern_ = 0xFFFFFFFFu;
    FLOAT patternScale_ = 1.0f;
    FLOAT width_ = 1.0f;
    bool antialias_ = false;
    bool glLines_ = false;
    IDirect3DTexture9* patternTexture_ = nullptr;
};

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXCreateLine(LPDIRECT3DDEVICE9 pDevice, LPD3DXLINE* ppLine)
{
    if (!pDevice || !ppLine) return D3DERR_INVALIDCALL;
    *ppLine = new (std::nothrow) d3dx::Line(pDevice);
    return *ppLine ? S_OK : E_OUTOFMEMORY;
}
