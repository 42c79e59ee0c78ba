// The font list, the FONT reader, glyph lookup, sprite fonts and TrueType fonts with their glyph
// cache (no device: the cache keeps its cells without a texture).
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Runner/Form_Main.h"
#include "FontFixtures.h"
#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct FontTest : ::testing::Test {
    LogCapture log;
    void SetUp() override { Fixture_ResetFonts(); }
    void TearDown() override {
        Fixture_ResetFonts();
        Font_SpriteHooks = FontSpriteHooks();
    }
};

using FontChunk = FontTest;

TEST_F(FontChunk, ReadsEntriesSlotsAndTheCharacterTable) {
    assetfile::FontFields font = Fixture_BlockFont("AB", "B");
    font.faceName = "Arial";
    font.size = 14;
    font.bold = 1;
    font.first = 32;
    font.characterSet = 1;
    font.antialias = 3;
    font.last = 200;
    font.xscale = 2.0f;
    font.glyphs[0].height = 17;
    assetfile::FontFields second = Fixture_BlockFont("C");
    second.name = "fntOther";
    ASSERT_TRUE(Fixture_LoadFonts({font, std::nullopt, second}, 64, 32));

    EXPECT_EQ(Font_Count(), 3);
    EXPECT_TRUE(Font_Exists(0));
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_FALSE(Font_Exists(3));
    EXPECT_STREQ(Font_GetName(0), "fntBlock");
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_EQ(Font_Find("fntOther"), 2);
    EXPECT_EQ(Font_Find("fntNone"), -1);

    CFontVT &f = *Font_Data(0);
    EXPECT_STREQ(f.FaceName(), "Arial");
    EXPECT_EQ(f.Size(), 14);
    EXPECT_TRUE(f.Bold());
    EXPECT_FALSE(f.Italic());
    EXPECT_EQ(f.First(), 32);
    EXPECT_EQ(f.CharacterSet(), 1);
    EXPECT_EQ(f.Antialias(), 2);
    EXPECT_EQ(f.Last(), 200);
    EXPECT_EQ(f.SheetWidth(), 64);
    EXPECT_EQ(f.SheetHeight(), 32);
    EXPECT_EQ(f.XScale(), 2.0f);
    EXPECT_EQ(f.TextHeight(), 17); // the tallest glyph
    EXPECT_EQ(f.CharWidth(u'B'), 3);
    EXPECT_EQ(f.TextWidth(u"ABA"), 17);
    EXPECT_EQ(f.TextWidth(u""), 0);
    EXPECT_EQ(f.TextWidth(u"xyz"), 0);
    ASSERT_NE(f.Sheet(), nullptr); // found by its offset once the pages are read
    EXPECT_EQ(f.Sheet()->sourceWidth, 64);
    EXPECT_EQ(Font_CodePoint(0x80), 0x20AC);
    EXPECT_EQ(Font_CodePoint(0x81), 0x81);
}

TEST_F(FontChunk, MalformedEntriesFailTheLoad) {
    assetfile::FontFields font = Fixture_BlockFont("AB");
    font.sheet = "";
    {
        assetfile::CAssetFile file;
        assetfile::WriteFonts(file.Chunk("FONT"), {font});
        auto &chunk = file.Chunk("FONT"); // a second, short FONT chunk: no room for the table
        chunk.List({});
        Font_RegisterChunk();
        std::vector<uint8_t> bytes = file.Build();
        EXPECT_FALSE(Code_Load(bytes.data(), bytes.size()) && Form_ProcessChunks(bytes.data(), bytes.size()));
    }
    {
        // A glyph count past the end of the file.
        assetfile::CAssetFile file;
        auto &chunk = file.Chunk("FONT");
        assetfile::WriteFonts(chunk, {font});
        chunk.At(4 + 4 + 40).I32(100000);
        std::vector<uint8_t> bytes = file.Build();
        Font_RegisterChunk();
        EXPECT_FALSE(Code_Load(bytes.data(), bytes.size()) && Form_ProcessChunks(bytes.data(), bytes.size()));
        EXPECT_NE(Form_LastError().find("font"), std::string::npos) << Form_LastError();
    }
}

