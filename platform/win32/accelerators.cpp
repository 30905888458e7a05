// Accelerator tables: LoadAcceleratorsA from an RT_ACCELERATOR resource, tables made from
// ACCEL arrays, and TranslateAcceleratorA.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "win32/window_manager.h"

namespace platform::win32 {

namespace {

// The two vectors run in parallel. An empty slot is free for reuse, and its generation tells
// handles of the present table from those of destroyed ones.
struct AcceleratorTables {
    std::vector<std::unique_ptr<std::vector<ACCEL>>> slots;
    std::vector<std::uint16_t> generations;
};

AcceleratorTables& Tables()
{
    static AcceleratorTables tables;
    return tables;
}

// Takes over the entries and puts them in the first free slot, adding a slot only when all are in
// use.
HACCEL Store(std::vector<ACCEL> entries)
{
    AcceleratorTables& t = Tables();
    std::size_t index = 0;
    while (index < t.slots.size() && t.slots[index])
        ++index;
    // The handle keeps index + 1 in its low 16 bits, so the index has to stay below that range's
    // end.
    if (index >= 0xFFFE)
        return nullptr;
    if (index == t.slots.size()) {
        t.slots.emplace_back();
        t.generations.push_back(1);
    }
    t.slots[index] = std::make_unique<std::vector<ACCEL>>(std::move(entries));
    // The generation goes above the index: slot 0 first gives 0x00010001, and after one destroy
    // and reuse 0x00020001. Adding 1 to the index keeps the low word from being 0.
    auto value = (static_cast<std::uintptr_t>(t.generations[index] & 0x7FFF) << 16) | (index + 1);
    return reinterpret_cast<HACCEL>(value);
}

// The pointer returned still belongs to the slot and is good only until the table is destroyed.
std::vector<ACCEL>* Lookup(HACCEL handle, std::size_t* indexOut = nullptr)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == 0 || value > 0x7FFFFFFF)
        return nullptr;
    // A low word of 0 wraps round to the largest index, which the size check below rejects.
    std::size_t index = (value & 0xFFFF) - 1;
    AcceleratorTables& t = Tables();
    if (index >= t.slots.size() || !t.slots[index] || t.generations[index] != (value >> 16))
        return nullptr;
    if (indexOut)
        *indexOut = index;
    return t.slots[index].get();
}

// The high bit of GetKeyState means the key is down; the low bit is only the toggle state.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

}  // namespace platform::win32

using namespace platform::win32;

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count)
{
    if (!entries || count <= 0 || count > 32767)
        return nullptr;
    return Store(std::vector<ACCEL>(entries, entries + count));
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name)
{
    HRSRC info = FindResourceA(instance, name, RT_ACCELERATOR);
    if (!info)
        return nullptr;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, info)));
    DWORD size = SizeofResource(instance, info);
    // Each resource entry is 8 bytes: WORD flags, WORD key, WORD command, WORD padding;
    // the last has 0x80 in its flags.
    std::vector<ACCEL> entries;
    // Stops at the marked entry or when fewer than 8 bytes remain: a size of 20 without a mark
    // yields the entries at 0 and 8. If the resource could not be locked, the loop does not run.
    for (DWORD off = 0; data && off + 8 <= size; off += 8) {
        WORD flags, key, cmd;
        std::memcpy(&flags, data + off, 2);
        std::memcpy(&key, data + off + 2, 2);
        std::memcpy(&cmd, data + off + 4, 2);
        // The mask removes the end marker, which is not part of an ACCEL's flags.
        entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
        if (flags & 0x80)
            break;
    }
    if (entries.empty())
        return nullptr;
    return Store(std::move(entries));
}

int WINAPI CopyAcceleratorTableA(HACCEL handle, LPACCEL out, int count)
{
    std::vector<ACCEL>* table = Lookup(handle);
    if (!table)
        return 0;
    // A null buffer asks for the number of entries, so a caller can size its array first.
    if (!out)
        return static_cast<int>(table->size());
    int n = std::min<int>(count, static_cast<int>(table->size()));
    // A negative count copies nothing and returns 0.
    std::copy_n(table->begin(), std::max(n, 0), out);
    return std::max(n, 0);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL handle)
{
    std::size_t index;
    if (!Lookup(handle, &index))
        return FALSE;
    AcceleratorTables& t = Tables();
    t.slots[index].reset();
    // Steps through 1 to 0x7FFF and back to 1, so it fits the 15 bits a handle has for it and is
    // never 0. Handles to the destroyed table stop matching.
    t.generations[index] = static_cast<std::uint16_t>(t.generations[index] % 0x7FFF + 1);
    return TRUE;
}

// The first matching entry wins. A result of 1 means the message has been used up, and the message
// loop should not translate or dispatch it.
int WINAPI TranslateAcceleratorA(HWND window, HACCEL handle, LPMSG msg)
{
    std::vector<ACCEL>* table = Lookup(handle);
    if (!table || !msg || !LookupWindow(window))
        return 0;
    const UINT m = msg->message;
    const bool keyMessage = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool charMessage = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyMessage && !charMessage)
        return 0;
    const bool shift = KeyDown(VK_SHIFT);
    const bool ctrl = KeyDown(VK_CONTROL);
    // Alt comes from the message's own context bit, while Shift and Ctrl come from the key state.
    const bool alt = (msg->lParam >> 29) & 1;
    for (const ACCEL& a : *table) {
        bool matched;
        if (a.fVirt & FVIRTKEY) {
            // A virtual-key entry matches the key with exactly its modifiers.
            matched = keyMessage && a.key == (msg->wParam & 0xFF) && ((a.fVirt & FSHIFT) != 0) == shift &&
                      ((a.fVirt & FCONTROL) != 0) == ctrl && ((a.fVirt & FALT) != 0) == alt;
        } else {
            // A character entry matches the character; FALT asks for Alt with it.
            matched = charMessage && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == (m == WM_SYSCHAR);
        }
        if (matched) {
            // A high word of 1 marks the command as coming from an accelerator. The handler runs
            // inside this call and may destroy the table, so the loop must not go on after it.
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}
