// d3dx9core.h: D3DX buffers, parameter handles and the D3DX result codes.
#pragma once

#include "d3d9.h"

// Values that ask a D3DX function for its default, or for what the file holds.
#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_DEFAULT_FLOAT 3.402823466e+38F
#define D3DX_FROM_FILE ((UINT)-3)

// Result codes of D3DX (facility 0x876, codes 2900 and up).
#define D3DXERR_CANNOTMODIFYINDEXBUFFER _HRESULT_TYPEDEF_(0x88760B54L)
#define D3DXERR_INVALIDMESH _HRESULT_TYPEDEF_(0x88760B55L)
#define D3DXERR_CANNOTATTRSORT _HRESULT_TYPEDEF_(0x88760B56L)
#define D3DXERR_SKINNINGNOTSUPPORTED _HRESULT_TYPEDEF_(0x88760B57L)
#define D3DXERR_TOOMANYINFLUENCES _HRESULT_TYPEDEF_(0x88760B58L)
#define D3DXERR_INVALIDDATA _HRESULT_TYPEDEF_(0x88760B59L)
#define D3DXERR_LOADEDMESHHASNODATA _HRESULT_TYPEDEF_(0x88760B5AL)
#define D3DXERR_DUPLICATENAMEDFRAGMENT _HRESULT_TYPEDEF_(0x88760B5BL)
#define D3DXERR_CANNOTREMOVELASTITEM _HRESULT_TYPEDEF_(0x88760B5CL)

// Names a parameter, technique, pass or annotation of an effect; null names nothing.
typedef const char* D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

DEFINE_GUID(IID_ID3DXBuffer, 0x8ba5fb08, 0x5195, 0x40e2, 0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02);

// A reference-counted block of bytes that D3DX hands out: material lists, adjacency,
// compiler messages. The block is owned by the buffer and freed with its last Release.
struct ID3DXBuffer : public IUnknown {
    virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
    virtual DWORD STDMETHODCALLTYPE GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A zero-filled buffer of NumBytes bytes (0 is allowed: the pointer is then non-null
// but points at nothing usable).
HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

#include "d3dx9math.h"
#include "wingdi.h"

// ---- sprites ---------------------------------------------------------------------------

#define D3DXSPRITE_DONOTSAVESTATE (1 << 0)
#define D3DXSPRITE_DONOTMODIFY_RENDERSTATE (1 << 1)
#define D3DXSPRITE_OBJECTSPACE (1 << 2)
#define D3DXSPRITE_BILLBOARD (1 << 3)
#define D3DXSPRITE_ALPHABLEND (1 << 4)
#define D3DXSPRITE_SORT_TEXTURE (1 << 5)
#define D3DXSPRITE_SORT_DEPTH_FRONTTOBACK (1 << 6)
#define D3DXSPRITE_SORT_DEPTH_BACKTOFRONT (1 << 7)
#define D3DXSPRITE_DO_NOT_ADDREF_TEXTURE (1 << 8)

DEFINE_GUID(IID_ID3DXSprite, 0xba0b762d, 0x7d28, 0x43ec, 0xb9, 0xdc, 0x2f, 0x84, 0x44, 0x3b, 0x06, 0x14);

// Textured rectangles drawn in batches. Between Begin and End, Draw queues a sprite and
// Flush (or End) draws the queue. Screen-space sprites are in render-target pixels, a
// texel's centre on a pixel's centre; OBJECTSPACE sprites go through the device's world,
// view and projection; BILLBOARD sprites face the viewer of the matrices given with
// SetWorldViewLH/RH (the device's own when none were given). The transform set with
// SetTransform applies to every sprite first. Begin saves the device state unless
// DONOTSAVESTATE, and End restores it.
struct ID3DXSprite : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransform(D3DXMATRIX* pTransform) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTransform(CONST D3DXMATRIX* pTransform) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWorldViewRH(CONST D3DXMATRIX* pWorld, CONST D3DXMATRIX* pView) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWorldViewLH(CONST D3DXMATRIX* pWorld, CONST D3DXMATRIX* pView) = 0;
    virtual HRESULT STDMETHODCALLTYPE Begin(DWORD Flags) = 0;
    // pSrcRect: the texels to draw (null: the whole texture); pCenter: the point of the
    // rectangle placed at pPosition (null: its top-left corner; null position: origin).
    // Color modulates the texels.
    virtual HRESULT STDMETHODCALLTYPE Draw(LPDIRECT3DTEXTURE9 pTexture, CONST RECT* pSrcRect, CONST D3DXVECTOR3* pCenter,
                                           CONST D3DXVECTOR3* pPosition, D3DCOLOR Color) = 0;
    virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
    virtual HRESULT STDMETHODCALLTYPE End() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLostDevice() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnResetDevice() = 0;
};
typedef ID3DXSprite* LPD3DXSPRITE;

HRESULT WINAPI D3DXCreateSprite(LPDIRECT3DDEVICE9 pDevice, LPD3DXSPRITE* ppSprite);

// ---- fonts -----------------------------------------------------------------------------

typedef struct _D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE];
} D3DXFONT_DESCA, *LPD3DXFONT_DESCA;