using SpriteFont = FontTest;

// A sprite of frames 16 x 20 pixels whose frame i spans columns i to 10 + i.
void InstallSprite(int frames) {
    static int s_frames;
    s_frames = frames;
    Font_SpriteHooks.frameCount = [](int sprite) { return sprite == 3 ? s_frames : -1; };
    Font_SpriteHooks.width = [](int) { return 16; };
    Font_SpriteHooks.height = [](int) { return 20; };
    Font_SpriteHooks.frameExtent = [](int, int frame, int &left, int &right) {
        left = frame;
        right = 10 + 2 * frame;
        return true;
    };
}

TEST_F(SpriteFont, CharactersComeFromTheTableOrDirectly) {
    InstallSprite(2);
    const int added = Font_AddSprite(3, 128, true, 1);
    EXPECT_EQ(added, 0);
    EXPECT_STREQ(Font_GetName(added), "__newfont0");
    CFontVT &f = *Font_Data(added);
    ASSERT_EQ(f.Glyphs().size(), 3u); // the euro sign, byte 0x81, and the added space
    EXPECT_NE(f.FindGlyph(0x20AC), nullptr);
    EXPECT_NE(f.FindGlyph(0x81), nullptr);
    EXPECT_EQ(f.First(), 32);
    EXPECT_EQ(f.Last(), 35);
    EXPECT_EQ(f.TextHeight(), 20);

    ASSERT_TRUE(Font_ReplaceSprite(added, 3, 128, true, 1));
    EXPECT_NE(Font_Data(added)->FindGlyph(0x80), nullptr);
    EXPECT_EQ(Font_Data(added)->FindGlyph(0x20AC), nullptr);
    EXPECT_STREQ(Font_GetName(added), "__newfont0");
    EXPECT_FALSE(Font_ReplaceSprite(7, 3, 128, true, 1));

    // Bytes past the table have no characters: only the frames below 256 get glyphs.
    InstallSprite(10);
    EXPECT_EQ(Font_Data(Font_AddSprite(3, 250, false, 0))->Glyphs().size(), 7u); // 250..255, space
}

