/*
 * Asks Direct3D 9 which adapters, device types and format combinations it supports, and keeps the
 * answers as a tree the enumerator owns. Enumerate drops the previous tree and works top down: it
 * records an adapter's display modes, hands their formats to EnumerateDeviceTypes, and that calls
 * EnumerateFormatCombos, whose List steps fill one combination at a time. A level left with
 * nothing usable is dropped silently, while a failed allocation ends the whole pass. The minimum
 * sizes and bit depths, the flags and validateDevice are read during the pass, so they must be set
 * before it.
 */
#include "device/device_enumerator.h"

#include <algorithm>
#include <new>

namespace {

// Frees a ByReference list together with what it points to: first the records, through their own
// destructors, then the list. Record must be the type that was appended, because AtAs does the
// cast. A null list is accepted, so a half-built entry can be deleted.
template <typename Record>
void DeleteRecords(CGrowArray* list)
{
    if (!list)
        return;
    for (std::uint32_t i = 0; i < list->Size(); ++i)
        delete list->AtAs<Record>(i);
    delete list;
}

// Gives null instead of throwing when the list object cannot be allocated; callers turn that into
// E_OUTOFMEMORY. ByReference lists pass 0 as the element size.
CGrowArray* NewList(ArrayKind kind, std::uint32_t elementSize)
{
    return new (std::nothrow) CGrowArray(kind, elementSize);
}

// T must be the type whose size the list was created with, since Append receives a bare address
// and cannot check it.
template <typename T>
HRESULT AppendValue(CGrowArray* list, const T& value)
{
    return list->Append(&value);
}

// The order of these tables carries through to the result: formats, device types and intervals are
// tried, and therefore listed, in table order.
constexpr D3DFORMAT kAllowedAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                                D3DFMT_A2R10G10B10};
constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
// Formats with alpha bits can serve as back buffers although most of them are not display formats;
// CheckDeviceType decides which pairs with an adapter format work.
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                            D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
constexpr D3DFORMAT kDepthStencilFormats[] = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D24X8,
                                              D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
constexpr DWORD kPresentIntervals[] = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                       D3DPRESENT_INTERVAL_ONE,       D3DPRESENT_INTERVAL_TWO,
                                       D3DPRESENT_INTERVAL_THREE,     D3DPRESENT_INTERVAL_FOUR};

}  // namespace

// These lists hold plain values, so deleting the list is enough. A list that could not be
// allocated is null, and deleting null does nothing.
FormatCombo::~FormatCombo()
{
    delete depthStencilFormats;
    delete multisampleTypes;
    delete multisampleQualities;
    delete conflicts;
    delete vertexProcessingTypes;
    delete presentIntervals;
}

DeviceEntry::~DeviceEntry() { DeleteRecords<FormatCombo>(formatCombos); }

// Deleting an adapter takes the whole branch with it: its devices, their combinations and the
// lists inside those. Pointers into the branch must not be used afterwards.
AdapterEntry::~AdapterEntry()
{
    delete displayModes;
    DeleteRecords<DeviceEntry>(devices);
}

CDeviceEnumerator::~CDeviceEnumerator() { FreeTree(); }

// Sets both pointers to null so that a later Enumerate, or the destructor after it, does not
// delete the same tree twice.
void CDeviceEnumerator::FreeTree()
{
    DeleteRecords<AdapterEntry>(adapters);
    adapters = nullptr;
    delete allowedAdapterFormats;
    allowedAdapterFormats = nullptr;
}

