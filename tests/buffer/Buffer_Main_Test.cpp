/*
 * Checks the core behaviour of Buffer_Standard and Buffer_Fast, using the WriteReal, ReadReal, Put
 * and Bytes helpers from BufferTestValues. Typed values are converted and stored little-endian,
 * then read back. Texts carry a NUL, and a null string writes a marker. Fixed buffers refuse
 * writes that do not fit, grow buffers double, and wrap buffers go round the end of the block
 * while tracking a wrap offset for alignment. Seek, Peek, Poke, TryRead and Resize are checked at
 * their edges, as are the free helpers Buffer_RoundAlignment, Buffer_SizeOf and Debug_WriteString.
 */
#include "Files/Buffer/Buffer_Main.h"

#include "BufferTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using ByteList = std::vector<uint8_t>;

// One conversion case: the value passed in, the bytes expected in the buffer, and the value
// expected when the same type is read back.
struct TypedCase {
    int32_t type;
    double written;
    ByteList stored;
    double readBack;
};

TEST(IBuffer_Write, StoresEachDataTypeLittleEndianAndReadsItBack) {
    // The expected float bytes are copied from the host's own encoding of 0.1, in single and in
    // double precision.
    float single = 0.1f;
    double dbl = 0.1;
    ByteList singleBytes(4), doubleBytes(8);
    std::memcpy(singleBytes.data(), &single, 4);
    std::memcpy(doubleBytes.data(), &dbl, 8);
    // Reals are truncated toward zero, then wrap to the width of the type. For example, 300 in U8
    // stores 300 - 256 = 44, and -2.9 in U8 becomes -2, stored as 0xFE and read back as 254. S8
    // 200 reads back as -56, and U16 65537 keeps only 1. A boolean stores 1 only above 0.5.
    const TypedCase cases[] = {
        {kBufferU8, 300, {0x2C}, 44},
        {kBufferU8, -2.9, {0xFE}, 254},
        {kBufferU8, 2.9, {0x02}, 2},
        {kBufferS8, -1, {0xFF}, -1},
        {kBufferS8, 200, {0xC8}, -56},
        {kBufferU16, 65537, {0x01, 0x00}, 1},
        {kBufferU16, 0x1234, {0x34, 0x12}, 0x1234},
        {kBufferS16, -2, {0xFE, 0xFF}, -2},
        {kBufferU32, -1, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {kBufferU32, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {kBufferS32, -2.9, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {kBufferS32, 0x01020304, {0x04, 0x03, 0x02, 0x01}, 0x01020304},
        {kBufferF32, 0.1, singleBytes, static_cast<double>(0.1f)},
        {kBufferF64, 0.1, doubleBytes, 0.1},
        {kBufferBool, 0.5, {0x00}, 0},
        {kBufferBool, 0.51, {0x01}, 1},
        {kBufferBool, 7, {0x01}, 1},
    };
    for (const TypedCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.written);
        Buffer_Standard b(16, kBufferFixed, 1);
        ASSERT_EQ(WriteReal(b, c.type, c.written), kBufferOk);
        // The position moves on by exactly the stored width of the value.
        EXPECT_EQ(b.Position(), static_cast<int32_t>(c.stored.size()));
        EXPECT_EQ(Bytes(b, 0, static_cast<int32_t>(c.stored.size())), c.stored);
        b.Seek(kSeekStart, 0);
        EXPECT_EQ(ReadReal(b, c.type), c.readBack);
    }
}

// Expected bytes: "hi" and its NUL (3 bytes), the block-less empty value as a single NUL, then the
// null-string marker 0x04 followed by 0.
TEST(IBuffer_Write, StringsCarryTheirNulAndTheNullStringIsTheMarker) {
    Buffer_Standard b(16, kBufferFixed, 1);
    Value text("hi");
    Value empty(nullptr); // the empty string value has no block
    ASSERT_EQ(b.Write(kBufferString, text.v), kBufferOk);
    ASSERT_EQ(b.Write(kBufferString, empty.v), kBufferOk);
    ASSERT_EQ(b.WriteString(nullptr), kBufferOk);
    EXPECT_EQ(Bytes(b, 0, 6), (ByteList{'h', 'i', 0, 0, 0x04, 0}));

    b.Seek(kSeekStart, 0);
    Value out;
    b.Read(kBufferString, out.v);
    EXPECT_TRUE(out.IsString());
    EXPECT_EQ(out.Text(), "hi");
    b.Read(kBufferString, out.v);
    EXPECT_EQ(out.Text(), "");
    int32_t marker = b.Position();
    // ReadString turns the marker back into a null pointer.
    char *none = b.ReadString();
    EXPECT_EQ(none, nullptr);
    // Read as a text value, the same marker bytes come back as the one-character text "\x04".
    b.Seek(kSeekStart, marker);
    b.Read(kBufferString, out.v);
    EXPECT_EQ(out.Text(), "\x04");
}

// A text that fits is stored in place; one that needs the last byte and more is refused by a
// fixed buffer and grows a grow buffer only when it does not fit (reaching the end waits).
TEST(IBuffer_Write, StringsThatFitExactlyOrNot) {
    // "abc" and its NUL take bytes 0 to 3. "de" needs 3 bytes but only 2 remain, so it is refused
    // and the position stays at 4. "d" needs exactly 2, so it fits and ends at 6.
    Buffer_Standard fixed(6, kBufferFixed, 1);
    Value abc("abc"), de("de"), d("d");
    ASSERT_EQ(fixed.Write(kBufferString, abc.v), kBufferOk);
    EXPECT_EQ(fixed.Write(kBufferString, de.v), kBufferNoRoom);
    EXPECT_EQ(fixed.Position(), 4);
    ASSERT_EQ(fixed.Write(kBufferString, d.v), kBufferOk);
    EXPECT_EQ(fixed.Position(), 6);
    EXPECT_EQ(Bytes(fixed), (ByteList{'a', 'b', 'c', 0, 'd', 0}));

    // "abc" and its NUL fill the 4 bytes exactly, so the buffer does not grow yet. "d" then needs
    // 2 more bytes, which doubles the size to 8.
    Buffer_Standard grow(4, kBufferGrow, 1);
    ASSERT_EQ(grow.Write(kBufferString, abc.v), kBufferOk);
    EXPECT_EQ(grow.Size(), 4);
    ASSERT_EQ(grow.Write(kBufferString, d.v), kBufferOk);
    EXPECT_EQ(grow.Size(), 8);
    EXPECT_EQ(Bytes(grow, 0, 6), (ByteList{'a', 'b', 'c', 0, 'd', 0}));
}

TEST(IBuffer_Write, FixedBufferRefusesWhatDoesNotFit) {
    Buffer_Standard b(4, kBufferFixed, 1);
    ASSERT_EQ(WriteReal(b, kBufferS32, 7), kBufferOk);
    EXPECT_EQ(b.Position(), 4);
    // Type 12 reports no room here, although it is refused as an unknown type when room remains
    // (below), so the room check comes first.
    for (int32_t type : {kBufferU8, kBufferS32, kBufferF64, kBufferString, 12})
        EXPECT_EQ(WriteReal(b, type, 1), kBufferNoRoom) << type;
    Value out;
    EXPECT_EQ(b.Read(kBufferU8, out.v), kBufferOk);
    // A plain Read at the end still returns kBufferOk, but it puts kBufferPastEnd into the value.
    EXPECT_EQ(out.v.real, kBufferPastEnd);

    // An S32 at 2 needs bytes 2 to 5 of a 4-byte buffer. It is refused, and byte 2 and byte 3 stay
    // zero.
    b.Seek(kSeekStart, 2);
    EXPECT_EQ(WriteReal(b, kBufferS32, 1), kBufferNoRoom);
    EXPECT_EQ(Bytes(b), (ByteList{7, 0, 0, 0})) << "a refused write changes nothing";
}

TEST(IBuffer_Write, UnknownAndHalfTypesAreRefused) {
    Buffer_Standard b(8, kBufferFixed, 1);
    for (int32_t type : {0, kBufferF16, 12, -1})
        EXPECT_EQ(WriteReal(b, type, 1), kBufferBadType) << type;
    EXPECT_EQ(b.Position(), 0);

    Value out;
    EXPECT_EQ(b.Read(kBufferF16, out.v), kBufferBadType);
    // Unlike the write, a half-precision read moves the position past its 2 bytes. The unknown
    // type 12 below leaves the position alone.
    EXPECT_EQ(b.Position(), 2) << "a half-precision read skips its two bytes";
    EXPECT_EQ(b.Read(12, out.v), kBufferBadType);
    EXPECT_EQ(b.Position(), 2);
}

// The starting size and position, the types written in order (each with the value 1), and the size
// expected afterwards.
struct GrowCase {
    const char *what;
    int32_t size;
    int32_t position;
    std::vector<int32_t> writes;
    int32_t grownSize;
};

TEST(IBuffer_Write, GrowBufferDoublesUntilTheValueFits) {
    // Writing a byte that reaches the last byte doubles the buffer, while a boolean or a wider
    // value that ends exactly at the end does not. For the double at 3: it needs 3 + 8 = 11 bytes,
    // so 4 doubles to 8, which is still short, and then to 16. A size-0 buffer counts as 1: a byte
    // doubles it to 2, and a double of 8 bytes fits at 8.
    const GrowCase cases[] = {
        {"four bytes double as the last one reaches the end", 4, 0, {1, 1, 1, 1}, 8},
        {"a value that ends exactly at the end waits", 4, 0, {kBufferS32}, 4},
        {"a double at 3 needs 11 bytes", 4, 3, {kBufferF64}, 16},
        {"a byte after a value that filled it", 4, 0, {kBufferS32, kBufferU8}, 8},
        {"a boolean byte waits like the wider values", 2, 0, {kBufferBool, kBufferBool}, 2},
        {"an empty buffer starts from one byte", 0, 0, {kBufferU8}, 2},
        {"an empty buffer and a wide value", 0, 0, {kBufferF64}, 8},
    };
    for (const GrowCase &c : cases) {
        Buffer_Standard b(c.size, kBufferGrow, 1);
        b.Seek(kSeekStart, c.position);
        for (int32_t type : c.writes)
            ASSERT_EQ(WriteReal(b, type, 1), kBufferOk) << c.what;
        EXPECT_EQ(b.Size(), c.grownSize) << c.what;
        Value first;
        // Peeking the first value at its position shows that growth kept it.
        b.Peek(c.position, c.writes[0], first.v);
        EXPECT_EQ(first.v.real, 1) << c.what;
    }
}

TEST(IBuffer_Write, GrowBufferKeepsItsBytes) {
    Buffer_Standard b(2, kBufferGrow, 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(WriteReal(b, kBufferU8, i), kBufferOk);
    // With the byte-reaching-the-end rule, the size goes 2, 4, … up to 64, and the 64th byte
    // doubles it to 128, which holds all 100 bytes.
    EXPECT_EQ(b.Size(), 128);
    b.Seek(kSeekStart, 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ReadReal(b, kBufferU8), i);
}

TEST(IBuffer_Write, AlignmentPadsBeforeEachValue) {
    // Alignment 4: the S32 is padded from position 1 to 4. The padding reads as zero and the reads
    // skip it the same way.
    Buffer_Standard b(16, kBufferFixed, 4);
    ASSERT_EQ(WriteReal(b, kBufferU8, 9), kBufferOk);
    ASSERT_EQ(WriteReal(b, kBufferS32, -1), kBufferOk);
    EXPECT_EQ(Bytes(b, 0, 8), (ByteList{9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b.Position(), 8);
    b.Seek(kSeekStart, 0);
    EXPECT_EQ(ReadReal(b, kBufferU8), 9);
    EXPECT_EQ(ReadReal(b, kBufferS32), -1);
    EXPECT_EQ(b.Position(), 8);
}

TEST(IBuffer_Write, FailedWriteLeavesThePositionAligned) {
    Buffer_Standard b(6, kBufferFixed, 4);
    WriteReal(b, kBufferU8, 1);
    // The U8 leaves the position at 1. Padding moves it to 4, but bytes 4 to 7 do not fit in 6, so
    // the write is refused after the padding has already moved the position.
    EXPECT_EQ(WriteReal(b, kBufferS32, 1), kBufferNoRoom);
    EXPECT_EQ(b.Position(), 4);
}

TEST(IBuffer_Write, WrapBufferStraddlesTheEndAndCarriesTheAlignment) {
    // The S32 at 4 puts 0x44 and 0x33 at bytes 4 and 5, then wraps to put 0x22 and 0x11 at bytes 0
    // and 1. One lap of 6 is 6 mod 4 = 2 off the alignment, so the wrap offset becomes 2, and the
    // byte at 2 needs no padding.
    Buffer_Standard b(6, kBufferWrap, 4);
    b.Seek(kSeekStart, 4);
    ASSERT_EQ(WriteReal(b, kBufferS32, 0x11223344), kBufferOk);
    EXPECT_EQ(Bytes(b), (ByteList{0x22, 0x11, 0, 0, 0x44, 0x33}));
    EXPECT_EQ(b.Position(), 2);
    EXPECT_EQ(b.WrapOffset(), 2);
    ASSERT_EQ(WriteReal(b, kBufferU8, 0x55), kBufferOk);
    EXPECT_EQ(b.Data()[2], 0x55) << "the stream's next boundary lies at 2";

    b.Seek(kSeekStart, 4);
    EXPECT_EQ(ReadReal(b, kBufferS32), 0x11223344);
    EXPECT_EQ(b.Position(), 2);
}

TEST(IBuffer_Write, WrapBufferWrapsAtTheEndOfAWrite) {
    // Bytes 5 and 6 overwrite 1 and 2. A wrap buffer never grows.
    Buffer_Standard b(4, kBufferWrap, 1);
    for (int i = 1; i <= 6; ++i)
        ASSERT_EQ(WriteReal(b, kBufferU8, i), kBufferOk);
    EXPECT_EQ(Bytes(b), (ByteList{5, 6, 3, 4}));
    EXPECT_EQ(b.Position(), 2);
    EXPECT_EQ(b.Size(), 4);
}

TEST(Buffer_RoundAlignment, TakesNineBitsUpToAPowerOfTwo) {
    // The cases fit taking the low nine bits and rounding them up to a power of two, with 0
    // becoming 1. For example, -1 gives 511 and rounds to 512, 513 gives 1, and 512 and 1024 give
    // 0 and so become 1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1},    {1, 1},   {2, 2},     {3, 4},
                                                 {5, 8},    {64, 64}, {511, 512}, {512, 1},
                                                 {1024, 1}, {513, 1}, {-1, 512}};
    for (auto [requested, alignment] : cases) {
        EXPECT_EQ(Buffer_RoundAlignment(requested), alignment) << requested;
        Buffer_Standard b(8, kBufferFixed, requested);
        EXPECT_EQ(b.Alignment(), alignment);
        // The block itself starts on a multiple of the rounded alignment.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % static_cast<uintptr_t>(alignment), 0u);
    }
}

TEST(Buffer_SizeOf, GivesTheStoredSizes) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2},  {5, 4},  {6, 4},
                                                 {7, 2}, {8, 4}, {9, 8}, {10, 1}, {11, 0}, {0, 0}};
    // The unknown codes 0 and 11 have size 0.
    for (auto [type, size] : cases)
        EXPECT_EQ(Buffer_SizeOf(type), size) << type;
}

// The buffer type and size, the start position set first, the seek base, the offset, and the
// position expected afterwards.
struct SeekCase {
    int32_t type;
    int32_t size;
    int32_t from;
    int32_t base;
    int32_t offset;
    int32_t position;
};

TEST(IBuffer_Seek, ClampsOrWrapsByBase) {
    // Fixed and grow buffers clamp the result into the block, and an unknown base (7) leaves the
    // position unchanged. Wrap buffers take the result modulo the size: 1 - 3 = -2 gives 8, and 5
    // + 25 = 30 gives 0. 5 + 2147483647 gives 2, the exact sum mod 10, so the sum must not wrap at
    // 32 bits. Size-0 buffers stay at 0.
    const SeekCase cases[] = {
        {kBufferFixed, 10, 5, kSeekEnd, 0, 9},
        {kBufferFixed, 10, 5, kSeekEnd, 100, 1},
        {kBufferFixed, 10, 5, kSeekEnd, -5, 9},
        {kBufferFixed, 10, 5, kSeekEnd, 3, 6},
        {kBufferFixed, 10, 5, kSeekStart, 15, 9},
        {kBufferFixed, 10, 5, kSeekStart, -3, 0},
        {kBufferFixed, 10, 5, kSeekRelative, -100, 0},
        {kBufferFixed, 10, 5, kSeekRelative, 3, 8},
        {kBufferFixed, 10, 5, 7, 3, 5},
        {kBufferGrow, 10, 5, kSeekRelative, 100, 9},
        {kBufferWrap, 10, 5, kSeekRelative, -100, 5},
        {kBufferWrap, 10, 1, kSeekRelative, -3, 8},
        {kBufferWrap, 10, 5, kSeekRelative, 25, 0},
        {kBufferWrap, 10, 5, kSeekRelative, 2147483647, 2},
        {kBufferFixed, 1, 0, kSeekEnd, 0, 1},
        {kBufferFixed, 0, 0, kSeekEnd, 0, 0},
        {kBufferFixed, 0, 0, kSeekStart, 4, 0},
        {kBufferWrap, 0, 0, kSeekRelative, -4, 0},
    };
    for (const SeekCase &c : cases) {
        Buffer_Standard b(c.size, c.type, 1);
        b.Seek(kSeekStart, c.from);
        EXPECT_EQ(b.Seek(c.base, c.offset), c.position)
            << "type " << c.type << " size " << c.size << " base " << c.base << " offset " << c.offset;
        EXPECT_EQ(b.Position(), c.position);
    }
}

TEST(IBuffer_Seek, LapsMoveTheWrapOffset) {
    // Each lap of 6 shifts the alignment by 6 mod 4 = 2. Two laps add 12, a multiple of 4, so the
    // offset stays 2, and going back one lap returns it to 0.
    Buffer_Standard b(6, kBufferWrap, 4);
    b.Seek(kSeekRelative, 6);
    EXPECT_EQ(b.Position(), 0);
    EXPECT_EQ(b.WrapOffset(), 2);
    b.Seek(kSeekRelative, 12);
    EXPECT_EQ(b.WrapOffset(), 2) << "two laps of 6 move it by 12, a whole number of 4s";
    b.Seek(kSeekRelative, -6);
    EXPECT_EQ(b.WrapOffset(), 0);
    b.Seek(kSeekRelative, 6);
    // Seeking from the start drops the lap's offset back to 0.
    b.Seek(kSeekStart, 3);
    EXPECT_EQ(b.WrapOffset(), 0);
}

TEST(IBuffer_Peek, ReadsInPlaceWithoutMoving) {
    Buffer_Standard b(8, kBufferFixed, 4);
    Put(b, {1, 2, 3, 4, 5, 6, 7, 8});
    b.Seek(kSeekStart, 3);
    Value out;
    // The U16 at 1 is read from bytes 2 and 1 even though alignment is 4.
    b.Peek(1, kBufferU16, out.v);
    EXPECT_EQ(out.v.real, 0x0302) << "peeks do not align";
    // Before the start, a U16 at 7 in an 8-byte buffer, at the end, a text, half precision and an
    // unknown type all read as 0.
    const std::pair<int32_t, int32_t> nothing[] = {{-1, kBufferU8},    {7, kBufferU16}, {8, kBufferU8},
                                                   {0, kBufferString}, {0, kBufferF16}, {0, 12}};
    for (auto [offset, type] : nothing) {
        b.Peek(offset, type, out.v);
        EXPECT_EQ(out.v.real, 0) << offset << " " << type;
    }
    b.Peek(4, kBufferS32, out.v);
    EXPECT_EQ(out.v.real, 0x08070605);
    EXPECT_EQ(b.Position(), 3);
}

TEST(IBuffer_Peek, WrapBufferReadsRoundTheEnd) {
    Buffer_Standard b(4, kBufferWrap, 1);
    Put(b, {1, 2, 3, 4});
    Value out;
    // The U16 at 3 takes byte 3 (4) and then byte 0 (1), giving 0x0104. Offset 9 is 9 mod 4 = 1,
    // which holds 2.
    b.Peek(3, kBufferU16, out.v);
    EXPECT_EQ(out.v.real, 0x0104);
    b.Peek(9, kBufferU8, out.v);
    EXPECT_EQ(out.v.real, 2);
    b.Peek(0, kBufferF64, out.v); // longer than the block: it goes round twice
    double twice;
    const uint8_t bytes[8] = {1, 2, 3, 4, 1, 2, 3, 4};
    std::memcpy(&twice, bytes, 8);
    EXPECT_EQ(out.v.real, twice);
}

TEST(IBuffer_Poke, WritesInPlaceWithoutMoving) {
    Buffer_Standard b(6, kBufferFixed, 1);
    b.Seek(kSeekStart, 2);
    Value number(0x0A0B);
    // The U16 at 4 stores 0x0B, 0x0A. Every other poke below is dropped, except the text "ab" at
    // 0, which writes 'a', 'b' and a NUL. None of them moves the position.
    b.Poke(4, kBufferU16, number.v);
    b.Poke(5, kBufferU16, number.v); // would run past the end
    b.Poke(-1, kBufferU8, number.v);
    b.Poke(6, kBufferU8, number.v);
    b.Poke(0, kBufferF16, number.v);
    Value text("ab");
    b.Poke(0, kBufferString, text.v);
    b.Poke(4, kBufferString, text.v); // needs 3 bytes, 2 remain
    EXPECT_EQ(Bytes(b), (ByteList{'a', 'b', 0, 0, 0x0B, 0x0A}));
    EXPECT_EQ(b.Position(), 2);
}

TEST(IBuffer_Poke, WrapBufferWritesRoundTheEnd) {
    Buffer_Standard b(4, kBufferWrap, 1);
    Value number(0x11223344);
    // Offset 6 is 6 mod 4 = 2: 0x44 and 0x33 go to bytes 2 and 3, and 0x22 and 0x11 wrap to bytes
    // 0 and 1.
    b.Poke(6, kBufferS32, number.v);
    EXPECT_EQ(Bytes(b), (ByteList{0x22, 0x11, 0x44, 0x33}));
    EXPECT_EQ(b.Position(), 0);
}

TEST(IBuffer_Read, StringWithoutNulStopsAtTheEndOfTheBlock) {
    Buffer_Standard b(3, kBufferFixed, 1);
    Put(b, {'a', 'b', 'c'});
    Value out;
    EXPECT_EQ(b.Read(kBufferString, out.v), kBufferOk);
    EXPECT_EQ(out.Text(), "abc");
    EXPECT_EQ(b.Position(), 3);
    b.Seek(kSeekStart, 1);
    // From byte 1 no NUL follows before the end, so TryRead treats the text as incomplete, while
    // Read above accepted "abc".
    EXPECT_FALSE(b.TryRead(kBufferString, out.v));
}

TEST(IBuffer_TryRead, FailsPastTheEndWhereReadGivesMinusThree) {
    Buffer_Standard b(6, kBufferFixed, 1);
    Value out;
    b.Seek(kSeekStart, 3);
    // An S32 at 3 needs 4 bytes but only 3 remain, and the value still gets kBufferPastEnd. A
    // failed TryRead does not move the position, which is why the U16 at 3 then succeeds. After it
    // only byte 5 is left.
    EXPECT_FALSE(b.TryRead(kBufferS32, out.v));
    EXPECT_EQ(out.v.real, kBufferPastEnd);
    EXPECT_TRUE(b.TryRead(kBufferU16, out.v));
    EXPECT_FALSE(b.TryRead(kBufferU16, out.v));
    EXPECT_TRUE(b.TryRead(kBufferU8, out.v));
    EXPECT_FALSE(b.TryRead(kBufferU8, out.v));
    b.Seek(kSeekStart, 0);
    EXPECT_FALSE(b.TryRead(kBufferF16, out.v));
    Buffer_Standard wrap(2, kBufferWrap, 1);
    EXPECT_TRUE(wrap.TryRead(kBufferF64, out.v)) << "a wrap buffer never runs out";
}

TEST(IBuffer_Resize, KeepsTheBytesThatFitAndResetsAPositionBeyond) {
    // Seeking 7 goes one lap round: the position becomes 1 and the wrap offset 6 mod 4 = 2.
    Buffer_Standard b(6, kBufferWrap, 4);
    Put(b, {1, 2, 3, 4, 5, 6});
    b.Seek(kSeekRelative, 7);
    ASSERT_EQ(b.Position(), 1);
    ASSERT_EQ(b.WrapOffset(), 2);
    // Growing keeps the bytes, the position and the wrap offset, and zeroes the new bytes.
    ASSERT_TRUE(b.Resize(8));
    EXPECT_EQ(Bytes(b), (ByteList{1, 2, 3, 4, 5, 6, 0, 0}));
    EXPECT_EQ(b.Position(), 1);
    EXPECT_EQ(b.WrapOffset(), 2);
    // Shrinking to 1 leaves position 1 outside the block, so both the position and the wrap offset
    // reset to 0.
    ASSERT_TRUE(b.Resize(1));
    EXPECT_EQ(Bytes(b), (ByteList{1}));
    EXPECT_EQ(b.Position(), 0);
    EXPECT_EQ(b.WrapOffset(), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % 4, 0u);
}

TEST(IBuffer_Resize, UnalignedGrowthKeepsTheBytesAndZeroesTheRest) {
    Buffer_Standard b(4, kBufferGrow, 1);
    Put(b, {1, 2, 3, 4});
    ASSERT_TRUE(b.Resize(9));
    EXPECT_EQ(Bytes(b), (ByteList{1, 2, 3, 4, 0, 0, 0, 0, 0}));
    // Bytes cut off by a shrink do not come back with the next growth.
    ASSERT_TRUE(b.Resize(2));
    ASSERT_TRUE(b.Resize(5));
    EXPECT_EQ(Bytes(b), (ByteList{1, 2, 0, 0, 0}));
}

TEST(IBuffer_Resize, RefusesSizesNoBlockCanHold) {
    Buffer_Standard b(4, kBufferFixed, 1);
    EXPECT_FALSE(b.Resize(-1));
    EXPECT_FALSE(b.Resize(kBufferMaxSize + 1));
    EXPECT_EQ(b.Size(), 4);
    // A constructor given a size too large for any block produces an empty buffer.
    Buffer_Standard tooLarge(kBufferMaxSize + 1, kBufferFixed, 1);
    EXPECT_EQ(tooLarge.Size(), 0);
}

TEST(IBuffer_Resize, TakesOverCallerMemory) {
    uint8_t caller[3] = {7, 8, 9};
    // The last argument false hands over the caller's array without ownership. Resizing copies the
    // bytes into a new block the buffer owns and leaves the caller's array as it was.
    Buffer_Standard b(caller, 3, kBufferFixed, 1, false);
    EXPECT_EQ(b.Data(), caller);
    ASSERT_TRUE(b.Resize(4));
    EXPECT_NE(b.Data(), caller);
    EXPECT_TRUE(b.OwnsMemory());
    EXPECT_EQ(Bytes(b), (ByteList{7, 8, 9, 0}));
    EXPECT_EQ(caller[0], 7);
}

TEST(Buffer_Fast, MovesSingleBytesOnly) {
    // Every type other than U8 is refused. 258.7 is stored as 258 mod 256 = 2. The alignment of 4
    // is ignored, and the third byte finds no room.
    Buffer_Fast b(2, kBufferFast, 4);
    EXPECT_EQ(WriteReal(b, kBufferS8, 1), kBufferFastOnlyBytes);
    EXPECT_EQ(WriteReal(b, kBufferU8, 258.7), kBufferOk);
    EXPECT_EQ(WriteReal(b, kBufferU8, 3), kBufferOk);
    EXPECT_EQ(b.Position(), 2) << "no alignment";
    EXPECT_EQ(WriteReal(b, kBufferU8, 4), kBufferNoRoom);
    EXPECT_EQ(Bytes(b), (ByteList{2, 3}));

    b.Seek(kSeekStart, 0);
    Value out;
    EXPECT_EQ(b.Read(kBufferS32, out.v), kBufferFastOnlyBytes);
    EXPECT_EQ(b.Read(kBufferU8, out.v), kBufferOk);
    EXPECT_EQ(out.v.real, 2);
    b.Read(kBufferU8, out.v);
    // Unlike Buffer_Standard's Read, which succeeds with kBufferPastEnd, reading at the end here
    // returns kBufferNoRoom.
    EXPECT_EQ(b.Read(kBufferU8, out.v), kBufferNoRoom);

    Value nine(9);
    b.Poke(1, kBufferU8, nine.v);
    // Only the U8 poke at 1 lands: offset 2 is past the end, and U16 is not a single byte.
    b.Poke(2, kBufferU8, nine.v);
    b.Poke(0, kBufferU16, nine.v);
    EXPECT_EQ(Bytes(b), (ByteList{2, 9}));
    b.Peek(1, kBufferU8, out.v);
    EXPECT_EQ(out.v.real, 9);
    b.Peek(0, kBufferU16, out.v);
    EXPECT_EQ(out.v.real, 0);
}

TEST(Debug_WriteString, FramesTheTextWithItsLength) {
    Buffer_Standard b(16, kBufferGrow, 1);
    Debug_WriteString(&b, "ok");
    Debug_WriteString(&b, nullptr);
    // "ok" is framed as a 4-byte length of 3, counting the NUL, followed by 'o', 'k', 0. The null
    // text gets length 2 and the 0x04, 0 marker.
    EXPECT_EQ(Bytes(b, 0, 13), (ByteList{3, 0, 0, 0, 'o', 'k', 0, 2, 0, 0, 0, 4, 0}));
}

} // namespace
