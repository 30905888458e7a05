/*
 * Turns the lists of the enumeration tree into short strings, one per entry and in list order, so
 * a test can compare a whole list at once. The functions only read the entries they are given, and
 * an empty list gives an empty vector.
 */
#include "tree_text.h"

#include "device/display_names.h"

std::vector<std::string> ComboTexts(const DeviceEntry& device)
{
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < device.formatCombos->Size(); ++i) {
        const FormatCombo& combo = ComboAt(device, i);
        texts.push_back(std::string(FormatName(combo.adapterFormat, false)) + "/" +
                        FormatName(combo.backBufferFormat, false) + (combo.windowed ? " win" : " fs"));
    }
    return texts;
}

std::string ModeText(const D3DDISPLAYMODE& mode)
{
    return std::to_string(mode.Width) + "x" + std::to_string(mode.Height) + "@" + std::to_string(mode.RefreshRate) +
           " " + FormatName(mode.Format, false);
}

std::vector<std::string> ModeTexts(const AdapterEntry& adapter)
{
    std::vector<std::string> texts;
    for (const D3DDISPLAYMODE& mode : Values<D3DDISPLAYMODE>(adapter.displayModes))
        texts.push_back(ModeText(mode));
    return texts;
}

// Steps 11 characters into each name, the length of the common prefix, so "D3DDEVTYPE_HAL" becomes
// "HAL".
std::vector<std::string> DeviceTexts(const AdapterEntry& adapter)
{
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < adapter.devices->Size(); ++i)
        texts.push_back(DeviceTypeName(DeviceAt(adapter, i).deviceType) + 11);  // after "D3DDEVTYPE_"
    return texts;
}
