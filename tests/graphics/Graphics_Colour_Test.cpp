// The drawing colour and alpha, and PNG files written and read back.
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/IO/IO_SafePath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct DrawColourGuard {
    uint32_t colour = g_DrawColour, alpha = g_DrawAlpha;
    ~DrawColourGuard() { g_DrawColour = colour, g_DrawAlpha = alpha; }
};

// Draw_SetColour takes the script's byte order, with red in the low byte, and the device value
// holds the bytes reversed, so script red 0x0000FF is stored as 0xFF0000 under the alpha byte.
TEST(Graphics_SetDrawAlpha, ClampsTruncatesAndKeepsTheColour) {
    DrawColourGuard guard;
    Draw_SetColour(0x0000FF); // red
    struct Case {
        float alpha;
        uint32_t stored;
    } cases[] = {{1.7f, 255}, {-1.0f, 0}, {0.5f, 127}, {1.0f, 255}, {0.0f, 0}};
    // Each alpha becomes a byte by clamping to 0..1 and truncating: 0.5 * 255 = 127.5 is stored as
    // 127, 1.7 clamps to 255 and -1.0 to 0. The returned value is that byte in the top eight bits
    // over the unchanged colour.
    for (const Case &c : cases) {
        EXPECT_EQ(Graphics_SetDrawAlpha(c.alpha), c.stored << 24 | 0xFF0000u) << c.alpha;
        EXPECT_EQ(g_DrawAlpha, c.stored);
    }
    Graphics_SetDrawAlpha(0.5f);
    // Draw_GetColour hands the colour back in script order, so masking off the alpha byte gives
    // 0xFF for red again.
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, 0xFFu); // red in script order, the alpha apart
    // The alpha reads back from the stored byte, 127 / 255, not the 0.5 that was set.
    EXPECT_FLOAT_EQ(Draw_GetAlpha(), 127.0f / 255.0f);
    Draw_SetColour(0xFF8000); // a new colour keeps the alpha
    // The script colour 0xFF8000 is stored reversed as 0x0080FF, under the alpha byte 0x7F left by
    // the last Graphics_SetDrawAlpha call.
    EXPECT_EQ(g_DrawColour, 0x7F0080FFu);
    // The first argument lands in the lowest byte.
    EXPECT_EQ(Colour_FromBytes(1, 2, 3), 0x030201u);
}

TEST(Colour_ToHSV, MatchesTheBytesOfTheHSVModel) {
    struct Case {
        uint32_t colour;
        uint8_t hue, saturation, value;
    } cases[] = {{0x0000FF, 0, 255, 255}, {0x00FF00, 85, 255, 255}, {0xFF0000, 170, 255, 255},
                 {0x000000, 0, 0, 0},     {0x808080, 0, 0, 128},    {0xFF00FF, 213, 255, 255}};
    for (const Case &c : cases) {
        ColourHSV hsv = Colour_ToHSV(c.colour);
        // The hue is on a byte scale, so green at a third of the circle reads 85 and blue at two
        // thirds reads 170. Grey has no saturation, and its value is its channel, 0x80.
        EXPECT_EQ(hsv.hue, c.hue) << std::hex << c.colour;
        EXPECT_EQ(hsv.saturation, c.saturation) << std::hex << c.colour;
        EXPECT_EQ(hsv.value, c.value) << std::hex << c.colour;
    }
    EXPECT_EQ(Colour_FromHSV(0, 255, 255), 0x0000FFu);
    // Half of 255 is 127.5, and the merge gives 0x80 in each channel, so the halfway value is
    // rounded up.
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5), 0x808080u);
}

TEST(write_png_file, PixelsComeBackIdentical) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "graphics_png_test";
    // The folder is removed first so that "sub" does not exist. The write then succeeds only if it
    // creates the missing folders itself.
    std::filesystem::remove_all(folder);
    std::string path = (folder / "sub" / "image.png").string();
    // Registering the path as a save dialog path lets write_png_file accept it. After the paths
    // are cleared, the later writes have no such entry.
    LoadSave_AddSaveDialogPath(path.c_str());
    // 3 x 2 pixels in R, G, B, A order, each byte different.
    std::vector<uint8_t> rgba(3 * 2 * 4);
    // i * 11 + 1 runs from 1 to 254 over the 24 bytes, so no two bytes match and none wraps past
    // 255.
    for (size_t i = 0; i < rgba.size(); i++)
        rgba[i] = static_cast<uint8_t>(i * 11 + 1);
    ASSERT_TRUE(write_png_file(path.c_str(), rgba.data(), 3, 2));
    LoadSave_ClearDialogPaths();

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodedImage image = Image_ReadPNG(file.data(), file.size());
    ASSERT_TRUE(image);
    ASSERT_EQ(image.Width(), 3);
    ASSERT_EQ(image.Height(), 2);
    // The reader hands out B, G, R, A: red and blue trade places, nothing else moves.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_EQ(image.Pixels()[i], rgba[i + 2]);
        EXPECT_EQ(image.Pixels()[i + 1], rgba[i + 1]);
        EXPECT_EQ(image.Pixels()[i + 2], rgba[i]);
        EXPECT_EQ(image.Pixels()[i + 3], rgba[i + 3]);
    }
    std::filesystem::remove_all(folder);

    // A relative path that climbs out with ".." is refused.
    EXPECT_FALSE(write_png_file("../outside.png", rgba.data(), 3, 2)); // leaves the save area
    // A null pixel pointer is refused.
    EXPECT_FALSE(write_png_file("image.png", nullptr, 3, 2));
}

} // namespace
