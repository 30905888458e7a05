// Adapters, caps, the format checks and the test control's virtual adapters and failures.
#include <cstring>
#include <string>

#include "fixture.h"
#include "host/options.h"

namespace d3d9test {
namespace {

using d3d9::test::VirtualAdapter;
using d3d9::test::VirtualDevice;

// Google Test builds a new fixture object for each test, so `control` is constructed before the
// test body and destroyed after it. The tests that call SetAdapters do not put the old adapters
// back themselves.
class AdaptersTest : public ::testing::Test {
protected:
    d3d9::test::ScopedTestControl control;
};

TEST_F(AdaptersTest, SdkVersionsAndInjectedCreationFailure)
{
    // Both SDK versions must be accepted, while 30 just below them must give a null pointer
    // instead of an object.
    for (UINT version : {31u, 32u}) {
        IDirect3D9* d3d = Direct3DCreate9(version);
        ASSERT_NE(d3d, nullptr) << version;
        // Release returns the references still held, so 0 shows that creation handed out exactly
        // one reference.
        EXPECT_EQ(d3d->Release(), 0u);
    }
    EXPECT_EQ(Direct3DCreate9(30), nullptr);
    // The next call passes the header's own SDK version, so the null it expects can only come from
    // the injected failure and not from a version mismatch.
    d3d9::test::FailDirect3DCreate();
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
}

// The device types a run offers, as --devices sets them.
class DeviceTypesOption {
public:
    // Holds the two global device switches for one scope. The tests construct it before
    // Direct3DCreate9, so the object they query is made under the chosen setting.
    DeviceTypesOption(bool hal, bool ref)
    {
        platform::MutableOptions().halDevice = hal;
        platform::MutableOptions().refDevice = ref;
    }
    // Sets both switches to true instead of saving and restoring what was there. Two overlapping
    // instances therefore do not nest: the first one to end also cancels the setting of the other.
    ~DeviceTypesOption()
    {
        platform::MutableOptions().halDevice = true;
        platform::MutableOptions().refDevice = true;
    }
};

TEST_F(AdaptersTest, TheHostDisplayIsAnAdapterWithTheReferenceDevice)
{
    // With the hardware switch off, the HAL query further down has one expected answer on every
    // machine, whether or not a GL driver is present.
    DeviceTypesOption referenceOnly(false, true);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Only a lower bound, because the adapters here come from the host and not from SetAdapters.
    // The out-of-range index below is for the same reason taken from GetAdapterCount, which is one
    // past the last valid index.
    ASSERT_GE(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_NE(std::string(id.Description).find("reference rasterizer"), std::string::npos) << id.Description;
    EXPECT_EQ(d3d->GetAdapterIdentifier(d3d->GetAdapterCount(), 0, &id), D3DERR_INVALIDCALL);

    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_GT(desktop.Width, 0u);
    const UINT modes = d3d->GetAdapterModeCount(0, desktop.Format);
    // This must stop the test on failure: `modes` is unsigned, so with 0 modes the index `modes -
    // 1` below would wrap to 4294967295.
    ASSERT_GT(modes, 0u);
    D3DDISPLAYMODE mode;
    // Mode indices run from 0 to modes - 1. With 4 modes, index 3 is the last that works and index
    // 4 must give D3DERR_INVALIDCALL.
    ASSERT_EQ(d3d->EnumAdapterModes(0, desktop.Format, modes - 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, desktop.Format);
    EXPECT_EQ(d3d->EnumAdapterModes(0, desktop.Format, modes, &mode), D3DERR_INVALIDCALL);
    EXPECT_NE(d3d->GetAdapterMonitor(0), nullptr);

    D3DCAPS9 caps;
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    // SW is a valid device type that nothing provides here, so the answer is "not available" and
    // not "invalid call", which is kept for bad arguments such as the adapter index above.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.VertexShaderVersion, DWORD(D3DVS_VERSION(3, 0)));
    EXPECT_EQ(caps.PixelShaderVersion, DWORD(D3DPS_VERSION(3, 0)));
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    // This bit marks a reference device that renders nothing, so it must be clear on one that
    // really draws.
    EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
    // Compares the complete mask, so an additional interval bit fails the test just as a missing
    // one does.
    EXPECT_EQ(caps.PresentationIntervals, DWORD(D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE |
                                                D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE |
                                                D3DPRESENT_INTERVAL_FOUR));
    EXPECT_GE(caps.MaxTextureWidth, 4096u);
    EXPECT_GE(caps.MaxTextureHeight, 4096u);
    EXPECT_EQ(d3d->Release(), 0u);
}

// Where an OpenGL context can be made, the host's adapter also offers the hardware device:
// its description then names the GL renderer, and its checks are the driver's.
TEST_F(AdaptersTest, TheHardwareDeviceIsOfferedWhereTheDriverHasOne)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DCAPS9 caps;
    if (d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps) != D3D_OK) {
        // GTEST_SKIP returns from the test at once, so the object has to be released before it.
        d3d->Release();
        GTEST_SKIP() << "no OpenGL 4.5 context here";
    }
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_EQ(caps.PixelShaderVersion, DWORD(D3DPS_VERSION(3, 0)));
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // The reverse of the reference-only test: once the hardware device is offered, the description
    // must no longer contain the reference rasterizer's name.
    EXPECT_EQ(std::string(id.Description).find("reference rasterizer"), std::string::npos) << id.Description;
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop.Format, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3D_OK);
    // What the reference rules refuse, the hardware device refuses too.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
    // The object made under the default options ends here; each option setting below gets an
    // object of its own.
    EXPECT_EQ(d3d->Release(), 0u);

