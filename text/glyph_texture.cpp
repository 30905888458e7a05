// The font object, the rasterisation of its glyphs into the texture, and the device
// resources of drawing (vertex buffer and state blocks).
#include "text/glyph_font.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Subtracting this code from a character gives its index in glyphRects: 'A' (65) is slot 33 and
// code 126 is slot 94.
constexpr char kFirstGlyph = 32;
// Stopping at 126 also lets the loop over these codes end where char is signed: c reaches 127 and
// fails the test, whereas a limit of 127 could never be exceeded.
constexpr char kLastGlyph = 126;  // code 127 has no glyph of its own

template <typename T>
void ReleaseAndClear(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace

std::uint32_t GlyphTextureSize(std::uint32_t pointSize)
{
    if (pointSize > 60)
        return 2048;
    if (pointSize > 30)
        return 1024;
    if (pointSize > 15)
        return 512;
    return 256;
}

std::uint32_t GlyphMarginFor(LONG spaceHeight)
{
    // The float 0.3 widens to slightly more than 0.3, so a height of 10 gives just over 3 and
    // rounds up to 4. A double literal would give exactly 3, a margin one texel smaller.
    const double margin = static_cast<double>(spaceHeight) * static_cast<double>(0.3f);
    return static_cast<std::uint32_t>(std::ceil(margin));
}

WORD GlyphTexelFromDib(DWORD pixel)
{
    // Text is drawn white on black, so the blue byte alone carries the coverage. A byte of 0x80
    // gives alpha 8 and the texel 0x8FFF; anything below 0x10 becomes 0.
    const WORD alpha = static_cast<WORD>((pixel & 0xFF) >> 4);
    return alpha > 0 ? static_cast<WORD>((alpha << 12) | 0x0FFF) : WORD(0);
}

GlyphLayout::Position GlyphLayout::Place(std::uint32_t width, std::uint32_t height)
{
    // No check is made that the last row fits in the texture's height.
    if (x + width + margin > textureWidth) {
        x = margin;
        // The step down uses the height of the glyph that wraps, so rows stay clear of each other
        // only if the glyphs of the row above are no taller.
        y += height + 1;
    }
    const Position at{x, y};
    // Skips this glyph's right margin and the next one's left margin. With margin 4, a glyph 10
    // wide at x 4 moves x to 22; its padded cell ends at 18, where the next padded cell begins.
    x += width + 2 * margin;
    return at;
}

CGlyphFont::CGlyphFont(const char* faceName, std::uint32_t heightInPoints, std::uint32_t styles)
    : pointSize(heightInPoints),
      styleFlags(styles),
      device(nullptr),
      glyphTexture(nullptr),
      vertexBuffer(nullptr),
      textureWidth(0),
      textureHeight(0),
      rasterScale(1.0f),
      glyphRects{},
      glyphMargin(0),
      restoreBlock(nullptr),
      textBlock(nullptr)
{
    // The copy below stops at 79 characters and strncpy adds no terminator when the name fills
    // that limit, so this zero fill supplies it. A null name leaves the typeface empty.
    std::memset(typeface, 0, sizeof(typeface));
    if (faceName)
        std::strncpy(typeface, faceName, sizeof(typeface) - 1);
}

CGlyphFont::~CGlyphFont()
{
    LoseDeviceObjects();
    DestroyDeviceObjects();
}

HRESULT CGlyphFont::CreateDeviceObjects(IDirect3DDevice9* newDevice)
{
    // A second creation without a destroy would otherwise leak the first texture.
    ReleaseAndClear(glyphTexture);
    device = newDevice;
    // An earlier creation may have lowered the scale, so it starts again at full size.
    rasterScale = 1.0f;
    if (!device)
        return E_FAIL;

    textureWidth = textureHeight = GlyphTextureSize(pointSize);
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    if (textureWidth > caps.MaxTextureWidth) {
        // The ratio must be taken before textureWidth is overwritten. A wanted 2048 on a device
        // limited to 1024 gives 0.5, which halves the font so that its glyphs suit the smaller
        // texture.
        rasterScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(textureWidth);
        textureWidth = textureHeight = caps.MaxTextureWidth;
    }

    // A managed texture survives a device reset, which is why LoseDeviceObjects leaves it alone.
    HRESULT hr = device->CreateTexture(textureWidth, textureHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                       &glyphTexture, nullptr);
    if (FAILED(hr)) {
        glyphTexture = nullptr;
        return hr;
    }
    return RasterizeGlyphs();
}

// Draws the characters with GDI into a 32-bit DIB section, lays them out in rows with
// `glyphMargin` blank texels on either side, and converts the coverage into the texture.
HRESULT CGlyphFont::RasterizeGlyphs()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(textureWidth);
    info.bmiHeader.biHeight = -static_cast<LONG>(textureHeight);  // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return E_FAIL;
    DWORD* dibPixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&dibPixels), nullptr, 0);
    if (!bitmap || !dibPixels) {
        if (bitmap)
            DeleteObject(bitmap);
        DeleteDC(dc);
        return E_FAIL;
    }
    // One logical unit is one pixel here, so text extents and drawing positions can be used
    // directly as texels.
    SetMapMode(dc, MM_TEXT);

    const int pixelsPerInch = static_cast<int>(static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) * rasterScale);
    // A negative height asks GDI for character height, not cell height. At 96 pixels per inch and
    // scale 1, 12 points give -16.
    const int height = -MulDiv(static_cast<int>(pointSize), pixelsPerInch, 72);
    const int weight = (styleFlags & Bold) ? FW_BOLD : FW_NORMAL;
    const DWORD italic = (styleFlags & Italic) ? TRUE : FALSE;
    HFONT font = CreateFontA(height, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, typeface);
    if (!font) {
        DeleteObject(bitmap);
        DeleteDC(dc);
        return E_FAIL;
    }

    // The previous objects are kept because a bitmap or font should not be deleted while it is
    // selected into a device context.
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0x00000000);
    SetTextAlign(dc, 0);

    SIZE size{};
    GetTextExtentPoint32A(dc, " ", 1, &size);
    glyphMargin = GlyphMarginFor(size.cy);

    GlyphLayout layout(glyphMargin, textureWidth);
    for (char c = kFirstGlyph; c <= kLastGlyph; ++c) {
        const char text[2] = {c, '\0'};
        GetTextExtentPoint32A(dc, text, 1, &size);
        const std::uint32_t w = static_cast<std::uint32_t>(size.cx);
        const std::uint32_t h = static_cast<std::uint32_t>(size.cy);
        const GlyphLayout::Position at = layout.Place(w, h);
        ExtTextOutA(dc, static_cast<int>(at.x), static_cast<int>(at.y), ETO_OPAQUE, nullptr, text, 1, nullptr);
        float* rect = glyphRects[c - kFirstGlyph];
        // The rectangle takes in the margins at the sides but not above or below, so strokes that
        // overhang the character cell are kept. In a 256 texture with margin 4, a glyph 10 wide at
        // x 4 spans u from 0 to 18/256. Place never returns an x below the margin, so the unsigned
        // subtraction cannot wrap.
        rect[0] = static_cast<float>(at.x - glyphMargin) / static_cast<float>(textureWidth);
        rect[1] = static_cast<float>(at.y) / static_cast<float>(textureHeight);
        rect[2] = static_cast<float>(at.x + w + glyphMargin) / static_cast<float>(textureWidth);
        rect[3] = static_cast<float>(at.y + h) / static_cast<float>(textureHeight);
    }
    std::memcpy(glyphRects[kGlyphCount - 1], glyphRects[0], sizeof(glyphRects[0]));

    // GDI may batch drawing calls, so they must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    D3DLOCKED_RECT locked{};
    HRESULT hr = glyphTexture->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr) && locked.pBits) {
        BYTE* row = static_cast<BYTE*>(locked.pBits);
        // Pitch is in bytes and may exceed the width of the texels, so the row pointer advances as
        // bytes. The DIB's 32-bit rows have no padding and are stepped by textureWidth.
        for (std::uint32_t ty = 0; ty < textureHeight; ++ty, row += locked.Pitch) {
            WORD* texels = reinterpret_cast<WORD*>(row);
            const DWORD* source = dibPixels + static_cast<std::size_t>(textureWidth) * ty;
            for (std::uint32_t tx = 0; tx < textureWidth; ++tx)
                texels[tx] = GlyphTexelFromDib(source[tx]);
        }
        glyphTexture->UnlockRect(0);
    } else if (SUCCEEDED(hr)) {
        hr = E_FAIL;
    }

    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(dc);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CGlyphFont::ResetDeviceObjects()
{
    if (!device)
        return E_FAIL;
    // A reset without the matching lose would otherwise leak the previous objects.
    LoseDeviceObjects();
    // Dynamic buffers cannot live in the managed pool, so this one has to be remade after each
    // device reset. Its 9600 bytes cover a full batch: 300 vertices of 28 bytes take 8400.
    HRESULT hr = device->CreateVertexBuffer(kGlyphVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                            D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr)) {
        vertexBuffer = nullptr;
        return hr;
    }
    // Between BeginStateBlock and EndStateBlock the Set calls are recorded, not applied, so the
    // device's current state is unchanged. A block that fails is left null and S_OK is still
    // returned; DrawString refuses to draw without it.
    for (IDirect3DStateBlock9** block : {&restoreBlock, &textBlock}) {
        device->BeginStateBlock();
        RecordTextState();
        if (FAILED(device->EndStateBlock(block)))
            *block = nullptr;
    }
    return S_OK;
}

