// The registry file: a text file in the style of a .reg export, read into an immutable
// tree of keys and values. Key paths are canonical: the root's full name and the
// components joined by '\', all ASCII letters in lower case (names compare without case).
//
//   Windows Registry Editor Version 5.00        optional first line (or REGEDIT4)
//   ; a comment
//   [HKEY_LOCAL_MACHINE\Software\Microsoft\DirectX SDK]
//   "DX9SDK Samples Path"="/opt/dxsdk/Samples"  REG_SZ; \\ and \" are escapes
//   "Count"=dword:0000000a                       REG_DWORD, 1 to 8 hex digits
//   "Blob"=hex:01,02,ff                          REG_BINARY; a trailing \ continues the line
//   "Other"=hex(7):41,00,00                      raw bytes of the type in parentheses
//   @="default value"                            the key's unnamed value
//   "Gone"=-                                     removes a value read before
//   [-HKEY_CURRENT_USER\Software\Old]            removes a key read before, with its subkeys
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace platform::kernel {

struct RegistryValue {
    DWORD type = 0;
    std::vector<BYTE> data;
};

class RegistryTree {
public:
    bool HasKey(const std::string& canonicalPath) const { return keys_.count(canonicalPath) != 0; }
    // Null when the key or the value does not exist; an empty name is the unnamed value.
    const RegistryValue* FindValue(const std::string& canonicalPath, std::string_view valueName) const;

    // Adds the key and every key above it.
    void AddKey(const std::string& canonicalPath);
    void RemoveKey(const std::string& canonicalPath);
    void SetValue(const std::string& canonicalPath, std::string_view valueName, RegistryValue value);
    void RemoveValue(const std::string& canonicalPath, std::string_view valueName);

private:
    std::map<std::string, std::map<std::string, RegistryValue>> keys_;  // path -> lower-case name -> value
};

// The canonical form of a root name ("HKEY_LOCAL_MACHINE", or HKLM, HKCU, HKCR, HKU), or
// an empty string when it names no root.
std::string CanonicalRoot(std::string_view rootName);

// `base` with the '\'-separated components of `subKey` appended (empty components are
// skipped), lower-cased.
std::string JoinKeyPath(const std::string& base, std::string_view subKey);

// Reads the text of a registry file. A line that cannot be read is skipped; a message
// "<sourceName>:<line>: <what>" is appended to `problems` for it.
RegistryTree ParseRegistryText(std::string_view text, std::string_view sourceName, std::vector<std::string>& problems);

// Where the registry file is: the `registryFile` option, else $AFTERIMAGE_REGISTRY, else
// $XDG_CONFIG_HOME/afterimage/registry.txt, else ~/.config/afterimage/registry.txt.
std::string RegistryFilePath();

// The tree of the file as it is now: empty when the file is missing; problems are written
// to standard error.
std::shared_ptr<const RegistryTree> LoadRegistry();

}  // namespace platform::kernel
