// ApplyDeviceCursor on the reference device: the image the device receives from
// monochrome and colour cursors, the marker, failures, and the cursor drawn over a
// full-screen frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/render_app.h"
#include "d3d9/test_control.h"
#include "forwarding_device.h"
#include "test_device.h"
#include "util/device_cursor.h"
#include "win32/window_surface.h"
#include "windows.h"

namespace {

// Keeps a copy of every image given to SetCursorProperties; can make surface creation fail.
class CursorRecorder final : public ForwardingDevice {
public:
    using ForwardingDevice::ForwardingDevice;

    // Counts the request, then either fails with the chosen code without reaching the real device
    // or forwards the call and remembers the surface.
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                                          IDirect3DSurface9** surface, HANDLE* shared) override
    {
        ++surfacesRequested;
        if (FAILED(failSurface)) {
            *surface = nullptr;
            return failSurface;
        }
        HRESULT hr = inner->CreateOffscreenPlainSurface(w, h, format, pool, surface, shared);
        if (SUCCEEDED(hr))
            lastSurface = *surface;
        return hr;
    }
    // Copies hot spot, description and pixels before forwarding, so they are recorded even if the
    // real device refuses the cursor.
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) override
    {
        ++cursorCalls;
        hotX = x;
        hotY = y;
        D3DSURFACE_DESC desc{};
        bitmap->GetDesc(&desc);
        width = desc.Width;
        height = desc.Height;
        format = desc.Format;
        pool = desc.Pool;
        // Stays empty if the lock fails, so an image from an earlier call cannot pass for this
        // one.
        pixels.clear();
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(bitmap->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            for (UINT row = 0; row < desc.Height; ++row) {
                // Rows are Pitch bytes apart, which may be more than width * 4, so the row address
                // is computed in bytes and just the visible pixels are copied.
                const auto* p = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + row * locked.Pitch);
                pixels.insert(pixels.end(), p, p + desc.Width);
            }
            bitmap->UnlockRect();
        }
        return inner->SetCursorProperties(x, y, bitmap);
    }
    // x and y must lie inside the last recorded image.
    DWORD At(UINT x, UINT y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // A success code lets surface creation through; a failure code is returned in its place.
    HRESULT failSurface = S_OK;
    int surfacesRequested = 0;
    IDirect3DSurface9* lastSurface = nullptr;  // not held: only compared
    int cursorCalls = 0;
    UINT hotX = 0, hotY = 0, width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    std::vector<DWORD> pixels;
};

// Owns a window, the Direct3D object and a recording device. A test calls CreateDevice first, and
// TearDown checks that no reference to the device is left.
class DeviceCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override
    {
        if (device) {
            IDirect3DDevice9* real = device->inner;
            // The extra reference keeps the real device alive while the wrapper goes. A surface
            // still alive would hold its device, so a count of 0 on the last Release shows that
            // none was left behind.
            real->AddRef();
            device->Release();
            EXPECT_EQ(real->Release(), 0u) << "a surface was not released";
        }
        if (d3d)
            d3d->Release();
    }
    void CreateDevice(bool fullScreen)
    {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = fullScreen ? FALSE : TRUE;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        // Full screen needs a size and rate the adapter supports, so the first listed mode is
        // used.
        if (fullScreen) {
            D3DDISPLAYMODE mode{};
            d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &mode);
            pp.BackBufferWidth = mode.Width;
            pp.BackBufferHeight = mode.Height;
            pp.FullScreen_RefreshRateInHz = mode.RefreshRate;
        }
        // Saved before CreateDevice, which may fill in values. In a window the saved width and
        // height therefore stay 0.
        presentParams = pp;
        IDirect3DDevice9* real = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &real), D3D_OK);
        device = new CursorRecorder(real);
        // Drops the creator's reference, leaving the wrapper's own to keep the device alive.
        real->Release();
    }

    // Declaration order matters: the test control is set up first and torn down last, and
    // testWindow must exist before window asks it for the handle.
    d3d9::test::ScopedTestControl control;
    testsupport::TestWindow testWindow{300, 200};
    HWND window = testWindow.hwnd();
    IDirect3D9* d3d = nullptr;
    CursorRecorder* device = nullptr;
    D3DPRESENT_PARAMETERS presentParams{};
};