TEST_F(SpriteFont, ShiftsFollowTheFramesOrTheSpriteWidth) {
    InstallSprite(2);
    CFontVT &proportional = *Font_Data(Font_AddSpriteExt(3, "AB", true, 2));
    ASSERT_EQ(proportional.Glyphs().size(), 3u);
    const FontGlyph *a = proportional.FindGlyph(u'A');
    const FontGlyph *b = proportional.FindGlyph(u'B');
    const FontGlyph *space = proportional.FindGlyph(u' ');
    ASSERT_TRUE(a && b && space);
    EXPECT_EQ(a->width, 0); // the frame
    EXPECT_EQ(b->width, 1);
    EXPECT_EQ(a->shift, 12); // 10 - 0 + 2
    EXPECT_EQ(b->shift, 13); // 12 - 1 + 2
    EXPECT_EQ(b->offset, -1);
    EXPECT_EQ(space->shift, 13); // the largest of the others

    CFontVT &fixed = *Font_Data(Font_AddSpriteExt(3, "AB", false, 2));
    for (const FontGlyph &g : fixed.Glyphs()) {
        EXPECT_EQ(g.shift, 18);
        EXPECT_EQ(g.offset, 0);
    }
    // A sprite that does not exist leaves a font without glyphs.
    CFontVT &none = *Font_Data(Font_AddSpriteExt(9, "AB", false, 2));
    EXPECT_TRUE(none.Glyphs().empty());
    EXPECT_EQ(Font_Count(), 3);
    EXPECT_TRUE(Font_Delete(1));
    EXPECT_FALSE(Font_Delete(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_EQ(Font_AddSpriteExt(3, "C", false, 0), 3); // indices never move
}

struct TrueTypeFont : FontTest {
    void SetUp() override {
        FontTest::SetUp();
        if (Fixture_DejaVuPath().empty())
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        LoadSave_SetBundleDirectory("/usr/share/fonts/truetype/dejavu");
    }
    void TearDown() override {
        LoadSave_SetBundleDirectory(".");
        FontTest::TearDown();
    }
};

TEST_F(TrueTypeFont, MeasuresTheWholeFaceAndKeepsTheLimits) {
    const int index = Font_Add("DejaVuSansMono.ttf", 12, true, false, -5, 1000);
    CFontVT &f = *Font_Data(index);
    EXPECT_EQ(f.First(), 0);
    EXPECT_EQ(f.Last(), 255);
    EXPECT_EQ(f.Antialias(), 3);
    EXPECT_EQ(f.Padding(), 0.0f);
    EXPECT_GT(f.Glyphs().size(), 1000u); // every character of the map, not first to last
    EXPECT_EQ(f.TextHeight(), 14);
    EXPECT_EQ(f.CharWidth(u'M'), 7);
    EXPECT_EQ(f.CharWidth(u' '), 7);
    ASSERT_NE(f.Cache(), nullptr);
    EXPECT_EQ(f.Cache()->CellWidth(), 7);
    EXPECT_EQ(f.Cache()->CellHeight(), 14);
    EXPECT_EQ(f.Cache()->CellCount(), 31 * 56); // (508 / 16) x (508 / 9)
    // Measuring places nothing; the first lookup takes the cell made last, at the bottom right.
    for (const FontGlyph &g : f.Glyphs())
        ASSERT_TRUE(g.character == u' ' || g.x == FontGlyph::kNoCell);
    const FontGlyph *m = f.FindGlyph(u'M');
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->x, 2 + 55 * 9);
    EXPECT_EQ(m->y, 2 + 30 * 16);
}

TEST_F(TrueTypeFont, AMissingOrBrokenFileGivesAFontWithoutGlyphs) {
    const int missing = Font_Add("NoSuchFont.ttf", 12, false, false, 32, 127);
    EXPECT_TRUE(Font_Exists(missing));
    EXPECT_TRUE(Font_Data(missing)->Glyphs().empty());
    EXPECT_TRUE(log.Contains("FreeType :: unable to find font file NoSuchFont.ttf\n"));
    const int broken = Font_Add("../../../../etc/hostname", 12, false, false, 32, 127);
    EXPECT_TRUE(Font_Data(broken)->Glyphs().empty());
    EXPECT_TRUE(Font_Replace(missing, "DejaVuSans.ttf", 10, false, false, 32, 127));
    EXPECT_FALSE(Font_Data(missing)->Glyphs().empty());
    EXPECT_STREQ(Font_GetName(missing), "__newfont0");
}

TEST_F(TrueTypeFont, TheCacheRecyclesTheLeastRecentlyUsedCell) {
    CFontVT &f = *Font_Data(Font_Add("DejaVuSansMono.ttf", 150, false, false, 32, 127));
    const int cells = f.Cache()->CellCount();
    ASSERT_GE(cells, 2);
    ASSERT_LE(cells, 20);
    std::vector<char16_t> drawn;
    for (int i = 0; i <= cells; i++)
        drawn.push_back(char16_t(u'A' + i));
    for (char16_t c : drawn)
        ASSERT_NE(f.FindGlyph(c), nullptr);
    // One more character than cells: the first lost its cell to the last.
    EXPECT_EQ(f.Glyphs()[size_t(std::find_if(f.Glyphs().begin(), f.Glyphs().end(),
                                             [](const FontGlyph &g) { return g.character == u'A'; }) -
                                f.Glyphs().begin())]
                  .x,
              FontGlyph::kNoCell);
    // A glyph that has a cell keeps it where it is; the one placed next goes over the oldest.
    auto hasCell = [&](char16_t c) {
        for (const FontGlyph &g : f.Glyphs())
            if (g.character == c)
                return g.x != FontGlyph::kNoCell;
        return false;
    };
    EXPECT_TRUE(hasCell(u'B'));
    ASSERT_NE(f.FindGlyph(u'B'), nullptr);
    ASSERT_NE(f.FindGlyph(u'A'), nullptr); // rendered again, over B, placed longest ago
    EXPECT_TRUE(hasCell(u'A'));
    EXPECT_FALSE(hasCell(u'B'));
    EXPECT_TRUE(hasCell(u'C'));
}

} // namespace

