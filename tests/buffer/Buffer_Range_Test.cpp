/*
 * Exercises the range operations of IBuffer and Buffer_CopyMemory against worked expectations:
 * GetRange, Copy between buffers, Fill with alignment, stride and gaps, the MD5 and SHA1 digests,
 * and Base64 encoding and decoding. On fixed buffers the tests expect ranges to be cut to the
 * bytes present. On wrap buffers they expect offsets taken modulo the size, with ranges continuing
 * at the start. Each test builds its own Buffer_Standard, seeds it through Put and reads it back
 * through Bytes or the local Range helper, so no state passes between tests. The random copy test
 * checks Buffer_CopyMemory against ModelCopy, a plain byte loop.
 */
#include "Files/Buffer/Buffer_Main.h"

#include "BufferTestValues.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using ByteList = std::vector<uint8_t>;

// Copies the n bytes GetRange hands back into a vector and frees the block, so callers compare
// plain values and keep no allocation; with n zero the vector is empty.
ByteList Range(IBuffer &b, int32_t offset, int32_t length, bool wrap) {
    uint8_t *block = nullptr;
    int32_t n = 0;
    b.GetRange(&block, &n, offset, length, wrap);
    ByteList bytes(block, block + n);
    MemoryManager::Free(block);
    return bytes;
}

// Against {1, 2, 3, 4}: a fixed buffer clamps, so offset -5 starts at 0 and offset 9 leaves only
// the last byte {4}. A wrap buffer reduces the offset modulo 4, so -1 starts at byte 3 and 6
// starts at byte 2, and its length may exceed the size, giving {3, 4, 1, 2, 3, 4}.
TEST(IBuffer_GetRange, ClampsOrWrapsTheRange) {
    struct Case {
        int32_t offset;
        int32_t length;
        bool wrap;
        ByteList bytes;
    };
    const Case cases[] = {
        {1, 2, false, {2, 3}},  {-5, 2, false, {1, 2}},           {9, 3, false, {4}},
        {2, -1, false, {3, 4}}, {0, 100, false, {1, 2, 3, 4}},    {3, 3, true, {4, 1, 2}},
        {-1, 2, true, {4, 1}},  {6, 6, true, {3, 4, 1, 2, 3, 4}}, {0, -1, true, {1, 2, 3, 4}},
        {0, 0, false, {}},
    };
    // A length of -1 means everything from the offset to the end, in both modes.
    Buffer_Standard b(4, kBufferFixed, 1);
    Put(b, {1, 2, 3, 4});
    for (const Case &c : cases)
        EXPECT_EQ(Range(b, c.offset, c.length, c.wrap), c.bytes)
            << c.offset << " " << c.length << " " << c.wrap;
    // A zero-size buffer yields no bytes even for the whole-buffer length.
    Buffer_Standard empty(0, kBufferFixed, 1);
    EXPECT_TRUE(Range(empty, 0, -1, false).empty());
}

// What a copy does, byte by byte, once its offsets and length are settled.
void ModelCopy(ByteList &dest, const ByteList &source, int64_t from, int64_t to, int64_t n) {
    // Each byte lands at (to + i) modulo the destination size, so a copy longer than the
    // destination overwrites its earlier laps; from and to must already be non-negative, because %
    // keeps the sign of a negative left side.
    for (int64_t i = 0; i < n; ++i)
        dest[static_cast<size_t>((to + i) % static_cast<int64_t>(dest.size()))] =
            source[static_cast<size_t>((from + i) % static_cast<int64_t>(source.size()))];
}

// The generator has a fixed seed, so every run replays the same 2000 rounds and a failing round
// number can be reproduced.
TEST(Buffer_CopyMemory, WrappingCopiesMatchAByteByByteCopy) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        int32_t sourceSize = 1 + static_cast<int32_t>(random() % 9);
        int32_t destSize = 1 + static_cast<int32_t>(random() % 9);
        int32_t from = static_cast<int32_t>(random() % 40) - 20;
        int32_t to = static_cast<int32_t>(random() % 40) - 20;
        // Lengths run from -1 to 38, so the whole-source length, copies shorter than either buffer
        // and copies of several laps all occur.
        int32_t length = static_cast<int32_t>(random() % 40) - 1;
        ByteList source(static_cast<size_t>(sourceSize));
        for (uint8_t &byte : source)
            byte = static_cast<uint8_t>(random());
        Buffer_Standard dest(destSize, kBufferWrap, 1);
        // The destination starts as 0xEE bytes, so any byte the copy should not reach shows up as
        // a mismatch.
        ByteList expected(static_cast<size_t>(destSize), 0xEE);
        Put(dest, expected);

        // A negative length stands for the whole source, matching the -1 convention of the buffer
        // calls.
        int64_t n = length < 0 ? sourceSize : length;
        // Reduces a possibly negative offset into range; for from = -7 and sourceSize = 3, -7 % 3
        // is -1, plus 3 gives 2, and 2 % 3 stays 2.
        int64_t modelFrom = ((from % sourceSize) + sourceSize) % sourceSize;
        int64_t modelTo = ((to % destSize) + destSize) % destSize;
        ModelCopy(expected, source, modelFrom, modelTo, n);

        // With these flags the copy must match the model, which wraps both the source read and the
        // destination write; 1 reports success.
        ASSERT_EQ(Buffer_CopyMemory(&dest, source.data(), sourceSize, from, length, to, false, true, true),
                  1);
        ASSERT_EQ(Bytes(dest), expected) << "round " << round;
    }
}

