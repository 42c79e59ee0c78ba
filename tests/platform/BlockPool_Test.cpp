/*
 * Tests a fixed-size block pool, a large-block allocator and a small-count allocator by taking,
 * filling and giving back memory, then checking addresses, alignment and in-use counts. The order
 * in which given-back blocks return, and the spacing between neighbours, are checked only when
 * BLOCKPOOL_PLAIN is not defined. When it is defined, the same blocks are still taken and given
 * back, but only their usability and alignment are checked.
 */
#include "Platform/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Enough blocks to fill every slab size up to the largest and several of those.
constexpr int kMany = 40000;

// Takes kMany blocks of 200 bytes and checks that each start is a multiple of 16. Each block is
// filled with its own byte, so any overlap would show when its last byte is read back.
TEST(BlockPool, HandsOutDistinctAlignedBlocksAndReusesDroppedOnes) {
    BlockPool pool(200);
    std::vector<unsigned char *> blocks;
    std::set<uintptr_t> starts;
    for (int i = 0; i < kMany; ++i) {
        auto *block = static_cast<unsigned char *>(pool.Take());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        std::memset(block, i & 0xFF, 200); // all of it is writable, and no block overlaps another
        blocks.push_back(block);
        starts.insert(reinterpret_cast<uintptr_t>(block));
    }
    // The starts are all distinct only if the set ends up holding kMany entries.
    EXPECT_EQ(starts.size(), size_t(kMany));
    for (int i = 0; i < kMany; ++i)
        ASSERT_EQ(blocks[size_t(i)][199], i & 0xFF) << i;
    EXPECT_EQ(pool.InUse(), size_t(kMany));

    pool.Trim(); // blocks are taken: nothing happens
    pool.Give(blocks[5]);
    pool.Give(blocks[9]);
    // Giving back null must change nothing: the in-use count drops by two, not three.
    pool.Give(nullptr);
    EXPECT_EQ(pool.InUse(), size_t(kMany - 2));
#ifndef BLOCKPOOL_PLAIN
    EXPECT_EQ(pool.Take(), blocks[9]); // the last dropped comes back first
    EXPECT_EQ(pool.Take(), blocks[5]);
#else
    // The reuse order is not checked here. The taken blocks replace the given ones, so the final
    // loop gives each live block back exactly once.
    blocks[9] = static_cast<unsigned char *>(pool.Take());
    blocks[5] = static_cast<unsigned char *>(pool.Take());
#endif
    for (unsigned char *block : blocks)
        pool.Give(block);
    EXPECT_EQ(pool.InUse(), 0u);
    // Trims after every block has been given back, then requires the pool to still hand out a
    // writable block.
    pool.Trim();
    void *again = pool.Take(); // a trimmed pool starts afresh
    ASSERT_NE(again, nullptr);
    std::memset(again, 1, 200);
    pool.Give(again);
}

TEST(BlockPool, SmallerAlignmentsPackBlocksWithoutGaps) {
    struct Case {
        size_t size, alignment, step; // step: bytes between neighbours
    };
    // The step is the size rounded up to the larger of the alignment and 8. So 20 at alignment 8
    // steps by 24, 4 at alignment 4 steps by 8, and 24 at alignment 16 steps by 32.
    for (Case c : {Case{24, 8, 24}, Case{20, 8, 24}, Case{4, 4, 8}, Case{24, 16, 32}}) {
        BlockPool pool(c.size, c.alignment);
        auto *first = static_cast<unsigned char *>(pool.Take());
        auto *second = static_cast<unsigned char *>(pool.Take());
        std::memset(first, 1, c.size);
        std::memset(second, 2, c.size);
        EXPECT_EQ(first[c.size - 1], 1) << c.size;
#ifndef BLOCKPOOL_PLAIN
        EXPECT_EQ(size_t(second - first), c.step) << c.size << " " << c.alignment;
#endif
        // Alignment is checked against at least 8, even when 4 is asked for.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % std::max<size_t>(c.alignment, 8), 0u);
        pool.Give(first);
        pool.Give(second);
    }
}

TEST(BlockPool, LargeBlocksOfEverySizeAreUsableAndClearedWhenAsked) {
    // The sizes straddle 2 MiB: one byte below it, exactly 2 MiB, and an odd size above it. One
    // byte and one page are also covered.
    for (size_t bytes :
         {size_t(1), size_t(4096), (size_t(2) << 20) - 1, size_t(2) << 20, (size_t(5) << 20) + 3}) {
        // The true argument asks for cleared memory, so the first and last bytes must read zero.
        auto *block = static_cast<unsigned char *>(LargeBlock_Alloc(bytes, true));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(block[0], 0) << bytes;
        EXPECT_EQ(block[bytes - 1], 0) << bytes;
        std::memset(block, 0xAB, bytes);
        LargeBlock_Free(block, bytes);
    }
    // Freeing null with size zero must be accepted.
    LargeBlock_Free(nullptr, 0);
}

TEST(BlockPool, UsualSizeAllocatorServesAnyCount) {
    std::vector<int, UsualSizeAllocator<int, 4>> values;
    values.reserve(4);
    for (int i = 0; i < 100; ++i) // past the usual four: the heap takes over
        values.push_back(i);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(values[size_t(i)], i);
    for (size_t count : {1, 2, 3, 4, 5}) { // each pool, and the heap
        std::vector<int, UsualSizeAllocator<int, 4>> sized(count, 7);
        EXPECT_EQ(sized[count - 1], 7);
    }
}

} // namespace
