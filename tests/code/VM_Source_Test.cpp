#include "Files/Code/VM_ErrStream.h"
#include "Files/Code/VM_Source.h"
#include "Files/Code/VM_String.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// A debug-position table in a buffer, as the asset file or the code generator gives it.
struct LineTable {
    std::vector<VMLineEntry> entries;
    VMBuffer buffer;
    explicit LineTable(std::vector<VMLineEntry> e)
        : entries(std::move(e)), buffer(reinterpret_cast<uint8_t *>(entries.data()),
                                        uint32_t(entries.size() * sizeof(VMLineEntry))) {}
};

TEST(VM_FindLineEntry, FindsTheLastEntryAtOrBeforeThePosition) {
    LineTable table({{8, 0}, {16, 5}, {16, 6}, {40, 9}});
    for (int32_t pc = 0; pc < 8; ++pc)
        EXPECT_FALSE(VM_FindLineEntry(&table.buffer, pc)) << pc;
    const std::pair<int32_t, int32_t> found[] = {{8, 0}, {15, 0}, {16, 6}, {39, 6}, {1000, 9}};
    for (auto [pc, sourcePos] : found) {
        std::optional<VMLineEntry> entry = VM_FindLineEntry(&table.buffer, pc);
        ASSERT_TRUE(entry) << pc;
        EXPECT_EQ(entry->sourcePos, sourcePos) << pc;
    }

    EXPECT_FALSE(VM_FindLineEntry(nullptr, 0));
    VMBuffer empty;
    EXPECT_FALSE(VM_FindLineEntry(&empty, 0));
}

TEST(VM_FindLineEntry, ReadsAnAssetFileRecordByItsWordCount) {
    // {count, words...} with count = 5: two whole entries and a stray word, at an odd address.
    alignas(4) uint8_t record[4 + 5 * 4 + 1];
    const int32_t words[6] = {5, 0, 3, 12, 7, 99};
    std::memcpy(record + 1, words, sizeof words);
    VMBuffer debug(record + 5, uint32_t(words[0]) * 4);
    EXPECT_EQ(VM_LineEntryCount(&debug), 2u);
    std::optional<VMLineEntry> entry = VM_FindLineEntry(&debug, 100);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->codePos, 12);
    EXPECT_EQ(entry->sourcePos, 7);
}

TEST(VM_GetSourceLineNumber, CountsLineFeedsBeforeThePosition) {
    const char *source = "a = 1;\nb = 2;\n\nc = 3;";
    struct Case {
        int32_t pos;
        int line;
    };
    const Case cases[] = {{0, 1}, {5, 1}, {6, 1}, {7, 2}, {14, 3}, {15, 4}, {-5, 1}, {1000, 4}};
    for (const Case &c : cases) {
        VMLineEntry entry{0, c.pos};
        EXPECT_EQ(VM_GetSourceLineNumber(&entry, source), c.line) << c.pos;
    }
    EXPECT_EQ(VM_GetSourceLineNumber(nullptr, source), -1);
    VMLineEntry first{0, 0};
    EXPECT_EQ(VM_GetSourceLineNumber(&first, ""), 1);
    EXPECT_EQ(VM_GetSourceLineNumber(&first, nullptr), 1);
}

TEST(VM_GetSourceLineNumber, HonoursLineDirectives) {
    const std::string source = "x = 0;\n#line scr_move 40\nfirst();\nsecond();\n#line other 7\nthird();";
    auto positionOf = [&](const char *text) { return int32_t(source.find(text)); };

    char *name = nullptr;
    VMLineEntry first{0, positionOf("first")};
    EXPECT_EQ(VM_GetSourceLineNumber(&first, source.c_str(), &name), 40);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "scr_move");
    MemoryManager::Free(name);

    VMLineEntry second{0, positionOf("second")};
    EXPECT_EQ(VM_GetSourceLineNumber(&second, source.c_str()), 41);
    VMLineEntry third{0, positionOf("third")};
    EXPECT_EQ(VM_GetSourceLineNumber(&third, source.c_str()), 7);
    VMLineEntry before{0, positionOf("x")};
    name = nullptr;
    EXPECT_EQ(VM_GetSourceLineNumber(&before, source.c_str(), &name), 1);
    EXPECT_EQ(name, nullptr);
}

TEST(VM_GetSourceLineText, CopiesTheWholeLineOfThePosition) {
    const char *source = "a = 1;\r\nb = \xE2\x82\xAC;\nlast";
    VMLineEntry onB{0, 10};
    EXPECT_STREQ(VM_GetSourceLineText(&onB, source), "b = \xE2\x82\xAC;");
    VMLineEntry onA{0, 2};
    EXPECT_STREQ(VM_GetSourceLineText(&onA, source), "a = 1;");
    VMLineEntry past{0, 500};
    EXPECT_STREQ(VM_GetSourceLineText(&past, source), "last");
    EXPECT_STREQ(VM_GetSourceLineText(nullptr, source), "<unknown source line>");
    EXPECT_STREQ(VM_GetSourceLineText(&onA, ""), "");
}

