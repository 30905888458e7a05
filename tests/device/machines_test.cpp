// Enumeration and initial choice on the Direct3D runtime's virtual machines: the exact tree
// and the choices that follow from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d9/test_control.h"
#include "device/display_names.h"
#include "device/initial_choice.h"
#include "tree_text.h"

namespace {

using Texts = std::vector<std::string>;
using d3d9::test::VirtualAdapter;
using d3d9::test::VirtualDevice;

// Takes the reference device's caps and narrows only the present intervals, so a HAL adapter here
// differs from the reference one in its tree just by the intervals it lists.
D3DCAPS9 HalCaps()
{
    D3DCAPS9 caps = d3d9::test::ReferenceCaps();
    // Assigned, not or-ed in: the TWO, THREE and FOUR bits of the reference caps have to go, or
    // the HAL full-screen lines would read like the REF ones.
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    return caps;
}

// Six modes of one format, three sizes at two refresh rates each, deliverable as an adapter's mode
// list. They are neither in order of width nor of refresh rate: 1024x768@75 comes first and
// 800x600@60 last.
std::vector<D3DDISPLAYMODE> Modes(D3DFORMAT format)
{
    std::vector<D3DDISPLAYMODE> modes;
    // The loop variable is a copy, and its refresh rate of 0 is only a start value that the inner
    // loop overwrites before each push.
    for (D3DDISPLAYMODE size : {D3DDISPLAYMODE{1024, 768, 0, format}, D3DDISPLAYMODE{640, 480, 0, format},
                                D3DDISPLAYMODE{800, 600, 0, format}})
        for (UINT refresh : {75u, 60u}) {
            size.RefreshRate = refresh;
            modes.push_back(size);
        }
    return modes;
}

// The tree, one line per adapter, device and combination; combinations show their
// present intervals (the other lists are the same on every machine here).
Texts TreeText(const CDeviceEnumerator& enumerator)
{
    Texts lines;
    for (std::uint32_t a = 0; a < enumerator.adapters->Size(); ++a) {
        const AdapterEntry& adapter = AdapterAt(enumerator, a);
        lines.push_back("adapter " + std::to_string(adapter.ordinal) + " " + adapter.identifier.Description);
        for (std::uint32_t d = 0; d < adapter.devices->Size(); ++d) {
            const DeviceEntry& device = DeviceAt(adapter, d);
            // Skips the 11 characters of "D3DDEVTYPE_", so "D3DDEVTYPE_HAL" is shown as "HAL"; the
            // name must carry that prefix.
            lines.push_back(std::string(" ") + (DeviceTypeName(device.deviceType) + 11));
            Texts combos = ComboTexts(device);
            // The texts stand in the order of the device's combinations, so c serves as the index
            // into both.
            for (std::uint32_t c = 0; c < combos.size(); ++c) {
                std::string line = "  " + combos[c] + ":";
                for (DWORD interval : Values<DWORD>(ComboAt(device, c).presentIntervals))
                    line += std::string(" ") + (PresentIntervalName(interval) + 20);  // after "D3DPRESENT_INTERVAL_"
                lines.push_back(line);
            }
        }
    }
    return lines;
}

// "HAL X8R8G8B8/X8R8G8B8 win 1024x768@60 X8R8G8B8 on 0", or "none".
std::string ChoiceText(const ModeChoice& choice)
{
    // A choice without a combination is a valid result, so this test has to come before device and
    // adapter are dereferenced; with a combination, both must be set as well.
    if (!choice.combo)
        return "none";
    // ComboTexts takes a whole device, so the one chosen combination is put into a temporary entry
    // and its text read back at index 0.
    DeviceEntry holder;
    holder.formatCombos = new CGrowArray(ByReference, 0);
    holder.formatCombos->Append(choice.combo);
    std::string text = std::string(DeviceTypeName(choice.device->deviceType) + 11) + " " + ComboTexts(holder)[0] +
                       " " + ModeText(choice.displayMode) + " on " + std::to_string(choice.adapter->ordinal);
    // The combination is borrowed from the enumerator's tree, so it is taken out of the list again
    // before holder is destroyed.
    holder.formatCombos->Clear();
    return text;
}

// Describes one virtual adapter, which gets a reference device in any case. With hal set, a HAL
// goes in front of it, so device 0 is the HAL and device 1 the reference device, the order the
// expected trees show.
VirtualAdapter Adapter(const char* description, D3DDISPLAYMODE desktop, std::vector<D3DDISPLAYMODE> modes,
                       bool hal)
{
    VirtualAdapter adapter;
    adapter.description = description;
    adapter.desktop = desktop;
    adapter.modes = std::move(modes);
    adapter.devices = {VirtualDevice::Reference()};
    if (hal)
        adapter.devices.insert(adapter.devices.begin(), VirtualDevice::Hal(HalCaps()));
    return adapter;
}

// The runtime behind the enumerator, on virtual adapters.
class Machine {
public:
    // Puts the adapters in place before the runtime interface is created and enumerates at once,
    // so a test only has to look at result. A constructor can't use the ASSERT macros, which
    // return from the function; a null interface is therefore recorded with EXPECT and leaves
    // result at E_FAIL, where the test's own ASSERT_EQ stops.
    explicit Machine(std::vector<VirtualAdapter> adapters)
    {
        d3d9::test::SetAdapters(std::move(adapters));
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        EXPECT_NE(direct3d, nullptr);
        enumerator.SetDirect3D(direct3d);
        // Has to be set before Enumerate runs below to have a say in that enumeration.
        enumerator.needsDepthBuffer = true;
        result = direct3d ? enumerator.Enumerate() : E_FAIL;
    }
    // The body runs before the members are destroyed, so the interface is released while control
    // is still in force.
    ~Machine()
    {
        if (direct3d)
            direct3d->Release();
    }