// Returns E_FAIL without a Direct3D object and otherwise the first allocation or append failure.
// Such a failure leaves the adapters finished so far in the tree, and the next call or the
// destructor frees them. S_OK does not promise a usable adapter: the list may be empty.
HRESULT CDeviceEnumerator::Enumerate()
{
    // The allowed formats, in allowed order, that have at least one recorded mode on the
    // adapter being scanned.
    CGrowArray adapterFormats(ByValue, sizeof(D3DFORMAT));
    // Tested before FreeTree, so a call without a Direct3D object leaves an earlier result in
    // place.
    if (!direct3d)
        return E_FAIL;
    FreeTree();
    adapters = NewList(ByReference, 0);
    allowedAdapterFormats = NewList(ByValue, sizeof(D3DFORMAT));
    if (!adapters || !allowedAdapterFormats)
        return E_OUTOFMEMORY;
    for (D3DFORMAT format : kAllowedAdapterFormats)
        if (HRESULT hr = AppendValue(allowedAdapterFormats, format); FAILED(hr))
            return hr;

    UINT adapterCount = direct3d->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal) {
        // Until Append succeeds the adapter belongs to this loop alone, so each way out before
        // that has to delete it.
        auto* adapter = new (std::nothrow) AdapterEntry;
        if (!adapter)
            return E_OUTOFMEMORY;
        adapter->displayModes = NewList(ByValue, sizeof(D3DDISPLAYMODE));
        adapter->devices = NewList(ByReference, 0);
        if (!adapter->displayModes || !adapter->devices) {
            delete adapter;
            return E_OUTOFMEMORY;
        }
        // The ordinal is stored because the position in the list can differ: if adapter 0 is
        // dropped, adapter 1 sits at index 0 but still needs ordinal 1 in calls to Direct3D.
        adapter->ordinal = ordinal;
        // Without an identifier the adapter stays, described by nothing: the capability
        // queries decide whether it is usable.
        if (FAILED(direct3d->GetAdapterIdentifier(ordinal, 0, &adapter->identifier)))
            adapter->identifier = D3DADAPTER_IDENTIFIER9{};

        // The list is shared by all turns of the loop; without clearing, formats of the previous
        // adapter would be tried on this one.
        adapterFormats.Clear();
        for (std::uint32_t f = 0; f < allowedAdapterFormats->Size(); ++f) {
            D3DFORMAT format = *allowedAdapterFormats->AtAs<D3DFORMAT>(f);
            UINT modeCount = direct3d->GetAdapterModeCount(ordinal, format);
            for (UINT index = 0; index < modeCount; ++index) {
                D3DDISPLAYMODE mode{};
                if (FAILED(direct3d->EnumAdapterModes(ordinal, format, index, &mode)))
                    continue;  // a mode the runtime cannot describe is not recorded
                // ColorBitsOf counts bits per channel, not per pixel: with minColorBits at 8,
                // X8R8G8B8 passes and R5G6B5, which counts as 5, does not.
                if (mode.Width < minDisplayWidth || mode.Height < minDisplayHeight ||
                    ColorBitsOf(mode.Format) < minColorBits)
                    continue;
                HRESULT hr = adapter->displayModes->Append(&mode);
                // Many modes share a format. Recording it once keeps EnumerateFormatCombos from
                // building the same combinations again for each mode.
                if (SUCCEEDED(hr) && !adapterFormats.Contains(&mode.Format))
                    hr = adapterFormats.Append(&mode.Format);
                if (FAILED(hr)) {
                    delete adapter;
                    return hr;
                }
            }
        }
        // Sorted in place through a pointer to the first element, which relies on the list storing
        // its values contiguously.
        auto* modes = adapter->displayModes->AtAs<D3DDISPLAYMODE>(0);
        std::sort(modes, modes + adapter->displayModes->Size(),
                  [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return CompareDisplayModes(a, b) < 0; });

        if (HRESULT hr = EnumerateDeviceTypes(adapter, adapterFormats); FAILED(hr)) {
            delete adapter;
            return hr;
        }
        // Also the end of an adapter with no recorded mode: with no formats to try, no device gets
        // a combination and none is kept.
        if (adapter->devices->Size() == 0) {
            delete adapter;
            continue;
        }
        if (HRESULT hr = adapters->Append(adapter); FAILED(hr)) {
            delete adapter;
            return hr;
        }
    }
    return S_OK;
}

