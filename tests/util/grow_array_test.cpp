/*
 * Checks how CGrowArray grows, compares, clears and survives a failed allocation, for elements
 * stored by value and by reference. The fixture installs a hook that the array consults before it
 * gets storage, so a test can count requests and refuse them at will. The hook is global: SetUp
 * zeroes the counters and saves the previous hook, and TearDown puts that one back.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "util/grow_array.h"

namespace {

// Counts storage allocations and fails them on request.
struct AllocationSpy {
    static inline int allocations = 0;
    static inline bool fail = false;
    static bool Hook(std::size_t)
    {
        // Refused requests count too, since the counter goes up before the answer.
        ++allocations;
        return !fail;
    }
};

class GrowArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AllocationSpy::allocations = 0;
        AllocationSpy::fail = false;
        previous = SetGrowArrayAllocationHook(AllocationSpy::Hook);
    }
    void TearDown() override { SetGrowArrayAllocationHook(previous); }

    GrowArrayAllocationHook previous = nullptr;
};

TEST_F(GrowArrayTest, GrowsTo16ThenDoublesKeepingElements)
{
    CGrowArray array(ByValue, sizeof(std::uint32_t));
    EXPECT_EQ(array.Capacity(), 0u);
    struct Step {
        std::uint32_t appended, capacity;
        // Both appended and allocations are running totals: the 17th element finds 16 slots full,
        // so the capacity doubles to 32 with the second allocation.
        int allocations;
    } steps[] = {{1, 16, 1}, {16, 16, 1}, {17, 32, 2}, {32, 32, 2}, {33, 64, 3}, {64, 64, 3}};
    std::uint32_t next = 0;
    for (const Step& step : steps) {
        // next carries over between steps, so a step appends only the difference, such as 15
        // elements to get from 17 to 32.
        for (; next < step.appended; ++next) {
            // Differs for each index and is never zero, so a lost, shifted or blank element shows
            // in the final loop.
            std::uint32_t value = next * 7 + 1;
            ASSERT_EQ(array.Append(&value), S_OK);
        }
        EXPECT_EQ(array.Size(), step.appended);
        EXPECT_EQ(array.Capacity(), step.capacity);
        EXPECT_EQ(AllocationSpy::allocations, step.allocations);
    }
    for (std::uint32_t i = 0; i < array.Size(); ++i)
        ASSERT_EQ(*static_cast<std::uint32_t*>(array.At(i)), i * 7 + 1);
}

TEST_F(GrowArrayTest, ElementSizeZero)
{
    CGrowArray byValue(ByValue, 0);
    int x = 1;
    EXPECT_EQ(byValue.Append(&x), E_FAIL);
    // Tried twice to show that the first refusal leaves nothing behind that lets a second one
    // through.
    EXPECT_EQ(byValue.Append(&x), E_FAIL);
    EXPECT_EQ(byValue.Size(), 0u);
    EXPECT_EQ(AllocationSpy::allocations, 0);

    CGrowArray byReference(ByReference, 0);  // the size of a pointer, whatever was passed
    EXPECT_EQ(byReference.ElementSize(), sizeof(void*));
    EXPECT_EQ(byReference.Append(&x), S_OK);
    // By reference, At gives back the stored pointer itself, not the address of its slot.
    EXPECT_EQ(byReference.At(0), &x);
}

TEST_F(GrowArrayTest, ContainsComparesBytesOrIdentity)
{
    struct Record {
        // Two ints leave no padding, so comparing bytes amounts to comparing fields.
        int a, b;
    };
    Record first{1, 2}, twin{1, 2}, other{3, 4};

    CGrowArray values(ByValue, sizeof(Record));
    EXPECT_FALSE(values.Contains(&first));
    values.Append(&first);
    EXPECT_TRUE(values.Contains(&twin));  // equal bytes
    EXPECT_FALSE(values.Contains(&other));

    for (ArrayKind kind : {ByReference, static_cast<ArrayKind>(2)}) {  // any non-zero kind is by reference
        CGrowArray pointers(kind, 0);
        EXPECT_FALSE(pointers.Contains(&first));
        pointers.Append(&first);
        EXPECT_TRUE(pointers.Contains(&first));
        EXPECT_FALSE(pointers.Contains(&twin));  // equal contents, another object
        EXPECT_EQ(pointers.At(0), &first);
    }
}

TEST_F(GrowArrayTest, ClearKeepsTheStorage)
{
    CGrowArray array(ByValue, sizeof(int));
    EXPECT_EQ(array.At(0), nullptr);  // the start of the storage, which does not exist yet
    for (int i = 0; i < 20; ++i)
        array.Append(&i);
    // By value, At(0) is the address of the storage, which is compared after the refill to prove
    // that the block is the same.
    void* storage = array.At(0);
    array.Clear();
    EXPECT_EQ(array.Size(), 0u);
    EXPECT_EQ(array.Capacity(), 32u);
    int allocationsBefore = AllocationSpy::allocations;
    // Exactly the 32 slots kept from the 20 earlier appends; one more would allocate.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(array.Append(&i), S_OK);
    EXPECT_EQ(AllocationSpy::allocations, allocationsBefore);
    EXPECT_EQ(array.At(0), storage);
}

TEST_F(GrowArrayTest, FailedGrowthLeavesTheArrayAsItWas)
{
    CGrowArray array(ByValue, sizeof(int));
    AllocationSpy::fail = true;
    int value = 5;
    EXPECT_EQ(array.Append(&value), E_OUTOFMEMORY);
    EXPECT_EQ(array.Size(), 0u);
    EXPECT_EQ(array.Capacity(), 0u);
    EXPECT_EQ(array.At(0), nullptr);

    AllocationSpy::fail = false;
    // Fills the first block to its last slot, so the next Append has to ask for storage and meets
    // the refusal.
    for (int i = 0; i < 16; ++i)
        array.Append(&i);
    void* storage = array.At(0);
    AllocationSpy::fail = true;
    EXPECT_EQ(array.Append(&value), E_OUTOFMEMORY);
    EXPECT_EQ(array.Size(), 16u);
    EXPECT_EQ(array.Capacity(), 16u);
    // The old block may be given up only once a new one is there; otherwise the 16 elements would
    // be lost here.
    EXPECT_EQ(array.At(0), storage);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(*static_cast<int*>(array.At(static_cast<std::uint32_t>(i))), i);
}

}  // namespace