    // Declared first on purpose of order: it is constructed before the constructor body calls
    // SetAdapters, and destroyed after the enumerator.
    d3d9::test::ScopedTestControl control;
    IDirect3D9* direct3d = nullptr;
    CDeviceEnumerator enumerator;
    HRESULT result = E_FAIL;
};

// The same size and rate as one entry of Modes(D3DFMT_X8R8G8B8), so an adapter with both has a
// full-screen mode that matches its desktop exactly.
const D3DDISPLAYMODE kDesktop32 = {1024, 768, 60, D3DFMT_X8R8G8B8};

TEST(Machines, TreeAndInitialChoice)
{
    // The tree below the adapter line, shared by the cases with a HAL and a 32-bit desktop.
    // DEFAULT is listed although its value is 0 and no caps bit stands for it. TWO, THREE and FOUR
    // appear only for REF in full-screen, since the HAL caps lack them and the windowed lists stop
    // at ONE.
    const Texts hal32Tree = {
        " HAL",
        "  X8R8G8B8/A8R8G8B8 fs: IMMEDIATE DEFAULT ONE",
        "  X8R8G8B8/A8R8G8B8 win: IMMEDIATE DEFAULT ONE",
        "  X8R8G8B8/X8R8G8B8 fs: IMMEDIATE DEFAULT ONE",
        "  X8R8G8B8/X8R8G8B8 win: IMMEDIATE DEFAULT ONE",
        " REF",
        "  X8R8G8B8/A8R8G8B8 fs: IMMEDIATE DEFAULT ONE TWO THREE FOUR",
        "  X8R8G8B8/A8R8G8B8 win: IMMEDIATE DEFAULT ONE",
        "  X8R8G8B8/X8R8G8B8 fs: IMMEDIATE DEFAULT ONE TWO THREE FOUR",
        "  X8R8G8B8/X8R8G8B8 win: IMMEDIATE DEFAULT ONE",
    };
    // Puts the adapter line on top. The tree is taken by value, so hal32Tree stays as it is for
    // the next case.
    auto with = [](std::string head, Texts rest) {
        rest.insert(rest.begin(), std::move(head));
        return rest;
    };
    // The choices are written as ChoiceText gives them. A windowed choice carries the desktop mode
    // itself, even one the adapter doesn't list (1280x1024@60 in the "wide" case), while a
    // full-screen choice is one of the listed modes. An adapter dropped for its small modes
    // doesn't renumber the next, which keeps ordinal 1.
    struct Case {
        const char* name;
        std::vector<VirtualAdapter> adapters;
        Texts tree;
        std::string windowedChoice, fullScreenChoice;
        bool startsWindowed;
    } cases[] = {
        {"one HAL adapter with a 32-bit desktop",
         {Adapter("hal32", kDesktop32, Modes(D3DFMT_X8R8G8B8), true)},
         with("adapter 0 hal32", hal32Tree),
         "HAL X8R8G8B8/X8R8G8B8 win 1024x768@60 X8R8G8B8 on 0",
         "HAL X8R8G8B8/X8R8G8B8 fs 1024x768@60 X8R8G8B8 on 0",
         true},
        {"a 16-bit desktop",
         {Adapter("desktop16", {800, 600, 60, D3DFMT_R5G6B5}, Modes(D3DFMT_R5G6B5), true)},
         {"adapter 0 desktop16", " HAL", "  R5G6B5/R5G6B5 fs: IMMEDIATE DEFAULT ONE",
          "  R5G6B5/R5G6B5 win: IMMEDIATE DEFAULT ONE", " REF",
          "  R5G6B5/R5G6B5 fs: IMMEDIATE DEFAULT ONE TWO THREE FOUR", "  R5G6B5/R5G6B5 win: IMMEDIATE DEFAULT ONE"},
         "HAL R5G6B5/R5G6B5 win 800x600@60 R5G6B5 on 0",
         "HAL R5G6B5/R5G6B5 fs 800x600@60 R5G6B5 on 0",
         true},
        {"an adapter whose modes are all below 640x480, then a usable one",
         {Adapter("small", kDesktop32,
                  {{320, 240, 60, D3DFMT_X8R8G8B8}, {640, 400, 60, D3DFMT_X8R8G8B8}, {512, 384, 60, D3DFMT_R5G6B5}},
                  true),
          Adapter("hal32", kDesktop32, Modes(D3DFMT_X8R8G8B8), true)},
         with("adapter 1 hal32", hal32Tree),
         "HAL X8R8G8B8/X8R8G8B8 win 1024x768@60 X8R8G8B8 on 1",
         "HAL X8R8G8B8/X8R8G8B8 fs 1024x768@60 X8R8G8B8 on 1",
         true},
        {"only a reference device",
         {Adapter("ref", kDesktop32, Modes(D3DFMT_X8R8G8B8), false)},
         {"adapter 0 ref", " REF", "  X8R8G8B8/A8R8G8B8 fs: IMMEDIATE DEFAULT ONE TWO THREE FOUR",
          "  X8R8G8B8/A8R8G8B8 win: IMMEDIATE DEFAULT ONE",
          "  X8R8G8B8/X8R8G8B8 fs: IMMEDIATE DEFAULT ONE TWO THREE FOUR",
          "  X8R8G8B8/X8R8G8B8 win: IMMEDIATE DEFAULT ONE"},
         "REF X8R8G8B8/A8R8G8B8 win 1024x768@60 X8R8G8B8 on 0",  // the first is kept: no HAL replaces it
         "REF X8R8G8B8/A8R8G8B8 fs 1024x768@60 X8R8G8B8 on 0",
         true},
        {"a desktop format outside the allowed list",
         {Adapter("outside", {1024, 768, 60, D3DFMT_A8R8G8B8}, Modes(D3DFMT_X8R8G8B8), true)},
         {"adapter 0 outside", " HAL", "  X8R8G8B8/A8R8G8B8 fs: IMMEDIATE DEFAULT ONE",
          "  X8R8G8B8/X8R8G8B8 fs: IMMEDIATE DEFAULT ONE", " REF",
          "  X8R8G8B8/A8R8G8B8 fs: IMMEDIATE DEFAULT ONE TWO THREE FOUR",
          "  X8R8G8B8/X8R8G8B8 fs: IMMEDIATE DEFAULT ONE TWO THREE FOUR"},
         "none",
         "HAL X8R8G8B8/A8R8G8B8 fs 1024x768@60 X8R8G8B8 on 0",  // no desktop match: the first HAL one stays
         false},
        {"a desktop at refresh rate 0",
         {Adapter("refresh0", {1024, 768, 0, D3DFMT_X8R8G8B8},
                  {{1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8}, {1024, 1024, 60, D3DFMT_X8R8G8B8}},
                  true)},
         with("adapter 0 refresh0", hal32Tree),
         "HAL X8R8G8B8/X8R8G8B8 win 1024x768@0 X8R8G8B8 on 0",
         "HAL X8R8G8B8/X8R8G8B8 fs 1024x1024@60 X8R8G8B8 on 0",  // 60 Hz, 75 Hz, then the same width
         true},
        {"no mode of the desktop's width",
         {Adapter("wide", {1280, 1024, 60, D3DFMT_X8R8G8B8}, Modes(D3DFMT_X8R8G8B8), true)},
         with("adapter 0 wide", hal32Tree),
         "HAL X8R8G8B8/X8R8G8B8 win 1280x1024@60 X8R8G8B8 on 0",
         "HAL X8R8G8B8/X8R8G8B8 fs 640x480@60 X8R8G8B8 on 0",  // the smallest of the format
         true},
    };
    // Each case has its own Machine, so its adapters last for one pass. A failed ASSERT ends the
    // whole test and the later cases don't run; a failed EXPECT goes on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine(c.adapters);
        ASSERT_EQ(machine.result, S_OK);
        EXPECT_EQ(TreeText(machine.enumerator), c.tree);

        DeviceSettings settings;
        ASSERT_EQ(PickInitialSettings(machine.direct3d, machine.enumerator, settings, false), S_OK);
        EXPECT_EQ(ChoiceText(settings.windowedChoice), c.windowedChoice);
        EXPECT_EQ(ChoiceText(settings.fullScreenChoice), c.fullScreenChoice);
        EXPECT_EQ(settings.windowed, c.startsWindowed);
        // The case whose choice is "none" has no windowed combination, and so no interval to
        // check.
        if (settings.windowedChoice.combo) {
            EXPECT_EQ(settings.windowedChoice.presentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_IMMEDIATE));
        }
        // Needs no such guard, because each case in the table has a full-screen choice.
        EXPECT_EQ(settings.fullScreenChoice.presentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT));
    }
}

