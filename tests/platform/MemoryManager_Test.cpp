/*
 * Tests the guarded allocator by reading the four 32-bit words stored before each block: the size,
 * two guard values, and a word nearest the data that is zero for a plain block. CounterCheck
 * snapshots the byte and block totals, so each test can require exact growth or a full return. The
 * tests cover zero and oversized requests, growth, remembered text lengths, blocks that cross
 * threads, offset pointers, foreign malloc blocks and broken guards. Fatal cases run as death
 * tests.
 */
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Reads the 32-bit word lying 4 * words bytes before p. Using memcpy avoids an unaligned load.
// Words 1 to 4 span the 16-byte header.
uint32_t WordBefore(const void *p, int words) {
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t *>(p) - 4 * words, 4);
    return word;
}

// Overwrites that same word, which the tests use to forge an offset marker or to break a guard.
void SetWordBefore(void *p, int words, uint32_t word) {
    std::memcpy(static_cast<uint8_t *>(p) - 4 * words, &word, 4);
}

// Checks that a block of code leaves both running totals where it found them.
class CounterCheck {
public:
    // Totals are captured at construction. ExpectGrowth subtracts in uint32_t, so any shrink shows
    // up as a huge difference rather than a negative one.
    CounterCheck() : m_bytes(MemoryManager::BytesInUse()), m_blocks(MemoryManager::BlocksInUse()) {}
    void ExpectUnchanged() const {
        EXPECT_EQ(MemoryManager::BytesInUse(), m_bytes);
        EXPECT_EQ(MemoryManager::BlocksInUse(), m_blocks);
    }
    void ExpectGrowth(uint32_t bytes, uint32_t blocks) const {
        EXPECT_EQ(MemoryManager::BytesInUse() - m_bytes, bytes);
        EXPECT_EQ(MemoryManager::BlocksInUse() - m_blocks, blocks);
    }

private:
    uint32_t m_bytes, m_blocks;
};

