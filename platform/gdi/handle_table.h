// A table of owned objects reached through opaque handle values. A handle carries a
// table tag, a slot index and the slot's generation, so a stale, foreign or forged handle
// is refused instead of followed. Handle values fit in 32 bits, as Windows handles do.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

template <typename Object>
class HandleTable {
public:
    // tag: 1..15, distinguishes the tables of different kinds of handles.
    explicit HandleTable(std::uint32_t tag) : tag_(tag) {}

    // Objects still alive at exit may name others in their destructors: take them all
    // out of their slots first, so that such lookups find nothing instead of freed memory.
    ~HandleTable()
    {
        std::vector<std::unique_ptr<Object>> dying;
        for (Slot& slot : slots_)
            if (slot.object) dying.push_back(std::move(slot.object));
        dying.clear();
    }
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Takes ownership; returns the handle value (never 0).
    std::uintptr_t Add(std::unique_ptr<Object> object)
    {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            if (index >= kMaxSlots) return 0;
            slots_.push_back(Slot{});
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        return Encode(index, slot.generation);
    }

    Object* Find(std::uintptr_t handle) const
    {
        std::uint32_t index;
        if (!Decode(handle, &index)) return nullptr;
        return slots_[index].object.get();
    }

    // Destroys the object; false for a handle that is not alive.
    bool Remove(std::uintptr_t handle)
    {
        std::uint32_t index;
        if (!Decode(handle, &index) || !slots_[index].object) return false;
        // Move out first: the destructor may look at the table.
        std::unique_ptr<Object> dying = std::move(slots_[index].object);
        slots_[index].generation = (slots_[index].generation + 1) & kGenerationMask;
        if (slots_[index].generation == 0) slots_[index].generation = 1;
        free_.push_back(index);
        dying.reset();
        return true;
    }

    std::size_t LiveCount() const { return slots_.size() - free_.size(); }

    template <typename Fn>
    void ForEach(Fn&& fn) const
    {
        for (std::uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].object) fn(Encode(i, slots_[i].generation), *slots_[i].object);
    }

private:
    static constexpr std::uint32_t kIndexBits = 20;
    static constexpr std::uint32_t kMaxSlots = (1u << kIndexBits) - 1;
    static constexpr std::uint32_t kGenerationMask = 0xFF;

    struct Slot {
        std::unique_ptr<Object> object;
        std::uint32_t generation = 1;
    };

    std::uintptr_t Encode(std::uint32_t index, std::uint32_t generation) const
    {
        return (std::uintptr_t(tag_) << 28) | (std::uintptr_t(generation) << kIndexBits) | (index + 1);
    }

    bool Decode(std::uintptr_t handle, std::uint32_t* index) const
    {
        if ((handle >> 28) != tag_) return false;
        std::uint32_t i = static_cast<std::uint32_t>(handle & ((1u << kIndexBits) - 1));
        if (i == 0 || i > slots_.size()) return false;
        const Slot& slot = slots_[i - 1];
        if (((handle >> kIndexBits) & kGenerationMask) != slot.generation || !slot.object) return false;
        *index = i - 1;
        return true;
    }

    std::uint32_t tag_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace platform
