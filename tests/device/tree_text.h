// The enumeration tree as short texts, so that a test states the exact order in one line.
#pragma once

#include <string>
#include <vector>

#include "device/device_enumerator.h"

// "X8R8G8B8/A8R8G8B8 fs" (adapter format / back-buffer format, fs or win) per combination.
std::vector<std::string> ComboTexts(const DeviceEntry& device);
// "640x480@60 X8R8G8B8" per recorded mode.
std::vector<std::string> ModeTexts(const AdapterEntry& adapter);
std::string ModeText(const D3DDISPLAYMODE& mode);
// "HAL", "SW", "REF" per device.
std::vector<std::string> DeviceTexts(const AdapterEntry& adapter);

// The values of a ByValue list of 32-bit elements.
template <typename T>
std::vector<T> Values(const CGrowArray* list)
{
    std::vector<T> values;
    for (std::uint32_t i = 0; i < list->Size(); ++i)
        values.push_back(*list->AtAs<T>(i));
    return values;
}

inline AdapterEntry& AdapterAt(const CDeviceEnumerator& enumerator, std::uint32_t i)
{
    return *enumerator.adapters->AtAs<AdapterEntry>(i);
}
inline DeviceEntry& DeviceAt(const AdapterEntry& adapter, std::uint32_t i)
{
    return *adapter.devices->AtAs<DeviceEntry>(i);
}
inline FormatCombo& ComboAt(const DeviceEntry& device, std::uint32_t i)
{
    return *device.formatCombos->AtAs<FormatCombo>(i);
}