// The text drawing state; both blocks record exactly this list, so capturing the restore
// block stores the caller's values of every state the text block sets.
void CGlyphFont::RecordTextState()
{
    // The block records the texture pointer of this moment, so CreateDeviceObjects must come
    // before ResetDeviceObjects, and a recreated texture needs the blocks recorded again.
    device->SetTexture(0, glyphTexture);

    // The style is read while recording, so a later change to styleFlags has no effect until the
    // next ResetDeviceObjects.
    device->SetRenderState(D3DRS_ZENABLE, (styleFlags & DepthTest) ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Empty texels fail this test and write neither colour nor depth. The faintest coverage, 1 of
    // 15, is 17 of 255 and passes with an opaque colour, but with a colour alpha of 64 it falls to
    // about 4 and is dropped.
    device->SetRenderState(D3DRS_ALPHAREF, 0x08);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // Counter-clockwise triangles are culled, so character quads must be wound clockwise on the
    // screen.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                       D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);

    // Covered texels are white, so modulating yields the vertex colour unchanged, while alpha
    // becomes coverage times the colour's own alpha.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    // Point sampling is the recorded default. Having both filters in the list means the restore
    // block also covers a switch to linear sampling.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Direct3D 9 refuses to reset a device while default-pool resources or state blocks exist, so this
// must run first. The device pointer and texture stay, ready for ResetDeviceObjects.
HRESULT CGlyphFont::LoseDeviceObjects()
{
    ReleaseAndClear(vertexBuffer);
    ReleaseAndClear(restoreBlock);
    ReleaseAndClear(textBlock);
    return S_OK;
}

// The vertex buffer and state blocks are not released here, so LoseDeviceObjects goes first, as in
// the destructor. Afterwards ResetDeviceObjects returns E_FAIL until a new CreateDeviceObjects.
HRESULT CGlyphFont::DestroyDeviceObjects()
{
    ReleaseAndClear(glyphTexture);
    device = nullptr;
    return S_OK;
}
