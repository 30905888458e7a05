// Device creation, Reset, lost devices, presentation, raster status and the cursor.
#include <chrono>
#include <vector>

#include "fixture.h"
#include "host/options.h"
#include "win32/window_surface.h"

namespace d3d9test {
namespace {

using Clock = std::chrono::steady_clock;

// Reads the window's client area back as one row-major array, so the pixel at (x, y) is at y *
// width + x. A failed read or a size other than the one asked for gives an empty vector, which is
// why callers check the size before they index into it.
std::vector<std::uint32_t> ClientPixels(HWND window, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (!platform::win32::ReadClientPixels(window, &pixels, &w, &h) || w != width || h != height) pixels.clear();
    return pixels;
}

TEST_F(DeviceTest, AWindowedDeviceTakesTheClientSizeAndCompletesTheParameters)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd());
    // An unknown format in windowed mode means the format of the current display mode, and a count
    // of zero means one back buffer. CreateDevice writes the values it chose back into pp, and the
    // checks below read them from there.
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 0;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window.hwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 160u);
    EXPECT_EQ(pp.BackBufferHeight, 120u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 160u);
    EXPECT_EQ(desc.Height, 120u);
    // The comparison is for equality, not for a set bit, so an extra usage flag on the back buffer
    // would fail here.
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    back->Release();
    // Nothing has called SetViewport, so this is the viewport a new device starts with: the whole
    // back buffer.
    D3DVIEWPORT9 vp;
    ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 160u);
    EXPECT_EQ(vp.Height, 120u);
    DWORD zenable = 0;
    device->GetRenderState(D3DRS_ZENABLE, &zenable);
    EXPECT_EQ(zenable, DWORD(D3DZB_TRUE));  // with an automatic depth buffer
}

TEST_F(DeviceTest, CreateDeviceRefusesInvalidParameters)
{
    // Each case spoils parameters that are otherwise accepted, through a captureless lambda that
    // converts to a plain function pointer. The text names the case in a failure message, since
    // all of them share the same two checks.
    struct Case {
        const char* what;
        void (*change)(D3DPRESENT_PARAMETERS&, DWORD&);
    } cases[] = {
        {"three samples", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.MultiSampleType = D3DMULTISAMPLE_3_SAMPLES; }},
        {"a quality level past the last", [](D3DPRESENT_PARAMETERS& p, DWORD&) {
             p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
             // Quality levels count from zero, so refusing 4 as past the end leaves 0 to 3 as the
             // highest possible range.
             p.MultiSampleQuality = 4;
         }},
        {"a multisampled lockable back buffer", [](D3DPRESENT_PARAMETERS& p, DWORD&) {
             p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
             p.Flags |= D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
         }},
        {"multisampling with a copied swap", [](D3DPRESENT_PARAMETERS& p, DWORD&) {
             p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
             // Direct3D 9 allows multisampling only with the discard swap effect, so the copy
             // effect alone is enough to make this combination invalid.
             p.SwapEffect = D3DSWAPEFFECT_COPY;
         }},
        {"multisampling with a lockable depth buffer", [](D3DPRESENT_PARAMETERS& p, DWORD&) {
             p.MultiSampleType = D3DMULTISAMPLE_8_SAMPLES;
             p.AutoDepthStencilFormat = D3DFMT_D16_LOCKABLE;
         }},
        {"no vertex processing", [](D3DPRESENT_PARAMETERS&, DWORD& f) { f = 0; }},
        {"two vertex processings", [](D3DPRESENT_PARAMETERS&, DWORD& f) { f |= D3DCREATE_SOFTWARE_VERTEXPROCESSING; }},
        {"pure software", [](D3DPRESENT_PARAMETERS&, DWORD& f) { f = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE; }},
        {"windowed interval two", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.PresentationInterval = D3DPRESENT_INTERVAL_TWO; }},
        {"colour depth buffer", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.AutoDepthStencilFormat = D3DFMT_A8R8G8B8; }},
        {"four back buffers", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.BackBufferCount = 4; }},
        {"full-screen size without a mode", [](D3DPRESENT_PARAMETERS& p, DWORD&) {
             // A full-screen size has to match a display mode of the adapter, while a windowed
             // back buffer may have any size. 123 x 45 is therefore refused only because Windowed
             // is cleared as well.
             p.Windowed = FALSE;
             p.BackBufferWidth = 123;
             p.BackBufferHeight = 45;
         }},
    };
    for (const Case& c : cases) {
        // Parameters and flags are built afresh for each case, so one case's change can't leak
        // into the next and hide which setting was refused.
        D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 16, 16);
        DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        c.change(pp, flags);
        // Starting from null makes the later check meaningful: a refused call must hand out no
        // device, and so there is nothing to release.
        IDirect3DDevice9* created = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window.hwnd(), flags, &pp, &created), D3DERR_INVALIDCALL) << c.what;
        EXPECT_EQ(created, nullptr) << c.what;
    }
}

