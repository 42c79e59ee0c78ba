/*
 * Tests the UTF-8 helpers: decoding one character and moving the pointer past it, encoding and
 * reading back, counting characters, and comparing up to a number of characters. Each test holds
 * its inputs beside the expected code points, advances or differences.
 */
#include "Files/Code/Code_UTF8.h"

#include <gtest/gtest.h>

namespace {

TEST(UTF8_GetChar, DecodesOneToThreeBytesAndStopsAtTheTerminator) {
    struct Case {
        const char *bytes;
        int codePoint;
        int advance;
    } cases[] = {
        {"A", 0x41, 1},
        {"\xCE\xA9", 0x3A9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x7D8, 3}, // four-byte sequences are not recognised
        {"\xE2\x82", 0x2080, 2},        // cut short: never past the terminator
        {"\xCE", 0x380, 1},
    };
    // Each case starts at the first byte, so the advance is the pointer's distance from that
    // start.
    for (const Case &c : cases) {
        const char *p = c.bytes;
        EXPECT_EQ(UTF8_GetChar(&p), c.codePoint) << c.bytes;
        EXPECT_EQ(p - c.bytes, c.advance) << c.bytes;
    }
}

TEST(UTF8_PutChar, EncodesWhatGetCharDecodes) {
    // The values sit on both sides of the one-to-two and two-to-three byte boundaries.
    for (int c : {0x24, 0x7F, 0x80, 0x3A9, 0x7FF, 0x800, 0x20AC, 0xFFFF}) {
        char buffer[4] = {};
        char *w = buffer;
        UTF8_PutChar(&w, c);
        const char *r = buffer;
        EXPECT_EQ(UTF8_GetChar(&r), c);
        // Reading must stop exactly where writing stopped, so both agree on the encoded length.
        EXPECT_EQ(r, w);
    }
}

TEST(UTF8_Length, CountsCharacters) {
    EXPECT_EQ(UTF8_Length("\xE2\x82\xAC\x41"), 2);
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_Length(nullptr), 0);
    // A lead byte without its continuation still counts as one character.
    EXPECT_EQ(UTF8_Length("a\xE2"), 2);
}

TEST(UTF8_CompareN, ComparesUpToNCharacters) {
    EXPECT_EQ(UTF8_CompareN("\xE2\x82\xAC"
                            "ab",
                            "\xE2\x82\xAC"
                            "ac",
                            2),
              0);
    EXPECT_EQ(UTF8_CompareN("\xE2\x82\xAC"
                            "ab",
                            "\xE2\x82\xAC"
                            "ac",
                            3),
              'b' - 'c');
    // When one text ends first, the result is the longer one's next character, negated when the
    // right side is longer.
    EXPECT_EQ(UTF8_CompareN("abc", "ab", 5), 'c');
    EXPECT_EQ(UTF8_CompareN("ab", "abc", 5), -'c');
    EXPECT_EQ(UTF8_CompareN("ab", "ab", 5), 0);
    // The difference is taken between code points, not bytes.
    EXPECT_EQ(UTF8_CompareN("\xCE\xA9", "A", 1), 0x3A9 - 'A');
    EXPECT_EQ(UTF8_CompareN("x", "y", 0), 0);
    EXPECT_EQ(UTF8_CompareN("x", "y", -1), 'x' - 'y'); // a negative count never reaches 0
}

} // namespace
