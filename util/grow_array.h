// CGrowArray: the growable array of the device-selection lists. Untyped, with elements of
// a fixed size chosen at construction, held either by value (Append copies the bytes) or
// by reference (Append stores the pointer; the objects belong to whoever put them there,
// who deletes them before destroying the array). Failure is reported by result code.
// The storage grows to 16 elements and then doubles; it never shrinks, not even on Clear.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windows.h"

enum ArrayKind : std::uint32_t {
    ByValue = 0,
    ByReference = 1,  // any non-zero kind behaves as ByReference
};

class CGrowArray {
public:
    // For ByReference the size is ignored (callers pass 0): elements are pointers.
    CGrowArray(ArrayKind kind, std::uint32_t elementSize);
    ~CGrowArray();
    CGrowArray(const CGrowArray&) = delete;
    CGrowArray& operator=(const CGrowArray&) = delete;

    // ByValue: `element` is the address of elementSize bytes to copy; ByReference: the
    // pointer to store. S_OK; E_FAIL when the element size is 0; E_OUTOFMEMORY when the
    // storage cannot grow, with the array unchanged.
    HRESULT Append(const void* element);
    // ByValue: the address of element `index`; ByReference: the stored pointer. No bounds
    // check. On an empty ByValue array At(0) is the start of the (possibly null) storage.
    void* At(std::uint32_t index) const;
    // At with the cast written once: the element type for ByValue, the object type for ByReference.
    template <typename T>
    T* AtAs(std::uint32_t index) const
    {
        return static_cast<T*>(At(index));
    }
    std::uint32_t Size() const { return count; }
    // ByReference compares pointers, ByValue compares elementSize bytes.
    bool Contains(const void* element) const;
    // Forgets the elements and keeps the storage.
    void Clear() { count = 0; }

    std::uint32_t Capacity() const { return capacity; }
    std::uint32_t ElementSize() const { return elementSize; }

private:
    ArrayKind kind;
    BYTE* items = nullptr;  // null until the first successful Append
    std::uint32_t elementSize;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
};

// Every allocation of a CGrowArray's storage first asks this hook (null: none); when it
// returns false the allocation fails. Tests use it to make growth fail. Returns the
// previous hook.
using GrowArrayAllocationHook = bool (*)(std::size_t bytes);
GrowArrayAllocationHook SetGrowArrayAllocationHook(GrowArrayAllocationHook hook);
