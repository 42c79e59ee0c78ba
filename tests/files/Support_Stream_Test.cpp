/*
 * Tests CStream, a growable byte block with a read/write position. It writes little-endian
 * integers and doubles and length-prefixed strings, converts to and from hex, seeks, copies or
 * views another stream, and loads files. When a write needs room, the block grows to double its
 * size or to the end of the write, whichever is larger; the gap is zero-filled, and GetSize
 * reports the whole block, not just the bytes written.
 */
#include "Files/Support/Support_Stream.h"

#include "FilesSandbox.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ToHexString renders only the bytes before the position, in an allocated string that may be null.
// Null shows as "<null>", and the string is released with MemoryManager::Free.
std::string Hex(CStream &stream) {
    char *text = nullptr;
    stream.ToHexString(&text);
    std::string result = text != nullptr ? text : "<null>";
    MemoryManager::Free(text);
    return result;
}

// Growth here: the 4-byte integer gives 4. The double needs 12, more than 4 doubled, so 12. The
// string's 4-byte length plus "abc" ends at 19, and doubling 12 gives 24. A null string is written
// as length 0, ending at 23 of 24.
TEST(CStream_Write, GrowsAndWritesLittleEndian) {
    CStream stream(0);
    stream.WriteInteger(1);
    EXPECT_EQ(stream.GetSize(), 4);
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_EQ(Hex(stream), "01000000");

    stream.WriteReal(1.0); // the size doubles or fits the write, whichever is larger
    EXPECT_EQ(stream.GetSize(), 12);
    stream.WriteString("abc");
    EXPECT_EQ(stream.GetSize(), 24);
    stream.WriteString(nullptr);
    EXPECT_EQ(Hex(stream), "01000000000000000000F03F0300000061626300000000");

    // The write at 30 needs 31, and doubling 24 gives 48. Bytes 23 to 29 are zeros, which hex
    // characters 46 on show.
    stream.SetPosition(30); // past the end: the gap is zero-filled
    EXPECT_EQ(stream.Write("\xFF", 1), 1);
    EXPECT_EQ(stream.GetSize(), 48);
    EXPECT_EQ(Hex(stream).substr(46), "00000000000000FF");
    EXPECT_EQ(stream.Write(nullptr, 4), 0);
    EXPECT_EQ(stream.Write("x", 0), 0);
    // At a negative position nothing is written, and the hex text is null.
    stream.SetPosition(-1);
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_EQ(Hex(stream), "<null>");
}

// 21 bytes are written in a 24-byte block, so size - 2 lies inside the block but too short for a
// 4-byte word. Each short read returns 0, -1 or a null string and leaves the position where it
// was.
TEST(CStream_Read, FailsCleanlyAtTheEnd) {
    CStream stream(0);
    stream.WriteInteger(-2);
    stream.WriteReal(-0.5);
    stream.WriteString("hello");
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadInteger(), -2);
    EXPECT_EQ(stream.ReadReal(), -0.5);
    char *text = nullptr;
    EXPECT_EQ(stream.ReadString(&text), 5);
    EXPECT_STREQ(text, "hello");
    MemoryManager::Free(text);

    int64_t end = stream.GetPosition();
    stream.SetPosition(stream.GetSize() - 2); // inside the block, too short for a word
    int64_t shortPosition = stream.GetPosition();
    EXPECT_EQ(stream.ReadInteger(), 0);
    EXPECT_EQ(stream.ReadReal(), 0.0);
    EXPECT_EQ(stream.ReadString(&text), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(stream.GetPosition(), shortPosition);
    stream.SetPosition(stream.GetSize());
    EXPECT_EQ(stream.ReadInteger(), 0);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());

    char buffer[64];
    stream.SetPosition(end - 3);
    // Read returns what is left of the block, 24 - 18 = 6, including the spare zero bytes past the
    // written data.
    EXPECT_EQ(stream.Read(buffer, 64), stream.GetSize() - (end - 3));
    EXPECT_EQ(stream.Read(buffer, 64), 0);
    stream.SetPosition(-8);
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_EQ(stream.ReadInteger(), 0);
}

