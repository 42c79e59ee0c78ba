// The inline paths and the bytes a grow leaves uncleared, each against the long way.
#include "Files/Buffer/Buffer_Main.h"

#include "BufferTestValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using ByteList = std::vector<uint8_t>;

// Fills the bytes a grow left uncleared as the heap may leave them, so that a path reading them
// without clearing them first shows.
class ScribbledBuffer : public Buffer_Standard {
public:
    using Buffer_Standard::Buffer_Standard;
    int32_t Uncleared() const { return m_inline ? m_size - m_inlineEnd : 0; }
    void Scribble() {
        if (Uncleared() > 0)
            std::memset(m_data + m_inlineEnd, 0xAA, static_cast<size_t>(Uncleared()));
    }
};

std::string Observed(IBuffer &b, int32_t type, int count) {
    std::string seen;
    for (int i = 0; i < count; ++i) {
        Value out;
        int32_t result = b.Read(type, out.v);
        seen +=
            std::to_string(result) + ":" + (out.IsString() ? out.Text() : std::to_string(out.v.real)) + " ";
    }
    return seen;
}

std::string Text(ScriptValue &value) {
    std::string text = ScriptValue_Chars(value);
    ScriptValue_Free(&value);
    return text;
}

struct UnclearedCase {
    const char *name;
    std::function<std::string(IBuffer &)> run; // what the operation let a caller see
};

const UnclearedCase kUnclearedCases[] = {
    {"peek",
     [](IBuffer &b) {
         std::string seen;
         for (int32_t at = 0; at < 8; ++at) {
             Value out;
             b.Peek(at, kBufferU8, out.v);
             seen += std::to_string(out.v.real) + " ";
         }
         return seen;
     }},
    {"read bytes",
     [](IBuffer &b) {
         b.Seek(kSeekStart, 0);
         return Observed(b, kBufferU8, 9);
     }},
    {"read past the written end", [](IBuffer &b) { return Observed(b, kBufferS32, 2); }},
    {"read a text", [](IBuffer &b) { return Observed(b, kBufferString, 2); }},
    {"try read",
     [](IBuffer &b) {
         Value out;
         bool complete = b.TryRead(kBufferU16, out.v);
         return std::to_string(complete) + std::to_string(out.v.real);
     }},
    {"range",
     [](IBuffer &b) {
         uint8_t *range = nullptr;
         int32_t n = 0;
         b.GetRange(&range, &n, 2, -1, false);
         std::string seen(reinterpret_cast<char *>(range), static_cast<size_t>(n));
         MemoryManager::Free(range);
         return seen;
     }},
    {"digests and Base64",
     [](IBuffer &b) {
         ScriptValue md5, sha1, base64;
         b.MD5(md5, 0, -1);
         b.SHA1(sha1, 1, 6);
         b.Base64Encode(base64, 0, -1);
         return Text(md5) + Text(sha1) + Text(base64);
     }},
    {"copy",
     [](IBuffer &b) {
         Buffer_Standard dest(2, kBufferGrow, 1);
         b.Copy(0, -1, &dest, 1);
         return std::string(dest.Data(), dest.Data() + dest.Size());
     }},
    {"poke",
     [](IBuffer &b) {
         Value nine(9.0);
         b.Poke(6, kBufferU8, nine.v);
         return std::string();
     }},
    {"fill without clearing gaps",
     [](IBuffer &b) {
         Value seven(7.0);
         b.Fill(4, 4, kBufferU8, seven.v, 2, false);
         return std::string();
     }},
    {"shrink then grow",
     [](IBuffer &b) {
         b.Resize(6);
         b.Resize(12);
         static_cast<ScribbledBuffer &>(b).Scribble();
         return std::string();
     }},
    {"write past the written end",
     [](IBuffer &b) {
         b.Seek(kSeekStart, 6);
         return std::to_string(WriteReal(b, kBufferU8, 5));
     }},
    {"write a number reaching the uncleared bytes",
     [](IBuffer &b) {
         b.Seek(kSeekStart, 2);
         return std::to_string(WriteReal(b, kBufferS32, -2));
     }},
};