typedef struct _D3DXFONT_DESCW {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    WCHAR FaceName[LF_FACESIZE];
} D3DXFONT_DESCW, *LPD3DXFONT_DESCW;

DEFINE_GUID(IID_ID3DXFont, 0xd79dbb70, 0x5f21, 0x4d36, 0xbb, 0xc2, 0xff, 0x52, 0x5c, 0x21, 0x3c, 0xdc);

// Text drawn with a GDI font's glyphs, kept in managed textures (so they survive a Reset).
// The A functions take UTF-8; the glyphs are those of the Windows-1252 set, and other
// characters are drawn as '?'. DrawText takes the GDI DT_ flags for alignment
// (DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM), DT_SINGLELINE, DT_WORDBREAK,
// DT_EXPANDTABS, DT_NOCLIP and DT_CALCRECT, and returns the height of the text (0 on
// failure). A null rectangle places the text at (0, 0) without clipping. With a sprite
// the glyphs join its batch (the caller's Begin/End); without one the font draws
// through its own.
struct ID3DXFont : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescA(D3DXFONT_DESCA* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescW(D3DXFONT_DESCW* pDesc) = 0;
    virtual BOOL STDMETHODCALLTYPE GetTextMetricsA(TEXTMETRICA* pTextMetrics) = 0;
    virtual BOOL STDMETHODCALLTYPE GetTextMetricsW(TEXTMETRICW* pTextMetrics) = 0;
    // A memory DC with the font selected, owned by the font.
    virtual HDC STDMETHODCALLTYPE GetDC() = 0;
    // Glyph: a character code. The texture (with a reference added), the glyph's texels in
    // it and the pen's advance.
    virtual HRESULT STDMETHODCALLTYPE GetGlyphData(UINT Glyph, LPDIRECT3DTEXTURE9* ppTexture, RECT* pBlackBox,
                                                   POINT* pCellInc) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreloadCharacters(UINT First, UINT Last) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreloadGlyphs(UINT First, UINT Last) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreloadTextA(LPCSTR pString, INT Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreloadTextW(LPCWSTR pString, INT Count) = 0;
    virtual INT STDMETHODCALLTYPE DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect,
                                            DWORD Format, D3DCOLOR Color) = 0;
    virtual INT STDMETHODCALLTYPE DrawTextW(LPD3DXSPRITE pSprite, LPCWSTR pString, INT Count, LPRECT pRect,
                                            DWORD Format, D3DCOLOR Color) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLostDevice() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnResetDevice() = 0;
};
typedef ID3DXFont* LPD3DXFONT;

