// ID3DXFont: a GDI font's glyphs packed into managed textures and drawn as sprites.
#include <d3dx9.h>

#include "d3dx/com_object.h"
#include "d3dx/overlay/text_layout.h"
#include "gdi/font_instance.h"
#include "win32/kernel/unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace d3dx {
namespace {

constexpr UINT kAtlasSize = 256;

// Cache entry for one character code. The metrics place the bitmap relative to the pen: left is
// added to x, top is subtracted from the baseline.
struct GlyphSlot {
    bool loaded = false;
    int texture = -1;  // -1: nothing to draw (a space)
    RECT box{};        // texels in the atlas
    int left = 0, top = 0, advance = 0;
};

// Text is converted to one-byte glyph codes, laid out with the advances of face_, and drawn as one
// sprite per visible glyph. Load fills the atlas on demand, so a glyph is rendered the first time
// it is drawn, preloaded or queried and reused afterwards. The GDI device context and font serve
// only GetDC and the text metrics; drawing doesn't touch them.
class Font final : public ComObject<ID3DXFont, IID_ID3DXFont> {
public:
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::shared_ptr<platform::gdi::FontInstance> face,
         const LOGFONTA& logFont)
        : device_(device), desc_(desc), face_(std::move(face)), logFont_(logFont)
    {
        device_->AddRef();
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) override { return HandOutDevice(device_, ppDevice); }
    HRESULT STDMETHODCALLTYPE GetDescA(D3DXFONT_DESCA* pDesc) override
    {
        if (!pDesc) return D3DERR_INVALIDCALL;
        *pDesc = desc_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDescW(D3DXFONT_DESCW* pDesc) override
    {
        if (!pDesc) return D3DERR_INVALIDCALL;
        // The A and W descriptions have the same fields up to FaceName, so those are copied as a
        // block and only the name is converted.
        std::memcpy(pDesc, &desc_, offsetof(D3DXFONT_DESCA, FaceName));
        platform::kernel::CopyToBuffer(platform::kernel::WideFromUtf8(desc_.FaceName), pDesc->FaceName, LF_FACESIZE);
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE GetTextMetricsA(TEXTMETRICA* pTextMetrics) override
    {
        HDC dc = GetDC();
        return dc && pTextMetrics ? ::GetTextMetricsA(dc, pTextMetrics) : FALSE;
    }
    BOOL STDMETHODCALLTYPE GetTextMetricsW(TEXTMETRICW* pTextMetrics) override
    {
        HDC dc = GetDC();
        return dc && pTextMetrics ? ::GetTextMetricsW(dc, pTextMetrics) : FALSE;
    }
    HDC STDMETHODCALLTYPE GetDC() override
    {
        // Created on first use and kept until the destructor, so repeated calls return the same
        // context, which the font still owns.
        if (!dc_) {
            dc_ = CreateCompatibleDC(nullptr);
            gdiFont_ = CreateFontIndirectA(&logFont_);
            if (dc_ && gdiFont_) SelectObject(dc_, gdiFont_);
        }
        return dc_;
    }
    HRESULT STDMETHODCALLTYPE GetGlyphData(UINT Glyph, LPDIRECT3DTEXTURE9* ppTexture, RECT* pBlackBox,
                                           POINT* pCellInc) override
    {
        // Glyph numbers here are the one-byte codes that index glyphs_, not glyph indices of the
        // font file.
        if (Glyph > 0xFF) return D3DERR_INVALIDCALL;
        const GlyphSlot* g = Load(static_cast<unsigned char>(Glyph));
        if (!g) return E_OUTOFMEMORY;
        // The caller receives its own reference and must release it. A blank glyph such as a space
        // succeeds with a null texture.
        if (ppTexture) {
            *ppTexture = g->texture >= 0 ? atlases_[g->texture] : nullptr;
            if (*ppTexture) (*ppTexture)->AddRef();
        }
        if (pBlackBox) *pBlackBox = g->box;
        if (pCellInc) *pCellInc = POINT{g->advance, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreloadCharacters(UINT First, UINT Last) override
    {
        // Characters are code points; the glyphs are those of their Windows-1252 codes.
        for (UINT c = First; c <= Last && c <= 0x10FFFF; ++c)
            if (!Load(GlyphCode(static_cast<wchar_t>(c)))) return E_OUTOFMEMORY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreloadGlyphs(UINT First, UINT Last) override
    {
        // The 0xFF bound keeps the cast from wrapping and ends the loop even when Last is the
        // largest UINT.
        for (UINT c = First; c <= Last && c <= 0xFF; ++c)
            if (!Load(static_cast<unsigned char>(c))) return E_OUTOFMEMORY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreloadTextA(LPCSTR pString, INT Count) override
    {
        if (!pString) return D3DERR_INVALIDCALL;
        // Count measures bytes of the UTF-8 text, which can differ from the number of wide
        // characters (a two-byte letter becomes one), so the converted text is passed on as
        // terminated, with -1.
        return PreloadTextW(WideText(pString, Count).c_str(), -1);
    }
    HRESULT STDMETHODCALLTYPE PreloadTextW(LPCWSTR pString, INT Count) override
    {
        if (!pString) return D3DERR_INVALIDCALL;
        return Preload(GlyphCodes(pString, Count));
    }
    INT STDMETHODCALLTYPE DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
                                    D3DCOLOR Color) override
    {
        if (!pString) return 0;
        return DrawTextW(pSprite, WideText(pString, Count).c_str(), -1, pRect, Format, Color);
    }
    INT STDMETHODCALLTYPE DrawTextW(LPD3DXSPRITE pSprite, LPCWSTR pString, INT Count, LPRECT pRect, DWORD Format,
                                    D3DCOLOR Color) override
    {
        if (!pString) return 0;
        return Draw(pSprite, GlyphCodes(pString, Count), pRect, Format, Color);
    }
    // Only the font's own sprite is forwarded to; a sprite passed in by the caller remains the
    // caller's to notify. The atlases are in the managed pool and survive a lost device, so the
    // cached glyphs stay valid.
    HRESULT STDMETHODCALLTYPE OnLostDevice() override { return sprite_ ? sprite_->OnLostDevice() : S_OK; }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override { return sprite_ ? sprite_->OnResetDevice() : S_OK; }

private:
    ~Font() override
    {
        if (sprite_) sprite_->Release();
        for (IDirect3DTexture9* t : atlases_) t->Release();
        // The context goes first, because GDI doesn't delete a font properly while it is selected
        // into one.
        if (dc_) DeleteDC(dc_);
        if (gdiFont_) DeleteObject(gdiFont_);
        device_->Release();
    }

    // The A functions' UTF-8 text as the W functions take it.
    static std::wstring WideText(LPCSTR text, INT count)
    {
        return platform::kernel::WideFromUtf8(count < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(count)));
    }

    HRESULT Preload(const std::string& codes)
    {
        for (unsigned char c : codes)
            if (!Load(c)) return E_OUTOFMEMORY;
        return S_OK;
    }

    // Renders a glyph into the current atlas (a new one when it is full); null when no
    // texture can be made.
    const GlyphSlot* Load(unsigned char c)
    {
        // The returned pointer refers into a fixed array, so later loads don't invalidate it.
        // loaded is set only at the very end, so a glyph whose texture or lock failed is tried
        // again next time.
        GlyphSlot& slot = glyphs_[c];
        if (slot.loaded) return &slot;
        const platform::gdi::Glyph& g = face_->GetGlyph(c);
        slot.left = g.left;
        slot.top = g.top;
        slot.advance = g.advance;
        // A glyph without pixels skips the atlas, keeps texture at -1 and still counts as loaded.
        if (g.width > 0 && g.rows > 0) {
            // Capped at 254 texels, which leaves a one-texel border on both sides of the atlas;
            // anything larger is cropped at the right and bottom.
            const int w = std::min<int>(g.width, kAtlasSize - 2), h = std::min<int>(g.rows, kAtlasSize - 2);
            // Glyphs fill rows from left to right. With w = 20, penX_ = 235 still fits (235 + 20 +
            // 1 = 256), while 236 starts a new row below the tallest glyph of the current one plus
            // a one-texel gap.
            if (atlases_.empty() || penX_ + w + 1 > static_cast<int>(kAtlasSize)) {
                penX_ = 1;
                penY_ += shelf_ + 1;
                shelf_ = 0;
            }
            // Tested after the row change, since that may have pushed penY_ past the bottom. Full
            // atlases are kept because earlier slots refer to them by index; only the last one
            // receives new glyphs.
            if (atlases_.empty() || penY_ + h + 1 > static_cast<int>(kAtlasSize)) {
                IDirect3DTexture9* t = nullptr;
                if (FAILED(device_->CreateTexture(kAtlasSize, kAtlasSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)))
                    return nullptr;
                D3DLOCKED_RECT lr;
                if (SUCCEEDED(t->LockRect(0, &lr, nullptr, 0))) {
                    // Cleared row by row because Pitch may exceed the 1024 bytes of texels. The
                    // gaps between glyphs must be transparent, or filtering at a glyph's edge
                    // could pick up stray texels.
                    for (UINT y = 0; y < kAtlasSize; ++y) std::memset(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, 0, kAtlasSize * 4);
                    t->UnlockRect(0);
                }
                atlases_.push_back(t);
                penX_ = penY_ = 1;
                shelf_ = 0;
            }
            IDirect3DTexture9* t = atlases_.back();
            RECT box = {penX_, penY_, penX_ + w, penY_ + h};
            D3DLOCKED_RECT lr;
            // Only the glyph's box is locked, so pBits points at its top left corner and the rows
            // below count from 0.
            if (FAILED(t->LockRect(0, &lr, &box, 0))) return nullptr;
            for (int y = 0; y < h; ++y) {
                DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
                // Coverage becomes the alpha of a white texel, so the draw colour alone tints the
                // text. The source rows are g.width apart, not w, which keeps cropped glyphs
                // aligned.
                for (int x = 0; x < w; ++x) row[x] = (DWORD(g.coverage[std::size_t(y) * g.width + x]) << 24) | 0x00FFFFFFu;
            }
            t->UnlockRect(0);
            slot.texture = static_cast<int>(atlases_.size() - 1);
            slot.box = box;
            penX_ += w + 1;
            shelf_ = std::max(shelf_, h);
        }
        slot.loaded = true;
        return &slot;
    }

    // Returns the height of the laid-out text, or 0 when the font's own sprite can't be created or
    // begun.
    INT Draw(LPD3DXSPRITE pSprite, const std::string& codes, LPRECT pRect, DWORD format, D3DCOLOR color)
    {
        const platform::gdi::FontMetrics& m = face_->Metrics();
        TextBox box;
        if (pRect) box = {pRect->left, pRect->top, pRect->right, pRect->bottom, true};
        // Advances come straight from face_, so measuring text renders no glyphs and creates no
        // textures.
        const Layout layout = LayOut(codes, format, box, m.height, m.ascent, m.aveCharWidth * 8,
                                     [this](unsigned char c) { return face_->Advance(c); });
        // DT_CALCRECT only measures: the rectangle is overwritten with the text's bounds and
        // nothing is drawn.
        if (format & DT_CALCRECT) {
            if (pRect) {
                pRect->left = layout.bounds.left;
                pRect->right = layout.bounds.right;
                pRect->top = layout.bounds.top;
                pRect->bottom = layout.bounds.bottom;
            }
            return layout.height;
        }

        ID3DXSprite* sprite = pSprite;
        if (!sprite) {
            // Without a caller's sprite the font creates its own once and reuses it. Sorting by
            // texture groups the glyphs of each atlas, which saves texture changes when a text
            // spans several.
            if (!sprite_ && FAILED(D3DXCreateSprite(device_, &sprite_))) return 0;
            if (FAILED(sprite_->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE))) return 0;
            sprite = sprite_;
        }
        const bool clip = pRect && !(format & DT_NOCLIP);
        for (const PlacedGlyph& pg : layout.glyphs) {
            const GlyphSlot* g = Load(pg.code);
            // A glyph that can't be loaded is left out, and the rest of the text is still drawn.
            if (!g || g->texture < 0) continue;
            RECT src = g->box;
            // With the baseline at 100 and top = 12, the bitmap's first row lands at y = 88.
            LONG x = pg.x + g->left, y = pg.baseline - g->top;
            if (clip) {
                const LONG w = src.right - src.left, h = src.bottom - src.top;
                const LONG cx0 = std::max(x, pRect->left), cy0 = std::max(y, pRect->top);
                const LONG cx1 = std::min(x + w, pRect->right), cy1 = std::min(y + h, pRect->bottom);
                if (cx0 >= cx1 || cy0 >= cy1) continue;
                // The texel box is trimmed by as much as the screen box, so glyphs are cut and not
                // scaled. A 10-wide glyph at x = 95 against a left edge of 100 loses its first 5
                // columns and is drawn at 100.
                src = {src.left + (cx0 - x), src.top + (cy0 - y), src.left + (cx1 - x), src.top + (cy1 - y)};
                x = cx0;
                y = cy0;
            }
            const D3DXVECTOR3 at(static_cast<FLOAT>(x), static_cast<FLOAT>(y), 0);
            sprite->Draw(atlases_[g->texture], &src, nullptr, &at, color);
        }
        // A caller's sprite is neither begun nor ended here: the caller must have begun it, and
        // its batch stays open for more drawing.
        if (!pSprite) sprite_->End();
        return layout.height;
    }

    IDirect3DDevice9* device_;
    D3DXFONT_DESCA desc_;
    std::shared_ptr<platform::gdi::FontInstance> face_;
    // Kept because the GDI font is created from it only when GetDC is first called.
    LOGFONTA logFont_;
    // One slot for each value of an unsigned char, so indexing by a code needs no range check.
    std::array<GlyphSlot, 256> glyphs_{};
    // Holds one reference per texture. Entries are only appended, which keeps the indices in
    // GlyphSlot::texture valid.
    std::vector<IDirect3DTexture9*> atlases_;
    // Top left corner for the next glyph in the last atlas, and the height of the tallest glyph in
    // the current row.
    int penX_ = 1, penY_ = 1, shelf_ = 0;
    ID3DXSprite* sprite_ = nullptr;
    HDC dc_ = nullptr;
    HFONT gdiFont_ = nullptr;
};

}  // namespace
}  // namespace d3dx

// The other three creation functions end up here, so the device and output pointer are checked
// once for all of them.
HRESULT WINAPI D3DXCreateFontIndirectA(LPDIRECT3DDEVICE9 pDevice, CONST D3DXFONT_DESCA* pDesc, LPD3DXFONT* ppFont)
{
    if (!pDevice || !pDesc || !ppFont) return D3DERR_INVALIDCALL;
    *ppFont = nullptr;
    LOGFONTA lf{};
    lf.lfHeight = pDesc->Height;
    lf.lfWidth = static_cast<LONG>(pDesc->Width);
    lf.lfWeight = static_cast<LONG>(pDesc->Weight);
    lf.lfItalic = pDesc->Italic ? TRUE : FALSE;
    lf.lfCharSet = pDesc->CharSet;
    lf.lfOutPrecision = pDesc->OutputPrecision;
    lf.lfQuality = pDesc->Quality;
    lf.lfPitchAndFamily = pDesc->PitchAndFamily;
    std::memcpy(lf.lfFaceName, pDesc->FaceName, LF_FACESIZE);
    // The copied name may fill all LF_FACESIZE bytes without a terminator, so the last byte is
    // forced to zero.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    std::shared_ptr<platform::gdi::FontInstance> face = platform::gdi::FontInstance::Create(lf);
    if (!face) return D3DXERR_INVALIDDATA;
    *ppFont = new (std::nothrow) d3dx::Font(pDevice, *pDesc, std::move(face), lf);
    return *ppFont ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI D3DXCreateFontIndirectW(LPDIRECT3DDEVICE9 pDevice, CONST D3DXFONT_DESCW* pDesc, LPD3DXFONT* ppFont)
{
    // Checked here because the description is read before the A function can test it.
    if (!pDesc) return D3DERR_INVALIDCALL;
    D3DXFONT_DESCA a{};
    std::memcpy(&a, pDesc, offsetof(D3DXFONT_DESCW, FaceName));
    const std::string face = platform::kernel::Utf8FromWide(pDesc->FaceName);
    // At most LF_FACESIZE - 1 bytes are written into a zeroed structure, so the name stays
    // terminated even when a long one is cut.
    std::strncpy(a.FaceName, face.c_str(), LF_FACESIZE - 1);
    return D3DXCreateFontIndirectA(pDevice, &a, ppFont);
}

HRESULT WINAPI D3DXCreateFontA(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                               BOOL Italic, DWORD CharSet, DWORD OutputPrecision, DWORD Quality,
                               DWORD PitchAndFamily, LPCSTR pFaceName, LPD3DXFONT* ppFont)
{
    // The initialisers follow the field order of D3DXFONT_DESCA; the empty braces zero FaceName,
    // which terminates the name copied below.
    D3DXFONT_DESCA d{Height, Width, Weight, MipLevels, Italic, static_cast<BYTE>(CharSet), static_cast<BYTE>(OutputPrecision),
                     static_cast<BYTE>(Quality), static_cast<BYTE>(PitchAndFamily), {}};
    if (pFaceName) std::strncpy(d.FaceName, pFaceName, LF_FACESIZE - 1);
    return D3DXCreateFontIndirectA(pDevice, &d, ppFont);
}

HRESULT WINAPI D3DXCreateFontW(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                               BOOL Italic, DWORD CharSet, DWORD OutputPrecision, DWORD Quality,
                               DWORD PitchAndFamily, LPCWSTR pFaceName, LPD3DXFONT* ppFont)
{
    const std::string face = platform::kernel::Utf8FromWide(pFaceName);
    return D3DXCreateFontA(pDevice, Height, Width, Weight, MipLevels, Italic, CharSet, OutputPrecision, Quality,
                           PitchAndFamily, face.c_str(), ppFont);
}
