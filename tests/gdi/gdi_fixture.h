// Helpers shared by the GDI tests: a memory DC with a 32-bit top-down DIB section.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

// Bundles a memory DC with a bitmap whose pixels tests can read and write directly through bits.
// The constructor selects the bitmap, so GDI drawing on dc lands in that memory, and the
// destructor undoes this in reverse order. At and InkBox then read results with the unused top
// byte removed.
struct DibCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;

    DibCanvas(int w, int h, std::uint32_t fill = 0) : width(w), height(h)
    {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        // Negative, so that row 0 in memory is the top row and At needs no flip.
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        previous = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i) bits[i] = fill;
    }
    ~DibCanvas()
    {
        // The bitmap must leave the DC first, or DeleteObject would refuse it.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::uint32_t At(int x, int y) const { return bits[y * width + x] & 0x00FFFFFF; }

    // Bounding box of pixels that differ from `background`; empty when none do.
    RECT InkBox(std::uint32_t background) const
    {
        // Starts inside out so the first hit sets all four sides. Right and bottom are exclusive:
        // a lone pixel at (2, 3) gives {2, 3, 3, 4}.
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != (background & 0x00FFFFFF)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        if (box.right <= box.left) box = RECT{0, 0, 0, 0};
        return box;
    }
};