TEST(Buffer_CopyMemory, ClampsWithoutWrapAndGrowsExactly) {
    const ByteList source{1, 2, 3, 4, 5};
    Buffer_Standard fixed(4, kBufferFixed, 1);
    // From offset 3 with length -1 the bytes 4 and 5 are copied to offset 2; the rest keeps the
    // zeros a new fixed buffer starts with.
    ASSERT_EQ(Buffer_CopyMemory(&fixed, source.data(), 5, 3, -1, 2, false, false, false), 1);
    EXPECT_EQ(Bytes(fixed), (ByteList{0, 0, 4, 5}));
    // Both negative offsets clamp to 0, and the length of 9 is cut to the 4 bytes the destination
    // holds.
    ASSERT_EQ(Buffer_CopyMemory(&fixed, source.data(), 5, -4, 9, -4, false, false, false), 1);
    EXPECT_EQ(Bytes(fixed), (ByteList{1, 2, 3, 4}));

    Buffer_Standard grow(2, kBufferGrow, 1);
    // Writing 3 bytes at offset 4 grows the buffer to exactly 4 + 3 = 7 bytes, and the gap it
    // opens reads as zeros.
    ASSERT_EQ(Buffer_CopyMemory(&grow, source.data(), 5, 0, 3, 4, true, false, false), 1);
    EXPECT_EQ(Bytes(grow), (ByteList{0, 0, 0, 0, 1, 2, 3}));

    Buffer_Standard empty(0, kBufferFixed, 1);
    // An empty destination, a null source, a zero source size and a null destination each make the
    // call return 0.
    EXPECT_EQ(Buffer_CopyMemory(&empty, source.data(), 5, 0, -1, 0, false, false, false), 0);
    EXPECT_EQ(Buffer_CopyMemory(&fixed, nullptr, 5, 0, -1, 0, false, false, false), 0);
    EXPECT_EQ(Buffer_CopyMemory(&fixed, source.data(), 0, 0, -1, 0, false, false, false), 0);
    EXPECT_EQ(Buffer_CopyMemory(nullptr, source.data(), 5, 0, -1, 0, true, false, false), 0);
}

TEST(IBuffer_Copy, CopiesBetweenBuffersByTheirTypes) {
    Buffer_Standard source(4, kBufferWrap, 1);
    Put(source, {1, 2, 3, 4});
    Buffer_Standard grow(1, kBufferGrow, 1);
    // Reading 3 bytes from offset 3 of the wrap source gives 4, 1, 2, written at offset 1, so the
    // grow buffer widens from 1 byte to 4.
    source.Copy(3, 3, &grow, 1);
    EXPECT_EQ(Bytes(grow), (ByteList{0, 4, 1, 2})) << "the wrap source continues at its start";

    Buffer_Standard wrap(3, kBufferWrap, 1);
    // Bytes 1, 2, 3, 4 go to positions 2, 0, 1, 2 of the 3-byte wrap buffer, so 4 overwrites 1 and
    // the result is {2, 3, 4}.
    source.Copy(0, 4, &wrap, 2);
    EXPECT_EQ(Bytes(wrap), (ByteList{2, 3, 4})) << "only the last lap of a longer copy shows";

    source.Copy(0, 2, &source, 2);
    EXPECT_EQ(Bytes(source), (ByteList{1, 2, 1, 2})) << "within one buffer";
    // A null destination must be accepted without a crash; nothing is checked afterwards.
    source.Copy(0, 2, nullptr, 0);
}

