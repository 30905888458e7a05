// DrawString: a string as screen-space quads from the glyph texture, up to 50 characters
// per draw, with the caller's states saved and restored around it by the state blocks.
#include "text/glyph_font.h"

namespace {

constexpr float kGlyphZ = 0.9f;
constexpr float kGlyphRhw = 1.0f;
// A draw is issued once more than this many vertices are written: 50 characters.
constexpr UINT kFlushAfterVertices = kGlyphBatchVertices - 6;

// The glyph index of a character, or -1 when it has none: the code is read as a signed
// 8-bit number, so bytes 128 to 255 are out of range as well as codes below 32.
int GlyphIndex(char c)
{
    const int index = static_cast<int>(static_cast<signed char>(c)) - 32;
    return (index < 0 || index >= kGlyphCount) ? -1 : index;
}

void WriteVertex(ScreenGlyphVertex*& out, float x, float y, D3DCOLOR colour, float u, float v)
{
    *out++ = ScreenGlyphVertex{x, y, kGlyphZ, kGlyphRhw, colour, u, v};
}

}  // namespace

HRESULT CGlyphFont::DrawString(float x, float y, D3DCOLOR colour, const char* text, DWORD flags)
{
    if (!device)
        return E_FAIL;
    // Without the texture the quads would come out as solid boxes of the colour; without
    // the buffer or the blocks nothing can be drawn or restored.
    if (!glyphTexture || !vertexBuffer || !restoreBlock || !textBlock)
        return E_FAIL;
    if (!text)
        text = "";

    restoreBlock->Capture();
    textBlock->Apply();
    device->SetFVF(kScreenGlyphFvf);
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, vertexBuffer, 0, sizeof(ScreenGlyphVertex));
    if (flags & Filtered) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }

    const float width = static_cast<float>(textureWidth);
    const float height = static_cast<float>(textureHeight);
    const float margin = static_cast<float>(glyphMargin);
    const float lineHeight = (glyphRects[0][3] - glyphRects[0][1]) * height;

    if (flags & (CenterX | CenterY)) {
        D3DVIEWPORT9 viewport{};
        device->GetViewport(&viewport);
        if (flags & CenterX) {
            float lineWidth = 0.0f;
            for (const char* p = text; *p && *p != '\n'; ++p) {
                const int index = GlyphIndex(*p);
                if (index < 0)
                    continue;
                const float w = (glyphRects[index][2] - glyphRects[index][0]) * width / rasterScale;
                lineWidth += w - 2.0f * margin;
            }
            x = (static_cast<float>(viewport.Width) - lineWidth) / 2.0f;
        }
        if (flags & CenterY)
            y = (static_cast<float>(viewport.Height) - lineHeight) / 2.0f;
    }

    x -= margin;
    const float lineStart = x;

    HRESULT result = S_OK;
    ScreenGlyphVertex* vertices = nullptr;
    UINT triangles = 0;
    HRESULT hr = vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD);
    if (FAILED(hr) || !vertices) {
        restoreBlock->Apply();
        return FAILED(hr) ? hr : E_FAIL;
    }

    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '\n') {
            x = lineStart;
            y += lineHeight;
        }
        const int index = GlyphIndex(c);
        if (index < 0)
            continue;
        const float* rect = glyphRects[index];
        const float u1 = rect[0], v1 = rect[1], u2 = rect[2], v2 = rect[3];
        const float w = (u2 - u1) * width / rasterScale;
        const float h = (v2 - v1) * height / rasterScale;

        if (c != ' ') {
            const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
            WriteVertex(vertices, left, bottom, colour, u1, v2);
            WriteVertex(vertices, left, top, colour, u1, v1);
            WriteVertex(vertices, right, bottom, colour, u2, v2);
            WriteVertex(vertices, right, top, colour, u2, v1);
            WriteVertex(vertices, right, bottom, colour, u2, v2);
            WriteVertex(vertices, left, top, colour, u1, v1);
            triangles += 2;
            if (triangles * 3 > kFlushAfterVertices) {
                vertexBuffer->Unlock();
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
                triangles = 0;
                vertices = nullptr;
                hr = vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD);
                if (FAILED(hr) || !vertices) {
                    // Nothing more can be written; what was drawn stays.
                    result = FAILED(hr) ? hr : E_FAIL;
                    break;
                }
            }
        }
        x += w - 2.0f * margin;
    }

    if (vertices) {
        vertexBuffer->Unlock();
        if (triangles > 0)
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    }
    restoreBlock->Apply();
    return result;
}
