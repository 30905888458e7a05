// Virtual-key facts shared by the hosts and the window system: names (for the input
// script), the PC keyboard scan codes that key messages carry in lParam, and the
// characters that TranslateMessage makes of a key (US layout).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::host {

// The virtual-key code of a name: "ESCAPE" or "VK_ESCAPE", "F2", "ALT" (VK_MENU), "CTRL",
// a single letter or digit, or a number ("0x41", "65"). 0 when unknown.
std::uint8_t VirtualKeyFromName(std::string_view name);

// Scan code (set 1) of a virtual key and whether it is an extended key (bit 24 of lParam).
std::uint8_t ScanCodeOfVirtualKey(std::uint8_t vk);
bool IsExtendedVirtualKey(std::uint8_t vk);

// The character a key gives with the modifier state, as ToAscii would with a US layout;
// 0 for keys that give none. Ctrl with a letter gives the control character (Ctrl+A 1).
char CharacterOfVirtualKey(std::uint8_t vk, bool shift, bool capsLock, bool ctrl);

}  // namespace platform::host