// One Fill case; type, size and alignment make the buffer, and the rest are the Fill arguments,
// with a stride of -1 leaving the spacing to the element size and alignment.
struct FillCase {
    const char *what;
    int32_t type;
    int32_t size;
    int32_t alignment;
    int32_t offset;
    int32_t length;
    int32_t dataType;
    double value;
    int32_t stride;
    bool zeroGaps;
    ByteList bytes; // over a buffer of 0xAA bytes
};

// "Unaligned start" covers bytes 1 to 8 of a 10-byte buffer at alignment 4, so elements go at 4
// and 8 and bytes 1 to 3 and 5 to 7 are gaps. Bytes 0 and 9 lie outside the range and stay 0xAA.
// With zeroGaps false the gaps keep their old bytes too.
TEST(IBuffer_Fill, RepeatsTheValueAtItsPlacesAndTreatsTheRestAsGaps) {
    constexpr uint8_t A = 0xAA;
    const FillCase cases[] = {
        {"whole buffer at alignment 4",
         kBufferFixed,
         12,
         4,
         0,
         -1,
         kBufferU8,
         7,
         -1,
         true,
         {7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}},
        {"unaligned start",
         kBufferFixed,
         10,
         4,
         1,
         8,
         kBufferU8,
         9,
         -1,
         true,
         {A, 0, 0, 0, 9, 0, 0, 0, 9, A}},
        {"gaps left alone",
         kBufferFixed,
         10,
         4,
         1,
         8,
         kBufferU8,
         9,
         -1,
         false,
         {A, A, A, A, 9, A, A, A, 9, A}},
        {"tail shorter than an element",
         kBufferFixed,
         8,
         4,
         0,
         5,
         kBufferS16,
         0x0102,
         -1,
         true,
         {2, 1, 0, 0, 0, A, A, A}},
        {"alignment 1 packs elements",
         kBufferFixed,
         5,
         1,
         0,
         -1,
         kBufferS16,
         0x0102,
         -1,
         true,
         {2, 1, 2, 1, 0}},
        {"elements without gaps double up",
         kBufferFixed,
         23,
         1,
         1,
         -1,
         kBufferS32,
         0x04030201,
         -1,
         true,
         {A, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 0, 0}},
        {"aligned elements without gaps after a leading gap",
         kBufferFixed,
         12,
         2,
         1,
         10,
         kBufferS16,
         0x0102,
         -1,
         true,
         {A, 0, 2, 1, 2, 1, 2, 1, 2, 1, 0, A}},
        {"stride spaces elements", kBufferFixed, 7, 1, 0, -1, kBufferU8, 5, 3, true, {5, 0, 0, 5, 0, 0, 5}},
        {"stride cuts a longer element",
         kBufferFixed,
         6,
         1,
         0,
         -1,
         kBufferS32,
         0x04030201,
         2,
         false,
         {1, 2, 1, 2, 1, 2}},
        {"length cut at the end", kBufferFixed, 4, 1, 2, 100, kBufferU8, 3, -1, true, {A, A, 3, 3}},
        {"offset past the end", kBufferFixed, 4, 1, 4, -1, kBufferU8, 3, -1, true, {A, A, A, A}},
        {"negative offset", kBufferFixed, 4, 1, -1, -1, kBufferU8, 3, -1, true, {A, A, A, A}},
        {"half type", kBufferFixed, 4, 1, 0, -1, kBufferF16, 3, -1, true, {A, A, A, A}},
        {"wrap continues at the start", kBufferWrap, 6, 2, 4, 6, kBufferU8, 1, -1, true, {1, 0, 1, 0, 1, 0}},
        {"wrap offset below zero", kBufferWrap, 4, 1, -1, 2, kBufferU8, 6, -1, true, {6, A, A, 6}},
        {"wrap element across the end", kBufferWrap, 4, 1, 3, 2, kBufferS16, 0x0102, -1, true, {1, A, A, 2}},
    };
    // Every case also checks that Fill leaves the position at 0, so filling never moves the read
    // or write point.
    for (const FillCase &c : cases) {
        Buffer_Standard b(c.size, c.type, c.alignment);
        Put(b, ByteList(static_cast<size_t>(c.size), A));
        // The test's Value holds the number in the form Fill takes through value.v.
        Value value(c.value);
        b.Fill(c.offset, c.length, c.dataType, value.v, c.stride, c.zeroGaps);
        EXPECT_EQ(Bytes(b), c.bytes) << c.what;
        EXPECT_EQ(b.Position(), 0) << c.what;
    }
}

