/*
 * Tests how ScriptValue_WriteToBuffer encodes a value and how ScriptValue_ReadFromBuffer rebuilds
 * it. A real or string is written as an int32 kind, a 64-bit real and a string; an array is
 * written as its kind, a row count and, per row, a length followed by its items. Encoder builds
 * such encodings by hand for malformed input, and ReadBack places bytes in a buffer of a chosen
 * type and decodes them. The reader is expected to refuse truncated, oversized, too deeply nested,
 * self-repeating or wrongly kinded data without large allocations.
 */
#include "Files/Code/Code_ValueBuffer.h"

#include "BufferTestValues.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using ByteList = std::vector<uint8_t>;

// A 2x3 array of reals and strings with a nested array in its last item.
void MakeArray(ScriptValue &slot) {
    // Fills row 0 with 0, 1, 2 and row 1 with 10, 11, 12, addressing an item as row *
    // kArrayRowStride + column.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            Value item(static_cast<double>(row * 10 + column));
            ScriptValue_SetElement(&slot, &item.v, row * kArrayRowStride + column);
        }
    }
    Value text("cell");
    // Index 1 is row 0 column 1, whose real is replaced by the text "cell".
    ScriptValue_SetElement(&slot, &text.v, 1);
    Value inner(7.5);
    ScriptValue nested{};
    ScriptValue_SetElement(&nested, &inner.v, 2);
    // Row 1 column 2 becomes an array whose row 0 item 2 is 7.5; the local nested value is then
    // released.
    ScriptValue_SetElement(&slot, &nested, kArrayRowStride + 2);
    ScriptValue_Free(&nested);
}

// Starts from one byte of a grow buffer, so the writer has to grow it, and returns only the bytes
// up to the write position.
ByteList Written(const ScriptValue &v) {
    Buffer_Standard b(1, kBufferGrow, 1);
    EXPECT_TRUE(ScriptValue_WriteToBuffer(&v, &b));
    return ByteList(b.Data(), b.Data() + b.Position());
}

// Encodings built by hand, as a hostile file would carry them.
struct Encoder {
    // A grow buffer starting at one byte takes any encoding; Bytes returns what has been written
    // so far.
    Buffer_Standard buffer{1, kBufferGrow, 1};
    Encoder &Int(int32_t n) {
        WriteReal(buffer, kBufferS32, n);
        return *this;
    }
    Encoder &Real(double r) {
        WriteReal(buffer, kBufferF64, r);
        return *this;
    }
    Encoder &Text(const char *s) {
        buffer.WriteString(s);
        return *this;
    }
    ByteList Bytes() const { return ByteList(buffer.Data(), buffer.Data() + buffer.Position()); }
};

bool ReadBack(const ByteList &bytes, ScriptValue &out, int32_t type = kBufferFixed) {
    Buffer_Standard b(static_cast<int32_t>(bytes.size()), type, 1);
    // An empty list is copied nowhere, leaving a zero-size buffer for the reader.
    if (!bytes.empty())
        std::memcpy(b.Data(), bytes.data(), bytes.size());
    return ScriptValue_ReadFromBuffer(&out, &b);
}

TEST(ScriptValue_WriteToBuffer, RealsAndStringsCarryBothParts) {
    Value real(2.5);
    Value text("ab");
    // A real writes kind 0, its number and a null string; a string writes kind 1, a zero real and
    // its text.
    ByteList realBytes = Encoder().Int(0).Real(2.5).Text(nullptr).Bytes();
    ByteList textBytes = Encoder().Int(1).Real(0).Text("ab").Bytes();
    EXPECT_EQ(Written(real.v), realBytes);
    EXPECT_EQ(Written(text.v), textBytes);

    Value out;
    ASSERT_TRUE(ReadBack(realBytes, out.v));
    EXPECT_EQ(ScriptValue_Kind(out.v), kKindReal);
    EXPECT_EQ(out.v.real, 2.5);
    EXPECT_EQ(out.v.string, nullptr) << "a real reads back with a null string";
    ASSERT_TRUE(ReadBack(textBytes, out.v));
    EXPECT_TRUE(out.IsString());
    EXPECT_EQ(out.Text(), "ab");

    // A string value with a null pointer survives the round trip as a string that is still null.
    Value empty(nullptr);
    ASSERT_TRUE(ReadBack(Written(empty.v), out.v));
    EXPECT_TRUE(out.IsString());
    EXPECT_EQ(out.v.string, nullptr);
}