    // --devices=hal leaves the reference device out, --devices=ref the hardware one.
    {
        // The inner block matters: this option's destructor switches both devices back on, so it
        // has to run before `referenceOnly` is constructed. In one common scope `referenceOnly`
        // would be set while this one was still alive.
        DeviceTypesOption hardwareOnly(true, false);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
        EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
        EXPECT_EQ(d3d->Release(), 0u);
    }
    DeviceTypesOption referenceOnly(false, true);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->Release(), 0u);
}

// An adapter with known modes for exact expectations: three in X8R8G8B8, one in R5G6B5, and a
// desktop in X8R8G8B8. It leaves `devices` as it is by default; the check table relies on that
// giving a reference device and no HAL device.
VirtualAdapter TwoFormatAdapter()
{
    VirtualAdapter a;
    a.description = "Virtual adapter";
    a.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // The R5G6B5 mode stands between the X8R8G8B8 ones on purpose for per-format enumeration: 1024
    // x 768 is fourth in this list but has index 2 among the X8R8G8B8 modes.
    a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},
               {800, 600, 75, D3DFMT_X8R8G8B8},
               {640, 480, 60, D3DFMT_R5G6B5},
               {1024, 768, 60, D3DFMT_X8R8G8B8}};
    return a;
}

// One row of the check table. `check` is a plain function pointer, so the lambdas stored in it
// cannot capture anything.
struct CheckCase {
    const char* what;
    HRESULT (*check)(IDirect3D9*);
    HRESULT expected;
};