TEST(Machines, CombinationListsOfTheReferenceRuntime)
{
    Machine machine({Adapter("hal32", kDesktop32, Modes(D3DFMT_X8R8G8B8), true)});
    ASSERT_EQ(machine.result, S_OK);
    const AdapterEntry& adapter = AdapterAt(machine.enumerator, 0);
    EXPECT_STREQ(adapter.identifier.Description, "hal32");
    // Sorted by width, then by refresh rate. Modes hands them over in another order, so this order
    // can't come from the input.
    EXPECT_EQ(ModeTexts(adapter), (Texts{"640x480@60 X8R8G8B8", "640x480@75 X8R8G8B8", "800x600@60 X8R8G8B8",
                                         "800x600@75 X8R8G8B8", "1024x768@60 X8R8G8B8", "1024x768@75 X8R8G8B8"}));
    for (std::uint32_t d = 0; d < adapter.devices->Size(); ++d) {
        const DeviceEntry& device = DeviceAt(adapter, d);
        for (std::uint32_t c = 0; c < device.formatCombos->Size(); ++c) {
            const FormatCombo& combo = ComboAt(device, c);
            EXPECT_EQ(Values<D3DFORMAT>(combo.depthStencilFormats),
                      (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4,
                                              D3DFMT_D32}));
            // The rasterizer's sample counts; every listed depth format takes each of them.
            EXPECT_EQ(Values<D3DMULTISAMPLE_TYPE>(combo.multisampleTypes),
                      (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONMASKABLE,
                                                        D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES,
                                                        D3DMULTISAMPLE_8_SAMPLES, D3DMULTISAMPLE_16_SAMPLES}));
            // Runs parallel to the sample types above: the 4 at index 1 is the number of quality
            // levels of NONMASKABLE, and the other types have one level each.
            EXPECT_EQ(Values<DWORD>(combo.multisampleQualities), (std::vector<DWORD>{1, 4, 1, 1, 1, 1}));
            EXPECT_EQ(combo.conflicts->Size(), 0u);
            // The HAL has the same list as the reference device, because HalCaps changes nothing
            // but the present intervals.
            EXPECT_EQ(Values<VertexProcessingType>(combo.vertexProcessingTypes),
                      (std::vector<VertexProcessingType>{PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}));
        }
    }
}