TEST(ScriptValue_WriteToBuffer, ArraysRoundTripWithNestingAndWithoutFlags) {
    Value array;
    MakeArray(array.v);
    // The flag rides in the kind word; the reader must return the plain array kind.
    array.v.kind |= 0x01000000; // a flag bit is written with the kind word, not read back
    ByteList bytes = Written(array.v);

    Value out;
    ASSERT_TRUE(ReadBack(bytes, out.v));
    EXPECT_EQ(out.v.kind, kKindArray);
    ASSERT_NE(out.v.array, nullptr);
    // The rebuilt array points back at the value holding it and is a new array, not the original.
    EXPECT_EQ(out.v.array->owner, &out.v);
    EXPECT_NE(out.v.array, array.v.array);
    // With the flag cleared the original and the copy must encode to identical bytes.
    array.v.kind = kKindArray;
    EXPECT_EQ(Written(out.v), Written(array.v));
    ASSERT_EQ(out.v.array->rowCount, 2);
    const ScriptValue &cell = out.v.array->rows[0].items[1];
    EXPECT_EQ(ScriptValue_Kind(cell), kKindString);
    EXPECT_STREQ(cell.string, "cell");
    const ScriptValue &nested = out.v.array->rows[1].items[2];
    ASSERT_EQ(ScriptValue_Kind(nested), kKindArray);
    EXPECT_EQ(nested.array->rows[0].items[2].real, 7.5);
}

TEST(ScriptValue_WriteToBuffer, ArrayWithoutPayloadIsWrittenWithNoRows) {
    ScriptValue none{};
    none.kind = kKindArray;
    // An array kind with no payload encodes as the kind and a row count of 0, and reads back as an
    // empty array.
    EXPECT_EQ(Written(none), Encoder().Int(kKindArray).Int(0).Bytes());
    Value out;
    ASSERT_TRUE(ReadBack(Written(none), out.v));
    EXPECT_EQ(ScriptValue_Kind(out.v), kKindArray);
    ASSERT_NE(out.v.array, nullptr);
    EXPECT_EQ(out.v.array->rowCount, 0);
}

TEST(ScriptValue_WriteToBuffer, ArrayHoldingItselfStopsAndStaysReadable) {
    Value array;
    Value one(1.0);
    ScriptValue_SetElement(&array.v, &one.v, 0);
    ScriptArray *a = array.v.array;
    // Make item 0 share the array that holds it; the script layer can reach this through
    // copies that share arrays.
    ScriptValue_Free(&a->rows[0].items[0]);
    a->rows[0].items[0].kind = kKindArray;
    a->rows[0].items[0].array = a;
    ++a->refcount;

    Buffer_Standard b(1, kBufferGrow, 1);
    // The write reports failure and stops early instead of recursing, and what it wrote still
    // decodes.
    EXPECT_FALSE(ScriptValue_WriteToBuffer(&array.v, &b));
    EXPECT_LT(b.Position(), 64);
    b.Seek(kSeekStart, 0);
    Value out;
    EXPECT_TRUE(ScriptValue_ReadFromBuffer(&out.v, &b));

    // Break the loop so that the array can be released.
    a->rows[0].items[0] = ScriptValue{};
    --a->refcount;
}

TEST(ScriptValue_WriteToBuffer, StopsAtTheFirstFailedWrite) {
    Value array;
    MakeArray(array.v);
    // Ten fixed bytes cannot hold the array, so the write fails.
    Buffer_Standard b(10, kBufferFixed, 1);
    EXPECT_FALSE(ScriptValue_WriteToBuffer(&array.v, &b));
}

