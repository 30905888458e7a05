// GDI drawing costs: the glyph sheet a bitmap font rasterises, centred text, fills and
// block transfers on a 512 x 512 DIB section.
#include <windows.h>

#include <benchmark/benchmark.h>

namespace {

// A memory DC with a 32-bit DIB section selected into it. The bitmap the DC came with is kept in
// `old`, so the destructor can put it back.
struct Dib {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    explicit Dib(int size)
    {
        BITMAPINFO bmi{};
        // The negative height makes the rows run top-down, so y = 0 is the first row in memory.
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~Dib()
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // in first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// The printable ASCII characters, one ExtTextOutA each, as a glyph texture is filled.
void BM_GlyphSheet(benchmark::State& state)
{
    Dib dib(256);
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    HGDIOBJ old = SelectObject(dib.dc, font);
    SetTextColor(dib.dc, RGB(255, 255, 255));
    SetBkColor(dib.dc, RGB(0, 0, 0));
    for (auto _ : state) {
        int x = 6, y = 0;
        for (char c = 32; c < 127; ++c) {
            SIZE size;
            GetTextExtentPoint32A(dib.dc, &c, 1, &size);
            // Six pixels stay free on both sides of a glyph: one 10 wide still fits at x = 240
            // (240 + 10 + 6 = 256), but at 241 it moves to the next row.
            if (x + size.cx + 6 > 256) {
                x = 6;
                y += size.cy + 1;
            }
            ExtTextOutA(dib.dc, x, y, ETO_OPAQUE, nullptr, &c, 1, nullptr);
            x += size.cx + 12;
        }
    }
    // Codes 32 to 126 are 95 characters.
    state.SetItemsProcessed(state.iterations() * 95);
    // The font must leave the DC before it is deleted.
    SelectObject(dib.dc, old);
    DeleteObject(font);
}
BENCHMARK(BM_GlyphSheet);

void BM_DrawTextCentred(benchmark::State& state)
{
    Dib dib(512);
    RECT r{0, 0, 512, 512};
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    for (auto _ : state) DrawTextA(dib.dc, "Loading... Please wait", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
BENCHMARK(BM_DrawTextCentred);

void BM_FillRect(benchmark::State& state)
{
    Dib dib(512);
    RECT r{0, 0, 512, 512};
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    for (auto _ : state) FillRect(dib.dc, &r, brush);
    // Four bytes a pixel, so one fill counts as 1,048,576 bytes.
    state.SetBytesProcessed(state.iterations() * 512 * 512 * 4);
    DeleteObject(brush);
}
BENCHMARK(BM_FillRect);

void BM_BitBltCopy(benchmark::State& state)
{
    Dib from(512), to(512);
    for (auto _ : state) BitBlt(to.dc, 0, 0, 512, 512, from.dc, 0, 0, SRCCOPY);
    state.SetBytesProcessed(state.iterations() * 512 * 512 * 4);
}
BENCHMARK(BM_BitBltCopy);

}  // namespace
