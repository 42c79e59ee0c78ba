// Text drawn on the offscreen device, read back and compared with committed images: a sheet
// font rasterised from DejaVu Sans by our fixture writer, a TrueType font through the glyph
// cache, and the built-in debug font.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/IO/IO_LoadSave.h"
#include "FontFixtures.h"
#include "FrameImage.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"

#include <gtest/gtest.h>

namespace {

// 96 x 48 fits two lines of 12-pixel text. Aligned text is placed at its centre, 48, 24, and at
// its corner, 94, 46.
constexpr int kWidth = 96, kHeight = 48;

struct TextDraw : ::testing::Test {
    OffscreenDevice screen;
    LogCapture log;

    void SetUp() override {
        Fixture_ResetFonts();
        const std::string dejavu = Fixture_DejaVuPath();
        // GTEST_SKIP only returns from SetUp. The device has not been started yet, so nothing
        // needs undoing.
        if (dejavu.empty())
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        screen.Start("text", kWidth, kHeight);
        // A skip or failure inside screen.Start leaves only that helper, so SetUp stops here
        // before loading fonts.
        if (IsSkipped() || HasFatalFailure())
            return;

        // The sheet font: DejaVu Sans at 12 pixels, white with the coverage as alpha.
        assetfile::FontSheet sheet;
        ASSERT_TRUE(assetfile::RasteriseFont(Fixture_ReadFile(dejavu), 12, 32, 126, 256, 128, false, sheet));
        std::vector<uint8_t> rgba;
        // Each coverage byte becomes one RGBA texel of white, so the drawing colour alone decides
        // the text colour.
        for (uint8_t a : sheet.alpha)
            rgba.insert(rgba.end(), {255, 255, 255, a});
        assetfile::FontFields font;
        font.name = "fntDejaVu";
        font.sheet = assetfile::TexturePageLabel(0);
        font.glyphs = sheet.glyphs;
        // Glyphs are stored from character 32 on. A zero shift gives '|' no width, which the
        // single-character gradient case needs.
        font.glyphs['|' - 32].shift = 0; // a glyph that does not advance
        // The sheet image is 256 x 128, matching the size it was rasterised to, and the font is
        // loaded as font 0, which Draw_SetFont selects next.
        ASSERT_TRUE(Fixture_LoadFonts({font}, 256, 128, assetfile::RawImage(256, 128, rgba)));
        Draw_SetFont(0);
        Draw_SetColour(0xFFFFFF);
        Graphics_SetDrawAlpha(1.0f);
    }
    // Alignment, fonts and the bundle directory are process-wide state, so each is restored for
    // the next test.
    void TearDown() override {
        Draw_SetHAlign(0);
        Draw_SetVAlign(0);
        Fixture_ResetFonts();
        screen.Stop();
        LoadSave_SetBundleDirectory(".");
    }