TEST(ScriptValue_ReadFromBuffer, BadBytesFailWithoutLargeAllocations) {
    struct Case {
        const char *what;
        ByteList bytes;
    };
    ByteList deep;
    // kValueBufferMaxDepth + 1 array levels of one row with one item, ending in a real, go one
    // level past the nesting limit.
    for (int i = 0; i <= kValueBufferMaxDepth; ++i) {
        ByteList level = Encoder().Int(kKindArray).Int(1).Int(1).Bytes();
        deep.insert(deep.end(), level.begin(), level.end());
    }
    ByteList leaf = Encoder().Int(0).Real(1).Text(nullptr).Bytes();
    deep.insert(deep.end(), leaf.begin(), leaf.end());
    const Case cases[] = {
        {"nothing", {}},
        {"a short kind", {0, 0}},
        {"a real cut short", Encoder().Int(0).Int(0).Bytes()},
        {"a string without its NUL", Encoder().Int(1).Real(0).Bytes()},
        {"a negative row count", Encoder().Int(kKindArray).Int(-1).Bytes()},
        {"a huge row count", Encoder().Int(kKindArray).Int(0x7FFFFFFF).Bytes()},
        {"a negative row length", Encoder().Int(kKindArray).Int(1).Int(-5).Bytes()},
        {"a huge row length", Encoder().Int(kKindArray).Int(1).Int(0x40000000).Bytes()},
        {"items missing", Encoder().Int(kKindArray).Int(1).Int(3).Int(0).Real(1).Text(nullptr).Bytes()},
        {"nesting beyond the limit", deep},
    };
    // Every case must fail and grow memory in use by less than 64 KiB, so huge counts do not
    // allocate.
    for (const Case &c : cases) {
        uint32_t bytesBefore = MemoryManager::BytesInUse();
        Value out;
        EXPECT_FALSE(ReadBack(c.bytes, out.v)) << c.what;
        EXPECT_LT(MemoryManager::BytesInUse() - bytesBefore, 64u * 1024u) << c.what;
    }
}

TEST(ScriptValue_ReadFromBuffer, EveryTruncationOfAGoodValueFails) {
    Value array;
    MakeArray(array.v);
    ByteList bytes = Written(array.v);
    // Every prefix shorter than the full encoding, including the empty one, must fail to decode.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Value out;
        EXPECT_FALSE(ReadBack(ByteList(bytes.begin(), bytes.begin() + static_cast<long>(n)), out.v)) << n;
    }
}

TEST(ScriptValue_ReadFromBuffer, WrapBufferReadsAtMostOneRound) {
    // An array of one row whose items are arrays of the same: round a wrap buffer this would
    // never end.
    ByteList loop = Encoder().Int(kKindArray).Int(1).Int(1).Bytes();
    Value out;
    EXPECT_FALSE(ReadBack(loop, out.v, kBufferWrap));

    Value text("wrapped");
    EXPECT_TRUE(ReadBack(Written(text.v), out.v, kBufferWrap));
    EXPECT_EQ(out.Text(), "wrapped");
}

TEST(ScriptValue_ReadFromBuffer, FastBufferHoldsNoValues) {
    Value real(1.0);
    ByteList bytes = Written(real.v);
    // The bytes form a valid real, yet a Buffer_Fast is refused as a source.
    Buffer_Fast b(static_cast<int32_t>(bytes.size()), kBufferFast, 1);
    std::memcpy(b.Data(), bytes.data(), bytes.size());
    Value out;
    EXPECT_FALSE(ScriptValue_ReadFromBuffer(&out.v, &b));
}

TEST(ScriptValue_ReadFromBuffer, KindWordIsMaskedAndUnknownKindsRefused) {
    Value out;
    // These kind words leave, after masking, no known kind and must be refused.
    for (int32_t kind : {3, 7, 0x00FFFFFF, int32_t(0x80000003)})
        EXPECT_FALSE(ReadBack(Encoder().Int(kind).Bytes(), out.v)) << kind;
    // The marks of a nested list or map in a file must not come back: a structure holding the
    // value would take it for the index of another structure.
    for (int32_t marked : {int32_t(0x80000000), 0x40000000, 0x01000000}) {
        ASSERT_TRUE(ReadBack(Encoder().Int(marked).Real(0).Text(nullptr).Bytes(), out.v)) << marked;
        EXPECT_EQ(out.v.kind, kKindReal) << marked;
    }
    ASSERT_TRUE(ReadBack(Encoder().Int(int32_t(0x80000001)).Real(0).Text("s").Bytes(), out.v));
    EXPECT_EQ(out.v.kind, kKindString);
    EXPECT_STREQ(out.v.string, "s");
    // A real that arrives with text keeps only its number.
    ASSERT_TRUE(ReadBack(Encoder().Int(0).Real(3).Text("stray").Bytes(), out.v));
    EXPECT_EQ(out.v.real, 3);
    EXPECT_EQ(out.v.string, nullptr);
}

} // namespace
