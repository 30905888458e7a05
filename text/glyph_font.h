// CGlyphFont: short lines of text over the scene without font support in the device.
// The printable ASCII characters of one GDI font are rasterised once into a square
// A4R4G4B4 texture (white, with the glyph coverage in alpha), and DrawString draws each
// character as a screen-space textured quad. The font follows the device lifecycle of the
// application shell:
//   CreateDeviceObjects   the managed glyph texture and the per-character rectangles;
//   ResetDeviceObjects    the dynamic vertex buffer and the two state blocks;
//   LoseDeviceObjects     releases what Reset made (before every device reset);
//   DestroyDeviceObjects  releases the texture and forgets the device.
// Every release sets its pointer to null, so each release operation may repeat.
//
// Character code 127 (DEL) is admitted by DrawString's range rule but has no glyph in the
// font's layout; its rectangle is a copy of the space's, so it draws as a space would
// (nothing visible) and advances by the space's width.
#pragma once

#include <cstdint>

#include "d3d9.h"
#include "windows.h"

enum FontStyle : std::uint32_t {
    Bold = 1,
    Italic = 2,
    DepthTest = 4,  // draw with the depth test on (D3DRS_ZENABLE TRUE)
};

enum TextDrawFlags : std::uint32_t {
    CenterX = 1,   // centre the first line horizontally in the viewport
    CenterY = 2,   // centre one line height vertically in the viewport
    Filtered = 8,  // linear instead of point sampling of the glyph texture
};

// One corner of a character's quad: pre-transformed position, colour, texture coordinate.
struct ScreenGlyphVertex {
    float x, y, z, rhw;  // z 0.9, rhw 1.0
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(ScreenGlyphVertex) == 28);

inline constexpr DWORD kScreenGlyphFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144
inline constexpr UINT kGlyphVertexBufferBytes = 9600;  // 300 vertices of 32 bytes
inline constexpr UINT kGlyphBatchVertices = 300;       // 50 characters between two draws
inline constexpr int kGlyphCount = 96;                 // codes 32 to 127

class CGlyphFont {
public:
    // At most 79 characters of the face name are kept.
    CGlyphFont(const char* faceName, std::uint32_t heightInPoints, std::uint32_t styles);
    ~CGlyphFont();
    CGlyphFont(const CGlyphFont&) = delete;
    CGlyphFont& operator=(const CGlyphFont&) = delete;

    HRESULT CreateDeviceObjects(IDirect3DDevice9* device);
    HRESULT ResetDeviceObjects();
    HRESULT LoseDeviceObjects();
    HRESULT DestroyDeviceObjects();

    // Draws `text` with the top-left of its first character at (x, y), inside a scene.
    // '\n' starts a new line. E_FAIL, without touching the device, when the font has no
    // device or its texture, vertex buffer or state blocks are missing; a failed lock of
    // the vertex buffer ends the drawing with that code, the caller's states restored.
    HRESULT DrawString(float x, float y, D3DCOLOR colour, const char* text, DWORD flags);

    char typeface[80];
    std::uint32_t pointSize;
    std::uint32_t styleFlags;
    IDirect3DDevice9* device;  // borrowed: never reference-counted by the font
    IDirect3DTexture9* glyphTexture;
    IDirect3DVertexBuffer9* vertexBuffer;
    std::uint32_t textureWidth;
    std::uint32_t textureHeight;  // always equal to textureWidth
    float rasterScale;            // below 1 when the device's maximum texture width forced a smaller raster
    float glyphRects[kGlyphCount][4];  // u1, v1, u2, v2 of code 32 + index
    std::uint32_t glyphMargin;         // blank texels on each side of every glyph
    IDirect3DStateBlock9* restoreBlock;  // captures and restores the caller's state
    IDirect3DStateBlock9* textBlock;     // sets the text drawing state

private:
    HRESULT RasterizeGlyphs();
    void RecordTextState();
};

// The texture size for a height in points: 2048 above 60, 1024 above 30, 512 above 15,
// else 256.
std::uint32_t GlyphTextureSize(std::uint32_t pointSize);

// Blank texels around each glyph for a space `spaceHeight` pixels high: the ceiling of the
// height times the single-precision 0.3 (10 gives 4, 16 gives 5).
std::uint32_t GlyphMarginFor(LONG spaceHeight);

// The layout of the glyph texture: glyphs left to right in rows, each with `margin` blank
// texels on either side. A glyph that would end past textureWidth (its right margin
// included) starts a new row, its own height plus one texel lower; one that ends exactly
// at the edge stays on the row.
struct GlyphLayout {
    struct Position {
        std::uint32_t x, y;  // where the glyph's cell is drawn
    };
    GlyphLayout(std::uint32_t glyphMargin, std::uint32_t width) : margin(glyphMargin), textureWidth(width), x(glyphMargin) {}
    Position Place(std::uint32_t width, std::uint32_t height);

    std::uint32_t margin;
    std::uint32_t textureWidth;
    std::uint32_t x;
    std::uint32_t y = 0;
};

// A glyph texel from a 32-bit DIB pixel: the top four bits of its blue byte as alpha over
// white, or 0 where that alpha is 0.
WORD GlyphTexelFromDib(DWORD pixel);