TEST(MemoryManager_Alloc, WritesTheGuardedHeaderAndCounts) {
    CounterCheck counters;
    // A zero-byte request yields null and leaves the totals alone.
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, true), nullptr);
    counters.ExpectUnchanged();

    auto *p = static_cast<uint8_t *>(MemoryManager::Alloc(10, __FILE__, __LINE__, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(WordBefore(p, 4), 10u);
    EXPECT_EQ(WordBefore(p, 3), 0xDEADC0DEu);
    EXPECT_EQ(WordBefore(p, 2), 0xBAADB00Bu);
    EXPECT_EQ(WordBefore(p, 1), 0u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(MemoryManager::GetSize(p), 10u);
    EXPECT_TRUE(MemoryManager::IsManaged(p));
    counters.ExpectGrowth(10, 1);

    MemoryManager::Free(p);
    MemoryManager::Free(nullptr);
    counters.ExpectUnchanged();
    EXPECT_EQ(MemoryManager::GetSize(nullptr), 0u);
}

TEST(MemoryManager_Realloc, NeverShrinksAndGrowsZeroFilled) {
    CounterCheck counters;
    // Realloc of null acts as a cleared allocation. With size zero it returns null instead.
    auto *p = static_cast<uint8_t *>(MemoryManager::Realloc(nullptr, 8, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager::Realloc(nullptr, 0, __FILE__, __LINE__), nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0);
    std::memset(p, 0xAB, 8);

    // Requests to shrink return the same pointer and the size stays 8, so a block never gets
    // smaller.
    EXPECT_EQ(MemoryManager::Realloc(p, 3, __FILE__, __LINE__), p);
    EXPECT_EQ(MemoryManager::Realloc(p, 0, __FILE__, __LINE__), p);
    EXPECT_EQ(MemoryManager::GetSize(p), 8u);

    // Growing from 8 to 20 keeps the 8 old bytes and zeroes the 12 new ones. The totals grow by 20
    // bytes and one block, because the old block's bytes and count are given back.
    auto *q = static_cast<uint8_t *>(MemoryManager::Realloc(p, 20, __FILE__, __LINE__));
    EXPECT_EQ(MemoryManager::GetSize(q), 20u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(q[i], 0xAB) << i;
    for (int i = 8; i < 20; ++i)
        EXPECT_EQ(q[i], 0) << i;
    counters.ExpectGrowth(20, 1);

    void *slot = q;
    // ReallocPtr stores the new block in the slot and also returns it.
    EXPECT_EQ(MemoryManager::ReallocPtr(&slot, 40, __FILE__, __LINE__), slot);
    EXPECT_EQ(MemoryManager::GetSize(slot), 40u);
    MemoryManager::Free(slot);
    counters.ExpectUnchanged();
}

// As Realloc in all but the clearing: the same sizes, totals and kept bytes.
TEST(MemoryManager_ReallocUncleared, GrowsAsReallocDoes) {
    CounterCheck counters;
    auto *p = static_cast<uint8_t *>(MemoryManager::ReallocUncleared(nullptr, 8, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager::GetSize(p), 8u);
    std::memset(p, 0xAB, 8);
    EXPECT_EQ(MemoryManager::ReallocUncleared(p, 3, __FILE__, __LINE__), p);
    EXPECT_EQ(MemoryManager::GetSize(p), 8u);

    // Only the 8 kept bytes are checked, since the new bytes need not be cleared.
    auto *q = static_cast<uint8_t *>(MemoryManager::ReallocUncleared(p, 4000, __FILE__, __LINE__));
    EXPECT_EQ(MemoryManager::GetSize(q), 4000u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(q[i], 0xAB) << i;
    counters.ExpectGrowth(4000, 1);
    MemoryManager::Free(q);
    counters.ExpectUnchanged();
}

TEST(MemoryManager_KnownTextLength, ForgottenWhenTheBlockGoesOrGrows) {
    void *p = MemoryManager::Alloc(6, __FILE__, __LINE__, true);
    // A length is remembered only when it is one less than the block size. So 5 is kept for a
    // 6-byte block, and noting 4 afterwards forgets it.
    MemoryManager::NoteTextLength(p, 5);
    EXPECT_EQ(MemoryManager::KnownTextLength(p), 5u);
    EXPECT_EQ(MemoryManager::KnownTextLength(nullptr), SIZE_MAX);
    MemoryManager::NoteTextLength(p, 4); // given only for a block that the text fills
    EXPECT_EQ(MemoryManager::KnownTextLength(p), SIZE_MAX);
    MemoryManager::NoteTextLength(p, 5);
    // Growing to 4000 bytes forgets the note. A note of 3999 then fits the new block, yet another
    // thread still reads SIZE_MAX.
    p = MemoryManager::Realloc(p, 4000, __FILE__, __LINE__);
    EXPECT_EQ(MemoryManager::KnownTextLength(p), SIZE_MAX);
    MemoryManager::NoteTextLength(p, 3999);
    std::thread([p] { EXPECT_EQ(MemoryManager::KnownTextLength(p), SIZE_MAX); }).join(); // main thread only
    std::thread([p] { MemoryManager::Free(p); }).join();
    // After a free on another thread, a new block of the same size must not inherit the old note,
    // even if it lands at the same address.
    void *q = MemoryManager::Alloc(4000, __FILE__, __LINE__, true);
    EXPECT_EQ(MemoryManager::KnownTextLength(q), SIZE_MAX);
    MemoryManager::Free(q);
}

// The main thread and worker threads keep separate totals; a block made on one thread and
// freed or grown on another must still leave the sums right.
TEST(MemoryManager_Alloc, BlocksCrossingThreadsKeepTheTotals) {
    CounterCheck counters;
    void *mine = MemoryManager::Alloc(24, __FILE__, __LINE__, false);
    void *theirs = nullptr;
    std::thread worker([&] {
        theirs = MemoryManager::Alloc(40, __FILE__, __LINE__, true);
        mine = MemoryManager::Realloc(mine, 32, __FILE__, __LINE__);
    });
    worker.join();
    // The 24-byte block grown to 32 plus the 40-byte block give 72 bytes in two blocks, even
    // though the grow and one allocation ran on the worker.
    counters.ExpectGrowth(72, 2);
    std::thread([&] { MemoryManager::Free(mine); }).join();
    // Freeing on a third thread removes exactly the 32 bytes of the grown block.
    counters.ExpectGrowth(40, 1);
    MemoryManager::Free(theirs);
    counters.ExpectUnchanged();
}

TEST(MemoryManager_Free, OffsetFormPointerReleasesNothing) {
    // A pointer D bytes into a block, its preceding word 0x80000000 + D: a valid header stands
    // 16 + D bytes below it. D = 17 leaves the pointer unaligned.
    for (uint32_t distance : {16u, 17u}) {
        auto *block = static_cast<uint8_t *>(MemoryManager::Alloc(64, __FILE__, __LINE__, true));
        uint8_t *inner = block + distance;
        // The marker says the header lies D + 16 bytes below inner, which is exactly block's real
        // header. Free and Realloc must still leave it alone, with Realloc handing inner back
        // unchanged.
        SetWordBefore(inner, 1, 0x80000000u + distance);
        CounterCheck counters;

        MemoryManager::Free(inner);
        counters.ExpectUnchanged();
        EXPECT_EQ(MemoryManager::Realloc(inner, 1000, __FILE__, __LINE__), inner);
        counters.ExpectUnchanged();
        EXPECT_TRUE(MemoryManager::IsManaged(block)); // the block itself is untouched

        MemoryManager::Free(block);
    }
}

// Told apart without reading outside the block, which the sanitizers would report.
TEST(MemoryManager_Free, ForeignBlockGoesToTheCHeap) {
    CounterCheck counters;
    void *foreign = std::malloc(24);
    // The bytes are zeroed, so nothing inside the foreign block resembles a header word.
    std::memset(foreign, 0, 24);
    MemoryManager::Free(foreign); // a leak or a double free would show under the sanitizers
    counters.ExpectUnchanged();

    void *other = std::malloc(24);
    // Realloc refuses a block it did not make and stops with a "not a managed block" message.
    EXPECT_DEATH(MemoryManager::Realloc(other, 48, __FILE__, __LINE__), "not a managed block");
    std::free(other);
}

TEST(MemoryManager_Free, CorruptedHeaderStops) {
    // One guard still in place: this was a managed block, and handing its interior pointer to
    // the C heap would corrupt it.
    for (int guard : {2, 3}) {
        auto *p = MemoryManager::Alloc(16, __FILE__, __LINE__, true);
        // Breaking either guard must stop Free with a "corrupted" message. Word 3 normally holds
        // 0xDEADC0DE and word 2 holds 0xBAADB00B, and restoring the right one lets the block be
        // freed normally.
        SetWordBefore(p, guard, 0x12345678u);
        EXPECT_DEATH(MemoryManager::Free(p), "corrupted") << "guard " << guard;
        SetWordBefore(p, guard, guard == 3 ? 0xDEADC0DEu : 0xBAADB00Bu);
        MemoryManager::Free(p);
    }
}

TEST(MemoryManager_Alloc, RequestBeyondTheSizeWordIsOutOfMemory) {
    // A request of 0x80000000 bytes is refused. SIZE_MAX / 4 elements of 8 bytes overflow the byte
    // count. Both must exit with status 255 and "Out of Memory!".
    EXPECT_EXIT(MemoryManager::Alloc(0x80000000u, __FILE__, __LINE__, false), ::testing::ExitedWithCode(255),
                "Out of Memory!");
    EXPECT_EXIT(MemoryManager::AllocArray<uint64_t>(SIZE_MAX / 4, __FILE__, __LINE__),
                ::testing::ExitedWithCode(255), "Out of Memory!");
}

void Collect(const tagIConsole *, const char *text, void *context) {
    static_cast<std::string *>(context)->append(text);
}

TEST(MemoryManager_DumpTotal, WritesBytesInUseTwice) {
    // Allocates 300 bytes first, so the printed total is known to be at least that much. The
    // listener must then receive exactly one line.
    void *p = MemoryManager::Alloc(300, __FILE__, __LINE__, false);
    std::string seen;
    Console_SetListener(Collect, &seen);
    Console_SetQuiet(true);
    MemoryManager::DumpTotal();
    Console_SetListener(nullptr, nullptr);
    Console_SetQuiet(false);

    char expected[64];
    // The total is printed twice, in decimal and as eight hex digits. The expected text is built
    // afterwards from the same unchanged total.
    std::snprintf(expected, sizeof expected, "Total memory used = %u(0x%08x) bytes\n",
                  MemoryManager::BytesInUse(), MemoryManager::BytesInUse());
    EXPECT_EQ(seen, expected);
    EXPECT_GE(MemoryManager::BytesInUse(), 300u);
    MemoryManager::Free(p);
}

} // namespace
