/*
 * Checks the string helpers that work on memory-manager blocks: joining into an existing or new
 * block, trimming into a reusable slot, converting '#' to carriage return in place, and widening
 * and narrowing between bytes and 16-bit units. Several checks compare the manager's count of
 * blocks in use before and after, so a leaked block shows up as a changed count.
 */
#include "Files/Base/String.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies text into a managed block of at least size bytes, or one just large enough for the text
// and its NUL when size is smaller. For example, Managed("xy", 32) gives a 32-byte block holding
// "xy".
char *Managed(const char *text, size_t size = 0) {
    size_t length = std::strlen(text);
    auto *block = static_cast<char *>(
        MemoryManager::Alloc(size > length ? size : length + 1, __FILE__, __LINE__, true));
    std::memcpy(block, text, length + 1);
    return block;
}

TEST(String_Concat, SkipsNullAndEmptyParts) {
    char *target = Managed("keep");
    // When every part is null or empty, nothing is built: the result is null and the target keeps
    // its text.
    EXPECT_EQ(String_Concat(target, nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr),
              nullptr);
    EXPECT_STREQ(target, "keep");
    MemoryManager::Free(target);

    char *made = String_Concat(nullptr, "__newsprite", nullptr, "", "12");
    EXPECT_STREQ(made, "__newsprite12");
    // A new block is exactly the joined length plus the NUL, so 13 characters make 14 bytes.
    EXPECT_EQ(MemoryManager::GetSize(made), 14u);
    MemoryManager::Free(made);

    char *roomy = Managed("", 64);
    char *joined = String_Concat(roomy, "a", "b", "c", "d", "e", "f", "g", "h", "i", "j");
    EXPECT_EQ(joined, roomy); // large enough: the same block
    EXPECT_STREQ(joined, "abcdefghij");
    MemoryManager::Free(joined);
}

TEST(String_Concat, TargetMayBeOneOfItsParts) {
    uint32_t startBlocks = MemoryManager::BlocksInUse();
    char *text = Managed("xy", 32);
    // A part may be the target itself, and the old text must still be read correctly while the
    // same block is being written.
    text = String_Concat(text, text, "z"); // appending
    EXPECT_STREQ(text, "xyz");
    text = String_Concat(text, "<", text, ">"); // the old text read after a part was written
    EXPECT_STREQ(text, "<xyz>");
    // The parts are text + 1, "xyz>", and text + 3, "z>", which join to "xyz>z>".
    text = String_Concat(text, text + 1, text + 3); // parts from inside
    EXPECT_STREQ(text, "xyz>z>");
    MemoryManager::Free(text);
    EXPECT_EQ(MemoryManager::BlocksInUse(), startBlocks);
}

TEST(String_Trim, StripsBytesBelow33) {
    struct Case {
        const char *text, *expected;
    };
    const Case cases[] = {
        {"  abc \t\r\n", "abc"},    {" \t \t", ""}, {"", ""}, {"a b", "a b"},
        {"\x01\x80x\x1F", "\x80x"}, // bytes of 0x80 and above stay
    };
    for (const Case &c : cases) {
        char *slot = nullptr;
        String_Trim(&slot, c.text);
        ASSERT_NE(slot, nullptr) << c.text; // empty, not null
        EXPECT_STREQ(slot, c.expected);
        MemoryManager::Free(slot);
    }
}

TEST(String_Trim, ReusesTheSlotAndFreesOnNull) {
    uint32_t startBlocks = MemoryManager::BlocksInUse();
    char *slot = Managed("", 16);
    char *block = slot;
    String_Trim(&slot, "  word  ");
    EXPECT_EQ(slot, block);
    EXPECT_STREQ(slot, "word");

    std::strcpy(slot, "  inside  ");
    String_Trim(&slot, slot); // the text lies in the slot's own block
    EXPECT_STREQ(slot, "inside");

    // A result longer than the 16-byte block needs a new block; the block count at the end shows
    // the old one was released.
    String_Trim(&slot, "a text longer than sixteen bytes");
    EXPECT_STREQ(slot, "a text longer than sixteen bytes");
    // A null text frees the slot and sets it to null.
    String_Trim(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(MemoryManager::BlocksInUse(), startBlocks);
}

TEST(String_ConvertHashToNewline, HashIsCrAndEscapedHashStays) {
    struct Case {
        std::string text, expected;
        int written;
    };
    // written is the length of the converted text. A backslash before '#' is dropped and the '#'
    // kept, a lone '#' becomes '\r', and each UTF-8 character counts as one, so the accented case
    // gives 3.
    const Case cases[] = {
        {"a#b\\#c", "a\rb#c", 5},
        {"##", "\r\r", 2},
        {"\\##", "#\r", 2},
        {"\\\\#", "\\#", 2},
        {"\xC3\xA9#\xE2\x82\xAC", "\xC3\xA9\r\xE2\x82\xAC", 3}, // UTF-8 characters pass unchanged
        {"ab\xE2\x82", "ab\xE2\x82", 3}, // cut short by the end: kept as it is, nothing read beyond
        {"", "", 0},
    };
    for (const Case &c : cases) {
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back('\0');
        EXPECT_EQ(String_ConvertHashToNewline(text.data()), c.written) << c.text;
        EXPECT_EQ(std::string(text.data()), c.expected) << c.text;
    }
    // A null text converts nothing and returns 0.
    EXPECT_EQ(String_ConvertHashToNewline(nullptr), 0);
}

TEST(String_ToWide, OneUnitPerByteAndNarrowUndoesIt) {
    char16_t *wide = String_ToWide("A\xE9z");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), (std::u16string{u'A', char16_t{0xE9}, u'z'}));
    char *narrow = String_Narrow(wide);
    EXPECT_STREQ(narrow, "A\xE9z");
    MemoryManager::Free(wide);
    MemoryManager::Free(narrow);

    // 0x141 keeps only its low byte 0x41, which is 'A'.
    const char16_t units[] = {0x141, 0x42, 0};
    narrow = String_Narrow(units); // the low byte of each unit
    EXPECT_STREQ(narrow, "AB");
    MemoryManager::Free(narrow);
    EXPECT_EQ(String_ToWide(nullptr), nullptr);
    EXPECT_EQ(String_Narrow(nullptr), nullptr);
}

} // namespace
