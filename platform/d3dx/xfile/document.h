// A parsed .x file: its data objects as a tree, each object's member values flattened
// into typed streams in member order, as the object's template lays them out.
//
// Example: a Mesh object holds ints {nVertices, nFaces, n0, i, i, i, n1, ...} and floats
// {x0, y0, z0, x1, ...}; the readers of the known templates walk these streams in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace d3dx::xfile {

// An allocator whose value-initialisation leaves numbers unset: a stream grows by a whole
// array that is then read into it, and clearing it first costs as much as the reading.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using Stream = std::vector<T, UnsetAllocator<T>>;

struct Object {
    std::string templateName;
    std::string name;          // empty when the object has none
    std::string guid;          // the object's own GUID (text form or 16 raw bytes), if given
    Stream<std::uint32_t> ints;  // WORD, DWORD, CHAR, ... members
    Stream<float> floats;        // FLOAT and DOUBLE members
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
