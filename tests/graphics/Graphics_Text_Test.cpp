// Text layout: line breaks, wrapping, measuring, the alignment setters and UTF-8 decoding, with a
// font whose glyphs are 7 pixels wide (the letter i 3) and 12 high.
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "FontFixtures.h"
#include "ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

struct TextLayout : ::testing::Test {
    LogCapture log;
    void SetUp() override {
        Fixture_ResetFonts();
        ASSERT_TRUE(Fixture_LoadFonts({Fixture_BlockFont(" #\\.0123456789ABabi", "i")}));
        Draw_SetFont(0);
    }
    void TearDown() override { Fixture_ResetFonts(); }

    static std::vector<std::u16string> Split(const char *text, int width) {
        Text_LineList list;
        Text_SplitLines(text, width, list);
        return {list.lines.begin(), list.lines.end()};
    }
};

using LineTexts = std::vector<std::u16string>;

TEST_F(TextLayout, SplitsAtHashesAndLineBreaks) {
    EXPECT_EQ(Split("A#B", -1), (LineTexts{u"A", u"B"}));
    EXPECT_EQ(Split("A\\#B", -1), (LineTexts{u"A#B"}));
    EXPECT_EQ(Split("A\r\nB", -1), (LineTexts{u"A", u"", u"B"}));
    EXPECT_EQ(Split("A\n", -1), (LineTexts{u"A"}));
    EXPECT_EQ(Split("##", -1), (LineTexts{u"", u""}));
    EXPECT_EQ(Split("", -1), LineTexts{});
    EXPECT_EQ(Split(nullptr, -1), LineTexts{});
    // The caller's text is left as it was.
    char text[] = "a#b";
    Split("a#b", -1);
    Text_StringWidth(text, -1);
    EXPECT_STREQ(text, "a#b");
}

TEST_F(TextLayout, WrapsAtSpacesWithinTheWidth) {
    struct Case {
        const char *text;
        int width;
        LineTexts lines;
    } cases[] = {
        {"aaa bbb", 35, {u"aaa", u"bbb"}},          // aaa, the space and one b fit exactly
        {"aaa bbb", 100, {u"aaa bbb"}},             //
        {"aaaaaaaa bb", 20, {u"aaaaaaaa", u"bb"}},  // a word wider than the width stays whole
        {"a", 5, {}},                               // not one character fits: nothing from here on
        {"ab#aaaaa", 13, {u"ab", u"aaaaa"}},        // the break ends a line
        {"ai ai", 10, {u"ai", u"ai"}},              // the character reaching the width is counted
        {"   ab ab", 14, {u"   ab", u"ab"}},        // leading spaces are kept but not measured
        {"ab   ab", 21, {u"ab", u"  ab"}},          // spaces before the cut are dropped
        {"aaaaaaaa\nbb", 20, {u"aaaaaaaa", u"bb"}}, // a long word ends at a line break
        {"ab ab#ab", 1000, {u"ab ab", u"ab"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(c.text, c.width), c.lines) << c.text << " at " << c.width;
}

TEST_F(TextLayout, MeasuresTheWidestLineAndTheLines) {
    EXPECT_EQ(Text_StringWidth("ab#aaa", -1), 21);
    EXPECT_EQ(Text_StringWidth("", -1), 0);
    EXPECT_EQ(Text_StringWidth("aaa bbb", 35), 21);
    EXPECT_EQ(Text_StringHeight("", -1, -1), 0);
    EXPECT_EQ(Text_StringHeight("a", -1, -1), 12);
    EXPECT_EQ(Text_StringHeight("a#b", 20, -1), 12 + 20);
    EXPECT_EQ(Text_StringHeight("a#b#c", -1, -1), 36);
    EXPECT_EQ(Text_StringHeight("aaa bbb", 5, 35), 17);
}

TEST_F(TextLayout, AMissingFontFallsBackToTheDefault) {
    Draw_SetFont(7);
    EXPECT_EQ(Draw_GetFont(), -1);
    CFontVT *font = Text_Font();
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->FaceName(), "debug");
    EXPECT_EQ(font->Glyphs().size(), 105u);
    EXPECT_EQ(Text_StringWidth("abc", -1), 18); // 6 pixels a character
    Draw_SetFont(0);
    EXPECT_EQ(Draw_GetFont(), 0);
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_EQ(Text_Font(), font);
}

TEST(Draw_SetHAlign, TakesZeroToTwoAndOtherwiseZero) {
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto &c : cases) {
        Draw_SetHAlign(c[0]);
        Draw_SetVAlign(c[0]);
        EXPECT_EQ(Draw_GetHAlign(), c[1]);
        EXPECT_EQ(Draw_GetVAlign(), c[1]);
    }
}

TEST(Text_ToUTF16, DecodesAsThePlatformDoes) {
    EXPECT_EQ(Text_ToUTF16("A\xC3\xA9\xE2\x82\xAC"), u"A\u00E9\u20AC");
    EXPECT_EQ(Text_ToUTF16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
    EXPECT_EQ(Text_ToUTF16("a\xFF"
                           "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Text_ToUTF16("a\xE2\x82"), u"a\uFFFD");
    EXPECT_EQ(Text_ToUTF16("\xC0\x80"), u"\uFFFD\uFFFD"); // overlong
    EXPECT_EQ(Text_ToUTF16(static_cast<const char *>(nullptr)), u"");
}

} // namespace