// Appends to the adapter the device types that have at least one usable combination. The device
// under construction is owned here until Append succeeds; on failure the caller deletes the
// adapter with the devices already in it.
HRESULT CDeviceEnumerator::EnumerateDeviceTypes(AdapterEntry* adapter, const CGrowArray& formats)
{
    for (D3DDEVTYPE type : kDeviceTypes) {
        auto* device = new (std::nothrow) DeviceEntry;
        if (!device)
            return E_OUTOFMEMORY;
        device->formatCombos = NewList(ByReference, 0);
        if (!device->formatCombos) {
            delete device;
            return E_OUTOFMEMORY;
        }
        device->adapterOrdinal = adapter->ordinal;
        device->deviceType = type;
        // A type whose capabilities cannot be read is treated as absent, not as an error, and the
        // next type is tried.
        if (FAILED(direct3d->GetDeviceCaps(adapter->ordinal, type, &device->caps))) {
            delete device;
            continue;
        }
        if (HRESULT hr = EnumerateFormatCombos(device, formats); FAILED(hr)) {
            delete device;
            return hr;
        }
        if (device->formatCombos->Size() == 0) {
            delete device;
            continue;
        }
        if (HRESULT hr = adapter->devices->Append(device); FAILED(hr)) {
            delete device;
            return hr;
        }
    }
    return S_OK;
}

