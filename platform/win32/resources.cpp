// Module handles and resources: GetModuleHandleA, FindResourceA, LoadResource,
// LockResource, SizeofResource over the program's resource table.
#include <cctype>
#include <cstdlib>
#include <string>

#include "win32/resource_table.h"
#include "winuser.h"

// Weak: a program without resources does not define it.
extern const platform::win32::ResourceTable afterimage_program_resources __attribute__((weak));

namespace platform::win32 {

namespace {

const ResourceTable kEmpty{nullptr, 0};
const ResourceTable* overrideTable = nullptr;

// The program's instance handle, as on Windows the image base of the executable.
HINSTANCE const kProgramInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x00400000));

// A resource name: a number (MAKEINTRESOURCE or "#123") or an upper-cased string.
struct Key {
    std::uint16_t id = 0;
    std::string name;
};

bool ToKey(LPCSTR value, Key* key)
{
    if (!value)
        return false;
    if (IS_INTRESOURCE(value)) {
        key->id = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(value));
        return key->id != 0;
    }
    if (value[0] == '#') {
        char* end = nullptr;
        unsigned long n = std::strtoul(value + 1, &end, 10);
        if (!*end && n > 0 && n <= 0xFFFF) {
            key->id = static_cast<std::uint16_t>(n);
            return true;
        }
        return false;
    }
    for (const char* p = value; *p; ++p)
        key->name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return !key->name.empty();
}

bool Matches(const Key& key, std::uint16_t id, const char* name)
{
    if (key.id)
        return id == key.id;
    return name && key.name == name;
}

}  // namespace

const ResourceTable& ProgramResources()
{
    if (overrideTable)
        return *overrideTable;
    if (&afterimage_program_resources)
        return afterimage_program_resources;
    return kEmpty;
}

void SetProgramResources(const ResourceTable* table) { overrideTable = table; }

}  // namespace platform::win32

using namespace platform::win32;

HMODULE WINAPI GetModuleHandleA(LPCSTR name)
{
    // Only the program itself is a module here.
    return name ? nullptr : kProgramInstance;
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (module && module != kProgramInstance)
        return nullptr;
    Key nameKey, typeKey;
    if (!ToKey(name, &nameKey) || !ToKey(type, &typeKey))
        return nullptr;
    const ResourceTable& table = ProgramResources();
    for (std::size_t i = 0; i < table.count; ++i) {
        const ResourceEntry& e = table.entries[i];
        if (Matches(typeKey, e.typeId, e.typeName) && Matches(nameKey, e.id, e.name))
            return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&e));
    }
    return nullptr;  // ERROR_RESOURCE_NAME_NOT_FOUND
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC info)
{
    if (!info || (module && module != kProgramInstance))
        return nullptr;
    return const_cast<unsigned char*>(reinterpret_cast<const ResourceEntry*>(info)->data);
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE module, HRSRC info)
{
    if (!info || (module && module != kProgramInstance))
        return 0;
    return reinterpret_cast<const ResourceEntry*>(info)->size;
}

BOOL WINAPI FreeResource(HGLOBAL)
{
    // Resources live as long as the program; as on Win32 the call does nothing.
    return FALSE;
}
