// The read-only registry API over the registry file. Opening a key from a root reads the
// file as it is at that moment; the key, and every key opened from it, keeps that snapshot.
#include <mutex>
#include <unordered_set>

#include "win32/kernel/registry_file.h"
#include "winreg.h"

namespace {

using platform::kernel::RegistryTree;

// One key opened by the program; the HKEY is this object's address. The shared pointer keeps the
// snapshot alive until the last key using it is closed.
struct OpenKey {
    std::shared_ptr<const RegistryTree> tree;
    std::string path;
};

// The open keys, guarded by the mutex. A handle is looked up here before it is dereferenced.
struct KeyTable {
    std::mutex mutex;
    std::unordered_set<OpenKey*> open;
};

KeyTable& Keys()
{
    static KeyTable table;
    return table;
}

// The root name of a predefined handle, or null.
const char* RootOf(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return "hkey_local_machine";
    if (key == HKEY_CURRENT_USER)
        return "hkey_current_user";
    if (key == HKEY_CLASSES_ROOT)
        return "hkey_classes_root";
    if (key == HKEY_USERS)
        return "hkey_users";
    return nullptr;
}

// The snapshot and path behind a handle; false when the handle is not a key.
bool Resolve(HKEY key, std::shared_ptr<const RegistryTree>& tree, std::string& path)
{
    // A predefined handle has no entry in the table and calls LoadRegistry on each use, so a value
    // queried directly on a root does not come from an earlier key's snapshot.
    if (const char* root = RootOf(key)) {
        tree = platform::kernel::LoadRegistry();
        path = root;
        return true;
    }
    KeyTable& table = Keys();
    std::lock_guard lock(table.mutex);
    auto found = table.open.find(reinterpret_cast<OpenKey*>(key));
    if (found == table.open.end())
        return false;
    // Copied under the lock, so the caller can go on using both after another thread closes the
    // key.
    tree = (*found)->tree;
    path = (*found)->path;
    return true;
}

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (samDesired & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK))
        return ERROR_ACCESS_DENIED;  // the registry is read-only
    std::shared_ptr<const RegistryTree> tree;
    std::string path;
    if (!Resolve(hKey, tree, path))
        return ERROR_INVALID_HANDLE;
    // Without a subkey the result is a second handle to the same key, to be closed on its own.
    if (lpSubKey)
        path = platform::kernel::JoinKeyPath(path, lpSubKey);
    // A path without a backslash is a root, which opens even when the tree has no entry for it;
    // anything deeper must exist.
    if (path.find('\\') != std::string::npos && !tree->HasKey(path))
        return ERROR_FILE_NOT_FOUND;
    auto* key = new OpenKey{std::move(tree), std::move(path)};
    KeyTable& table = Keys();
    std::lock_guard lock(table.mutex);
    table.open.insert(key);
    *phkResult = reinterpret_cast<HKEY>(key);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<const RegistryTree> tree;
    std::string path;
    if (!Resolve(hKey, tree, path))
        return ERROR_INVALID_HANDLE;
    // The value belongs to the tree; the local shared pointer keeps it valid during the copy
    // below.
    const platform::kernel::RegistryValue* value = tree->FindValue(path, lpValueName ? lpValueName : "");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (lpType)
        *lpType = value->type;
    auto size = static_cast<DWORD>(value->data.size());
    // Without a buffer only the type and size are reported. A 10-byte value with a 4-byte buffer
    // copies nothing, stores 10 in *lpcbData and returns ERROR_MORE_DATA, so the caller can retry
    // with enough room.
    if (lpData) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpData, value->data.data(), size);
    }
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
    // Predefined handles are never allocated, so closing one succeeds and changes nothing.
    if (RootOf(hKey))
        return ERROR_SUCCESS;
    OpenKey* key = nullptr;
    {
        KeyTable& table = Keys();
        std::lock_guard lock(table.mutex);
        auto found = table.open.find(reinterpret_cast<OpenKey*>(hKey));
        if (found == table.open.end())
            return ERROR_INVALID_HANDLE;
        key = *found;
        // Removed under the lock before the deletion, so a second close of the handle cannot
        // delete it again.
        table.open.erase(found);
    }
    delete key;
    return ERROR_SUCCESS;
}