// Puts one obstacle at a time in the way of Reset (a default-pool texture, a state block, a back
// buffer reference) and releases it before trying the next. Each refusal thus has a single cause,
// and the final Reset succeeds only once all three are gone.
TEST_F(DeviceTest, ResetFailsWhileDefaultPoolResourcesOrStateBlocksLive)
{
    CreateDevice(WindowedParameters(window.hwnd(), 32, 32));
    IDirect3DTexture9* managed = nullptr;
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
    // Lighting is on by default. Turning it off here lets the check after the successful Reset
    // tell a restored default from a state that was merely kept.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);

    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 40, 20);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    // A refused Reset doesn't leave the device as it was: it now has to be reset before use.
    // Present reports this state as a lost device, while TestCooperativeLevel tells the two apart.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    target->Release();

    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    block->Release();

    // The back buffer is a default-pool surface too.
    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer adds a reference that the caller must give up. Holding it across Reset counts
    // as a live default-pool resource, even though the device owns the surface.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    back->Release();

    ASSERT_EQ(device->Reset(&pp), D3D_OK);  // managed resources survive
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // The earlier pointer was released and belonged to the old swap chain, so the surface is
    // fetched again to see the new 40 x 20 size.
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 20u);
    back->Release();
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(TRUE));  // states are back to their defaults
    D3DLOCKED_RECT locked;
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    managed->UnlockRect(0);
    managed->Release();
}

// Walks through the states in order: lost while the focus is away, then waiting for a reset, then
// working again. Reset is tried in each of the first two states, because only the second one
// allows it to succeed.
TEST_F(DeviceTest, ALostDeviceWaitsForItsWindowThenForReset)
{
    CreateDevice(WindowedParameters(window.hwnd(), 16, 16));
    d3d9::test::LoseDevice(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);  // draws are dropped, not failed
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 16, 16);
    // Reset can't end the loss by itself; while the focus is away it returns the same error as
    // Present.
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);

    d3d9::test::RegainFocus(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // The injected error applies to one Reset only: the next call, with the same parameters, is
    // expected to succeed without the failure being switched off. In between the device must still
    // ask for a reset.
    d3d9::test::FailReset(D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->Reset(&pp), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Builds parameters from the adapter's first X8R8G8B8 mode, so that size and refresh rate belong
// to a mode that can really be set. The immediate interval keeps Present from waiting for a
// vertical blank.
D3DPRESENT_PARAMETERS FullScreenParameters(IDirect3D9* d3d, HWND window)
{
    D3DDISPLAYMODE mode{};
    d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &mode);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window, mode.Width, mode.Height);
    pp.Windowed = FALSE;
    pp.FullScreen_RefreshRateInHz = mode.RefreshRate;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

TEST_F(DeviceTest, AFullScreenDeviceIsLostWhenItsWindowIsMinimized)
{
    D3DPRESENT_PARAMETERS pp = FullScreenParameters(d3d, window.hwnd());
    CreateDevice(pp);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, pp.BackBufferWidth);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // Nothing simulates the loss here; the real window is minimized, and the device has to notice
    // it by the next TestCooperativeLevel call.
    ShowWindow(window.hwnd(), SW_MINIMIZE);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ShowWindow(window.hwnd(), SW_RESTORE);
    // A full-screen device can be reset only when its window is in the foreground again, so
    // restoring the window is followed by an explicit request for the foreground.
    SetForegroundWindow(window.hwnd());
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceTest, ResetSwitchesBetweenWindowedAndFullScreenOperation)
{
    // The desktop mode is recorded before the device changes anything, because it is the reference
    // for both the search below and the final check.
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    CreateDevice(WindowedParameters(window.hwnd(), 16, 16));
    // A full-screen mode other than the desktop's.
    D3DDISPLAYMODE mode{};
    // Stops at the first mode with another width. If there is none, mode holds the last one
    // enumerated, whose width equals the desktop's, and the assertion after the loop ends the
    // test.
    for (UINT i = 0; i < d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8); ++i) {
        d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode);
        if (mode.Width != desktop.Width) break;
    }
    ASSERT_NE(mode.Width, desktop.Width);
    D3DPRESENT_PARAMETERS full = WindowedParameters(window.hwnd(), mode.Width, mode.Height);
    full.Windowed = FALSE;
    full.FullScreen_RefreshRateInHz = mode.RefreshRate;
    ASSERT_EQ(device->Reset(&full), D3D_OK);
    D3DDISPLAYMODE now;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &now), D3D_OK);
    EXPECT_EQ(now.Width, mode.Width);
    EXPECT_EQ(now.Height, mode.Height);
    RECT client;
    GetClientRect(window.hwnd(), &client);
    // The window itself must have been resized to fill the mode. A client rectangle starts at (0,
    // 0), so its right edge is its width.
    EXPECT_EQ(UINT(client.right), mode.Width);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    D3DPRESENT_PARAMETERS windowed = WindowedParameters(window.hwnd(), 16, 16);
    ASSERT_EQ(device->Reset(&windowed), D3D_OK);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &now), D3D_OK);
    EXPECT_EQ(now.Width, desktop.Width);  // the desktop mode is back
    EXPECT_EQ(now.Height, desktop.Height);
}