// A grow buffer whose fourth byte doubled it to 8: bytes 4 to 7 are not yet cleared.
TEST(IBuffer_Settle, UnclearedBytesReadAsZeroEverywhere) {
    for (const UnclearedCase &c : kUnclearedCases) {
        ScribbledBuffer uncleared(4, kBufferGrow, 1), settled(4, kBufferGrow, 1);
        for (ScribbledBuffer *b : {&uncleared, &settled})
            for (int i = 1; i <= 4; ++i)
                ASSERT_EQ(WriteReal(*b, kBufferU8, i), kBufferOk);
        settled.Data();
        ASSERT_EQ(settled.Uncleared(), 0);
        ASSERT_EQ(uncleared.Uncleared(), 4) << "the case needs bytes left uncleared";
        uncleared.Scribble();

        EXPECT_EQ(c.run(uncleared), c.run(settled)) << c.name;
        EXPECT_EQ(uncleared.Position(), settled.Position()) << c.name;
        EXPECT_EQ(Bytes(uncleared), Bytes(settled)) << c.name;
    }
}

TEST(IBuffer_Write, FarPastTheClearedBytesClearsTheGap) {
    ScribbledBuffer b(4, kBufferGrow, 1);
    ASSERT_TRUE(b.Resize(200000));
    ASSERT_GT(b.Uncleared(), 100000);
    b.Scribble();
    b.Seek(kSeekStart, 150000);
    ASSERT_EQ(WriteReal(b, kBufferU8, 3), kBufferOk);
    for (int32_t at : {0, 4, 149999, 150000, 150001, 199999}) {
        Value out;
        b.Peek(at, kBufferU8, out.v);
        EXPECT_EQ(out.v.real, at == 150000 ? 3 : 0) << at;
    }
}

// Buffers that clear what they gain at once (wrap and fast) and those that leave it to their
// writes alike: after freed blocks full of 0xAA, which the heap may hand back, growth reads zero.
TEST(IBuffer_Resize, GrownBytesOfEveryTypeReadZero) {
    for (int32_t type : {kBufferFixed, kBufferGrow, kBufferWrap, kBufferFast}) {
        Buffer_Standard b(4, type, 1);
        Put(b, {1, 2, 3, 4});
        std::vector<void *> blocks;
        for (size_t size = 8; size <= 256; size += 8) {
            blocks.push_back(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
            std::memset(blocks.back(), 0xAA, size);
        }
        for (void *block : blocks)
            MemoryManager::Free(block);
        for (int32_t size : {9, 40, 200}) {
            ASSERT_TRUE(b.Resize(size));
            ByteList expected(static_cast<size_t>(size), 0);
            std::copy_n(ByteList{1, 2, 3, 4}.begin(), 4, expected.begin());
            std::vector<uint8_t> peeked;
            for (int32_t at = 0; at < size; ++at) {
                Value out;
                b.Peek(at, kBufferU8, out.v);
                peeked.push_back(static_cast<uint8_t>(out.v.real));
            }
            EXPECT_EQ(peeked, expected) << type << " " << size;
        }
    }
}

// Texts of each length up to past the short-text limit, in fixed buffers with room for the
// text and its NUL, and one byte less.
TEST(IBuffer_Write, TextsOfEveryShortLengthFitExactlyOrNot) {
    for (size_t length = 0; length <= 20; ++length) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += static_cast<char>('a' + i);
        Value value(text.c_str());
        ByteList stored(text.begin(), text.end());
        stored.push_back(0);

        // Bytes set beforehand: the NUL has to be written, and a refused write changes nothing.
        const auto size = static_cast<int32_t>(length + 1);
        Buffer_Standard exact(size, kBufferFixed, 1), tight(size - 1, kBufferFixed, 1);
        Put(exact, ByteList(length + 1, 0xFF));
        if (length > 0)
            Put(tight, ByteList(length, 0xFF));
        EXPECT_EQ(exact.Write(kBufferString, value.v), kBufferOk) << length;
        EXPECT_EQ(exact.Position(), size) << length;
        EXPECT_EQ(Bytes(exact), stored) << length;
        EXPECT_EQ(tight.Write(kBufferString, value.v), kBufferNoRoom) << length;
        EXPECT_EQ(tight.Position(), 0) << length;
        EXPECT_EQ(Bytes(tight), ByteList(length, 0xFF)) << length;

        Buffer_Standard grow(size - 1, kBufferGrow, 1);
        if (length > 0)
            Put(grow, ByteList(length, 0xFF));
        EXPECT_EQ(grow.Write(kBufferString, value.v), kBufferOk) << length;
        EXPECT_EQ(Bytes(grow, 0, size), stored) << length;
    }
}

