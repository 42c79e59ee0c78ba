// The texture page and texture drawers: the vertices they hand the batcher, and a scene of them
// drawn offscreen and read back against a committed image (GRAPHICS_UPDATE_IMAGES=1 rewrites it).
#include "BatchVertices.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "FrameImage.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kSize = 32;

struct TexturePageFixture : ::testing::Test {
    OffscreenDevice screen;
    LogCapture log;
    int texture = -1;

    void SetUp() override {
        screen.Start("pages", kSize, kSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        Texture_SetInterpolation(false);
        // An 8 x 8 page: each texel its own colour.
        std::vector<uint32_t> pixels(64);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                pixels[y * 8 + x] = Texel(x, y);
        texture = Texture_CreateFromPixels(8, 8, pixels.data(), pixels.size() * 4);
        ASSERT_GE(texture, 0);
        g_CornerIdEnabled = false;
        g_DrawAlpha = 255;
    }
    void TearDown() override {
        g_CornerIdEnabled = false;
        screen.Stop();
    }
    static uint32_t Texel(int x, int y) {
        return 0xFF000000u | uint32_t(x * 0x20 + 0x10) << 16 | uint32_t(y * 0x20 + 0x10) << 8 | 0x80;
    }
    // source (sx, sy, sw, sh), offset (ox, oy), target (tw, th), original (w, h)
    TexturePageEntry Entry(int16_t sx, int16_t sy, int16_t sw, int16_t sh, int16_t ox, int16_t oy, int16_t tw,
                           int16_t th, int16_t w, int16_t h) const {
        return {sx, sy, sw, sh, ox, oy, tw, th, w, h, 0, texture, true};
    }
    static void Restart() {
        Graphics_BatchFlush();
        ASSERT_TRUE(Fixture_OpenBatch().empty());
    }
};

using Graphics_TexturePage = TexturePageFixture;

void ExpectAt(const Vertex24 &v, float x, float y) {
    EXPECT_NEAR(v.x, x, 1e-4) << "y " << v.y;
    EXPECT_NEAR(v.y, y, 1e-4) << "x " << v.x;
}

TEST(Colour_ToARGB, TruncatesAndClampsTheAlpha) {
    struct Case {
        uint32_t colour;
        float alpha;
        uint32_t argb;
    } cases[] = {{0x0000FF, 1.0f, 0xFFFF0000u},   {0xFF0000, 1.5f, 0xFF0000FFu},
                 {0x123456, -0.2f, 0x00563412u},  {0xFFFFFF, 0.5f, 0x7FFFFFFFu},
                 {0x00FF00, 1.004f, 0xFF00FF00u}, {0, NAN, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(Colour_ToARGB(c.colour, c.alpha), c.argb) << c.colour << " " << c.alpha;
}

TEST_F(Graphics_TexturePage, DrawPlacesTheUntrimmedImageAboutItsOrigin) {
    const TexturePageEntry e = Entry(0, 0, 10, 12, 3, 5, 10, 12, 16, 20);
    ASSERT_TRUE(TPE_Draw(&e, 0, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    std::vector<Vertex24> v = Fixture_OpenBatch();
    ASSERT_EQ(v.size(), 6u);
    ExpectAt(v[0], 103, 105); // TL, TR, BR, BR, BL, TL
    ExpectAt(v[1], 113, 105);
    ExpectAt(v[2], 113, 117);
    ExpectAt(v[3], 113, 117);
    ExpectAt(v[4], 103, 117);
    ExpectAt(v[5], 103, 105);
    EXPECT_FLOAT_EQ(v[2].u, 10.0f / 8.0f);
    EXPECT_FLOAT_EQ(v[2].v, 12.0f / 8.0f);

    // A quarter turn about the anchor: an offset (dx, dy) goes to (dy, -dx).
    Restart();
    ASSERT_TRUE(TPE_Draw(&e, 8, 8, 100, 100, 1, 1, float(M_PI / 2), 0xFFFFFF, 1));
    v = Fixture_OpenBatch();
    ExpectAt(v[0], 100 - 3, 100 + 5); // TL (-5, -3)
    ExpectAt(v[2], 100 + 9, 100 - 5); // BR (5, 9)

    // Below the threshold no rotation; scale -1 mirrors about the anchor.
    Restart();
    ASSERT_TRUE(TPE_Draw(&e, 0, 0, 100, 100, -1, 1, 0.0005f, 0xFFFFFF, 1));
    v = Fixture_OpenBatch();
    ExpectAt(v[0], 97, 105);
    ExpectAt(v[1], 87, 105);
    Restart();
    ASSERT_TRUE(TPE_Draw(&e, 0, 0, 100, 100, 1, 1, 0.005f, 0xFFFFFF, 1));
    EXPECT_NE(Fixture_OpenBatch()[0].y, 105.0f);
    Restart();
    ASSERT_TRUE(TPE_DrawGeneral(&e, 0, 0, 16, 20, 100, 100, 1, 1, 0.005f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0.5f));
    v = Fixture_OpenBatch();
    EXPECT_EQ(v[1].y, v[0].y); // unturned, though the trimmed shift takes trunc(3 cos a) = 2
    ExpectAt(v[0], 102, 104);
    EXPECT_EQ(v[0].colour >> 24, 128u); // rounded, where Colour_ToARGB gives 127
}

TEST_F(Graphics_TexturePage, CornerIdsMarkRedAndBlue) {
    g_CornerIdEnabled = true;
    const TexturePageEntry e = Entry(0, 0, 4, 4, 0, 0, 4, 4, 4, 4);
    ASSERT_TRUE(TPE_Draw(&e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    std::vector<Vertex24> v = Fixture_OpenBatch();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, 0xFFFEFFFEu); // TL
    EXPECT_EQ(v[1].colour, 0xFFFEFFFFu); // TR
    EXPECT_EQ(v[2].colour, 0xFFFFFFFEu); // BR
    EXPECT_EQ(v[4].colour, 0xFFFFFFFFu); // BL

    // The tiled drawer has its own assignment; texture fans none.
    Restart();
    ASSERT_TRUE(TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, false, false, 0, 0, 32, 32, 0xFFFFFF, 1));
    v = Fixture_OpenBatch();
    EXPECT_EQ(v[1].colour, 0xFFFEFFFFu); // TL
    EXPECT_EQ(v[0].colour, 0xFFFEFFFEu); // BL
    Restart();
    ASSERT_TRUE(Texture_Draw(texture, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    for (const Vertex24 &vertex : Fixture_OpenBatch())
        EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
}

TEST_F(Graphics_TexturePage, PartShiftsByTheTrimmedAmountInWholePixels) {
    const TexturePageEntry e = Entry(0, 0, 6, 6, 3, 2, 6, 6, 10, 10);
    ASSERT_TRUE(TPE_DrawPart(&e, 0, 0, 8, 8, 10, 10, 1.5f, 1.5f, 0, 0xFFFFFF, 1));
    std::vector<Vertex24> v = Fixture_OpenBatch();
    ASSERT_EQ(v.size(), 6u);
    ExpectAt(v[0], 10 + 4, 10 + 3);                       // trunc(4.5), trunc(3)
    ExpectAt(v[4], 10 + 4 + 5 * 1.5f, 10 + 3 + 6 * 1.5f); // BR: w = 8 - 3, h = min(6, 6)
    EXPECT_FLOAT_EQ(v[4].u, 5.0f / 8.0f);

    // Inside the trimmed rectangle the part starts that far into the source.
    Restart();
    ASSERT_TRUE(TPE_DrawPart(&e, 4, 3, 2, 2, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    v = Fixture_OpenBatch();
    EXPECT_FLOAT_EQ(v[0].u, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f / 8.0f);

    // Wholly outside: nothing drawn.
    Restart();
    EXPECT_TRUE(TPE_DrawPart(&e, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Fixture_OpenBatch().empty());
}

TEST_F(Graphics_TexturePage, TiledStartsOneTileBeforeTheArea) {
    const TexturePageEntry e = Entry(0, 0, 4, 4, 0, 0, 4, 4, 32, 4);
    ASSERT_TRUE(TPE_DrawTiled(&e, 0, 0, 10, 0, 2, 1, true, false, 0, 0, 200, 10, 0xFFFFFF, 1));
    std::vector<Vertex24> v = Fixture_OpenBatch();
    ASSERT_EQ(v.size(), 5u * 6);
    for (size_t i = 0; i < 5; i++)
        EXPECT_EQ(v[i * 6 + 1].x, -118.0f + 64.0f * float(i));
    Restart();
    EXPECT_FALSE(TPE_DrawTiled(&e, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 200, 10, 0xFFFFFF, 1));
    // A far-off area costs no stepping.
    EXPECT_TRUE(TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, true, 1e9f, 1e9f, 40, 4, 0xFFFFFF, 1));
    EXPECT_FALSE(Fixture_OpenBatch().empty());

    Restart();
    ASSERT_TRUE(Texture_DrawTiled(texture, 0, 0, 10, 3, 1, 1, true, true, 0, 0, 2, 2, 0xFFFFFF, 1));
    v = Fixture_OpenBatch();
    EXPECT_EQ(Graphics_BatcherState().type, 6);
    ASSERT_FALSE(v.empty());
    ExpectAt(v[0], -6, -5); // 10 mod 8 = 2, less a tile; 3 likewise
}

TEST_F(Graphics_TexturePage, UnusableEntriesAndTexturesDrawNothing) {
    TexturePageEntry e = Entry(0, 0, 4, 4, 0, 0, 4, 4, 4, 4);
    EXPECT_FALSE(TPE_DrawSimple(nullptr, 0, 0));
    EXPECT_FALSE(TPE_Draw(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    e.texture = -1;
    EXPECT_FALSE(TPE_DrawSimple(&e, 0, 0));
    EXPECT_FALSE(TPE_DrawPos(&e, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1));
    e.texture = texture + 1;
    EXPECT_FALSE(TPE_DrawGeneral(&e, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(Texture_DrawSimple(-1, 0, 0));
    EXPECT_FALSE(Texture_DrawPart(texture + 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_TRUE(Fixture_OpenBatch().empty());
}

// One scene of every drawer at whole pixels with point sampling: exact bytes.
TEST_F(Graphics_TexturePage, SceneMatchesTheCommittedImage) {
    Draw_SetShading(true);
    Draw_SetBlendMode(0);
    g_RenderStates.SetRenderState(12, 1); // alpha blending on, as the runner has it
    Graphics_Clear(0xFF202020, 1, 0, 1);
    const TexturePageEntry trimmed = Entry(2, 2, 4, 4, 1, 1, 4, 4, 6, 6);
    const TexturePageEntry whole = Entry(0, 0, 8, 8, 0, 0, 8, 8, 8, 8);
    // Top row: trimmed, mirrored, turned, part at scale 2.
    EXPECT_TRUE(TPE_DrawSimple(&trimmed, 0, 0));
    EXPECT_TRUE(TPE_Draw(&trimmed, 3, 3, 12, 3, -1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(TPE_Draw(&whole, 0, 0, 16, 8, 1, 1, float(M_PI / 2), 0x00FFFF, 1));
    EXPECT_TRUE(TPE_DrawPart(&whole, 2, 2, 4, 4, 24, 0, 2, 2, 0, 0xFFFFFF, 1));
    // Second row: mirrored by its points, four colours, the whole texture, parts of it.
    EXPECT_TRUE(TPE_DrawPos(&whole, 8, 8, 0, 8, 0, 16, 8, 16, 0xFFFFFF, 1));
    EXPECT_TRUE(
        TPE_DrawGeneral(&whole, 0, 0, 8, 8, 8, 8, 1, 1, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 1));
    EXPECT_TRUE(Texture_DrawSimple(texture, 16, 8));
    EXPECT_TRUE(Texture_DrawPart(texture, 0, 0, 4, 2, 24, 8, 2, 2, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(
        Texture_DrawGeneral(texture, 4, 4, 4, 4, 28, 12, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0x808080, 0x808080, 1));
    // Third row: a tinted texture about its origin, tiles, half alpha over a tile.
    EXPECT_TRUE(Texture_Draw(texture, 4, 4, 4, 20, 1, 1, 0, 0x8080FF, 1));
    EXPECT_TRUE(Texture_DrawTiled(texture, 0, 0, 0, 16, 1, 1, true, false, 16, 16, 16, 8, 0xFFFFFF, 1));
    EXPECT_TRUE(TPE_Draw(&whole, 0, 0, 8, 16, 1, 1, 0, 0x000000, 0.5f)); // darkens the tile
    // Bottom row: trimmed tiles, one before the area.
    EXPECT_TRUE(TPE_DrawTiled(&trimmed, 0, 0, 0, 24, 1, 1, true, false, 0, 24, 32, 8, 0xFFFFFF, 1));
    Graphics_BatchFlush();
    std::vector<uint32_t> argb = Fixture_ReadTarget(kSize, kSize);
    Fixture_ExpectImage("texture_pages", kSize, kSize, argb);
    // The simple drawer puts the trimmed texels one pixel in: texel (2, 2) at (1, 1).
    EXPECT_EQ(argb[1 * kSize + 1], Texel(2, 2));
    EXPECT_EQ(argb[0], 0xFF202020u);
    EXPECT_EQ(argb[1 * kSize + 10], Texel(5, 2)); // mirrored
    // Texture_DrawSimple of the whole page at (16, 8).
    EXPECT_EQ(argb[(8 + 7) * kSize + 16 + 5], Texel(5, 7));
    // Trimmed tiles every 6 pixels from -11, each one pixel in: texel (2, 2) at (1, 25).
    EXPECT_EQ(argb[25 * kSize + 1], Texel(2, 2));
    EXPECT_EQ(argb[25 * kSize + 7], Texel(2, 2));
}

} // namespace