// Height: the character height in pixels (negative) or the cell height (positive), as
// LOGFONT's lfHeight; Width 0 for the face's own; MipLevels is accepted and one level kept.
HRESULT WINAPI D3DXCreateFontA(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                               BOOL Italic, DWORD CharSet, DWORD OutputPrecision, DWORD Quality,
                               DWORD PitchAndFamily, LPCSTR pFaceName, LPD3DXFONT* ppFont);
HRESULT WINAPI D3DXCreateFontW(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                               BOOL Italic, DWORD CharSet, DWORD OutputPrecision, DWORD Quality,
                               DWORD PitchAndFamily, LPCWSTR pFaceName, LPD3DXFONT* ppFont);
HRESULT WINAPI D3DXCreateFontIndirectA(LPDIRECT3DDEVICE9 pDevice, CONST D3DXFONT_DESCA* pDesc, LPD3DXFONT* ppFont);
HRESULT WINAPI D3DXCreateFontIndirectW(LPDIRECT3DDEVICE9 pDevice, CONST D3DXFONT_DESCW* pDesc, LPD3DXFONT* ppFont);

// ---- lines -----------------------------------------------------------------------------

DEFINE_GUID(IID_ID3DXLine, 0xd379ba7f, 0x9042, 0x4ac4, 0x9f, 0x5e, 0x58, 0x19, 0x2a, 0x4c, 0x6b, 0xd8);

// Polylines in render-target pixels (Draw) or through a matrix to clip space
// (DrawTransform), Width pixels wide, optionally with feathered (antialiased) edges and a
// 32-bit on/off pattern, each bit PatternScale pixels long (bit 0 first). Begin saves the
// device state and End restores it; a Draw outside Begin/End does both itself.
struct ID3DXLine : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE Begin() = 0;
    virtual HRESULT STDMETHODCALLTYPE Draw(CONST D3DXVECTOR2* pVertexList, DWORD dwVertexListCount, D3DCOLOR Color) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrawTransform(CONST D3DXVECTOR3* pVertexList, DWORD dwVertexListCount,
                                                    CONST D3DXMATRIX* pTransform, D3DCOLOR Color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPattern(DWORD dwPattern) = 0;
    virtual DWORD STDMETHODCALLTYPE GetPattern() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPatternScale(FLOAT fPatternScale) = 0;
    virtual FLOAT STDMETHODCALLTYPE GetPatternScale() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWidth(FLOAT fWidth) = 0;
    virtual FLOAT STDMETHODCALLTYPE GetWidth() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAntialias(BOOL bAntialias) = 0;
    virtual BOOL STDMETHODCALLTYPE GetAntialias() = 0;
    // Kept for the caller; lines are always drawn as quads.
    virtual HRESULT STDMETHODCALLTYPE SetGLLines(BOOL bGLLines) = 0;
    virtual BOOL STDMETHODCALLTYPE GetGLLines() = 0;
    virtual HRESULT STDMETHODCALLTYPE End() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLostDevice() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnResetDevice() = 0;
};
typedef ID3DXLine* LPD3DXLINE;

HRESULT WINAPI D3DXCreateLine(LPDIRECT3DDEVICE9 pDevice, LPD3DXLINE* ppLine);

#ifdef UNICODE
#ifndef PreloadText
#define PreloadText PreloadTextW
#endif
#define D3DXCreateFont D3DXCreateFontW
#define D3DXCreateFontIndirect D3DXCreateFontIndirectW
#define D3DXFONT_DESC D3DXFONT_DESCW
#define LPD3DXFONT_DESC LPD3DXFONT_DESCW
#else
#ifndef PreloadText
#define PreloadText PreloadTextA
#endif
#define D3DXCreateFont D3DXCreateFontA
#define D3DXCreateFontIndirect D3DXCreateFontIndirectA
#define D3DXFONT_DESC D3DXFONT_DESCA
#define LPD3DXFONT_DESC LPD3DXFONT_DESCA
#endif