    // Queued text stays in the batch until flushed, so the flush must come before reading the
    // target back.
    static std::vector<uint8_t> Grab() {
        Graphics_BatchFlush();
        return Fixture_Rgba(Fixture_ReadTarget(kWidth, kHeight));
    }
    static void Clear() { Graphics_Clear(0xFF402020, 1, 0, 1); }
};

TEST_F(TextDraw, PlainLinesInTheDrawingColour) {
    Clear();
    Draw_Text(2, 2, "Hello, fonts!#Line two", -1, -1);
    Draw_SetColour(0x00FFFF); // yellow
    Draw_Text(2, 32, "Yellow \\#2", -1, -1);
    Fixture_ExpectImage("text_plain", kWidth, kHeight, Grab());
}

TEST_F(TextDraw, WrappedAndAligned) {
    Clear();
    Draw_SetHAlign(1);
    Draw_SetVAlign(1);
    // Centred both ways at the target's middle. The comment's claim about the plain form is left
    // to the committed image to confirm.
    Draw_TextTransformed(48, 24, "ok", -1, -1, 1, 1, 0); // same place as the plain form
    Draw_SetHAlign(2);
    Draw_SetVAlign(2);
    Draw_Text(94, 46, "right#bottom", 12, -1);
    Draw_SetHAlign(0);
    Draw_SetVAlign(0);
    Draw_Text(1, 0, "wrap these words", 11, 40);
    Fixture_ExpectImage("text_wrapped_aligned", kWidth, kHeight, Grab());
}

TEST_F(TextDraw, TransformedLinesTurnTogether) {
    Clear();
    Draw_SetHAlign(1);
    Draw_TextTransformed(48, 20, "Turn#me", -1, -1, 1.5f, 1.0f, 20);
    Fixture_ExpectImage("text_transformed", kWidth, kHeight, Grab());
}

TEST_F(TextDraw, TrueTypeGlyphsComeFromTheCache) {
    LoadSave_SetBundleDirectory("/usr/share/fonts/truetype/dejavu");
    // Font_Add looks the file up in the bundle directory set on the line before. The tear-down
    // resets that directory to ".".
    const int font = Font_Add("DejaVuSerif.ttf", 14, false, false, 32, 127);
    Draw_SetFont(font);
    Clear();
    Draw_Text(2, 2, "TrueType", -1, -1);
    Draw_TextTransformed(4, 44, "up", -1, -1, 1, 1, 90);
    Fixture_ExpectImage("text_truetype", kWidth, kHeight, Grab());
}

TEST_F(TextDraw, TheDefaultFontWhenNoneIsSet) {
    Draw_SetFont(-1);
    Clear();
    Draw_Text(2, 2, "debug font#0123456789", -1, -1);
    Fixture_ExpectImage("text_default", kWidth, kHeight, Grab());
}

TEST_F(TextDraw, ColouredTextBlendsItsCornersAlongTheLine) {
    Clear();
    const uint32_t corners[4] = {0x0000FF, 0xFF0000, 0x00FFFF, 0x00FF00}; // red, blue; yellow, green
    Draw_TextColour(2, 2, "Gradient", -1, -1, corners, 1);
    Draw_TextColourTransformed(10, 40, "Tilted", -1, -1, 1, 1, 15, corners, 0.75f);
    Fixture_ExpectImage("text_colour", kWidth, kHeight, Grab());

    // A line of no width takes the left colours instead of dividing by zero.
    Clear();
    // Red on both left corners and blue on both right. A glyph with no advance has no width to
    // blend across.
    const uint32_t sides[4] = {0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF};
    Draw_TextColour(10, 2, "|", -1, -1, sides, 1);
    const std::vector<uint8_t> rgba = Grab();
    int red = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // The background's blue byte is 0x20, so any blue above 0x40 would come from a right-hand
        // corner colour.
        EXPECT_LE(rgba[i + 2], 0x40) << "no blue beyond the background";
        // The background's red byte is 0x40, so only glyph pixels pass the 0x60 threshold.
        red += rgba[i] > 0x60;
    }
    EXPECT_GT(red, 5);
}

TEST_F(TextDraw, CornerIdsMarkTheGlyphCorners) {
    LoadSave_SetBundleDirectory("/usr/share/fonts/truetype/dejavu");
    Draw_SetFont(Font_Add("DejaVuSans.ttf", 16, false, false, 32, 127));
    Clear();
    g_CornerIdEnabled = true;
    Draw_Text(20, 10, "\xE2\x96\x88", -1, -1); // a full block: every texel of the glyph lit
    g_CornerIdEnabled = false;
    const std::vector<uint8_t> rgba = Grab();
    // White but for the marks, which the corners' colours spread over the quad.
    int lit = 0, redLow = 0, blueLow = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i + 1] == 255) {
            ++lit;
            EXPECT_GE(rgba[i], 254);
            EXPECT_GE(rgba[i + 2], 254);
            redLow += rgba[i] == 254;
            blueLow += rgba[i + 2] == 254;
        }
    EXPECT_GT(lit, 50);
    EXPECT_GT(redLow, 0);
    EXPECT_GT(blueLow, 0);
}

TEST_F(TextDraw, RealsAreDrawnAsTheirText) {
    int id = -1;
    // Registration happens only if draw_text is not yet in the table, so repeated runs do not add
    // it again.
    if (!Function_FindId("draw_text", &id))
        Text_RegisterBuiltins();
    ASSERT_TRUE(Function_FindId("draw_text", &id));
    const struct {
        double value;
        const char *text;
    } cases[] = {{3, "3"}, {2.5, "2.50"}, {0.1 + 0.2, "0.30"}, {-7, "-7"}};
    for (const auto &c : cases) {
        Clear();
        Draw_Text(2, 2, c.text, -1, -1);
        const std::vector<uint8_t> expected = Grab();
        Clear();
        ScriptValue args[3] = {ScriptValue_MakeReal(2), ScriptValue_MakeReal(2),
                               ScriptValue_MakeReal(c.value)};
        ScriptValue result = ScriptValue_MakeReal(-1);
        // The builtin is called directly with three reals, and its image must equal the one drawn
        // from the expected text. It returns 0.
        FunctionTable.entries[id].function(result, nullptr, nullptr, 3, args);
        EXPECT_EQ(result.real, 0);
        EXPECT_TRUE(Grab() == expected) << c.text;
    }
}

} // namespace