namespace {

struct SpriteCall {
    int sprite, frame;
    float x, y, xscale, yscale, angle;
};
std::vector<SpriteCall> g_spriteCalls;

TEST_F(SpriteFont, GlyphsAreFramesDrawnAtTheirOffsets) {
    InstallSprite(2);
    g_spriteCalls.clear();
    Font_SpriteHooks.draw = [](int sprite, int frame, float x, float y, float xscale, float yscale,
                               float angle, uint32_t, float) {
        g_spriteCalls.push_back({sprite, frame, x, y, xscale, yscale, angle});
    };
    CFontVT &f = *Font_Data(Font_AddSpriteExt(3, "AB", true, 2));
    f.DrawText(100, 50, u"AB A?", 0xFFFFFF, 1);
    ASSERT_EQ(g_spriteCalls.size(), 3u); // the space advances without a frame; ? has no glyph
    EXPECT_EQ(g_spriteCalls[0].frame, 0);
    EXPECT_EQ(g_spriteCalls[0].x, 100.0f);
    EXPECT_EQ(g_spriteCalls[1].frame, 1);
    EXPECT_EQ(g_spriteCalls[1].x, 111.0f); // 100 + 12, offset -1
    EXPECT_EQ(g_spriteCalls[2].x, 138.0f); // + 13 + 13
    EXPECT_EQ(g_spriteCalls[2].y, 50.0f);

    g_spriteCalls.clear();
    f.DrawTextTransformed(0, 0, u"AA", 2, 1, 90, 0xFFFFFF, 1);
    ASSERT_EQ(g_spriteCalls.size(), 2u);
    EXPECT_NEAR(g_spriteCalls[1].x, 0.0f, 1e-4);
    EXPECT_NEAR(g_spriteCalls[1].y, -24.0f, 1e-4); // the pen turned upward, at twice the shift
    EXPECT_EQ(g_spriteCalls[1].angle, 90.0f);
}

} // namespace

namespace {

// Alignment offsets, seen through where a sprite font's frames land.
TEST_F(SpriteFont, AlignmentMovesLinesByWholePixelsOrScaledHalves) {
    InstallSprite(1);
    Font_SpriteHooks.draw = [](int sprite, int frame, float x, float y, float xscale, float yscale,
                               float angle, uint32_t, float) {
        g_spriteCalls.push_back({sprite, frame, x, y, xscale, yscale, angle});
    };
    Draw_SetFont(Font_AddSpriteExt(3, "A", false, -9)); // 16 - 9: every line "A" is 7 wide
    Draw_SetHAlign(1);
    Draw_SetVAlign(2);
    g_spriteCalls.clear();
    Draw_Text(100, 100, "A#A#A", -1, -1);
    ASSERT_EQ(g_spriteCalls.size(), 3u);
    EXPECT_EQ(g_spriteCalls[0].x, 97.0f); // 7 / 2 = 3 whole pixels
    EXPECT_EQ(g_spriteCalls[0].y, 40.0f); // three lines of 20 above
    EXPECT_EQ(g_spriteCalls[2].y, 80.0f);
    g_spriteCalls.clear();
    Draw_SetVAlign(0);
    Draw_TextTransformed(100, 100, "A", -1, -1, 2, 1, 0);
    ASSERT_EQ(g_spriteCalls.size(), 1u);
    EXPECT_EQ(g_spriteCalls[0].x, 93.0f); // 3.5 x 2
    Draw_SetHAlign(0);
}

} // namespace