// Long fills repeat the element across many blocks: every element whole, the short tail a gap.
TEST(IBuffer_Fill, LongFillsRepeatTheElementToTheLastWholeOne) {
    // One long fill: the buffer size, the start offset and the value, plus the bytes a single
    // element must produce.
    struct LongCase {
        const char *what;
        int32_t size;
        int32_t offset;
        int32_t dataType;
        Value value;
        ByteList element;
    };
    // 40000 - 3 = 39997 bytes hold 9999 whole four-byte elements, leaving a 1-byte tail; 50001
    // bytes hold exactly 16667 three-byte texts, leaving none.
    LongCase cases[] = {
        {"four bytes from an odd offset", 40000, 3, kBufferS32, Value(0x04030201), {1, 2, 3, 4}},
        {"a text of three bytes", 50001, 0, kBufferString, Value("ab"), {'a', 'b', 0}},
    };
    for (LongCase &c : cases) {
        Buffer_Standard b(c.size, kBufferFixed, 1);
        Put(b, ByteList(static_cast<size_t>(c.size), 0xAA));
        b.Fill(c.offset, -1, c.dataType, c.value.v, -1, true);
        ByteList expected(static_cast<size_t>(c.offset), 0xAA);
        // Rounds the filled span down to whole elements, e.g. 39997 / 4 * 4 = 39996.
        const size_t n = c.element.size(), whole = (c.size - c.offset) / n * n;
        for (size_t i = 0; i < whole; ++i)
            expected.push_back(c.element[i % n]);
        // Pads the expectation with zeros up to the buffer size, because the short tail counts as
        // a gap and zeroGaps is true.
        expected.resize(static_cast<size_t>(c.size), 0);
        EXPECT_EQ(Bytes(b), expected) << c.what;
    }
}

// A wrap fill many laps long ends as the same fill a whole number of periods (the least common
// multiple of the element spacing and the size) shorter does.
TEST(IBuffer_Fill, WrapFillsOfManyLapsEndAsFewerLapsDo) {
    // One pair of wrap fills that must agree; the two lengths differ by a whole number of periods.
    struct LapCase {
        const char *what;
        int32_t size;
        int32_t alignment;
        int32_t offset;
        int32_t dataType;
        const char *text; // else the number 0x04030201
        int32_t stride;
        bool zeroGaps;
        int32_t shortLength; // under four periods
        int32_t longLength;  // whole periods longer
    };
    // The periods are 64 for single bytes in 64 bytes, 120 for an 8-byte spacing in 60 bytes, 350
    // for a stride of 7 in 50 bytes and 10 for 2-byte elements in 5 bytes. For the largest int32
    // length, 0x7FFFFFFF % 64 is 63, so the short length is 255 and the difference, 2147483392, is
    // 33554424 periods.
    const LapCase cases[] = {
        {"bytes", 64, 1, 5, kBufferU8, nullptr, -1, true, 200, 200 + 64 * 1000000},
        {"the longest length", 64, 1, 0, kBufferU8, nullptr, -1, true, 0x7FFFFFFF % 64 + 192, 0x7FFFFFFF},
        {"aligned with gaps", 60, 8, 3, kBufferS32, nullptr, -1, true, 400, 400 + 120 * 100000},
        {"gaps left alone", 60, 8, 3, kBufferS32, nullptr, -1, false, 401, 401 + 120 * 100000},
        {"a text at a stride", 50, 1, 49, kBufferString, "abc", 7, true, 1000, 1000 + 350 * 5000},
        {"elements across the end", 5, 1, 4, kBufferS16, nullptr, -1, true, 33, 33 + 10 * 100000000},
    };
    for (const LapCase &c : cases) {
        // Each call fills a fresh buffer seeded with 0xA0 + i, so a byte left untouched is
        // distinct from any byte the fill writes.
        auto filled = [&](int32_t length) {
            Buffer_Standard b(c.size, kBufferWrap, c.alignment);
            ByteList start(static_cast<size_t>(c.size));
            for (size_t i = 0; i < start.size(); ++i)
                start[i] = static_cast<uint8_t>(0xA0 + i);
            Put(b, start);
            Value value(0x04030201);
            Value text(c.text);
            b.Fill(c.offset, length, c.dataType, c.text != nullptr ? text.v : value.v, c.stride, c.zeroGaps);
            return Bytes(b);
        };
        EXPECT_EQ(filled(c.longLength), filled(c.shortLength)) << c.what;
    }
}

// A string element carries its NUL, so 7 bytes take two copies of "ab" plus NUL and the single
// leftover byte is zeroed as a gap.
TEST(IBuffer_Fill, StringsFillWithTheirNul) {
    Buffer_Standard b(7, kBufferFixed, 1);
    Value text("ab");
    b.Fill(0, -1, kBufferString, text.v, -1, true);
    EXPECT_EQ(Bytes(b), (ByteList{'a', 'b', 0, 'a', 'b', 0, 0}));
}

