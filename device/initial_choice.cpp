#include "device/initial_choice.h"

namespace {

bool Admitted(const DeviceEntry& device, bool requireHal, bool requireRef)
{
    return !(requireHal && device.deviceType != D3DDEVTYPE_HAL) && !(requireRef && device.deviceType != D3DDEVTYPE_REF);
}

// The parts of a choice that come from the combination's lists: the first entry of each.
void TakeFirstsOf(const FormatCombo& combo, bool needsDepthBuffer, ModeChoice& choice)
{
    if (needsDepthBuffer)
        choice.depthStencilFormat = *combo.depthStencilFormats->AtAs<D3DFORMAT>(0);
    choice.multisampleType = *combo.multisampleTypes->AtAs<D3DMULTISAMPLE_TYPE>(0);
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

    AdapterEntry* bestAdapter = nullptr;
    DeviceEntry* bestDevice = nullptr;
    FormatCombo* best = nullptr;
    bool stop = false;
    for (std::uint32_t a = 0; a < enumerator.adapters->Size() && !stop; ++a) {
        auto* adapter = enumerator.adapters->AtAs<AdapterEntry>(a);
        for (std::uint32_t d = 0; d < adapter->devices->Size() && !stop; ++d) {
            auto* device = adapter->devices->AtAs<DeviceEntry>(d);
            if (!Admitted(*device, requireHal, requireRef))
                continue;
            for (std::uint32_t c = 0; c < device->formatCombos->Size() && !stop; ++c) {
                auto* combo = device->formatCombos->AtAs<FormatCombo>(c);
                if (!combo->windowed || combo->adapterFormat != primaryDesktop.Format)
                    continue;
                bool hal = device->deviceType == D3DDEVTYPE_HAL;
                bool exact = combo->backBufferFormat == combo->adapterFormat;
                if (!best || (best->deviceType != D3DDEVTYPE_HAL && hal) || (hal && exact)) {
                    bestAdapter = adapter;
                    bestDevice = device;
                    best = combo;
                    stop = hal && exact;
                }
            }
        }
    }
    if (!best)
        return false;
    ModeChoice& choice = settings.windowedChoice;
    choice.adapter = bestAdapter;
    choice.device = bestDevice;
    choice.combo = best;
    settings.windowed = true;
    choice.displayMode = primaryDesktop;
    TakeFirstsOf(*best, enumerator.needsDepthBuffer, choice);
    choice.presentInterval = *best->presentIntervals->AtAs<DWORD>(0);
    return true;
}

bool PickFullScreenChoice(IDirect3D9* direct3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                          bool requireHal, bool requireRef)
{
    if (!direct3d || !enumerator.adapters)
        return false;
    D3DDISPLAYMODE bestDesktop{};
    AdapterEntry* bestAdapter = nullptr;
    DeviceEntry* bestDevice = nullptr;
    FormatCombo* best = nullptr;
    bool stop = false;
    for (std::uint32_t a = 0; a < enumerator.adapters->Size() && !stop; ++a) {
        auto* adapter = enumerator.adapters->AtAs<AdapterEntry>(a);
        D3DDISPLAYMODE desktop{};
        direct3d->GetAdapterDisplayMode(adapter->ordinal, &desktop);
        for (std::uint32_t d = 0; d < adapter->devices->Size() && !stop; ++d) {
            auto* device = adapter->devices->AtAs<DeviceEntry>(d);
            if (!Admitted(*device, requireHal, requireRef))
                continue;
            for (std::uint32_t c = 0; c < device->formatCombos->Size() && !stop; ++c) {
                auto* combo = device->formatCombos->AtAs<FormatCombo>(c);
                if (combo->windowed)
                    continue;
                bool hal = device->deviceType == D3DDEVTYPE_HAL;
                bool desktopMatch = combo->adapterFormat == desktop.Format;
                bool exact = combo->backBufferFormat == combo->adapterFormat;
                if (!best || (best->deviceType != D3DDEVTYPE_HAL && hal) ||
                    (hal && best->adapterFormat != desktop.Format && desktopMatch) || (hal && desktopMatch && exact)) {
                    bestAdapter = adapter;
                    bestDevice = device;
                    best = combo;
                    bestDesktop = desktop;
                    stop = hal && desktopMatch && exact;
                }
            }
        }
    }
    if (!best)
        return false;
    // The display mode: the desktop's own if recorded, else the desktop's size at the
    // highest refresh rate, else the last mode of the desktop's width, else the first.
    D3DDISPLAYMODE mode{};
    for (std::uint32_t m = 0; m < bestAdapter->displayModes->Size(); ++m) {
        const D3DDISPLAYMODE& candidate = *bestAdapter->displayModes->AtAs<D3DDISPLAYMODE>(m);
        if (candidate.Format != best->adapterFormat)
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
    ModeChoice& choice = settings.fullScreenChoice;
    choice.adapter = bestAdapter;
    choice.device = bestDevice;
    choice.combo = best;
    settings.windowed = false;
    choice.displayMode = mode;
    TakeFirstsOf(*best, enumerator.needsDepthBuffer, choice);
    choice.presentInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return true;
}

HRESULT PickInitialSettings(IDirect3D9* direct3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                            bool preferFullScreenAtStart)
{
    bool fullScreen = PickFullScreenChoice(direct3d, enumerator, settings, false, false);
    bool windowed = PickWindowedChoice(direct3d, enumerator, settings, false, false);
    if (preferFullScreenAtStart && fullScreen)
        settings.windowed = false;
    if (!windowed && fullScreen)
        settings.windowed = false;
    return windowed || fullScreen ? S_OK : kNoUsableDevice;
}
