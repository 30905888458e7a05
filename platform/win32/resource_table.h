// The program's resources, linked into the executable as a table that the resource
// compiler generates from the program's .rc script (see afterimage_add_resources). A
// program without resources links none, and the table is empty.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::win32 {

struct ResourceEntry {
    std::uint16_t typeId;     // RT_* number, or 0 when the type is named
    const char* typeName;     // upper-case name of a named type, else null
    std::uint16_t id;         // resource number, or 0 when the resource is named
    const char* name;         // upper-case name of a named resource, else null
    const unsigned char* data;
    std::uint32_t size;
};

struct ResourceTable {
    const ResourceEntry* entries;
    std::size_t count;
};

// The table the program linked (or an empty one).
const ResourceTable& ProgramResources();

// Replaces the program's table (tests); null goes back to the linked one.
void SetProgramResources(const ResourceTable* table);

}  // namespace platform::win32

// Defined by the generated source of a program with resources.
extern const platform::win32::ResourceTable afterimage_program_resources;
