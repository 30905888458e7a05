/*
 * Runs the device enumerator against a fake Direct3D runtime and checks the tree it builds:
 * adapters, their modes and devices, and for each device the format combinations with their depth,
 * multisample, vertex processing and interval lists. A test first shapes the fake (modes, caps,
 * callbacks), then sets the requirements on the enumerator, calls Enumerate and reads the tree
 * through helpers such as AdapterAt, DeviceAt and ComboAt. Entries left without usable children
 * are expected to vanish from the tree while the call still returns S_OK. Further tests cover
 * runtime failures, failed allocations and repeated enumeration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_direct3d.h"
#include "tree_text.h"

namespace {

using Texts = std::vector<std::string>;

// Pure device and hardware transform are both set, because the pure type is offered only when the
// hardware bit is there too.
const DWORD kHalCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
// THREE and FOUR are left out so that the tests can tell intervals taken from the caps from a
// fixed list.
const DWORD kHalIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO;

// One adapter with a 32-bit desktop, modes in two allowed formats (given unsorted, some
// too small), a pure hardware device and a reference device; no software device.
FakeAdapter TypicalAdapter()
{
    FakeAdapter adapter;
    // Six of the nine modes survive: 320x240 and 640x400 are too small, and A8R8G8B8 is a
    // back-buffer format here but not an allowed adapter format.
    adapter.modes = {
        {800, 600, 60, D3DFMT_X8R8G8B8},  {640, 480, 75, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5},
        {640, 480, 60, D3DFMT_X8R8G8B8},  {1024, 768, 60, D3DFMT_X8R8G8B8}, {320, 240, 60, D3DFMT_X8R8G8B8},
        {640, 400, 60, D3DFMT_X8R8G8B8},  {800, 600, 60, D3DFMT_R5G6B5},    {1024, 768, 60, D3DFMT_A8R8G8B8},
    };
    adapter.devices[D3DDEVTYPE_HAL] = FakeDirect3D::Caps(D3DDEVTYPE_HAL, kHalCaps, kHalIntervals);
    // With no device caps the reference device can offer software vertex processing only.
    adapter.devices[D3DDEVTYPE_REF] = FakeDirect3D::Caps(D3DDEVTYPE_REF, 0, D3DPRESENT_INTERVAL_IMMEDIATE);
    return adapter;
}

// The enumerator holds the address of the fixture's own fake, so a test can change direct3d after
// SetUp and the next Enumerate sees it. direct3d is declared first and is therefore destroyed
// last, after the enumerator that points to it.
class EnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        direct3d.adapters = {TypicalAdapter()};
        enumerator.SetDirect3D(&direct3d);
        enumerator.needsDepthBuffer = true;
    }

    FakeDirect3D direct3d;
    CDeviceEnumerator enumerator;
};

// Covers the whole tree for one adapter, where order matters as much as content. Modes sort by
// size, then format, then refresh rate, so 640x480@75 X8R8G8B8 comes before 640x480@60 R5G6B5.
// Combinations go by adapter format, then back buffer, with full-screen before windowed.
TEST_F(EnumeratorTest, BuildsTheTreeInOrder)
{
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(Values<D3DFORMAT>(enumerator.allowedAdapterFormats),
              (std::vector<D3DFORMAT>{D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10}));
    ASSERT_EQ(enumerator.adapters->Size(), 1u);
    AdapterEntry& adapter = AdapterAt(enumerator, 0);
    EXPECT_STREQ(adapter.identifier.Description, "Fake adapter");
    EXPECT_EQ(ModeTexts(adapter), (Texts{"640x480@60 X8R8G8B8", "640x480@75 X8R8G8B8", "640x480@60 R5G6B5",
                                         "800x600@60 X8R8G8B8", "800x600@60 R5G6B5", "1024x768@60 X8R8G8B8"}));
    EXPECT_EQ(DeviceTexts(adapter), (Texts{"HAL", "REF"}));  // the software device's caps query fails

    DeviceEntry& hal = DeviceAt(adapter, 0);
    EXPECT_EQ(hal.caps.DevCaps, kHalCaps);
    EXPECT_EQ(ComboTexts(hal), (Texts{"X8R8G8B8/A8R8G8B8 fs", "X8R8G8B8/A8R8G8B8 win", "X8R8G8B8/X8R8G8B8 fs",
                                      "X8R8G8B8/X8R8G8B8 win", "R5G6B5/R5G6B5 fs", "R5G6B5/R5G6B5 win"}));

    const FormatCombo& fullScreen = ComboAt(hal, 0);
    EXPECT_EQ(fullScreen.adapterOrdinal, 0u);
    EXPECT_EQ(fullScreen.deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(Values<D3DFORMAT>(fullScreen.depthStencilFormats),
              (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}));
    EXPECT_EQ(Values<D3DMULTISAMPLE_TYPE>(fullScreen.multisampleTypes),
              (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES}));
    // One entry for each multisample type above, in the same order: 1 level for NONE, 2 for two
    // samples.
    EXPECT_EQ(Values<DWORD>(fullScreen.multisampleQualities), (std::vector<DWORD>{1, 2}));
    // A conflict is a depth format and a sample type that are each listed but cannot be used
    // together. Of the 3 x 2 pairs here only D16 with two samples is refused; both stay in their
    // own lists.
    std::vector<DSMSConflict> conflicts = Values<DSMSConflict>(fullScreen.conflicts);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].depthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(conflicts[0].multisampleType, D3DMULTISAMPLE_2_SAMPLES);
    // MIXED_VP is absent although the device has hardware transform: it has to be asked for with
    // allowMixedVertexProcessing.
    EXPECT_EQ(Values<VertexProcessingType>(fullScreen.vertexProcessingTypes),
              (std::vector<VertexProcessingType>{PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}));
    // DEFAULT is 0 and so has no bit in the caps; it is listed whatever the device reports, as the
    // reference device below also shows.
    EXPECT_EQ(Values<DWORD>(fullScreen.presentIntervals),
              (std::vector<DWORD>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
                                  D3DPRESENT_INTERVAL_TWO}));
    // Windowed: never TWO, THREE or FOUR.
    EXPECT_EQ(Values<DWORD>(ComboAt(hal, 1).presentIntervals),
              (std::vector<DWORD>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}));
    // 16-bit surfaces multisample only NONE here, so nothing conflicts.
    EXPECT_EQ(ComboAt(hal, 4).multisampleTypes->Size(), 1u);
    EXPECT_EQ(ComboAt(hal, 4).conflicts->Size(), 0u);

    DeviceEntry& ref = DeviceAt(adapter, 1);
    EXPECT_EQ(ComboTexts(ref), ComboTexts(hal));
    EXPECT_EQ(Values<VertexProcessingType>(ComboAt(ref, 0).vertexProcessingTypes),
              (std::vector<VertexProcessingType>{SOFTWARE_VP}));
    EXPECT_EQ(Values<DWORD>(ComboAt(ref, 0).presentIntervals),
              (std::vector<DWORD>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT}));
}

TEST_F(EnumeratorTest, DisplayModeFilters)
{
    FakeAdapter small = TypicalAdapter();
    // Each mode misses the 640x480 minimum, the last two by a single pixel in one direction, so
    // both limits are tested on their own.
    small.modes = {{320, 240, 60, D3DFMT_X8R8G8B8}, {639, 480, 60, D3DFMT_X8R8G8B8}, {640, 479, 60, D3DFMT_R5G6B5}};
    FakeAdapter sixteenBit = TypicalAdapter();
    // The desktop is R5G6B5, yet windowed combinations are expected for X1R5G5B5 as well: they
    // follow the adapter's recorded modes, not the current desktop format.
    sixteenBit.desktop = {800, 600, 60, D3DFMT_R5G6B5};
    sixteenBit.modes = {{800, 600, 60, D3DFMT_R5G6B5}, {640, 480, 60, D3DFMT_X1R5G5B5}};
    direct3d.adapters = {small, sixteenBit};

    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    ASSERT_EQ(enumerator.adapters->Size(), 1u);  // no mode of the small one is recorded: it is left out
    AdapterEntry& adapter = AdapterAt(enumerator, 0);
    // The ordinal stays the runtime's adapter number and is not the position in the list: this
    // entry is at index 0 but has ordinal 1.
    EXPECT_EQ(adapter.ordinal, 1u);
    EXPECT_EQ(ModeTexts(adapter), (Texts{"640x480@60 X1R5G5B5", "800x600@60 R5G6B5"}));
    // Adapter formats in allowed order: X1R5G5B5 before R5G6B5.
    EXPECT_EQ(ComboTexts(DeviceAt(adapter, 0)),
              (Texts{"X1R5G5B5/X1R5G5B5 fs", "X1R5G5B5/X1R5G5B5 win", "R5G6B5/R5G6B5 fs", "R5G6B5/R5G6B5 win"}));

    CDeviceEnumerator strict;
    strict.SetDirect3D(&direct3d);
    strict.minColorBits = 8;  // 5-bit formats no longer qualify
    ASSERT_EQ(strict.Enumerate(), S_OK);
    // Finding nothing suitable is a success with an empty list, so a caller has to look at the
    // size as well as the result.
    EXPECT_EQ(strict.adapters->Size(), 0u);
}

TEST_F(EnumeratorTest, BackBufferAndOperationFilters)
{
    // The fake now accepts every pairing of formats, so whatever is missing from the results was
    // removed by the enumerator's own settings.
    direct3d.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) { return true; };
    direct3d.adapters[0].modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
    direct3d.adapters[0].devices.erase(D3DDEVTYPE_REF);
    enumerator.needsDepthBuffer = false;
    // One alpha bit is enough to drop X8R8G8B8, R5G6B5 and X1R5G5B5, while A1R5G5B5 just passes.
    enumerator.minAlphaBits = 1;
    enumerator.windowedOnly = true;
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(ComboTexts(DeviceAt(AdapterAt(enumerator, 0), 0)),
              (Texts{"X8R8G8B8/A8R8G8B8 win", "X8R8G8B8/A2R10G10B10 win", "X8R8G8B8/A1R5G5B5 win"}));

    CDeviceEnumerator fullScreen;
    fullScreen.SetDirect3D(&direct3d);
    fullScreen.fullScreenOnly = true;
    ASSERT_EQ(fullScreen.Enumerate(), S_OK);
    EXPECT_EQ(ComboTexts(DeviceAt(AdapterAt(fullScreen, 0), 0)),
              (Texts{"X8R8G8B8/A8R8G8B8 fs", "X8R8G8B8/X8R8G8B8 fs", "X8R8G8B8/A2R10G10B10 fs",
                     "X8R8G8B8/R5G6B5 fs", "X8R8G8B8/A1R5G5B5 fs", "X8R8G8B8/X1R5G5B5 fs"}));
}

// Each row changes one requirement from the first. A minimum of 24 depth bits drops D16, one
// stencil bit leaves only D24S8, and without a depth buffer the list is empty whatever the
// minimums say.
TEST_F(EnumeratorTest, DepthStencilRequirements)
{
    struct Case {
        bool needsDepthBuffer;
        UINT minDepthBits, minStencilBits;
        bool matchD24X8;
        std::vector<D3DFORMAT> expected;
    } cases[] = {
        {true, 15, 0, true, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}},
        {true, 24, 0, true, {D3DFMT_D24X8, D3DFMT_D24S8}},
        {true, 15, 1, true, {D3DFMT_D24S8}},
        {true, 15, 0, false, {D3DFMT_D16, D3DFMT_D24S8}},  // the depth/stencil match fails for D24X8
        {false, 15, 0, true, {}},
    };
    for (const Case& c : cases) {
        direct3d.depthMatch = [&](D3DFORMAT, D3DFORMAT, D3DFORMAT format) {
            return c.matchD24X8 || format != D3DFMT_D24X8;
        };
        CDeviceEnumerator e;
        e.SetDirect3D(&direct3d);
        e.needsDepthBuffer = c.needsDepthBuffer;
        e.minDepthBits = c.minDepthBits;
        e.minStencilBits = c.minStencilBits;
        ASSERT_EQ(e.Enumerate(), S_OK);
        const FormatCombo& combo = ComboAt(DeviceAt(AdapterAt(e, 0), 0), 0);
        EXPECT_EQ(Values<D3DFORMAT>(combo.depthStencilFormats), c.expected);
        if (!c.needsDepthBuffer) {
            EXPECT_EQ(combo.conflicts->Size(), 0u);
        }
    }

    // With no usable depth format nothing survives when one is needed, and everything when not.
    direct3d.depthFormat = [](D3DDEVTYPE, D3DFORMAT, D3DFORMAT) { return false; };
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(enumerator.adapters->Size(), 0u);
    enumerator.needsDepthBuffer = false;
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    // The same six combinations as in the full tree: depth support plays no part once no depth
    // buffer is needed.
    EXPECT_EQ(ComboTexts(DeviceAt(AdapterAt(enumerator, 0), 0)).size(), 6u);
}

// One call of the validate function as it was received. The caps pointer leads into the
// enumerator's tree, so it may be compared only while that enumerator is alive.
struct ValidateCall {
    const D3DCAPS9* caps;
    VertexProcessingType type;
    D3DFORMAT backBuffer;
};
std::vector<ValidateCall> validateCalls;
bool refuseSoftware = false;

// Accepts every type except SOFTWARE_VP while refuseSoftware is set. As a plain function it
// carries no state of its own, which is why the log and the switch are at namespace scope.
bool RecordingValidate(const D3DCAPS9* caps, VertexProcessingType type, D3DFORMAT backBuffer)
{
    validateCalls.push_back({caps, type, backBuffer});
    return !(refuseSoftware && type == SOFTWARE_VP);
}

// Checks which types are offered to the validate function, in what order and with what arguments.
// The single mode format gives a full-screen and a windowed combination, so the log holds the
// expected sequence twice.
TEST_F(EnumeratorTest, VertexProcessingAsksTheValidateFunction)
{
    struct Case {
        DWORD devCaps;
        bool allowMixed;
        std::vector<VertexProcessingType> asked;
    } cases[] = {
        {0, false, {SOFTWARE_VP}},
        {0, true, {SOFTWARE_VP}},
        {D3DDEVCAPS_PUREDEVICE, true, {SOFTWARE_VP}},  // pure without hardware T&L counts for nothing
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, false, {HARDWARE_VP, SOFTWARE_VP}},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, true, {HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
        {kHalCaps, true, {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
    };
    direct3d.adapters[0].modes = {{640, 480, 60, D3DFMT_R5G6B5}};  // one format: two combinations
    direct3d.adapters[0].devices.erase(D3DDEVTYPE_REF);
    for (const Case& c : cases) {
        direct3d.adapters[0].devices[D3DDEVTYPE_HAL].DevCaps = c.devCaps;
        CDeviceEnumerator e;
        e.SetDirect3D(&direct3d);
        e.validateDevice = RecordingValidate;
        e.allowMixedVertexProcessing = c.allowMixed;
        validateCalls.clear();
        ASSERT_EQ(e.Enumerate(), S_OK);
        const DeviceEntry& device = DeviceAt(AdapterAt(e, 0), 0);
        ASSERT_EQ(validateCalls.size(), 2 * c.asked.size());  // per combination, once per type
        for (std::size_t i = 0; i < validateCalls.size(); ++i) {
            // The modulo restarts the sequence for the second combination: with four types there
            // are eight calls, and call 5 must be asked[1], HARDWARE_VP.
            EXPECT_EQ(validateCalls[i].type, c.asked[i % c.asked.size()]);
            // Compares addresses, not contents: the function must be given the caps stored in the
            // tree, and that entry must not have moved since the call.
            EXPECT_EQ(validateCalls[i].caps, &device.caps);
            EXPECT_EQ(validateCalls[i].backBuffer, D3DFMT_R5G6B5);
        }
        EXPECT_EQ(Values<VertexProcessingType>(ComboAt(device, 1).vertexProcessingTypes), c.asked);
    }

    // A refusal removes the type; a combination left without any is dropped.
    refuseSoftware = true;
    // With no caps only SOFTWARE_VP is asked for, so its refusal empties both combinations, then
    // the device, then the adapter.
    direct3d.adapters[0].devices[D3DDEVTYPE_HAL].DevCaps = 0;
    enumerator.validateDevice = RecordingValidate;
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(enumerator.adapters->Size(), 0u);
    refuseSoftware = false;
}

TEST_F(EnumeratorTest, RuntimeFailures)
{
    CDeviceEnumerator withoutRuntime;
    // Without a SetDirect3D call there is no runtime to ask, which is an error, unlike a runtime
    // that reports no adapters.
    EXPECT_EQ(withoutRuntime.Enumerate(), E_FAIL);

    // A failed identifier leaves the adapter, described by nothing; a mode the runtime
    // cannot describe is not recorded.
    direct3d.adapters[0].identifierFails = true;
    direct3d.adapters[0].failingModeIndices = {0};
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    ASSERT_EQ(enumerator.adapters->Size(), 1u);
    const AdapterEntry& adapter = AdapterAt(enumerator, 0);
    EXPECT_STREQ(adapter.identifier.Description, "");
    EXPECT_EQ(adapter.identifier.VendorId, 0u);
    // Index 0 of each format (800x600 X8R8G8B8 and 640x480 R5G6B5) is missing.
    EXPECT_EQ(ModeTexts(adapter), (Texts{"640x480@60 X8R8G8B8", "640x480@75 X8R8G8B8", "800x600@60 R5G6B5",
                                         "1024x768@60 X8R8G8B8"}));

    // No adapter at all is not an error.
    direct3d.adapters.clear();
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(enumerator.adapters->Size(), 0u);
}

// Counts the growable arrays' allocations; the one numbered failAt (from 1) fails.
struct AllocationCounter {
    static inline int count = 0;
    static inline int failAt = 0;
    static bool Hook(std::size_t)
    {
        // The count rises before the comparison, so failAt = 0 never fails anything. With failAt =
        // 3 the third allocation fails and the fourth succeeds again, so a single failure has to
        // be remembered and reported.
        return ++count != failAt;
    }
};

// A first run without failures counts the allocations, then one run for each of them makes just
// that one fail. Both kinds of run must set up the enumerator in the same way, or the numbers
// would no longer match.
TEST_F(EnumeratorTest, EveryAllocationFailureComesBackAsOutOfMemory)
{
    direct3d.adapters.push_back(TypicalAdapter());  // a second adapter: failures with one already in the tree
    // The hook stays installed beyond any one enumerator, so the previous one is kept and put back
    // at the end.
    GrowArrayAllocationHook previous = SetGrowArrayAllocationHook(AllocationCounter::Hook);
    AllocationCounter::count = 0;
    AllocationCounter::failAt = 0;
    {
        CDeviceEnumerator e;
        e.SetDirect3D(&direct3d);
        e.needsDepthBuffer = true;
        ASSERT_EQ(e.Enumerate(), S_OK);
    }
    const int allocations = AllocationCounter::count;
    // Guards the loop below: if the hook were never called, the loop would have nothing to run and
    // the test would pass without checking anything.
    ASSERT_GT(allocations, 50);
    for (int failAt = 1; failAt <= allocations; ++failAt) {
        AllocationCounter::count = 0;
        AllocationCounter::failAt = failAt;
        CDeviceEnumerator e;
        e.SetDirect3D(&direct3d);
        e.needsDepthBuffer = true;
        // An early failure can leave no adapter list at all, which is why the loop below tests
        // e.adapters first.
        EXPECT_EQ(e.Enumerate(), E_OUTOFMEMORY) << "allocation " << failAt;
        // Whatever reached the tree is whole: every adapter has devices, every device combinations.
        for (std::uint32_t a = 0; e.adapters && a < e.adapters->Size(); ++a) {
            const AdapterEntry& adapter = AdapterAt(e, a);
            ASSERT_GT(adapter.devices->Size(), 0u);
            for (std::uint32_t d = 0; d < adapter.devices->Size(); ++d)
                ASSERT_GT(DeviceAt(adapter, d).formatCombos->Size(), 0u);
        }
    }
    SetGrowArrayAllocationHook(previous);
}

// The second result must be 2 adapters, not 1 + 2 = 3, and the allowed formats must stay at 4
// instead of doubling to 8.
TEST_F(EnumeratorTest, EnumeratingAgainReplacesTheTree)
{
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    direct3d.adapters.push_back(TypicalAdapter());
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(enumerator.adapters->Size(), 2u);
    EXPECT_EQ(enumerator.allowedAdapterFormats->Size(), 4u);
}

}  // namespace
