/*
 * Chooses the starting settings in one pass over the enumeration tree for each half. WalkCombos
 * feeds the admitted combinations to a visitor, which keeps the best so far and ends the walk once
 * nothing better can come. Choose then copies the winner and its lists' first entries into the
 * windowed or full-screen half, and the picker sets the present interval and the windowed flag
 * itself. Both pickers write that flag, so PickInitialSettings depends on the order in which it
 * calls them.
 */
#include "device/initial_choice.h"

namespace {

// A combination with the adapter and device it belongs to.
struct Candidate {
    AdapterEntry* adapter = nullptr;
    DeviceEntry* device = nullptr;
    FormatCombo* combo = nullptr;
};

bool Admitted(const DeviceEntry& device, bool requireHal, bool requireRef)
{
    // Each flag that is set rules out the other types. With both set nothing is admitted, since a
    // device can't be HAL and REF at once.
    return !(requireHal && device.deviceType != D3DDEVTYPE_HAL) && !(requireRef && device.deviceType != D3DDEVTYPE_REF);
}

// Walks the combinations of the admitted devices in tree order: `onAdapter` before each
// adapter's devices, then `visit` on each combination until it asks to stop.
template <typename OnAdapter, typename Visit>
void WalkCombos(const CDeviceEnumerator& enumerator, bool requireHal, bool requireRef, OnAdapter onAdapter,
                Visit visit)
{
    // The adapter list must exist here; both pickers return before the walk when it is null.
    for (std::uint32_t a = 0; a < enumerator.adapters->Size(); ++a) {
        auto* adapter = enumerator.adapters->AtAs<AdapterEntry>(a);
        // Runs even for an adapter whose devices are all turned away below, so the visitor's
        // per-adapter state always belongs to the adapter being walked.
        onAdapter(*adapter);
        for (std::uint32_t d = 0; d < adapter->devices->Size(); ++d) {
            auto* device = adapter->devices->AtAs<DeviceEntry>(d);
            if (!Admitted(*device, requireHal, requireRef))
                continue;
            // A true result from the visitor leaves the whole walk, not just this device's
            // combinations.
            for (std::uint32_t c = 0; c < device->formatCombos->Size(); ++c)
                if (visit(Candidate{adapter, device, device->formatCombos->AtAs<FormatCombo>(c)}))
                    return;
        }
    }
}

// A choice of the candidate: its records, the display mode, and the first entry of each
// of the combination's lists (the present interval is the caller's).
void Choose(const Candidate& chosen, const D3DDISPLAYMODE& displayMode, bool needsDepthBuffer, ModeChoice& choice)
{
    const FormatCombo& combo = *chosen.combo;
    choice.adapter = chosen.adapter;
    choice.device = chosen.device;
    choice.combo = chosen.combo;
    choice.displayMode = displayMode;
    // The depth/stencil list is filled only when a depth buffer is needed. Without this test entry
    // 0 might not exist; the choice then keeps the format it had.
    if (needsDepthBuffer)
        choice.depthStencilFormat = *combo.depthStencilFormats->AtAs<D3DFORMAT>(0);
    choice.multisampleType = *combo.multisampleTypes->AtAs<D3DMULTISAMPLE_TYPE>(0);
    // Quality levels count from 0, so 0 is valid for whichever multisample type was taken.
    choice.multisampleQuality = 0;
    choice.vertexProcessing = *combo.vertexProcessingTypes->AtAs<VertexProcessingType>(0);
}

}  // namespace

bool PickWindowedChoice(IDirect3D9* direct3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                        bool requireHal, bool requireRef)
{
    if (!direct3d || !enumerator.adapters)
        return false;
    D3DDISPLAYMODE primaryDesktop{};
    direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &primaryDesktop);

    Candidate best;
    WalkCombos(enumerator, requireHal, requireRef, [](const AdapterEntry&) {}, [&](const Candidate& candidate) {
        const FormatCombo& combo = *candidate.combo;
        if (!combo.windowed || combo.adapterFormat != primaryDesktop.Format)
            return false;
        const bool hal = combo.deviceType == D3DDEVTYPE_HAL;
        const bool exact = combo.backBufferFormat == combo.adapterFormat;
        // The first match is taken, a HAL device displaces another type, and a HAL combination
        // with equal formats displaces anything. On an X8R8G8B8 desktop, HAL with an A8R8G8B8 back
        // buffer comes first in the tree and is taken; X8R8G8B8 follows, replaces it and ends the
        // walk. Between SW and REF the earlier one stays.
        const bool better = !best.combo || (best.combo->deviceType != D3DDEVTYPE_HAL && hal) || (hal && exact);
        if (!better)
            return false;
        best = candidate;
        return hal && exact;
    });
    if (!best.combo)
        return false;
    Choose(best, primaryDesktop, enumerator.needsDepthBuffer, settings.windowedChoice);
    settings.windowedChoice.presentInterval = *best.combo->presentIntervals->AtAs<DWORD>(0);
    settings.windowed = true;
    return true;
}

