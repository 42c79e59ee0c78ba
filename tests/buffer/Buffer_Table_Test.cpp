/*
 * Tests the global buffer table behind Buffer_Create, Buffer_Get and Buffer_Delete: slot reuse,
 * doubling when full, choice of class by type, buffers over caller memory and address handles. The
 * fixture empties the table before and after each test, so slot indices start at 0 every time.
 * Each test checks both the table's fields and the buffers it hands out.
 */
#include "Files/Buffer/Buffer_Table.h"

#include "BufferTestValues.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

namespace {

class BufferTableTest : public ::testing::Test {
protected:
    // Clearing the table on both sides keeps slot numbers from depending on test order.
    void SetUp() override { DeleteAllBuffers(); }
    void TearDown() override { DeleteAllBuffers(); }
};

using Buffer_Create = BufferTableTest;
using Buffer_FindFreeSlot = BufferTableTest;
using Buffer_GetAddressHandle = BufferTableTest;

TEST_F(Buffer_FindFreeSlot, ReusesTheLowestSlotAndDoublesWhenFull) {
    EXPECT_EQ(::Buffer_Create(4, kBufferFixed, 1), 0);
    EXPECT_EQ(::Buffer_Create(4, kBufferFixed, 1), 1);
    EXPECT_EQ(::Buffer_Create(4, kBufferFixed, 1), 2);
    // With slots 0 and 1 freed, creation fills the lowest free slot first, so 0 is handed out
    // before 1.
    Buffer_Delete(1);
    Buffer_Delete(0);
    EXPECT_EQ(Buffer_Get(1), nullptr);
    EXPECT_EQ(::Buffer_Create(4, kBufferFixed, 1), 0);
    EXPECT_EQ(::Buffer_Create(4, kBufferFixed, 1), 1);

    int32_t size = BufferTable.size;
    ASSERT_GE(size, 32);
    // Creates one-byte buffers until the last existing slot is taken, without growing the table.
    while (::Buffer_Create(1, kBufferFixed, 1) < size - 1) {
    }
    EXPECT_EQ(BufferTable.size, size);
    // The next create finds no free slot, doubles the table and takes the first new slot; every
    // later new slot stays empty.
    EXPECT_EQ(::Buffer_Create(1, kBufferFixed, 1), size) << "the first new slot";
    EXPECT_EQ(BufferTable.size, size * 2);
    for (int32_t i = size + 1; i < size * 2; ++i)
        EXPECT_EQ(BufferTable.slots[i], nullptr);
}

TEST_F(Buffer_Create, MakesTheClassOfTheTypeAndRefusesImpossibleSizes) {
    int32_t fast = ::Buffer_Create(4, kBufferFast, 8);
    // Type 17 is not a known type, yet creation succeeds with a Buffer_Standard that reports 17
    // and an alignment of 4 for the requested 3.
    int32_t odd = ::Buffer_Create(4, 17, 3);
    EXPECT_NE(dynamic_cast<Buffer_Fast *>(Buffer_Get(fast)), nullptr);
    ASSERT_NE(dynamic_cast<Buffer_Standard *>(Buffer_Get(odd)), nullptr);
    EXPECT_EQ(Buffer_Get(odd)->Type(), 17);
    EXPECT_EQ(Buffer_Get(odd)->Alignment(), 4);
    // Any type but grow and wrap behaves as fixed.
    ASSERT_EQ(WriteReal(*Buffer_Get(odd), kBufferS32, 1), kBufferOk);
    EXPECT_EQ(WriteReal(*Buffer_Get(odd), kBufferU8, 1), kBufferNoRoom);

    EXPECT_EQ(::Buffer_Create(-1, kBufferFixed, 1), -1);
    EXPECT_EQ(::Buffer_Create(kBufferMaxSize + 1, kBufferGrow, 1), -1);
    // The two refused sizes returned -1 and left slot 2 free for this buffer.
    EXPECT_EQ(::Buffer_Create(4, kBufferFixed, 1), 2) << "a refused buffer takes no slot";

    EXPECT_EQ(Buffer_Get(-1), nullptr);
    EXPECT_EQ(Buffer_Get(BufferTable.size), nullptr);
    // Deleting at an index outside the table is accepted without effect.
    Buffer_Delete(-1);
    Buffer_Delete(BufferTable.size + 5);
}

TEST_F(Buffer_Create, FromMemoryWrapsTheCallersBytes) {
    uint8_t bytes[3] = {1, 2, 3};
    // With false the buffer works on the caller's array itself and is created as a fixed buffer.
    int32_t index = Buffer_CreateFromMemory(bytes, 3, false);
    IBuffer *b = Buffer_Get(index);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Data(), bytes);
    EXPECT_EQ(b->Type(), kBufferFixed);
    // Bytes 1 and 2 read as a 16-bit value little-endian, giving 0x0201.
    EXPECT_EQ(ReadReal(*b, kBufferU16), 0x0201);
    Buffer_Delete(index); // leaves the caller's bytes alone
    EXPECT_EQ(bytes[2], 3);

    auto *block = static_cast<uint8_t *>(MemoryManager::Alloc(4, __FILE__, __LINE__, true));
    uint32_t blocks = MemoryManager::BlocksInUse();
    // Passing true hands the block to the buffer, so deleting the buffer frees it and the count
    // drops by one.
    Buffer_Delete(Buffer_CreateFromMemory(block, 4, true));
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks - 1) << "an owned block is freed with the buffer";
}

TEST_F(Buffer_GetAddressHandle, StandsForTheBufferUntilItIsDestroyed) {
    int32_t index = ::Buffer_Create(8, kBufferGrow, 1);
    IBuffer *b = Buffer_Get(index);
    // A live buffer gets a non-zero handle, and asking again returns the same one.
    uint32_t handle = ::Buffer_GetAddressHandle(b);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(::Buffer_GetAddressHandle(b), handle);
    int32_t size = 0;
    EXPECT_EQ(Buffer_ResolveAddress(handle, &size), b->Data());
    EXPECT_EQ(size, 8);

    b->Resize(64); // the handle follows the bytes wherever they move
    EXPECT_EQ(Buffer_ResolveAddress(handle, &size), b->Data());
    EXPECT_EQ(size, 64);

    Buffer_Delete(index);
    // After deletion the handle resolves to nothing and reports a size of 0.
    EXPECT_EQ(Buffer_FromAddressHandle(handle), nullptr);
    EXPECT_EQ(Buffer_ResolveAddress(handle, &size), nullptr);
    EXPECT_EQ(size, 0);
    int32_t again = ::Buffer_Create(8, kBufferGrow, 1);
    // The new buffer reuses the freed slot yet gets a fresh handle, so a stale handle cannot reach
    // it.
    EXPECT_EQ(again, index);
    EXPECT_NE(::Buffer_GetAddressHandle(Buffer_Get(again)), handle) << "handles are not reused";
    EXPECT_EQ(Buffer_FromAddressHandle(0), nullptr);
    EXPECT_EQ(::Buffer_GetAddressHandle(nullptr), 0u);
}

} // namespace