// The expected texts are the standard MD5 and SHA1 digests of "abc", given as lowercase hex.
TEST(IBuffer_Digests, HashTheRangeAndWrapRoundTheEnd) {
    Buffer_Standard abc(3, kBufferFixed, 1);
    Put(abc, {'a', 'b', 'c'});
    Value out;
    abc.MD5(out.v, 0, -1);
    EXPECT_EQ(out.Text(), "900150983cd24fb0d6963f7d28e17f72");
    abc.SHA1(out.v, 0, -1);
    EXPECT_EQ(out.Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // An offset of -3 and a length of 100 are clamped to the three bytes, so the digest is
    // unchanged.
    abc.MD5(out.v, -3, 100);
    EXPECT_EQ(out.Text(), "900150983cd24fb0d6963f7d28e17f72") << "clamped to the block";

    Buffer_Standard wrap(3, kBufferWrap, 1);
    Put(wrap, {'a', 'b', 'c'});
    Buffer_Standard bca(3, kBufferFixed, 1);
    Put(bca, {'b', 'c', 'a'});
    Value expected;
    bca.MD5(expected.v, 0, -1);
    // On a 3-byte wrap buffer, offset 1 with length 3 reads b, c, a; offset -2 below starts at the
    // same byte.
    wrap.MD5(out.v, 1, 3);
    EXPECT_EQ(out.Text(), expected.Text());
    bca.SHA1(expected.v, 0, -1);
    wrap.SHA1(out.v, -2, 3);
    EXPECT_EQ(out.Text(), expected.Text());

    Buffer_Standard empty(0, kBufferFixed, 1);
    Value untouched(5.0);
    // Digesting no bytes leaves the output untouched: still the real 5 and not a string.
    empty.MD5(untouched.v, 0, -1);
    EXPECT_EQ(untouched.v.real, 5.0);
    EXPECT_FALSE(untouched.IsString());
}

TEST(IBuffer_Base64Encode, EncodesTheClampedRange) {
    Buffer_Standard b(5, kBufferFixed, 1);
    Put(b, {'a', 'b', 'c', 'd', 'e'});
    // Starting from the real 3 checks that the result becomes a string and its real part is reset
    // to 0.
    Value out(3.0);
    b.Base64Encode(out.v, 0, 3);
    EXPECT_TRUE(out.IsString());
    EXPECT_EQ(out.v.real, 0);
    EXPECT_EQ(out.Text(), "YWJj");
    b.Base64Encode(out.v, 3, -1);
    EXPECT_EQ(out.Text(), "ZGU=");
    // From offset 4 a length of 9 is cut to the single byte 'e'.
    b.Base64Encode(out.v, 4, 9);
    EXPECT_EQ(out.Text(), "ZQ==");
}

TEST(IBuffer_Base64Decode, CopiesTheWholeZeroFilledDecodeBlock) {
    // Three bytes decoded from four characters come in a block of 3 * 4 / 4 + 4 bytes.
    Buffer_Standard empty;
    ASSERT_TRUE(empty.Base64Decode("QUJD", 0, -1));
    EXPECT_EQ(Bytes(empty), (ByteList{0x41, 0x42, 0x43, 0, 0, 0, 0}));

    Buffer_Standard fixed(6, kBufferFixed, 1);
    Put(fixed, {9, 9, 9, 9, 9, 9});
    // Only one byte of the decoded block is copied when the length is 1; the other bytes keep
    // their 9s.
    ASSERT_TRUE(fixed.Base64Decode("QUJD", 4, 1));
    EXPECT_EQ(Bytes(fixed), (ByteList{9, 9, 9, 9, 0x41, 9}));
    // "QUI=" decodes two bytes into the same size of block, and the five bytes from offset 1 to
    // the end take its first five, zeros included.
    fixed.Base64Decode("QUI=", 1, -1);
    EXPECT_EQ(Bytes(fixed), (ByteList{9, 0x41, 0x42, 0, 0, 0}));

    EXPECT_FALSE(fixed.Base64Decode(nullptr, 0, -1));
    Buffer_Standard nothing;
    // Empty text succeeds and still writes a 4-byte zero block, the same size rule with no
    // characters.
    EXPECT_TRUE(nothing.Base64Decode("", 0, -1));
    EXPECT_EQ(Bytes(nothing), (ByteList{0, 0, 0, 0}));
}

} // namespace