TEST_F(DeviceTest, PresentShowsTheBackBufferInTheClientArea)
{
    CreateDevice(WindowedParameters(window.hwnd(), 32, 24));  // stretched five times onto the 160 x 120 client area
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device->ColorFill(back, nullptr, D3DCOLOR_XRGB(10, 20, 30)), D3D_OK);
    // The right and bottom edges are exclusive, so this covers columns 16 to 31 and rows 12 to 23,
    // the bottom right quarter of the 32 x 24 buffer.
    RECT quarter = {16, 12, 32, 24};
    ASSERT_EQ(device->ColorFill(back, &quarter, D3DCOLOR_XRGB(200, 0, 100)), D3D_OK);
    back->Release();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<std::uint32_t> pixels = ClientPixels(window.hwnd(), 160, 120);
    ASSERT_EQ(pixels.size(), 160u * 120u);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0A141Eu);
    // At five times the size the quarter's corner (16, 12) lands on client pixel (80, 60). So (79,
    // 59) is the last background pixel on the diagonal and (80, 60) the first coloured one, which
    // catches a shift of a single pixel.
    EXPECT_EQ(pixels[59 * 160 + 79] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(pixels[60 * 160 + 80] & 0xFFFFFF, 0xC80064u);
    EXPECT_EQ(pixels[119 * 160 + 159] & 0xFFFFFF, 0xC80064u);

    // A source rectangle shows that part alone, scaled to the whole client area.
    RECT source = {16, 12, 32, 24};
    // Nothing is drawn again before this Present or the next, so both rely on the back buffer
    // keeping its contents.
    ASSERT_EQ(device->Present(&source, nullptr, nullptr, nullptr), D3D_OK);
    pixels = ClientPixels(window.hwnd(), 160, 120);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xC80064u);
    // One across the colours' corner: each colour lands where the rectangle puts it.
    RECT across = {8, 6, 24, 18};
    // The 16 x 12 source is enlarged ten times. The colours meet at (16, 12), which is (8, 6) from
    // the source's corner and so lands on client pixel (80, 60) again. The pixels above and to the
    // left of it must still show the background.
    ASSERT_EQ(device->Present(&across, nullptr, nullptr, nullptr), D3D_OK);
    pixels = ClientPixels(window.hwnd(), 160, 120);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(pixels[59 * 160 + 159] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(pixels[60 * 160 + 79] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(pixels[60 * 160 + 80] & 0xFFFFFF, 0xC80064u);
    EXPECT_EQ(pixels[119 * 160 + 159] & 0xFFFFFF, 0xC80064u);
}

TEST_F(DeviceTest, AnAlphaBackBufferIsPresentedFromItsOwnRows)
{
    // A8R8G8B8 needs no conversion: the window reads the back buffer's rows, from the
    // source rectangle's corner.
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 32, 24);
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    CreateDevice(pp);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device->ColorFill(back, nullptr, D3DCOLOR_XRGB(10, 20, 30)), D3D_OK);
    RECT quarter = {16, 12, 32, 24};
    ASSERT_EQ(device->ColorFill(back, &quarter, D3DCOLOR_XRGB(200, 0, 100)), D3D_OK);
    back->Release();
    // Starting at (8, 6) rather than the origin tests the offset into the rows: client pixel (0,
    // 0) must come from column 8 of row 6. If the offset were ignored, the colours would not meet
    // at (80, 60).
    RECT across = {8, 6, 24, 18};
    ASSERT_EQ(device->Present(&across, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<std::uint32_t> pixels = ClientPixels(window.hwnd(), 160, 120);
    ASSERT_EQ(pixels.size(), 160u * 120u);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(pixels[60 * 160 + 79] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(pixels[60 * 160 + 80] & 0xFFFFFF, 0xC80064u);
    EXPECT_EQ(pixels[119 * 160 + 159] & 0xFFFFFF, 0xC80064u);
}

TEST_F(DeviceTest, ALockableBackBufferCanBeWrittenDirectly)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 4, 4);
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    pp.EnableAutoDepthStencil = FALSE;
    // R5G6B5 windowed needs a 16-bit desktop: use a virtual adapter with one.
    d3d9::test::VirtualAdapter adapter;
    adapter.desktop = {640, 480, 60, D3DFMT_R5G6B5};
    adapter.modes = {{640, 480, 60, D3DFMT_R5G6B5}};
    // The adapters are replaced before Direct3DCreate9 is called, and the test uses the object
    // made afterwards instead of the fixture's d3d, so that the device is created on the 16-bit
    // display.
    d3d9::test::SetAdapters({adapter});
    IDirect3D9* virtualD3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(virtualD3d->CreateDevice(0, D3DDEVTYPE_REF, window.hwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
    // Four pixels of two bytes each, with no padding between the rows.
    EXPECT_EQ(locked.Pitch, 8);
    // Pitch counts bytes, so the row's address is worked out on a BYTE pointer and only then
    // treated as 16-bit pixels. 0xF800 sets all five red bits and nothing else.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xF800;
    back->UnlockRect();
    back->Release();
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<std::uint32_t> pixels = ClientPixels(window.hwnd(), 160, 120);
    ASSERT_FALSE(pixels.empty());
    // Each back buffer pixel covers 40 x 30 client pixels, so (10, 10) lies within the first one.
    // Full five-bit red, 31, must widen to 255 and not to 248.
    EXPECT_EQ(pixels[10 * 160 + 10] & 0xFFFFFF, 0xFF0000u);
    // The device holds a reference to the object that created it, so it goes first. A count of
    // zero from both shows that no reference has leaked.
    EXPECT_EQ(dev->Release(), 0u);
    EXPECT_EQ(virtualD3d->Release(), 0u);
}

TEST_F(DeviceTest, RasterStatusSimulatesTheRefresh)
{
    CreateDevice(WindowedParameters(window.hwnd(), 16, 16));
    D3DDISPLAYMODE mode;
    device->GetDisplayMode(0, &mode);
    bool sawBlank = false, sawActive = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    // Polls until both phases have been seen, so it normally ends within a few refreshes; the half
    // second is only a limit that keeps a stuck simulation from looping for good.
    while (Clock::now() < deadline && !(sawBlank && sawActive)) {
        D3DRASTER_STATUS status;
        ASSERT_EQ(device->GetRasterStatus(0, &status), D3D_OK);
        if (status.InVBlank) {
            sawBlank = true;
            EXPECT_EQ(status.ScanLine, 0u);
        } else {
            sawActive = true;
            EXPECT_LT(status.ScanLine, mode.Height);
        }
    }
    EXPECT_TRUE(sawBlank);
    EXPECT_TRUE(sawActive);
    D3DRASTER_STATUS status;
    // The device has a single swap chain, number 0, so 1 is out of range.
    EXPECT_EQ(device->GetRasterStatus(1, &status), D3DERR_INVALIDCALL);

    d3d9::test::FailRasterStatus();
    EXPECT_EQ(device->GetRasterStatus(0, &status), D3DERR_INVALIDCALL);
    // Unlike the Reset failure, this one is switched off explicitly, so that the calls below can
    // succeed.
    d3d9::test::FailRasterStatus(false);

    // With this option every query must report a vertical blank. Twenty calls in a row make it
    // unlikely that the simulated refresh merely happened to be in one. The option isn't tied to
    // the device, so it is put back afterwards.
    platform::MutableOptions().immediateVBlank = true;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(device->GetRasterStatus(0, &status), D3D_OK);
        EXPECT_TRUE(status.InVBlank);
    }
    platform::MutableOptions().immediateVBlank = false;
}

TEST_F(DeviceTest, PresentIntervalOneWaitsForEachVerticalBlank)
{
    // 100 Hz virtual display: five presents span at least four refresh periods, less the
    // part of the first vertical blank that may already have passed when the first
    // Present starts inside it.
    d3d9::test::VirtualAdapter adapter;
    adapter.desktop = {640, 480, 100, D3DFMT_X8R8G8B8};
    adapter.modes = {{640, 480, 100, D3DFMT_X8R8G8B8}};
    d3d9::test::SetAdapters({adapter});
    IDirect3D9* virtualD3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 8, 8);
    pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(virtualD3d->CreateDevice(0, D3DDEVTYPE_REF, window.hwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    const auto start = Clock::now();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // Present returns at the start of a vertical blank.
    }
    // At 100 Hz a period lasts 10 ms, so four take 40 ms, and one is allowed for a start inside a
    // blank. Only a lower bound is checked, so a slow machine can't fail the test.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(39));
    EXPECT_EQ(dev->Release(), 0u);
    EXPECT_EQ(virtualD3d->Release(), 0u);
}

TEST_F(DeviceTest, TheDeviceCursorIsDrawnOverAFullScreenFrame)
{
    D3DPRESENT_PARAMETERS pp = FullScreenParameters(d3d, window.hwnd());
    CreateDevice(pp);
    IDirect3DSurface9* cursor = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &cursor, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(cursor->LockRect(&locked, nullptr, 0), D3D_OK);
    // The two left columns are opaque red and the two right ones have zero alpha, so a single row
    // shows both the drawing and the transparency of the cursor.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = x < 2 ? 0xFFFF0000 : 0;
    cursor->UnlockRect();
    ASSERT_EQ(device->SetCursorProperties(1, 1, cursor), D3D_OK);
    // The reference is dropped before the cursor is shown, so the device must not depend on the
    // caller keeping the surface alive.
    cursor->Release();
    // ShowCursor returns the previous visibility, not the new one: FALSE here because the cursor
    // starts hidden, and TRUE for the last call of the test.
    EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
    device->SetCursorPosition(11, 21, 0);

    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->ColorFill(back, nullptr, D3DCOLOR_XRGB(0, 0, 255));
    back->Release();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // In full-screen mode the client area matches the back buffer, so pixels are compared without
    // any scaling.
    const int w = int(pp.BackBufferWidth), h = int(pp.BackBufferHeight);
    std::vector<std::uint32_t> pixels = ClientPixels(window.hwnd(), w, h);
    ASSERT_EQ(pixels.size(), std::size_t(w) * h);
    // The image's corner is the position less the hot spot, (10, 20), so the red columns are 10
    // and 11 and the transparent ones 12 and 13.
    EXPECT_EQ(pixels[20 * w + 10] & 0xFFFFFF, 0xFF0000u);  // hot spot (1, 1) at (11, 21)
    EXPECT_EQ(pixels[20 * w + 12] & 0xFFFFFF, 0x0000FFu);  // transparent part of the image
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(device->ShowCursor(FALSE), TRUE);
}

}  // namespace
}  // namespace d3d9test
