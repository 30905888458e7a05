/*
 * Turns a GDI cursor into a 32-bit scratch surface and hands it to the Direct3D device together
 * with the hot spot. The mask and colour bitmaps are first read into plain pixel arrays, which one
 * loop then merges row by row into the locked surface. Failure exits after the device check share
 * one cleanup block, which frees whatever is non-null.
 */
#include "util/device_cursor.h"

#include <new>

namespace {

// Five rows of the marker; bit 15 is the leftmost pixel and only the left 12 bits are used.
constexpr WORD kMarker[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
constexpr int kMarkerWidth = 12;
constexpr int kMarkerHeight = 5;

// Reads `rows` rows of `bitmap` as 32-bit BI_RGB pixels, bottom row first. The header
// describes the whole mask bitmap, as both reads use it.
bool ReadRows(HDC memoryDc, HBITMAP bitmap, LONG width, LONG maskHeight, UINT rows, DWORD* pixels)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height asks for bottom-up rows, which the row flipping in ApplyDeviceCursor
    // relies on.
    info.bmiHeader.biHeight = maskHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    const int read = GetDIBits(memoryDc, bitmap, 0, rows, pixels, &info, DIB_RGB_COLORS);
    SelectObject(memoryDc, previous);
    return read != 0;
}

}  // namespace

HRESULT ApplyDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, BOOL mark)
{
    if (!device)
        return E_INVALIDARG;

    // Declared ahead of the first goto because C++ forbids jumping past an initialised variable
    // into its scope.
    HRESULT hr = S_OK;
    ICONINFO iconInfo{};
    BITMAP maskBitmap{};
    IDirect3DSurface9* surface = nullptr;
    HDC screenDc = nullptr;
    HDC maskDc = nullptr;
    HDC colorDc = nullptr;
    DWORD* maskPixels = nullptr;
    DWORD* colorPixels = nullptr;
    bool monochrome = false;
    UINT width = 0, height = 0, maskHeight = 0;

    if (!GetIconInfo(cursor, &iconInfo)) {
        // Keeps cleanup from deleting bitmap handles that were never returned.
        iconInfo = ICONINFO{};
        hr = E_FAIL;
        goto cleanup;
    }
    if (!GetObjectA(iconInfo.hbmMask, sizeof(BITMAP), &maskBitmap) || maskBitmap.bmWidth <= 0 ||
        maskBitmap.bmHeight <= 0) {
        hr = E_FAIL;
        goto cleanup;
    }
    monochrome = iconInfo.hbmColor == nullptr;
    width = static_cast<UINT>(maskBitmap.bmWidth);
    maskHeight = static_cast<UINT>(maskBitmap.bmHeight);
    // A cursor without a colour bitmap stacks both masks in one bitmap, so a 32 by 64 mask gives a
    // 32 by 32 image.
    height = monochrome ? maskHeight / 2 : maskHeight;

    hr = device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr);
    if (FAILED(hr)) {
        surface = nullptr;
        goto cleanup;
    }

    maskPixels = new (std::nothrow) DWORD[static_cast<std::size_t>(width) * maskHeight]();
    if (!maskPixels) {
        hr = E_OUTOFMEMORY;
        goto cleanup;
    }
    screenDc = GetDC(nullptr);
    maskDc = CreateCompatibleDC(screenDc);
    if (!maskDc) {
        hr = E_FAIL;
        goto cleanup;
    }
    ReadRows(maskDc, iconInfo.hbmMask, maskBitmap.bmWidth, maskBitmap.bmHeight, maskHeight, maskPixels);

    if (!monochrome) {
        colorPixels = new (std::nothrow) DWORD[static_cast<std::size_t>(width) * height]();
        if (!colorPixels) {
            hr = E_OUTOFMEMORY;
            goto cleanup;
        }
        colorDc = CreateCompatibleDC(screenDc);
        if (!colorDc) {
            hr = E_FAIL;
            goto cleanup;
        }
        ReadRows(colorDc, iconInfo.hbmColor, maskBitmap.bmWidth, maskBitmap.bmHeight, height, colorPixels);
    }

    {
        // The enclosing braces end the scope of these locals before cleanup, so the earlier gotos
        // may jump over them.
        D3DLOCKED_RECT locked{};
        hr = surface->LockRect(&locked, nullptr, 0);
        if (FAILED(hr) || !locked.pBits) {
            // Without a locked surface there is no image to give the device.
            if (SUCCEEDED(hr))
                hr = E_FAIL;
            goto cleanup;
        }
        BYTE* row = static_cast<BYTE*>(locked.pBits);
        // Steps by Pitch, in bytes, since a surface row may be longer than width * 4.
        for (UINT y = 0; y < height; ++y, row += locked.Pitch) {
            DWORD* out = reinterpret_cast<DWORD*>(row);
            // Source rows are bottom-up; a monochrome cursor keeps its XOR mask in the lower
            // half of the mask bitmap (the first rows read) and its AND mask in the upper half.
            const std::size_t flipped = static_cast<std::size_t>(height - 1 - y) * width;
            const DWORD* colorRow = monochrome ? maskPixels + flipped : colorPixels + flipped;
            // With a 32 by 64 monochrome mask, y = 0 takes its colour from array row 31 and its
            // mask from row 63.
            const DWORD* maskRow =
                monochrome ? maskPixels + static_cast<std::size_t>(maskHeight - 1 - y) * width : maskPixels + flipped;
            for (UINT x = 0; x < width; ++x) {
                // Alpha is either 0 or 255: any alpha the colour bitmap carries is overwritten.
                DWORD pixel = maskRow[x] == 0 ? (colorRow[x] | 0xFF000000) : 0;
                // Row 0 is 0xCCC0, binary 1100 1100 1100 0000, so x = 0 and 1 are marked and 2 and
                // 3 are not. A transparent pixel under the marker becomes opaque grey.
                if (mark && x < kMarkerWidth && y < kMarkerHeight && (kMarker[y] & (1u << (15 - x))))
                    pixel |= 0xFF808080;
                out[x] = pixel;
            }
        }
        surface->UnlockRect();
    }

    hr = device->SetCursorProperties(iconInfo.xHotspot, iconInfo.yHotspot, surface);
    if (SUCCEEDED(hr))
        hr = S_OK;

cleanup:
    // GetIconInfo creates these bitmaps for the caller, who has to delete them.
    if (iconInfo.hbmMask)
        DeleteObject(iconInfo.hbmMask);
    if (iconInfo.hbmColor)
        DeleteObject(iconInfo.hbmColor);
    if (screenDc)
        ReleaseDC(nullptr, screenDc);
    if (colorDc)
        DeleteDC(colorDc);
    if (maskDc)
        DeleteDC(maskDc);
    delete[] colorPixels;
    delete[] maskPixels;
    if (surface)
        surface->Release();
    return hr;
}