TEST_F(AdaptersTest, ChecksAnswerWhatTheReferenceDeviceDoes)
{
    d3d9::test::SetAdapters({TwoFormatAdapter()});
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // A constant initialised from an enumerator, so the lambdas below can use its value without
    // capturing it. Making it non-const would stop them from compiling.
    const D3DDEVTYPE R = D3DDEVTYPE_REF;
    // Windowed checks need the adapter format to be the desktop's; full-screen checks need a mode
    // in that format. So R5G6B5 on R5G6B5 is refused windowed, as the desktop is X8R8G8B8, but
    // accepted full-screen through the 640 x 480 mode, and X1R5G5B5 fails full-screen for want of
    // any mode. Adapter 1 is out of range because only one adapter is set. D3DOK_NOAUTOGEN is a
    // success code, so the rows compare exact values and not just SUCCEEDED.
    const CheckCase cases[] = {
        {"windowed X8 on X8", [](IDirect3D9* d) { return d->CheckDeviceType(0, R, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE); }, D3D_OK},
        {"windowed A8 on X8", [](IDirect3D9* d) { return d->CheckDeviceType(0, R, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE); }, D3D_OK},
        {"windowed off the desktop format", [](IDirect3D9* d) { return d->CheckDeviceType(0, R, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE); }, D3DERR_NOTAVAILABLE},
        {"full-screen 565", [](IDirect3D9* d) { return d->CheckDeviceType(0, R, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE); }, D3D_OK},
        {"full-screen mismatch", [](IDirect3D9* d) { return d->CheckDeviceType(0, R, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE); }, D3DERR_NOTAVAILABLE},
        {"full-screen without modes", [](IDirect3D9* d) { return d->CheckDeviceType(0, R, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE); }, D3DERR_NOTAVAILABLE},
        {"HAL absent", [](IDirect3D9* d) { return d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE); }, D3DERR_NOTAVAILABLE},
        {"bad adapter", [](IDirect3D9* d) { return d->CheckDeviceType(1, R, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE); }, D3DERR_INVALIDCALL},
        {"D24S8 depth", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8); }, D3D_OK},
        {"D15S1 depth", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1); }, D3D_OK},
        {"colour as depth", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8); }, D3DERR_NOTAVAILABLE},
        {"depth texture", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16); }, D3DERR_NOTAVAILABLE},
        {"A2R10G10B10 target texture", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A2R10G10B10); }, D3D_OK},
        {"L8 target", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8); }, D3DERR_NOTAVAILABLE},
        {"DXT5 texture", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5); }, D3D_OK},
        {"A4R4G4B4 texture", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4); }, D3D_OK},
        {"P8 texture", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_P8); }, D3DERR_NOTAVAILABLE},
        {"volume texture", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8); }, D3D_OK},
        {"volume target", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8); }, D3DERR_NOTAVAILABLE},
        {"autogen DXT1", [](IDirect3D9* d) { return d->CheckDeviceFormat(0, R, D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_DXT1); }, D3DOK_NOAUTOGEN},
        {"depth match", [](IDirect3D9* d) { return d->CheckDepthStencilMatch(0, R, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24X4S4); }, D3D_OK},
        {"depth match with a texture format", [](IDirect3D9* d) { return d->CheckDepthStencilMatch(0, R, D3DFMT_X8R8G8B8, D3DFMT_L8, D3DFMT_D16); }, D3DERR_NOTAVAILABLE},
        {"conversion", [](IDirect3D9* d) { return d->CheckDeviceFormatConversion(0, R, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5); }, D3D_OK},
    };
    for (const CheckCase& c : cases) EXPECT_EQ(c.check(d3d), c.expected) << c.what;

    // 99 is not a level count that any check here expects, so reading 1 afterwards proves that the
    // call wrote the value.
    DWORD quality = 99;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, R, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &quality), D3D_OK);
    EXPECT_EQ(quality, 1u);
    // The quality pointer is optional: null must be accepted and not treated as a bad argument.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, R, D3DFMT_D16, FALSE, D3DMULTISAMPLE_NONE, nullptr), D3D_OK);
    // 2, 4, 8 and 16 samples, and nonmaskable with a quality level for each count, for
    // render targets and depth buffers that cannot be locked; the same windowed and not.
    struct MultisampleCase {
        D3DFORMAT format;
        int type;
        HRESULT expected;
        DWORD levels;
    };
    // Four formats with the 16 types from 1 to 16 give 64 cases, and the three refused formats
    // below add one each. Every case runs windowed and full-screen, which makes 134 calls.
    std::vector<MultisampleCase> multisampleCases;
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A16B16G16R16F, D3DFMT_D24S8, D3DFMT_D16})
        for (int type = D3DMULTISAMPLE_NONMASKABLE; type <= D3DMULTISAMPLE_16_SAMPLES; ++type) {
            // Type values from 2 upwards are the sample count itself, so type 4 means 4 samples.
            // Type 3 and the other counts in between are valid values that the device does not
            // support.
            const bool counted = type == 2 || type == 4 || type == 8 || type == 16;
            // Type 1 is nonmaskable and reports 4 levels, one for each of the counts 2, 4, 8 and
            // 16. A supported count has a single level. An unsupported one, such as 3, expects
            // D3DERR_NOTAVAILABLE with 0 levels.
            multisampleCases.push_back({format, type, type == 1 || counted ? D3D_OK : D3DERR_NOTAVAILABLE,
                                        type == 1 ? 4u : counted ? 1u : 0u});
        }
    // 4 samples work for the formats above, so a refusal here is due to the format: a depth buffer
    // that can be locked, or one that is no render target.
    for (D3DFORMAT format : {D3DFMT_D16_LOCKABLE, D3DFMT_L8, D3DFMT_DXT1})
        multisampleCases.push_back({format, D3DMULTISAMPLE_4_SAMPLES, D3DERR_NOTAVAILABLE, 0});
    for (const MultisampleCase& c : multisampleCases)
        for (BOOL windowed : {TRUE, FALSE}) {
            // Set again before each call, so a value left by the previous case cannot pass for
            // this one's. A refused check must therefore write 0 as well.
            quality = 99;
            EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, R, c.format, windowed, D3DMULTISAMPLE_TYPE(c.type), &quality),
                      c.expected)
                << c.format << " type " << c.type;
            EXPECT_EQ(quality, c.levels) << c.format << " type " << c.type;
        }
    // 17 is one past the highest sample type, so it is an invalid argument, unlike 3, which is in
    // range but unavailable.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, R, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_TYPE(17), &quality),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdaptersTest, VirtualAdaptersReportTheirModesDevicesAndCaps)
{
    // Starts from the reference caps and changes two of them, so the values read back below can be
    // told apart from the reference device's.
    D3DCAPS9 halCaps = d3d9::test::ReferenceCaps();
    halCaps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE;
    halCaps.DevCaps &= ~DWORD(D3DDEVCAPS_PUREDEVICE);
    VirtualAdapter first = TwoFormatAdapter();
    // The callback receives each check along with the reference device's answer, and what it
    // returns becomes the answer of this HAL device alone.
    first.devices = {VirtualDevice::Hal(halCaps,
                                        [](const d3d9::test::Check& check, HRESULT reference, DWORD*) {
                                            // This device refuses 16-bit back buffers.
                                            if (check.kind == d3d9::test::Check::DeviceType && check.format == D3DFMT_R5G6B5)
                                                return D3DERR_NOTAVAILABLE;
                                            // Passing the reference answer through keeps the other
                                            // checks unchanged, such as the full-screen X8R8G8B8
                                            // one expected to succeed below.
                                            return reference;
                                        }),
                     VirtualDevice::Reference()};
    // Differs from the first adapter in desktop format and has no `devices` set, so the queries
    // for adapter 1 expect a reference device but no HAL device.
    VirtualAdapter second;
    second.description = "Second";
    second.desktop = {800, 600, 0, D3DFMT_R5G6B5};
    second.modes = {{800, 600, 0, D3DFMT_R5G6B5}};
    d3d9::test::SetAdapters({first, second});

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    ASSERT_EQ(d3d->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Second");
    // Unescaped, the name is \\.\DISPLAY2: display names count from 1, while this adapter's index
    // is 1 counting from 0.
    EXPECT_STREQ(id.DeviceName, "\\\\.\\DISPLAY2");
    // Counts are per format: 3 and 1 of the four modes, and 0, not an error, for a format without
    // modes.
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 3u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 1u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X1R5G5B5), 0u);
    D3DDISPLAYMODE mode;
    // Index 1 counts X8R8G8B8 modes only, which gives 800 x 600 at 75 Hz.
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.RefreshRate, 75u);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);

    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.PresentationIntervals, DWORD(D3DPRESENT_INTERVAL_ONE));
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_REF, &caps), D3D_OK);
    // The ordinal has to follow the adapter that was asked for, although no caps were supplied for
    // this one.
    EXPECT_EQ(caps.AdapterOrdinal, 1u);

    // The same check goes to both devices of adapter 0: the callback refuses it for HAL, while the
    // reference device accepts it through the 640 x 480 R5G6B5 mode. This shows that the refusal
    // stays with one device.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
    // Windowed R5G6B5 is accepted here because it is the second adapter's desktop format; on an
    // X8R8G8B8 desktop the same request is refused.
    EXPECT_EQ(d3d->CheckDeviceType(1, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3D_OK);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdaptersTest, AVirtualHalDeviceRunsOnTheReferenceRasterizer)
{
    VirtualAdapter adapter = TwoFormatAdapter();
    // HAL is the only device listed, so creation must work without a reference device on the
    // adapter. The unchanged reference caps include hardware transform and lighting, which the
    // creation flag below asks for.
    adapter.devices = {VirtualDevice::Hal(d3d9::test::ReferenceCaps())};
    d3d9::test::SetAdapters({adapter});
    TestWindow window;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 16, 16);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.hwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    D3DDEVICE_CREATION_PARAMETERS params;
    ASSERT_EQ(device->GetCreationParameters(&params), D3D_OK);
    // The device must report the type it was created as, even though the reference rasterizer does
    // the drawing.
    EXPECT_EQ(params.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    // The device goes before `d3d`, since a Direct3D 9 device keeps a reference to the object that
    // created it; the 0 from the last Release shows that it was given back.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdaptersTest, CreateDeviceFailuresAreInjectedOnceOrAlways)
{
    TestWindow window;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    auto create = [&](IDirect3DDevice9** device) {
        // Built afresh for each attempt, because CreateDevice may write to the parameters and one
        // attempt must not influence the next.
        D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 16, 16);
        return d3d->CreateDevice(0, D3DDEVTYPE_REF, window.hwnd(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device);
    };
    IDirect3DDevice9* device = nullptr;
    // Without the second argument the failure is used up by one call: the first create fails and
    // leaves the pointer null, the second succeeds with the same parameters.
    d3d9::test::FailCreateDevice(D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(create(&device), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(create(&device), D3D_OK);
    EXPECT_EQ(device->Release(), 0u);

    // With `true` the failure stays in force, so both attempts below fail, until it is cleared
    // with S_OK.
    d3d9::test::FailCreateDevice(D3DERR_NOTAVAILABLE, true);
    EXPECT_EQ(create(&device), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(create(&device), D3DERR_NOTAVAILABLE);
    // Needed before the video memory case: the lasting D3DERR_NOTAVAILABLE would otherwise hide
    // the D3DERR_OUTOFVIDEOMEMORY expected there.
    d3d9::test::FailCreateDevice(S_OK);

    // Out of video memory for the swap chain.
    d3d9::test::FailVideoMemoryAfter(0);
    // With a limit of 0 the first video memory allocation already fails. The error has to come
    // back from CreateDevice itself, as the swap chain is made during that call.
    EXPECT_EQ(create(&device), D3DERR_OUTOFVIDEOMEMORY);
    // -1 lifts the limit again.
    d3d9::test::FailVideoMemoryAfter(-1);
    EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace
}  // namespace d3d9test

namespace d3d9test {
namespace {

// Every format the checks accept can really be created.
TEST(FormatChecks, WhatTheChecksAcceptCanBeCreated)
{
    d3d9::test::ScopedTestControl control;
    TestWindow window;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window.hwnd(), 8, 8);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window.hwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    int textures = 0, targets = 0, depths = 0;
    // Tries the low format numbers one by one, including values that name no format, which the
    // checks should simply refuse. It starts at 1 because 0 is D3DFMT_UNKNOWN. The DXT formats are
    // four-character codes far above 200, for example 0x31545844 for DXT1, so they have their own
    // loop below.
    for (DWORD value = 1; value < 200; ++value) {
        const D3DFORMAT f = D3DFORMAT(value);
        if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f))) {
            IDirect3DTexture9* t = nullptr;
            // Zero levels asks for the full mip chain, so an 8 x 8 texture must be created with
            // levels of 8, 4, 2 and 1 pixels in this format.
            EXPECT_EQ(device->CreateTexture(8, 8, 0, 0, f, D3DPOOL_MANAGED, &t, nullptr), D3D_OK) << value;
            // EXPECT_EQ carries on after a failure, so `t` can still be null here.
            if (t) t->Release();
            // Counts the formats that the check accepted, whether or not the creation then worked.
            ++textures;
        }
        if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f))) {
            IDirect3DTexture9* t = nullptr;
            // Direct3D 9 allows render targets only in the default pool, unlike the managed
            // textures above.
            EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, f, D3DPOOL_DEFAULT, &t, nullptr), D3D_OK) << value;
            if (t) t->Release();
            ++targets;
        }
        // Asks about surfaces and creates a surface: the table test above expects depth textures
        // to be refused.
        if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f))) {
            IDirect3DSurface9* s = nullptr;
            EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, f, D3DMULTISAMPLE_NONE, 0, TRUE, &s, nullptr), D3D_OK) << value;
            if (s) s->Release();
            ++depths;
        }
    }
    const DWORD dxt[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
    for (DWORD f : dxt) {
        IDirect3DTexture9* t = nullptr;
        // These are created without asking the check first, so all five must work. The 2 and 1
        // pixel levels of the chain are smaller than a 4 x 4 compression block and are covered
        // too.
        EXPECT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFORMAT(f), D3DPOOL_MANAGED, &t, nullptr), D3D_OK) << f;
        if (t) t->Release();
    }
    // At least the formats the program and D3DX rely on.
    EXPECT_GE(textures, 10);
    // The lower bounds keep the loop from passing emptily: if the checks refused everything,
    // nothing would be created and no expectation inside it would fail.
    EXPECT_GE(targets, 6);
    EXPECT_GE(depths, 6);
    // Direct3D 9 resources hold a reference to their device, so 0 here also shows that every
    // texture and surface above was released.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace
}  // namespace d3d9test
