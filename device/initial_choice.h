// The initial choice of device settings: the best windowed choice, the best full-screen
// choice, and which of the two the program starts with. CRenderApp's PickWindowedChoice,
// PickFullScreenChoice and PickInitialSettings call these with its Direct3D object, its
// enumerator and its settings.
//
// requireHal admits only D3DDEVTYPE_HAL devices, requireRef only D3DDEVTYPE_REF; both false
// admit every device. A HAL device wins over any other; among HAL combinations, one whose
// back-buffer format equals its adapter format (and, full-screen, whose adapter format is
// the adapter's desktop format) ends the search.
#pragma once

#include "device/device_settings.h"

// The shell's AppError code NoUsableDevice.
inline constexpr HRESULT kNoUsableDevice = static_cast<HRESULT>(0x82000003);

// Fills settings.windowedChoice and sets windowed, or returns false and changes nothing.
// Only combinations whose adapter format is the primary adapter's desktop format qualify.
bool PickWindowedChoice(IDirect3D9* direct3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                        bool requireHal, bool requireRef);

// Fills settings.fullScreenChoice (with the display mode closest to the adapter's desktop
// mode and the default present interval) and clears windowed, or returns false and
// changes nothing.
bool PickFullScreenChoice(IDirect3D9* direct3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                          bool requireHal, bool requireRef);

// Both choices; the program starts windowed when the windowed choice succeeded, unless
// preferFullScreenAtStart and the full-screen one succeeded. S_OK, or kNoUsableDevice
// (the record unchanged) when neither is possible.
HRESULT PickInitialSettings(IDirect3D9* direct3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                            bool preferFullScreenAtStart);