// A 1-bit bitmap from rows of '#' (1) and '.' (0), top row first.
HBITMAP MonoBitmap(const std::vector<std::string>& rows)
{
    // rows must not be empty, and its strings must have equal lengths.
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    // CreateBitmap expects rows padded to 16 bits: a width of 16 gives 2 bytes, 20 gives 4.
    const int stride = ((w + 15) / 16) * 2;
    // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of its row.
    std::vector<BYTE> bits(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y][x] == '#')
                bits[static_cast<std::size_t>(y) * stride + x / 8] |= BYTE(0x80 >> (x % 8));
    return CreateBitmap(w, h, 1, 1, bits.data());
}

// A 32-bit colour bitmap whose pixel (x, y) is colour(x, y).
template <typename F>
HBITMAP ColorBitmap(int w, int h, F colour)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // Negative for a top-down bitmap, so that bits[y * w + x] is pixel (x, y) counted from the
    // top.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    DWORD* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[y * w + x] = colour(x, y);
    return bitmap;
}

// Takes over both bitmaps: CreateIconIndirect makes its own copies, so they are deleted here,
// whether or not it succeeded. The caller destroys the cursor.
HCURSOR MakeCursor(HBITMAP mask, HBITMAP colour, DWORD hotX, DWORD hotY)
{
    // FALSE asks for a cursor, not an icon, so the hot spot is taken from the structure.
    ICONINFO info{FALSE, hotX, hotY, mask, colour};
    HCURSOR cursor = CreateIconIndirect(&info);
    DeleteObject(mask);
    if (colour)
        DeleteObject(colour);
    return cursor;
}

// A 32 x 32 monochrome cursor: AND mask clear inside a 20 x 20 square from (4, 4), XOR
// mask set (white) in its left half and at the inverting pixels outside it.
HCURSOR MonochromeCursor()
{
    // Without a colour bitmap the mask has double height: rows 0 to 31 are the AND mask, 32 to 63
    // the XOR mask.
    std::vector<std::string> rows(64, std::string(32, '#'));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 4 && x < 24 && y >= 4 && y < 24;
            rows[y][x] = inside ? '.' : '#';
            // Inside the square, columns 4 to 13 are white and 14 to 23 black. In column 30 both
            // masks are set, which means inverting the screen.
            rows[32 + y][x] = inside ? (x < 14 ? '#' : '.') : (x == 30 ? '#' : '.');
        }
    return MakeCursor(MonoBitmap(rows), nullptr, 3, 5);
}

// Gives each pixel its own colour: (2, 1) is 0x00100840. The top byte is zero, so opaque alpha has
// to come from ApplyDeviceCursor. Up to 15 the coordinates give at most 0x78, so bit 0x80 is free
// in each channel and the marker's OR shows.
DWORD CursorColour(int x, int y) { return 0x00000000u | DWORD(x * 8) << 16 | DWORD(y * 8) << 8 | 0x40; }

// A 16 x 16 colour cursor, transparent in its right column and bottom row.
HCURSOR ColourCursor(DWORD hotX = 2, DWORD hotY = 1)
{
    std::vector<std::string> mask(16, std::string(16, '.'));
    // A set mask bit means transparent; the bottom right corner is set twice, which does no harm.
    for (int i = 0; i < 16; ++i) {
        mask[i][15] = '#';
        mask[15][i] = '#';
    }
    return MakeCursor(MonoBitmap(mask), ColorBitmap(16, 16, CursorColour), hotX, hotY);
}

