/*
 * Keeps fixed-size elements, or pointers, packed in one malloc block addressed by byte offset.
 * Append grows the block through AllocateStorage, the one place that consults the allocation hook,
 * while At and Contains read slots according to the array's kind.
 */
#include "util/grow_array.h"

#include <cstdlib>
#include <cstring>

namespace {

// One hook serves all arrays in the process.
GrowArrayAllocationHook allocationHook = nullptr;

BYTE* AllocateStorage(std::size_t bytes)
{
    if (allocationHook && !allocationHook(bytes))
        return nullptr;
    return static_cast<BYTE*>(std::malloc(bytes));
}

}  // namespace

GrowArrayAllocationHook SetGrowArrayAllocationHook(GrowArrayAllocationHook hook)
{
    GrowArrayAllocationHook previous = allocationHook;
    allocationHook = hook;
    return previous;
}

CGrowArray::CGrowArray(ArrayKind kind, std::uint32_t elementSize)
    : kind(kind), elementSize(kind == ByValue ? elementSize : static_cast<std::uint32_t>(sizeof(void*)))
{
}

// Frees the slots only; objects behind stored pointers are left alone.
CGrowArray::~CGrowArray() { std::free(items); }

HRESULT CGrowArray::Append(const void* element)
{
    if (elementSize == 0)
        return E_FAIL;
    if (!items || count + 1 > capacity) {
        // Capacity runs 16, 32, 64 and so on up to 2^31; the next doubling exceeds UINT32_MAX and
        // is refused.
        std::uint64_t newCapacity = capacity == 0 ? 16 : std::uint64_t{capacity} * 2;
        std::uint64_t bytes = newCapacity * elementSize;  // both below 2^33: no overflow
        if (newCapacity > UINT32_MAX || bytes > SIZE_MAX)
            return E_OUTOFMEMORY;
        // The old block is kept until the new one exists, so a failed growth loses nothing.
        BYTE* grown = AllocateStorage(static_cast<std::size_t>(bytes));
        if (!grown)
            return E_OUTOFMEMORY;
        if (items)
            std::memcpy(grown, items, std::size_t{count} * elementSize);
        std::free(items);
        items = grown;
        capacity = static_cast<std::uint32_t>(newCapacity);
    }
    BYTE* slot = items + std::size_t{count} * elementSize;
    // ByReference copies the pointer variable itself, not what it points to.
    if (kind == ByValue)
        std::memcpy(slot, element, elementSize);
    else
        std::memcpy(slot, &element, sizeof element);
    ++count;
    return S_OK;
}

void* CGrowArray::At(std::uint32_t index) const
{
    BYTE* slot = items + std::size_t{index} * elementSize;
    if (kind == ByValue)
        return slot;
    void* stored = nullptr;
    std::memcpy(&stored, slot, sizeof stored);
    return stored;
}

bool CGrowArray::Contains(const void* element) const
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const BYTE* slot = items + std::size_t{i} * elementSize;
        // A ByValue match is bytewise, so padding inside a struct counts too.
        if (kind == ByValue ? std::memcmp(slot, element, elementSize) == 0
                            : std::memcmp(slot, &element, sizeof element) == 0)
            return true;
    }
    return false;
}