struct TextReadCase {
    const char *name;
    ByteList bytes;
    int32_t type;
    const char *held; // the text the value holds before the read; null: a real
    int32_t from;
};

const TextReadCase kTextReadCases[] = {
    {"same block size", {'w', 'x', 'y', 'z', 0}, kBufferFixed, "abcd", 0},
    {"shorter block", {'w', 'x', 'y', 'z', 0}, kBufferFixed, "abc", 0},
    {"longer block", {'w', 'x', 'y', 'z', 0}, kBufferFixed, "abcdef", 0},
    {"a NUL before the block's last byte", {'w', 'x', 0, 'y', 'z', 0}, kBufferFixed, "abcde", 0},
    {"no NUL before the end", {'w', 'x', 'y', 'z'}, kBufferFixed, "abcd", 0},
    {"the end of the buffer", {'w', 0, 'x', 0}, kBufferFixed, "a", 2},
    {"the empty text", {0, 'x'}, kBufferFixed, "", 0},
    {"a real before", {'w', 'x', 0}, kBufferFixed, nullptr, 0},
    {"a wrap buffer", {'w', 'x', 0}, kBufferWrap, "ab", 0},
};

// A text read into a value holding a text block of its size fills that block; every other
// read makes a new one. Either way the value, the position and the totals end the same.
TEST(IBuffer_Read, TextIntoTheValuesOwnBlockAsIntoANewOne) {
    for (const TextReadCase &c : kTextReadCases) {
        Buffer_Standard b(static_cast<int32_t>(c.bytes.size()), c.type, 1);
        Put(b, c.bytes);
        auto read = [&](bool freeFirst) {
            Value out;
            if (c.held != nullptr)
                ScriptValue_SetString(out.v, c.held);
            uint32_t bytes = MemoryManager::BytesInUse(), blocks = MemoryManager::BlocksInUse();
            if (freeFirst)
                ScriptValue_Free(&out.v);
            b.Seek(kSeekStart, c.from);
            int32_t result = b.Read(kBufferString, out.v);
            return std::to_string(result) + " kind " + std::to_string(out.v.kind) + " real " +
                   std::to_string(out.v.real) + " text " + out.Text() + " position " +
                   std::to_string(b.Position()) + " bytes " +
                   std::to_string(MemoryManager::BytesInUse() - bytes) + " blocks " +
                   std::to_string(MemoryManager::BlocksInUse() - blocks);
        };
        EXPECT_EQ(read(false), read(true)) << c.name;
    }
}

// A number read replaces whatever the value held (its flags, its text) with a plain real, on
// the inline path (a grow buffer) as on the long way (a wrap buffer).
TEST(IBuffer_Read, NumberIntoAnyValueLeavesAPlainReal) {
    struct Held {
        const char *name;
        void (*make)(ScriptValue &);
    };
    const Held kHeld[] = {
        {"real", [](ScriptValue &v) { v.real = 5; }},
        {"flagged real", [](ScriptValue &v) { v.kind |= 0x01000000; }},
        {"text", [](ScriptValue &v) { ScriptValue_SetString(v, "held"); }},
    };
    for (int32_t type : {kBufferGrow, kBufferWrap}) {
        for (const Held &held : kHeld) {
            Buffer_Standard b(16, type, 1);
            WriteReal(b, kBufferS32, -2);
            b.Seek(kSeekStart, 0);
            Value out;
            held.make(out.v);
            EXPECT_EQ(b.Read(kBufferS32, out.v), kBufferOk) << held.name;
            EXPECT_EQ(out.v.kind, kKindReal) << held.name;
            EXPECT_EQ(out.v.string, nullptr) << held.name;
            EXPECT_EQ(out.v.real, -2) << held.name;
            EXPECT_EQ(b.Position(), 4) << held.name;
        }
    }
}

} // namespace