TEST_F(DeviceCursorTest, AMonochromeCursorIsOpaqueBlackOrWhiteWhereItsAndMaskIsClear)
{
    CreateDevice(false);
    HCURSOR cursor = MonochromeCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(ApplyDeviceCursor(device, cursor, FALSE), S_OK);
    ASSERT_EQ(device->cursorCalls, 1);
    EXPECT_EQ(device->width, 32u);
    EXPECT_EQ(device->height, 32u);
    EXPECT_EQ(device->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(device->pool, D3DPOOL_SCRATCH);
    EXPECT_EQ(device->hotX, 3u);
    EXPECT_EQ(device->hotY, 5u);
    // Mismatches are counted, so a wrong image gives one failure and not up to 1024.
    int wrong = 0;
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x) {
            const bool inside = x >= 4 && x < 24 && y >= 4 && y < 24;
            // Device cursors cannot invert, so column 30 must come out as transparent zero, like
            // the rest outside the square.
            const DWORD expected = !inside ? 0u : x < 14 ? 0xFFFFFFFFu : 0xFF000000u;  // inverting pixels: clear
            wrong += device->At(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
    DestroyCursor(cursor);
}

TEST_F(DeviceCursorTest, TheStandardArrowBecomesA32By32ImageWithItsHotSpot)
{
    CreateDevice(false);
    // A system cursor is shared, so it is not destroyed afterwards.
    EXPECT_EQ(ApplyDeviceCursor(device, LoadCursorA(nullptr, IDC_ARROW), FALSE), S_OK);
    EXPECT_EQ(device->width, 32u);
    EXPECT_EQ(device->height, 32u);
    EXPECT_EQ(device->hotX, 0u);
    EXPECT_EQ(device->hotY, 0u);
    int opaque = 0;
    for (DWORD p : device->pixels) {
        // Transparent pixels must be zero throughout, not just in their alpha.
        EXPECT_TRUE(p == 0 || p == 0xFF000000 || p == 0xFFFFFFFF) << std::hex << p;
        opaque += p != 0;
    }
    EXPECT_GT(opaque, 20);
}

TEST_F(DeviceCursorTest, AColourCursorKeepsItsColoursWhereItsMaskIsClear)
{
    CreateDevice(false);
    HCURSOR cursor = ColourCursor();
    EXPECT_EQ(ApplyDeviceCursor(device, cursor, FALSE), S_OK);
    EXPECT_EQ(device->width, 16u);
    EXPECT_EQ(device->height, 16u);
    EXPECT_EQ(device->hotX, 2u);
    EXPECT_EQ(device->hotY, 1u);
    int wrong = 0;
    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 16; ++x) {
            // The mask decides the alpha: clear bits give the bitmap's colour with alpha 0xFF, set
            // bits give zero.
            const DWORD expected = (x == 15 || y == 15) ? 0u : (CursorColour(int(x), int(y)) | 0xFF000000);
            wrong += device->At(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
    DestroyCursor(cursor);
}

// Compares a marked and an unmarked image of the same cursor, then checks the marker on
// transparent pixels with the monochrome one.
TEST_F(DeviceCursorTest, TheMarkerRaisesItsPixelsInTheTopLeftCorner)
{
    // The marker's five rows, leftmost pixel first.
    const char* marker[5] = {"##..##..##..", "#.#...#.#.#.", "#.#..#..#.#.", "#.#...#.#.#.", "##..##..##.."};
    CreateDevice(false);
    HCURSOR colour = ColourCursor();
    ASSERT_EQ(ApplyDeviceCursor(device, colour, TRUE), S_OK);
    // Copied because the next call replaces the recorder's pixels.
    const std::vector<DWORD> colourMarked = device->pixels;
    ASSERT_EQ(ApplyDeviceCursor(device, colour, FALSE), S_OK);
    const std::vector<DWORD> colourPlain = device->pixels;
    // Any non-zero value marks; the monochrome cursor is transparent in its top four rows.
    HCURSOR mono = MonochromeCursor();
    // 0x100 has a zero low byte, so a flag cut down to one byte would be lost here.
    ASSERT_EQ(ApplyDeviceCursor(device, mono, 0x100), S_OK);
    const std::vector<DWORD> monoMarked = device->pixels;

    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 16; ++x) {
            // The bounds come first, so marker is not indexed outside its 5 x 12 characters.
            const bool set = y < 5 && x < 12 && marker[y][x] == '#';
            // The colour image is 16 pixels wide; the monochrome one is 32, hence the other index
            // below.
            const std::size_t i = y * 16 + x;
            // A marked pixel gets full alpha and the top bit of each channel: (0, 0) goes from
            // 0xFF000040 to 0xFF8080C0.
            EXPECT_EQ(colourMarked[i], set ? colourPlain[i] | 0xFF808080 : colourPlain[i]) << x << "," << y;
            if (y < 4) {  // above the monochrome cursor's opaque square
                EXPECT_EQ(monoMarked[y * 32 + x], set ? 0xFF808080u : 0u) << x << "," << y;
            }
        }
    DestroyCursor(colour);
    DestroyCursor(mono);
}

TEST_F(DeviceCursorTest, AHandleThatIsNotACursorFailsBeforeAnythingIsCreated)
{
    CreateDevice(false);
    HBITMAP bitmap = ColorBitmap(8, 8, [](int, int) { return DWORD(0); });
    HCURSOR destroyed = ColourCursor();
    DestroyCursor(destroyed);
    // Four kinds of wrong handle: null, another kind of object, a destroyed cursor and a number
    // that stands for no object here.
    for (HCURSOR handle : {HCURSOR(nullptr), reinterpret_cast<HCURSOR>(bitmap), destroyed,
                           reinterpret_cast<HCURSOR>(std::uintptr_t(0x7777))}) {
        EXPECT_EQ(ApplyDeviceCursor(device, handle, TRUE), E_FAIL);
    }
    // Neither a surface request nor a cursor call may have happened for them.
    EXPECT_EQ(device->surfacesRequested, 0);
    EXPECT_EQ(device->cursorCalls, 0);
    DeleteObject(bitmap);
    // The cursor is valid here, so the missing device alone gives the different error code.
    EXPECT_EQ(ApplyDeviceCursor(nullptr, LoadCursorA(nullptr, IDC_ARROW), TRUE), E_INVALIDARG);
}

TEST_F(DeviceCursorTest, TheDevicesFailuresAreReturned)
{
    CreateDevice(false);
    // Makes the recorder refuse the surface, so the code must come back unchanged and no cursor
    // may be set.
    device->failSurface = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(ApplyDeviceCursor(device, LoadCursorA(nullptr, IDC_ARROW), FALSE), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->cursorCalls, 0);
    device->failSurface = S_OK;
    // A hot spot outside the image: the device refuses it (and the surface is still released).
    HCURSOR cursor = ColourCursor(40, 40);
    // (40, 40) is outside the 16 x 16 image. The recorder counts before it forwards, so a count of
    // 1 below shows that the refusal came from the device. TearDown then finds a surface that was
    // not released.
    EXPECT_EQ(ApplyDeviceCursor(device, cursor, FALSE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->cursorCalls, 1);
    DestroyCursor(cursor);
}

TEST_F(DeviceCursorTest, AFullScreenFrameShowsTheCursorImageAtTheCursorPosition)
{
    CreateDevice(true);
    HCURSOR cursor = ColourCursor(2, 1);
    ASSERT_EQ(ApplyDeviceCursor(device, cursor, TRUE), S_OK);
    device->ShowCursor(TRUE);
    device->SetCursorPosition(100, 50, 0);
    // Blue everywhere, so a pixel that is not 0x0000FF belongs to the cursor.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    std::vector<std::uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::win32::ReadClientPixels(window, &frame, &w, &h));
    ASSERT_EQ(w, int(presentParams.BackBufferWidth));
    ASSERT_EQ(h, int(presentParams.BackBufferHeight));
    // The image's top-left lies at the position minus the hot spot.
    const int left = 100 - 2, top = 50 - 1;
    // Drops the top byte, which is not part of the colour.
    const auto at = [&](int x, int y) { return frame[std::size_t(y) * w + x] & 0xFFFFFF; };
    // 0x000040 with the marker's bits is 0x8080C0.
    EXPECT_EQ(at(left + 0, top + 0), (CursorColour(0, 0) | 0x808080) & 0xFFFFFF);  // a marker pixel
    // The marker has a gap at column 2 of its first row, so the plain colour 0x100040 shows.
    EXPECT_EQ(at(left + 2, top + 0), CursorColour(2, 0) & 0xFFFFFF);
    // Row 9 is below the marker's five rows: 0x384840.
    EXPECT_EQ(at(left + 7, top + 9), CursorColour(7, 9) & 0xFFFFFF);
    EXPECT_EQ(at(left + 15, top + 9), 0x0000FFu);  // transparent column
    // One pixel left of the image, to show that nothing is drawn outside it.
    EXPECT_EQ(at(left - 1, top), 0x0000FFu);
    EXPECT_EQ(at(10, 10), 0x0000FFu);
    DestroyCursor(cursor);
}

// The shell's side: with deviceCursorInFullScreen the class cursor, marked, goes to the
// full-screen device and follows the mouse.
class CursorApp : public CRenderApp {
public:
    // Set in the constructor because Create reads the start settings.
    CursorApp()
    {
        title = "cursor";
        width = 320;
        height = 240;
        deviceCursorInFullScreen = true;
        preferFullScreenAtStart = true;
    }

protected:
    // Draws nothing but the blue background, so the cursor is the one other thing in the frame.
    HRESULT OnRender() override
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
        return S_OK;
    }
};

TEST(DeviceCursorInTheShell, AFullScreenFrameShowsTheMarkedClassCursorAtTheMouse)
{
    d3d9::test::ScopedTestControl control;
    CursorApp app;
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), S_OK);
    // The test has no meaning in a window, so it stops here if the start fell back to one.
    ASSERT_FALSE(app.windowed);
    ASSERT_NE(app.device, nullptr);

    POINT at{150, 100};
    ClientToScreen(app.mainWindow, &at);
    SetCursorPos(at.x, at.y);
    // Sent, not posted, so the window has handled the move before the frame is rendered.
    // SetCursorPos takes screen coordinates, the message client ones.
    SendMessageA(app.mainWindow, WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    ASSERT_EQ(app.RenderFrame(), S_OK);

    std::vector<std::uint32_t> frame;
    int fw = 0, fh = 0;
    ASSERT_TRUE(platform::win32::ReadClientPixels(app.mainWindow, &frame, &fw, &fh));
    // What the shell should have given the device: the class cursor with the marker, as
    // ApplyDeviceCursor makes it (read after the frame, so the frame shows the shell's own).
    const auto cursor = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(GetClassLongA(app.mainWindow, GCL_HCURSOR)));
    ASSERT_NE(cursor, nullptr);
    // Wraps the shell's own device, so this call also sets the cursor there; the frame had to be
    // read first.
    auto* recorder = new CursorRecorder(app.device);
    ASSERT_EQ(ApplyDeviceCursor(recorder, cursor, TRUE), S_OK);
    // Copied, with the size and hot spot, before the recorder is released and its members go with
    // it.
    const std::vector<DWORD> image = recorder->pixels;
    const UINT w = recorder->width, h = recorder->height, hotX = recorder->hotX, hotY = recorder->hotY;
    recorder->Release();
    // Keeps the lookups below inside the frame on the right and at the bottom.
    ASSERT_GT(fw, int(150 + w));
    ASSERT_GT(fh, int(100 + h));

    int opaque = 0, wrong = 0;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            const DWORD p = image[y * w + x];
            // Image pixel (0, 0) lies at the mouse position minus the hot spot: with a hot spot of
            // (2, 1) it is frame pixel (148, 99).
            const std::uint32_t shown = frame[std::size_t(100 - hotY + y) * fw + (150 - hotX + x)] & 0xFFFFFF;
            // Opaque pixels must show their colour, the others the blue background.
            const std::uint32_t expected = (p >> 24) == 0xFF ? (p & 0xFFFFFF) : 0x0000FFu;
            opaque += (p >> 24) == 0xFF;
            wrong += shown != expected;
        }
    // Without this a fully transparent image would pass, as the whole frame would be blue as
    // expected.
    EXPECT_GT(opaque, 20);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(frame[0] & 0xFFFFFF, 0x0000FFu);
    // Sent while app and the test control still exist, so the window handles its closing before
    // they go.
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
}

}  // namespace