// Each input's 4-byte little-endian length is negative, or longer than the bytes that follow. The
// string pointer starts as a non-null sentinel to show it is set to null, and the position stays
// at 0.
TEST(CStream_ReadString, RefusesLengthsTheDataCannotHold) {
    for (const char *hex : {"FFFFFFFF6162", "E80300006162", "FFFFFF7F", "0200000061"}) {
        CStream stream(0);
        stream.FromHexString(hex);
        char *text = reinterpret_cast<char *>(1);
        EXPECT_EQ(stream.ReadString(&text), -1) << hex;
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(stream.GetPosition(), 0);
    }
    // A zero length returns 0 and a null string, and moves past the length only.
    CStream empty(0);
    empty.FromHexString("0000000041");
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(empty.ReadString(&text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(empty.GetPosition(), 4);
}

// Letter case is ignored. A pair with a non-hex character is skipped whole, and a trailing lone
// digit is dropped. The decoded bytes replace the 8-byte block and the position goes back to 0, so
// each case seeks to the end before rendering.
TEST(CStream_FromHexString, DecodesValidPairsOnly) {
    struct Case {
        const char *text;
        const char *bytes; // as the upper-case text form
    };
    const Case cases[] = {
        {"0aFf", "0AFF"}, {"0AFF", "0AFF"}, {"0G12", "12"}, {"12G", "12"}, {"1", "<null>"}, {"zz", "<null>"},
    };
    for (const Case &c : cases) {
        CStream stream(8);
        stream.FromHexString(c.text);
        EXPECT_EQ(stream.GetPosition(), 0);
        stream.SetPosition(stream.GetSize());
        EXPECT_EQ(Hex(stream), c.bytes) << c.text;
    }
    // An empty string leaves the existing content and position as they are.
    CStream kept(0);
    kept.WriteInteger(7);
    kept.FromHexString("");
    EXPECT_EQ(kept.GetSize(), 4);
    EXPECT_EQ(kept.GetPosition(), 4);
}

// A new 16-byte block reads as zeros. A position past the block renders only the block's 16 bytes,
// that is 32 characters.
TEST(CStream_ToHexString, CoversOnlyBytesBeforeThePosition) {
    CStream stream(16);
    EXPECT_EQ(Hex(stream), "<null>");
    stream.SetPosition(2);
    EXPECT_EQ(Hex(stream), "0000");
    stream.SetPosition(1000);
    EXPECT_EQ(Hex(stream).size(), 32u);
}

// Origins 0, 1 and 2 add the offset to the start, the current position and the size: 10 - 2 = 8.
// Any other origin returns the position unchanged.
TEST(CStream_Seek, MovesFromEachOrigin) {
    CStream stream(10);
    EXPECT_EQ(stream.Seek(4, 0), 4);
    EXPECT_EQ(stream.Seek(-1, 1), 3);
    EXPECT_EQ(stream.Seek(-2, 2), 8);
    EXPECT_EQ(stream.Seek(5, 2), 15); // not clamped
    EXPECT_EQ(stream.Seek(1, 3), 15);
}

// A count of 0 copies the whole source from its start, whatever its position, and leaves both
// positions at the source's size. A larger count is cut to what remains after the source's
// position.
TEST(CStream_CopyFrom, AppendsOrViews) {
    CStream source(0);
    source.WriteString("abcdef");
    CStream whole(0);
    source.SetPosition(3);
    whole.CopyFrom(source, 0, false);
    EXPECT_EQ(source.GetPosition(), source.GetSize());
    EXPECT_EQ(whole.GetPosition(), source.GetSize());
    EXPECT_EQ(std::memcmp(whole.GetData(), source.GetData(), 10), 0);

    CStream part(0);
    source.SetPosition(4);
    part.CopyFrom(source, 100, false); // cut to what is left
    EXPECT_EQ(source.GetPosition(), source.GetSize());
    EXPECT_EQ(part.GetPosition(), source.GetSize() - 4);

    // In view mode the stream points into the source's block at the source's position with the
    // given size, and the source's position advances past it. The view's own 32 bytes are not
    // used.
    CStream view(32);
    source.SetPosition(4);
    view.CopyFrom(source, 3, true);
    EXPECT_EQ(view.GetData(), source.GetData() + 4);
    EXPECT_EQ(view.GetSize(), 3);
    EXPECT_EQ(source.GetPosition(), 7);
    // Growing a view copies it first; the source's bytes stay as they were.
    view.Write("XYZ", 3);
    EXPECT_NE(view.GetData(), source.GetData() + 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(view.GetData()), 6), "abcXYZ");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(source.GetData()) + 4, 6), "abcdef");

    // Copying from itself is ignored, and the position stays at 6.
    view.CopyFrom(view, 0, false); // never from itself
    EXPECT_EQ(view.GetPosition(), 6);

    // Writing from its own block while that block grows still copies the right bytes: 4 become 8,
    // then 16, all repeating the first word.
    CStream grows(0);
    grows.WriteInteger(0x44434241);
    grows.Write(grows.GetData(), 4); // from its own block, which moves as it grows
    grows.Write(grows.GetData(), 8);
    grows.SetPosition(16);
    EXPECT_EQ(Hex(grows), "41424344414243444142434441424344");
}

using CStreamFiles = FilesSandbox;

// LoadFile tries the save area before the bundle, the opposite order to MemFile_Open. It drops the
// first skip bytes ("bundle" minus 2 gives "ndle") and keeps the current position.
TEST_F(CStreamFiles, LoadFileReadsTheSaveAreaFirstAndSkips) {
    Put(bundle + "/s.bin", "bundle");
    CStream stream(4);
    stream.SetPosition(2);
    stream.LoadFile("s.bin", 2);
    EXPECT_EQ(stream.GetSize(), 4);
    EXPECT_EQ(stream.GetPosition(), 2); // kept
    EXPECT_EQ(std::string(reinterpret_cast<char *>(stream.GetData()), 4), "ndle");

    Put(save + "/s.bin", "save");
    stream.LoadFile("s.bin", 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(stream.GetData()), 4), "save");
    // At position 2 the 4-byte write needs 6, and doubling 4 gives 8. The write overwrites "ve"
    // and the rest is zero-filled.
    stream.WriteInteger(0); // grows past the loaded bytes with zeros
    EXPECT_EQ(stream.GetSize(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(stream.GetData()), 8), std::string("sa\0\0\0\0\0\0", 8));

    // A skip of the whole file, more than the file or a negative skip leaves an empty block with
    // null data, as a missing file does.
    for (int64_t skip : {5, 4, -1}) {
        stream.LoadFile("s.bin", skip);
        EXPECT_EQ(stream.GetSize(), 0) << skip;
        EXPECT_EQ(stream.GetData(), nullptr);
    }
    stream.LoadFile("missing.bin", 0);
    EXPECT_EQ(stream.GetSize(), 0);
}

} // namespace