// Tries each adapter format with each back buffer format, full screen before windowed: one adapter
// format gives at most 6 * 2 = 12 combinations. A refused combination is skipped, and only a
// failure to store something is returned.
HRESULT CDeviceEnumerator::EnumerateFormatCombos(DeviceEntry* device, const CGrowArray& formats)
{
    for (std::uint32_t f = 0; f < formats.Size(); ++f) {
        D3DFORMAT adapterFormat = *formats.AtAs<D3DFORMAT>(f);
        for (D3DFORMAT backBufferFormat : kBackBufferFormats) {
            // With minAlphaBits at 1, A8R8G8B8 (8), A2R10G10B10 (2) and A1R5G5B5 (1) stay and the
            // three formats without alpha go.
            if (AlphaBitsOf(backBufferFormat) < minAlphaBits)
                continue;
            for (bool windowed : {false, true}) {
                // With both flags set neither mode passes, and the enumeration ends with no
                // devices.
                if ((!windowed && windowedOnly) || (windowed && fullScreenOnly))
                    continue;
                if (FAILED(direct3d->CheckDeviceType(device->adapterOrdinal, device->deviceType, adapterFormat,
                                                     backBufferFormat, windowed)))
                    continue;

                auto* combo = new (std::nothrow) FormatCombo;
                if (!combo)
                    return E_OUTOFMEMORY;
                combo->depthStencilFormats = NewList(ByValue, sizeof(D3DFORMAT));
                combo->multisampleTypes = NewList(ByValue, sizeof(D3DMULTISAMPLE_TYPE));
                combo->multisampleQualities = NewList(ByValue, sizeof(DWORD));
                combo->conflicts = NewList(ByValue, sizeof(DSMSConflict));
                combo->vertexProcessingTypes = NewList(ByValue, sizeof(VertexProcessingType));
                combo->presentIntervals = NewList(ByValue, sizeof(DWORD));
                // All six pointers are assigned before this test, so the destructor can run
                // whichever allocation failed.
                if (!combo->depthStencilFormats || !combo->multisampleTypes || !combo->multisampleQualities ||
                    !combo->conflicts || !combo->vertexProcessingTypes || !combo->presentIntervals) {
                    delete combo;
                    return E_OUTOFMEMORY;
                }
                combo->adapterOrdinal = device->adapterOrdinal;
                combo->deviceType = device->deviceType;
                combo->adapterFormat = adapterFormat;
                combo->backBufferFormat = backBufferFormat;
                combo->windowed = windowed;

                // Each step either fails (out of memory: the combination goes and the
                // failure goes up) or leaves a list that may be empty (the combination is
                // not usable and goes silently).
                HRESULT hr = S_OK;
                bool usable = true;
                // Without a depth buffer the format list stays empty and the combination is still
                // usable; ListConflicts then has no pairs to test.
                if (needsDepthBuffer) {
                    hr = ListDepthStencilFormats(combo);
                    usable = combo->depthStencilFormats->Size() > 0;
                }
                if (SUCCEEDED(hr) && usable) {
                    hr = ListMultisampleTypes(combo);
                    usable = combo->multisampleTypes->Size() > 0;
                }
                // Comes after the two lists it pairs up. An empty conflict list is the good case,
                // so it does not affect usable.
                if (SUCCEEDED(hr) && usable)
                    hr = ListConflicts(combo);
                if (SUCCEEDED(hr) && usable) {
                    hr = ListVertexProcessingTypes(device, combo);
                    usable = combo->vertexProcessingTypes->Size() > 0;
                }
                // No emptiness test is needed here, because the default interval is listed for
                // each combination.
                if (SUCCEEDED(hr) && usable)
                    hr = ListPresentIntervals(device, combo);
                if (SUCCEEDED(hr) && usable)
                    hr = device->formatCombos->Append(combo);
                // Once appended, the combination belongs to the device. In the other cases it is
                // deleted here, once, even if a step failed and also left its list empty.
                if (FAILED(hr) || !usable)
                    delete combo;
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    return S_OK;
}

HRESULT CDeviceEnumerator::ListDepthStencilFormats(FormatCombo* combo)
{
    for (D3DFORMAT format : kDepthStencilFormats) {
        // With minDepthBits at 24 and minStencilBits at 4, only D24S8 and D24X4S4 remain of the
        // six.
        if (DepthBitsOf(format) < minDepthBits || StencilBitsOf(format) < minStencilBits)
            continue;
        // Two separate questions: whether the format can be a depth surface in this display format
        // at all, and whether it can be used together with this back buffer format.
        if (FAILED(direct3d->CheckDeviceFormat(combo->adapterOrdinal, combo->deviceType, combo->adapterFormat,
                                               D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format)))
            continue;
        if (FAILED(direct3d->CheckDepthStencilMatch(combo->adapterOrdinal, combo->deviceType, combo->adapterFormat,
                                                    combo->backBufferFormat, format)))
            continue;
        if (HRESULT hr = AppendValue(combo->depthStencilFormats, format); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Fills two parallel lists: entry i of multisampleQualities is the number of quality levels for
// entry i of multisampleTypes, so the two must be appended to together. If the second append fails
// they are out of step, but the caller then deletes the combination.
HRESULT CDeviceEnumerator::ListMultisampleTypes(FormatCombo* combo)
{
    for (UINT value = D3DMULTISAMPLE_NONE; value <= D3DMULTISAMPLE_16_SAMPLES; ++value) {
        auto type = static_cast<D3DMULTISAMPLE_TYPE>(value);
        DWORD qualityCount = 0;
        if (FAILED(direct3d->CheckDeviceMultiSampleType(combo->adapterOrdinal, combo->deviceType,
                                                        combo->backBufferFormat, combo->windowed, type,
                                                        &qualityCount)))
            continue;
        HRESULT hr = AppendValue(combo->multisampleTypes, type);
        if (SUCCEEDED(hr))
            hr = AppendValue(combo->multisampleQualities, qualityCount);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The sample types were checked against the back buffer format only. This repeats the check for
// each listed depth format and records the pairs that fail: 2 depth formats and 3 sample types
// mean 6 checks. A pair not recorded here can be used.
HRESULT CDeviceEnumerator::ListConflicts(FormatCombo* combo)
{
    for (std::uint32_t d = 0; d < combo->depthStencilFormats->Size(); ++d) {
        D3DFORMAT depthStencil = *combo->depthStencilFormats->AtAs<D3DFORMAT>(d);
        for (std::uint32_t m = 0; m < combo->multisampleTypes->Size(); ++m) {
            D3DMULTISAMPLE_TYPE type = *combo->multisampleTypes->AtAs<D3DMULTISAMPLE_TYPE>(m);
            if (SUCCEEDED(direct3d->CheckDeviceMultiSampleType(combo->adapterOrdinal, combo->deviceType, depthStencil,
                                                               combo->windowed, type, nullptr)))
                continue;
            if (HRESULT hr = AppendValue(combo->conflicts, DSMSConflict{depthStencil, type}); FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// Lists the accepted types from pure hardware down to software. The hardware types need transform
// and lighting in the device, the pure one also D3DDEVCAPS_PUREDEVICE, and the mixed one
// allowMixedVertexProcessing. Software is offered on each device, but validateDevice may refuse it
// too, which can leave the list empty and the combination unusable.
HRESULT CDeviceEnumerator::ListVertexProcessingTypes(DeviceEntry* device, FormatCombo* combo)
{
    // Without a validateDevice callback each offered type is accepted.
    auto accepted = [&](VertexProcessingType type) {
        return !validateDevice || validateDevice(&device->caps, type, combo->backBufferFormat);
    };
    HRESULT hr = S_OK;
    // After a failed append, hr turns the remaining offers into no-ops, so the first failure is
    // the one returned.
    auto offer = [&](VertexProcessingType type) {
        if (SUCCEEDED(hr) && accepted(type))
            hr = AppendValue(combo->vertexProcessingTypes, type);
    };
    DWORD devCaps = device->caps.DevCaps;
    if (devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        if (devCaps & D3DDEVCAPS_PUREDEVICE)
            offer(PURE_HARDWARE_VP);
        offer(HARDWARE_VP);
        if (allowMixedVertexProcessing)
            offer(MIXED_VP);
    }
    offer(SOFTWARE_VP);
    return hr;
}

HRESULT CDeviceEnumerator::ListPresentIntervals(DeviceEntry* device, FormatCombo* combo)
{
    for (DWORD interval : kPresentIntervals) {
        // Intervals of two to four blanks are listed for full-screen combinations only.
        if (combo->windowed && (interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
                                interval == D3DPRESENT_INTERVAL_FOUR))
            continue;
        // D3DPRESENT_INTERVAL_DEFAULT is 0, so masking it with the capability bits would give 0
        // and reject it; it is therefore let through without the test.
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && !(device->caps.PresentationIntervals & interval))
            continue;
        if (HRESULT hr = AppendValue(combo->presentIntervals, interval); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Bits per colour channel, taking the smallest where channels differ: R5G6B5 gives 5 and R3G3B2
// gives 2. An unlisted format gives 0 and so fails any minimum above zero.
UINT CDeviceEnumerator::ColorBitsOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 10;
    default: return 0;
    }
}

UINT CDeviceEnumerator::AlphaBitsOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_A1R5G5B5: return 1;
    case D3DFMT_A4R4G4B4: return 4;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 2;
    default: return 0;
    }
}

// Depth bits alone, without stencil or unused bits: D24S8 gives 24, not 32.
UINT CDeviceEnumerator::DepthBitsOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D32: return 32;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return 24;
    case D3DFMT_D16: return 16;
    default: return 0;
    }
}

UINT CDeviceEnumerator::StencilBitsOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8: return 8;
    case D3DFMT_D24X4S4: return 4;
    default: return 0;
    }
}

// Orders by width, then height, format and refresh rate, and returns -1, 0 or 1. At equal size and
// format, 60 Hz comes before 75 Hz. Enumerate sorts with it, so it must stay a consistent
// ordering.
int CDeviceEnumerator::CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    // Compares instead of subtracting, because the fields are unsigned: 640 - 800 would wrap to a
    // large positive number.
    auto order = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int c = order(a.Width, b.Width))
        return c;
    if (int c = order(a.Height, b.Height))
        return c;
    if (int c = order(static_cast<UINT>(a.Format), static_cast<UINT>(b.Format)))
        return c;
    return order(a.RefreshRate, b.RefreshRate);
}
