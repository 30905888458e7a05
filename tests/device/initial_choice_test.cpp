/*
 * Enumerates made-up adapters through FakeDirect3D, lets the pick functions choose from the
 * resulting tree, and pins the adapter, device, combination and mode that end up in
 * DeviceSettings. The fixture holds the fake, the enumerator and the settings; a test describes
 * its adapters, enumerates, and only then picks, because the picks work on the tree the enumerator
 * built. A choice points at entries of that tree, so it is read while its enumerator still holds
 * them. The last test needs no tree and checks the DeviceSettings accessors on combinations built
 * by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/initial_choice.h"
#include "fake_direct3d.h"
#include "tree_text.h"

namespace {

// With these bits the HAL device ends up with PURE_HARDWARE_VP in the tests below, while the
// reference device, given 0, ends up with SOFTWARE_VP.
const DWORD kHalCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;

// Builds one adapter with a HAL device, a reference device, both or neither. The flags are the
// only source of devices: a type left out makes the fake's checks and caps query fail for it.
FakeAdapter Adapter(D3DDISPLAYMODE desktop, std::vector<D3DDISPLAYMODE> modes, bool hal, bool ref)
{
    FakeAdapter adapter;
    adapter.desktop = desktop;
    adapter.modes = std::move(modes);
    if (hal)
        adapter.devices[D3DDEVTYPE_HAL] = FakeDirect3D::Caps(
            D3DDEVTYPE_HAL, kHalCaps, D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE);
    if (ref)
        adapter.devices[D3DDEVTYPE_REF] = FakeDirect3D::Caps(D3DDEVTYPE_REF, 0, D3DPRESENT_INTERVAL_IMMEDIATE);
    return adapter;
}

const D3DDISPLAYMODE kDesktop32 = {1024, 768, 60, D3DFMT_X8R8G8B8};
// The third entry equals kDesktop32, so an exact desktop mode exists next to one of the same size
// at 75 Hz.
const std::vector<D3DDISPLAYMODE> kModes32 = {
    {640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8},
    {1024, 768, 75, D3DFMT_X8R8G8B8}};

std::string ComboText(const FormatCombo* combo)
{
    if (!combo)
        return "none";
    DeviceEntry device;  // borrow the tree text of one combination
    device.formatCombos = new CGrowArray(ByReference, 0);
    // ComboTexts takes a whole device, so the combination is put alone into a temporary one and
    // its text is the first and only entry.
    device.formatCombos->Append(combo);
    std::string text = ComboTexts(device)[0];
    // The combination still belongs to the enumerator's tree. Emptying the array first means that
    // whatever cleanup follows for the temporary device finds no combination to touch.
    device.formatCombos->Clear();
    return text;
}

class InitialChoice : public ::testing::Test {
protected:
    // The adapters and needsDepthBuffer must be in place before Enumerate runs. A failed ASSERT
    // returns from this helper only, so the calling test carries on after it.
    void Enumerate(std::vector<FakeAdapter> adapters)
    {
        direct3d.adapters = std::move(adapters);
        enumerator.SetDirect3D(&direct3d);
        enumerator.needsDepthBuffer = true;
        ASSERT_EQ(enumerator.Enumerate(), S_OK);
    }
    bool PickWindowed(bool requireHal = false, bool requireRef = false)
    {
        return PickWindowedChoice(&direct3d, enumerator, settings, requireHal, requireRef);
    }
    bool PickFullScreen(bool requireHal = false, bool requireRef = false)
    {
        return PickFullScreenChoice(&direct3d, enumerator, settings, requireHal, requireRef);
    }

    // The enumerator is given a pointer to direct3d. Members are destroyed in reverse order, so
    // declaring direct3d first keeps it alive longer than the enumerator.
    FakeDirect3D direct3d;
    CDeviceEnumerator enumerator;
    DeviceSettings settings;
};

TEST_F(InitialChoice, HalWith32BitDesktop)
{
    Enumerate({Adapter(kDesktop32, kModes32, true, true)});
    ASSERT_TRUE(PickWindowed());
    EXPECT_TRUE(settings.windowed);
    const ModeChoice& windowed = settings.windowedChoice;
    EXPECT_EQ(ComboText(windowed.combo), "X8R8G8B8/X8R8G8B8 win");  // the exact one replaces A8R8G8B8
    EXPECT_EQ(windowed.adapter, &AdapterAt(enumerator, 0));
    EXPECT_EQ(windowed.device->deviceType, D3DDEVTYPE_HAL);
    // A windowed choice takes the desktop's own mode.
    EXPECT_EQ(ModeText(windowed.displayMode), "1024x768@60 X8R8G8B8");
    // D16 is the first of the depth formats that the fake accepts.
    EXPECT_EQ(windowed.depthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(windowed.multisampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(windowed.multisampleQuality, 0u);
    EXPECT_EQ(windowed.vertexProcessing, PURE_HARDWARE_VP);
    EXPECT_EQ(windowed.presentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_IMMEDIATE));

    // The full-screen pick fills the other half of the settings and turns windowed off. It also
    // takes the DEFAULT present interval where the windowed pick took IMMEDIATE.
    ASSERT_TRUE(PickFullScreen());
    EXPECT_FALSE(settings.windowed);
    const ModeChoice& fullScreen = settings.fullScreenChoice;
    EXPECT_EQ(ComboText(fullScreen.combo), "X8R8G8B8/X8R8G8B8 fs");
    EXPECT_EQ(ModeText(fullScreen.displayMode), "1024x768@60 X8R8G8B8");
    EXPECT_EQ(fullScreen.presentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT));

    // Both halves are usable here, so the last argument alone decides the start: false ends
    // windowed, true ends full screen.
    EXPECT_EQ(PickInitialSettings(&direct3d, enumerator, settings, false), S_OK);
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(PickInitialSettings(&direct3d, enumerator, settings, true), S_OK);
    EXPECT_FALSE(settings.windowed);
}

TEST_F(InitialChoice, SixteenBitDesktop)
{
    // The fake's default check lets an R5G6B5 display take only an R5G6B5 back buffer, and that
    // format is not one it multisamples, so NONE is the only type on offer.
    Enumerate({Adapter({800, 600, 60, D3DFMT_R5G6B5}, {{800, 600, 60, D3DFMT_R5G6B5}}, true, false)});
    ASSERT_TRUE(PickWindowed());
    EXPECT_EQ(ComboText(settings.windowedChoice.combo), "R5G6B5/R5G6B5 win");
    EXPECT_EQ(settings.windowedChoice.multisampleType, D3DMULTISAMPLE_NONE);
}

TEST_F(InitialChoice, DesktopFormatOutsideTheAllowedListStartsFullScreen)
{
    // The modes are all X8R8G8B8, so no combination can match the R8G8B8 desktop and the windowed
    // pick returns false. PickInitialSettings then still succeeds by going full screen, even
    // though its last argument is false.
    Enumerate({Adapter({1024, 768, 60, D3DFMT_R8G8B8}, kModes32, true, false)});
    EXPECT_FALSE(PickWindowed());
    EXPECT_EQ(PickInitialSettings(&direct3d, enumerator, settings, false), S_OK);
    EXPECT_FALSE(settings.windowed);
    // No combination matches the desktop, so the first HAL one stays; its mode has the desktop's size.
    EXPECT_EQ(ComboText(settings.fullScreenChoice.combo), "X8R8G8B8/A8R8G8B8 fs");
    EXPECT_EQ(ModeText(settings.fullScreenChoice.displayMode), "1024x768@60 X8R8G8B8");
}

TEST_F(InitialChoice, OnlyAReferenceDevice)
{
    Enumerate({Adapter(kDesktop32, kModes32, false, true)});
    ASSERT_TRUE(PickWindowed());
    EXPECT_EQ(ComboText(settings.windowedChoice.combo), "X8R8G8B8/A8R8G8B8 win");  // first taken, kept
    EXPECT_EQ(settings.windowedChoice.vertexProcessing, SOFTWARE_VP);
    ASSERT_TRUE(PickFullScreen());
    EXPECT_EQ(ComboText(settings.fullScreenChoice.combo), "X8R8G8B8/A8R8G8B8 fs");
    // A requirement is strict: asking for HAL fails on an adapter that has only a reference
    // device, although the unrestricted pick accepted that device.
    EXPECT_FALSE(PickWindowed(true, false));
    EXPECT_TRUE(PickWindowed(false, true));
}

// Both devices are present, so an unrestricted pick would take HAL. Requiring the reference device
// overrides that, and the combination is then the first one, A8R8G8B8, because the exact back
// buffer replaces an earlier choice only on HAL.
TEST_F(InitialChoice, DeviceTypeRequirements)
{
    Enumerate({Adapter(kDesktop32, kModes32, true, true)});
    ASSERT_TRUE(PickWindowed(false, true));
    EXPECT_EQ(settings.windowedChoice.device->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(ComboText(settings.windowedChoice.combo), "X8R8G8B8/A8R8G8B8 win");
    ASSERT_TRUE(PickFullScreen(true, false));
    EXPECT_EQ(settings.fullScreenChoice.device->deviceType, D3DDEVTYPE_HAL);
    EXPECT_FALSE(PickFullScreen(true, true));  // no device is both
}

TEST_F(InitialChoice, FullScreenDisplayMode)
{
    // Each case pairs a desktop and a mode list with the mode expected from them. In the first,
    // the desktop reports 0 Hz, which equals none of the listed modes, so the walk runs to the end
    // of the list.
    struct Case {
        D3DDISPLAYMODE desktop;
        std::vector<D3DDISPLAYMODE> modes;
        const char* chosen;
    } cases[] = {
        // Rule 2 takes 60 Hz then 75 Hz; rule 3 then takes the wider mode of the same width.
        {{1024, 768, 0, D3DFMT_X8R8G8B8},
         {{1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8}, {1024, 1024, 60, D3DFMT_X8R8G8B8}},
         "1024x1024@60 X8R8G8B8"},
        // The desktop's own mode stops the walk.
        {{1024, 768, 75, D3DFMT_X8R8G8B8},
         {{1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8}, {1024, 768, 85, D3DFMT_X8R8G8B8},
          {1024, 1024, 60, D3DFMT_X8R8G8B8}},
         "1024x768@75 X8R8G8B8"},
        // No mode of the desktop's width: the smallest of the format.
        {{1280, 1024, 60, D3DFMT_X8R8G8B8},
         {{800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 75, D3DFMT_X8R8G8B8}, {1600, 1200, 60, D3DFMT_X8R8G8B8}},
         "640x480@75 X8R8G8B8"},
        // Modes of other formats are not looked at.
        {{1024, 768, 60, D3DFMT_X8R8G8B8}, {{1024, 768, 60, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_X8R8G8B8}},
         "800x600@60 X8R8G8B8"},
    };
    // Each case gets its own enumerator, while settings is shared and overwritten by each pick.
    // The result is checked inside the loop body because settings points into the tree of e, which
    // ends with the iteration. The desktop's text tells which case failed.
    for (const Case& c : cases) {
        CDeviceEnumerator e;
        direct3d.adapters = {Adapter(c.desktop, c.modes, true, false)};
        e.SetDirect3D(&direct3d);
        ASSERT_EQ(e.Enumerate(), S_OK);
        ASSERT_TRUE(PickFullScreenChoice(&direct3d, e, settings, false, false));
        EXPECT_EQ(ModeText(settings.fullScreenChoice.displayMode), c.chosen) << ModeText(c.desktop);
    }
}

TEST_F(InitialChoice, AdaptersCompeteByTheirOwnDesktops)
{
    // Adapter 0: HAL, desktop in a format without modes, R5G6B5 modes. Adapter 1: HAL,
    // 32-bit desktop, whose device refuses the exact X8R8G8B8 back buffer.
    FakeAdapter first = Adapter({1024, 768, 60, D3DFMT_R8G8B8}, {{1024, 768, 60, D3DFMT_R5G6B5}}, true, false);
    FakeAdapter second = Adapter(kDesktop32, kModes32, true, false);
    // This must be set before Enumerate, which asks it while building the tree. Adapter 0 gets
    // R5G6B5/R5G6B5 only, and adapter 1 gets X8R8G8B8/A8R8G8B8 only.
    direct3d.deviceType = [](UINT adapter, D3DDEVTYPE, D3DFORMAT af, D3DFORMAT bb, BOOL) {
        return adapter == 0 ? bb == af : (af == D3DFMT_X8R8G8B8 && bb == D3DFMT_A8R8G8B8);
    };
    Enumerate({first, second});

    ASSERT_TRUE(PickFullScreen());
    EXPECT_EQ(settings.fullScreenChoice.adapter->ordinal, 1u);  // a desktop match replaces a non-match
    EXPECT_EQ(ComboText(settings.fullScreenChoice.combo), "X8R8G8B8/A8R8G8B8 fs");
    EXPECT_EQ(ModeText(settings.fullScreenChoice.displayMode), "1024x768@60 X8R8G8B8");  // adapter 1's desktop
    EXPECT_FALSE(PickWindowed());  // the primary desktop's format has no combination on any adapter

    // Windowed combinations of any adapter qualify when they match the primary desktop.
    FakeAdapter primary = Adapter(kDesktop32, kModes32, false, true);
    // Its own desktop is R5G6B5, but its modes are X8R8G8B8 like the primary desktop. That is
    // enough for a windowed match, and its HAL device then beats the reference device of adapter
    // 0.
    FakeAdapter other = Adapter({800, 600, 60, D3DFMT_R5G6B5}, kModes32, true, false);
    // Brings back the default check so that the exact X8R8G8B8 back buffer is accepted again. The
    // function is copied and its lambda captures nothing, so it outlives the temporary fake.
    direct3d.deviceType = FakeDirect3D().deviceType;
    Enumerate({primary, other});
    ASSERT_TRUE(PickWindowed());
    EXPECT_EQ(settings.windowedChoice.adapter->ordinal, 1u);
    EXPECT_EQ(ComboText(settings.windowedChoice.combo), "X8R8G8B8/X8R8G8B8 win");
    EXPECT_EQ(ModeText(settings.windowedChoice.displayMode), "1024x768@60 X8R8G8B8");  // the primary desktop
}

TEST_F(InitialChoice, NothingUsableLeavesTheRecordAlone)
{
    // An empty machine still enumerates with S_OK; the failure comes only from the pick. The
    // values set next are markers that the failed pick must not overwrite.
    Enumerate({});
    settings.windowed = true;
    settings.windowedChoice.presentInterval = 77;
    settings.fullScreenChoice.depthStencilFormat = D3DFMT_D32;
    EXPECT_EQ(PickInitialSettings(&direct3d, enumerator, settings, false), kNoUsableDevice);
    // Pins the numeric value of the code. The literal is unsigned and HRESULT is signed, hence the
    // cast.
    EXPECT_EQ(kNoUsableDevice, static_cast<HRESULT>(0x82000003));
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(settings.windowedChoice.presentInterval, 77u);
    EXPECT_EQ(settings.fullScreenChoice.depthStencilFormat, D3DFMT_D32);
    EXPECT_EQ(settings.windowedChoice.combo, nullptr);
}

TEST_F(InitialChoice, WithoutDepthBufferTheDepthFormatIsNotSet)
{
    // The fixture's Enumerate would turn needsDepthBuffer on, so the steps are written out here
    // without it.
    direct3d.adapters = {Adapter(kDesktop32, kModes32, true, false)};
    enumerator.SetDirect3D(&direct3d);
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    // The fake does not accept D32 as a depth format, so finding it afterwards proves that the
    // pick left the field alone.
    settings.windowedChoice.depthStencilFormat = D3DFMT_D32;
    settings.fullScreenChoice.depthStencilFormat = D3DFMT_D32;
    ASSERT_EQ(PickInitialSettings(&direct3d, enumerator, settings, false), S_OK);
    EXPECT_EQ(settings.windowedChoice.depthStencilFormat, D3DFMT_D32);
    EXPECT_EQ(settings.fullScreenChoice.depthStencilFormat, D3DFMT_D32);
}

TEST(DeviceSettingsTest, AccessorsFollowTheCurrentHalf)
{
    // The two combinations differ in each field set here, so an accessor that reads the wrong half
    // gives a visibly wrong value.
    FormatCombo windowedCombo, fullScreenCombo;
    windowedCombo.adapterOrdinal = 0;
    windowedCombo.deviceType = D3DDEVTYPE_REF;
    windowedCombo.backBufferFormat = D3DFMT_X8R8G8B8;
    fullScreenCombo.adapterOrdinal = 1;
    fullScreenCombo.deviceType = D3DDEVTYPE_HAL;
    fullScreenCombo.backBufferFormat = D3DFMT_R5G6B5;

    DeviceSettings settings;
    settings.windowedChoice.combo = &windowedCombo;
    settings.windowedChoice.displayMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    settings.fullScreenChoice.combo = &fullScreenCombo;
    settings.fullScreenChoice.displayMode = {640, 480, 75, D3DFMT_R5G6B5};

    // The flag picks the half that the setters write to, so it has to be set before them. All five
    // values go into fullScreenChoice.
    settings.windowed = false;
    settings.SetCurrentDepthStencilFormat(D3DFMT_D24S8);
    settings.SetCurrentMultisampleType(D3DMULTISAMPLE_4_SAMPLES);
    settings.SetCurrentMultisampleQuality(3);
    settings.SetCurrentVertexProcessing(HARDWARE_VP);
    settings.SetCurrentPresentInterval(D3DPRESENT_INTERVAL_TWO);
    EXPECT_EQ(&settings.CurrentChoice(), &settings.fullScreenChoice);
    EXPECT_EQ(settings.CurrentCombo(), &fullScreenCombo);
    EXPECT_EQ(settings.CurrentAdapterOrdinal(), 1u);
    EXPECT_EQ(settings.CurrentDeviceType(), D3DDEVTYPE_HAL);
    EXPECT_EQ(settings.CurrentBackBufferFormat(), D3DFMT_R5G6B5);
    EXPECT_EQ(settings.CurrentDisplayMode().RefreshRate, 75u);
    EXPECT_EQ(settings.CurrentDepthStencilFormat(), D3DFMT_D24S8);
    EXPECT_EQ(settings.CurrentMultisampleType(), D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(settings.CurrentMultisampleQuality(), 3u);
    EXPECT_EQ(settings.CurrentVertexProcessing(), HARDWARE_VP);
    EXPECT_EQ(settings.CurrentPresentInterval(), static_cast<DWORD>(D3DPRESENT_INTERVAL_TWO));

    settings.windowed = true;  // the other half is untouched by the setters
    EXPECT_EQ(settings.CurrentDeviceType(), D3DDEVTYPE_REF);
    EXPECT_EQ(settings.CurrentBackBufferFormat(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.CurrentDisplayMode().Width, 1024u);
    // These are defaults: the windowed half was given only a combination and a display mode.
    EXPECT_EQ(settings.CurrentDepthStencilFormat(), D3DFMT_UNKNOWN);
    EXPECT_EQ(settings.CurrentMultisampleType(), D3DMULTISAMPLE_NONE);
    EXPECT_EQ(settings.CurrentVertexProcessing(), SOFTWARE_VP);

    DeviceSettings copy = settings;  // copies as a whole, pointers included
    EXPECT_EQ(copy.fullScreenChoice.combo, &fullScreenCombo);
    EXPECT_EQ(copy.fullScreenChoice.multisampleQuality, 3u);

    DeviceSettings empty;  // an unfilled half reads as zeros
    EXPECT_EQ(empty.CurrentCombo(), nullptr);
    // An ordinal of 0 is also what a real first adapter gives, so only the null combination tells
    // an unfilled half apart.
    EXPECT_EQ(empty.CurrentAdapterOrdinal(), 0u);
    EXPECT_EQ(empty.CurrentBackBufferFormat(), D3DFMT_UNKNOWN);
}

}  // namespace