bool PickFullScreenChoice(IDirect3D9* direct3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                          bool requireHal, bool requireRef)
{
    if (!direct3d || !enumerator.adapters)
        return false;
    // Refreshed by the per-adapter callback. The walk may go on to further adapters after the best
    // was found, so the winner's desktop mode is kept in a separate copy.
    D3DDISPLAYMODE desktop{};      // of the adapter being walked
    D3DDISPLAYMODE bestDesktop{};  // of the best combination's adapter
    Candidate best;
    WalkCombos(
        enumerator, requireHal, requireRef,
        [&](const AdapterEntry& adapter) { direct3d->GetAdapterDisplayMode(adapter.ordinal, &desktop); },
        [&](const Candidate& candidate) {
            const FormatCombo& combo = *candidate.combo;
            if (combo.windowed)
                return false;
            const bool hal = combo.deviceType == D3DDEVTYPE_HAL;
            const bool desktopMatch = combo.adapterFormat == desktop.Format;
            const bool exact = combo.backBufferFormat == combo.adapterFormat;
            // Beyond the windowed rules, a HAL combination in the walked adapter's desktop format
            // displaces one in a different format. With an X8R8G8B8 desktop, a HAL R5G6B5
            // combination met first gives way to X8R8G8B8 with an A8R8G8B8 back buffer, and that
            // to X8R8G8B8 with an equal back buffer, which ends the walk.
            const bool better = !best.combo || (best.combo->deviceType != D3DDEVTYPE_HAL && hal) ||
                                (hal && best.combo->adapterFormat != desktop.Format && desktopMatch) ||
                                (hal && desktopMatch && exact);
            if (!better)
                return false;
            best = candidate;
            bestDesktop = desktop;
            return hal && desktopMatch && exact;
        });
    if (!best.combo)
        return false;

    // The display mode: the desktop's own if recorded, else the desktop's size at the
    // highest refresh rate, else the last mode of the desktop's width, else the first.
    D3DDISPLAYMODE mode{};
    for (std::uint32_t m = 0; m < best.adapter->displayModes->Size(); ++m) {
        const D3DDISPLAYMODE& candidate = *best.adapter->displayModes->AtAs<D3DDISPLAYMODE>(m);
        // The adapter's list mixes formats, and a mode in another format wouldn't fit the chosen
        // combination.
        if (candidate.Format != best.combo->adapterFormat)
            continue;
        bool sameWidth = candidate.Width == bestDesktop.Width;
        bool sameSize = sameWidth && candidate.Height == bestDesktop.Height;
        if (sameSize && candidate.RefreshRate == bestDesktop.RefreshRate) {
            mode = candidate;
            break;
        }
        if ((sameSize && candidate.RefreshRate > mode.RefreshRate) || sameWidth || mode.Width == 0)
            mode = candidate;
    }
    Choose(best, mode, enumerator.needsDepthBuffer, settings.fullScreenChoice);
    settings.fullScreenChoice.presentInterval = D3DPRESENT_INTERVAL_DEFAULT;
    settings.windowed = false;
    return true;
}

HRESULT PickInitialSettings(IDirect3D9* direct3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                            bool preferFullScreenAtStart)
{
    // Full-screen goes first because each picker sets the windowed flag on success: when both
    // succeed, the flag is left true and the program starts windowed. Both halves are filled
    // either way, so a later switch finds its choice ready.
    bool fullScreen = PickFullScreenChoice(direct3d, enumerator, settings, false, false);
    bool windowed = PickWindowedChoice(direct3d, enumerator, settings, false, false);
    if (preferFullScreenAtStart && fullScreen)
        settings.windowed = false;
    if (!windowed && fullScreen)
        settings.windowed = false;
    return windowed || fullScreen ? S_OK : kNoUsableDevice;
}
