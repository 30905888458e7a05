// A parsed .x file: its data objects as a tree, each object's member values flattened
// into typed streams in member order, as the object's template lays them out.
//
// Example: a Mesh object holds ints {nVertices, nFaces, n0, i, i, i, n1, ...} and floats
// {x0, y0, z0, x1, ...}; the readers of the known templates walk these streams in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace d3dx::xfile {

struct Object {
    std::string templateName;
    std::string name;          // empty when the object has none
    std::string guid;          // the object's own GUID (text form or 16 raw bytes), if given
    std::vector<std::uint32_t> ints;   // WORD, DWORD, CHAR, ... members
    std::vector<float> floats;         // FLOAT and DOUBLE members
    std::vector<std::string> strings;  // STRING members
    // Children in file order: an object index, or a reference by name / GUID.
    struct Child {
        int object = -1;      // index into Document::objects, or -1 for a reference
        std::string refName;  // a reference: the name (may be empty) ...
        std::string refGuid;  // ... and/or GUID of the referenced object
    };
    std::vector<Child> children;
};

struct Document {
    std::deque<Object> objects;  // every data object of the file, nested ones included
    std::vector<int> topLevel;    // indices of the top-level data objects

    // The object a reference names (the first object of that name, else of that GUID),
    // or -1.
    int Resolve(const Object::Child& ref) const;

    // Filled by ParseDocument: the first object of each name and GUID.
    std::unordered_map<std::string, int> byName;
    std::unordered_map<std::string, int> byGuid;
};

// Parses a whole .x file (header included). On failure returns false and sets `error`
// to a message with the position ("line N: ..." or "offset N: ...").
bool ParseDocument(const void* data, std::size_t size, Document* doc, std::string* error);

}  // namespace d3dx::xfile