TEST(Machines, ConflictsAreTheDepthFormatsAChecksHookRefusesASampleCount)
{
    // A HAL with the reference device's answers, except that D16 takes neither 8 nor 16
    // samples and D24X4S4 is not nonmaskable in full-screen operation.
    auto hook = [](const d3d9::test::Check& check, HRESULT reference, DWORD*) {
        // The hook is also asked about other kinds of checks; those keep the reference device's
        // answer, so the combinations and depth formats stay the same.
        if (check.kind != d3d9::test::Check::MultiSampleType)
            return reference;
        const D3DMULTISAMPLE_TYPE type = check.multiSampleType;
        if (check.format == D3DFMT_D16 && (type == D3DMULTISAMPLE_8_SAMPLES || type == D3DMULTISAMPLE_16_SAMPLES))
            return D3DERR_NOTAVAILABLE;
        // The windowed test limits this refusal to full-screen combinations, which is what sets
        // the two expected lists below apart.
        if (check.format == D3DFMT_D24X4S4 && type == D3DMULTISAMPLE_NONMASKABLE && !check.windowed)
            return D3DERR_NOTAVAILABLE;
        return reference;
    };
    // Built without a HAL, so that the one with the hook can be inserted at the front: device 0
    // answers through the hook, device 1 is the plain reference device.
    VirtualAdapter adapter = Adapter("hal32", kDesktop32, Modes(D3DFMT_X8R8G8B8), false);
    adapter.devices.insert(adapter.devices.begin(), VirtualDevice::Hal(HalCaps(), hook));
    Machine machine({adapter});
    ASSERT_EQ(machine.result, S_OK);
    const AdapterEntry& entry = AdapterAt(machine.enumerator, 0);
    // The conflict lists below are addressed by index, so this pins combination 0 as the
    // full-screen one; its windowed twin follows at index 1.
    ASSERT_EQ(ComboTexts(DeviceAt(entry, 0))[0], "X8R8G8B8/A8R8G8B8 fs");
    auto conflictsOf = [&](std::uint32_t device, std::uint32_t combo) {
        Texts texts;
        for (const DSMSConflict& c : Values<DSMSConflict>(ComboAt(DeviceAt(entry, device), combo).conflicts))
            texts.push_back(std::string(FormatName(c.depthStencilFormat, false)) + " " +
                            (MultisampleTypeName(c.multisampleType) + 15));  // after "D3DMULTISAMPLE_"
        return texts;
    };
    // Ordered by depth format first, then by sample type: both D16 refusals precede D24X4S4,
    // although NONMASKABLE comes before 8_SAMPLES in the type list.
    EXPECT_EQ(conflictsOf(0, 0), (Texts{"D16 8_SAMPLES", "D16 16_SAMPLES", "D24X4S4 NONMASKABLE"}));
    // The windowed twin: the hook lets D24X4S4 pass here, so only the two D16 pairs remain.
    EXPECT_EQ(conflictsOf(0, 1), (Texts{"D16 8_SAMPLES", "D16 16_SAMPLES"}));
    // All six sample types keep their entries. The hook refuses them only for certain depth
    // formats, which adds conflicts but takes no type off the combination's list.
    EXPECT_EQ(Values<DWORD>(ComboAt(DeviceAt(entry, 0), 0).multisampleQualities),
              (std::vector<DWORD>{1, 4, 1, 1, 1, 1}));
    EXPECT_TRUE(conflictsOf(1, 0).empty()) << "the reference device itself has none";
}

TEST(Machines, NoAdapterMeansNoUsableDevice)
{
    // An empty machine still enumerates with S_OK and an empty tree; the lack of a device is
    // reported only when the initial settings are picked.
    Machine machine({});
    ASSERT_EQ(machine.result, S_OK);
    EXPECT_EQ(machine.enumerator.adapters->Size(), 0u);
    DeviceSettings settings;
    EXPECT_EQ(PickInitialSettings(machine.direct3d, machine.enumerator, settings, false), kNoUsableDevice);
}

}  // namespace
