// The resource compiler: reads a resource script (.rc) and gives its resources in their
// standard binary forms, as the Windows resource compiler lays them out:
//   ICON          RT_GROUP_ICON (GRPICONDIR) plus one RT_ICON per image of the .ico file
//   CURSOR        RT_GROUP_CURSOR plus one RT_CURSOR (hot spot, image) per image of the .cur file
//   MENU          the MENU template (MENUITEMTEMPLATEHEADER and items, UTF-16 texts)
//   ACCELERATORS  8-byte ACCELTABLEENTRY records, 0x80 on the last
//   DIALOG        DLGTEMPLATE with DWORD-aligned DLGITEMTEMPLATEs
//   DIALOGEX      DLGTEMPLATEEX with DLGITEMTEMPLATEEXs
//   STRINGTABLE   RT_STRING blocks of 16 counted UTF-16 strings, numbered id / 16 + 1
//   VERSIONINFO   the VS_VERSIONINFO tree with its VS_FIXEDFILEINFO
//   BITMAP        the .bmp file without its BITMAPFILEHEADER
//   RCDATA and the script's own types: the file, or the inline WORDs, DWORDs and strings
// The script language is what the usual IDE writes (see the README): scripts in UTF-16 or
// 8-bit text (Windows-1252, or UTF-8 after #pragma code_page(65001)), the C preprocessor's
// conditionals with their whole expression grammar, the SDK headers known without being
// read, numeric and symbolic ids, style expressions with | + - NOT and parentheses, and
// the standard control statements of dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::rc {

struct Resource {
    std::uint16_t typeId = 0;   // RT_* number, or 0 with typeName
    std::string typeName;
    std::uint16_t id = 0;       // number, or 0 with name
    std::string name;           // upper-case
    std::vector<std::uint8_t> data;
};

struct CompileResult {
    std::vector<Resource> resources;
    std::string error;  // "file(line): error: message"; empty on success
};

// Compiles a script file; includes and icon files are found relative to its folder.
CompileResult CompileFile(const std::string& path);

// Compiles script text; `folder` is where includes and icon files are looked for.
CompileResult CompileText(const std::string& text, const std::string& fileName, const std::string& folder);

// The C++ source that links the resources into a program as its resource table.
std::string GenerateSource(const std::vector<Resource>& resources);

}  // namespace platform::rc