TEST(VM_GetSourceLineText, StopsAt255BytesAndAtACutSequence) {
    std::string longLine(300, 'x');
    VMLineEntry entry{0, 3};
    EXPECT_EQ(std::string(VM_GetSourceLineText(&entry, longLine.c_str())), std::string(255, 'x'));

    // A three-byte character that would pass byte 255 is left out whole.
    std::string wide = std::string(254, 'y') + "\xE2\x82\xAC";
    EXPECT_EQ(std::string(VM_GetSourceLineText(&entry, wide.c_str())), std::string(254, 'y'));

    // A lead byte at the end of the text does not read past the terminator.
    std::string cut = "abc\xE2";
    EXPECT_EQ(std::string(VM_GetSourceLineText(&entry, cut.c_str())).substr(0, 4), cut);
}

TEST(TErrStreamConsole, CollectsAndGrowsPastItsCapacity) {
    TErrStreamConsole console;
    EXPECT_EQ(console.Capacity(), 102400u);
    EXPECT_STREQ(console.Text(), "");
    console.Output("stack frame is\n%s (line %d)\n", "scr_a", 3);
    console.Output("called from - %s\n", "obj");
    EXPECT_STREQ(console.Text(), "stack frame is\nscr_a (line 3)\ncalled from - obj\n");

    std::string chunk(16000, 'z');
    for (int i = 0; i < 7; ++i)
        console.Output("%s", chunk.c_str());
    EXPECT_GT(console.Capacity(), 102400u);
    EXPECT_EQ(std::string(console.Text()).size(), 48u + 7 * 16000);

    std::string huge(20000, 'h'); // one call keeps at most 16383 characters
    TErrStreamConsole cut;
    cut.Output("%s", huge.c_str());
    EXPECT_EQ(std::string(cut.Text()).size(), 16383u);
}

TEST(VM_StrDup, CopiesIntoManagedBlocks) {
    EXPECT_EQ(VM_StrDup(nullptr), nullptr);
    char *copy = VM_StrDup("abc");
    EXPECT_STREQ(copy, "abc");
    EXPECT_TRUE(MemoryManager::IsManaged(copy));
    MemoryManager::Free(copy);

    char *joined = VM_StrConcat("ab", nullptr);
    EXPECT_STREQ(joined, "ab");
    MemoryManager::Free(joined);
    joined = VM_StrConcat(nullptr, nullptr);
    EXPECT_STREQ(joined, "");
    MemoryManager::Free(joined);
    joined = VM_StrConcat("a", "b");
    EXPECT_STREQ(joined, "ab");
    MemoryManager::Free(joined);
}

// Appending remembers the length of the text it grew; a text freed, or grown by anyone else,
// must not lend that length to the next text made in its place.
TEST(VM_StrAppend, GrowsInPlaceAndNeverTrustsAForgottenLength) {
    char *text = VM_StrDup("abc");
    for (int i = 0; i < 5; ++i)
        text = VM_StrAppend(text, "de");
    EXPECT_STREQ(text, "abcdedededede");
    text = VM_StrAppend(text, nullptr);
    EXPECT_STREQ(text, "abcdedededede");
    size_t size = MemoryManager::GetSize(text);
    const void *freed = text;
    MemoryManager::Free(text);
    // A block of the same size at the same place (the heap hands it out again soon), holding a
    // shorter text.
    std::vector<char *> blocks;
    char *other = nullptr;
    while (other != freed && blocks.size() < 64) {
        blocks.push_back(static_cast<char *>(MemoryManager::Alloc(size, __FILE__, __LINE__, false)));
        other = blocks.back();
    }
    blocks.pop_back();
    for (char *block : blocks)
        MemoryManager::Free(block);
    std::memset(other, 'q', size);
    std::strcpy(other, "xy");
    other = VM_StrAppend(other, "z");
    EXPECT_STREQ(other, "xyz");
    // Grown elsewhere to hold a shorter text than the one appended.
    other = static_cast<char *>(MemoryManager::Realloc(other, 64, __FILE__, __LINE__));
    std::strcpy(other, "w");
    EXPECT_STREQ(other = VM_StrAppend(other, "!"), "w!");
    // A block larger than its text, appended to, then filled in place with a longer text (as a
    // buffer read fills a string's block).
    char *roomy = static_cast<char *>(MemoryManager::Alloc(16, __FILE__, __LINE__, false));
    std::strcpy(roomy, "ab");
    roomy = VM_StrAppend(roomy, "c");
    ASSERT_EQ(MemoryManager::GetSize(roomy), 16u);
    std::memcpy(roomy, "0123456789abcde", 16);
    roomy = VM_StrAppend(roomy, "f");
    EXPECT_STREQ(roomy, "0123456789abcdef");
    MemoryManager::Free(roomy);
    // Another text appended to in between.
    char *second = VM_StrAppend(VM_StrDup("1"), "2");
    other = VM_StrAppend(other, "?");
    second = VM_StrAppend(second, "3");
    EXPECT_STREQ(other, "w!?");
    EXPECT_STREQ(second, "123");
    MemoryManager::Free(other);
    MemoryManager::Free(second);
}

TEST(VM_AddString, KeepsFileIndicesAndSharesRepeatedConstants) {
    const char *file[] = {"first", "second"};
    VM_SetStringTable(file, 2);
    EXPECT_STREQ(VM_GetString(1), "second");
    uint32_t hello = VM_AddString("hello");
    EXPECT_EQ(hello, 2u);
    std::string again = "hello";
    EXPECT_EQ(VM_AddString(again.c_str()), hello);
    EXPECT_STREQ(VM_GetString(hello), "hello");
    EXPECT_EQ(VM_GetString(3), nullptr);
    VM_ClearStrings();
    EXPECT_EQ(VM_StringCount(), 0u);
}

} // namespace
