// Batched drawing, clears and screen grabs on the offscreen OpenGL device, read back and
// compared with committed images (GRAPHICS_UPDATE_IMAGES=1 rewrites them).
#include "BatchVertices.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "FrameImage.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int kSize = 16;

struct DrawFixture : ::testing::Test {
    OffscreenDevice screen;
    LogCapture log;
    NativeTexture texels;

    void SetUp() override {
        screen.Start("draw", kSize, kSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        // 4 x 4 texels, each its own colour.
        Fixture_CreateTexels(texels.texture, Texel);
    }
    void TearDown() override {
        if (g_GraphicsDevice)
            g_GraphicsDevice->Release(texels.texture);
        screen.Stop();
    }
    static uint32_t Texel(int x, int y) {
        return 0xFF000000u | (x * 0x50 + 0x10) << 16 | (y * 0x50 + 0x10) << 8 | 0x80;
    }

    void Sprite(float x, float y, float size) { Fixture_QueueSquare(&texels, x, y, size); }
    static std::vector<uint32_t> Target() { return Fixture_ReadTarget(kSize, kSize); }
};

using Graphics_BatchedDrawing = DrawFixture;

// The device puts Direct3D's pixel centres on whole numbers and the projection's half-pixel
// shift lines texels up with pixels: with linear filtering a 1:1 sprite shows its texels
// unblended. Without the shift (both shifts not cancelling) every texel is a blend.
TEST_F(Graphics_BatchedDrawing, TexelsMeetPixelsExactly) {
    Texture_SetInterpolation(true);
    Graphics_Clear(0xFF404040, 1, 0, 1);
    Sprite(2, 2, 4);
    Sprite(10, 9, 4); // same batch
    Graphics_BatchFlush();
    std::vector<uint32_t> target = Target();
    Fixture_ExpectImage("batched_sprites", kSize, kSize, target);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(target[(2 + y) * kSize + 2 + x], Texel(x, y)) << x << ", " << y;
            EXPECT_EQ(target[(9 + y) * kSize + 10 + x], Texel(x, y)) << x << ", " << y;
        }
    EXPECT_EQ(target[1 * kSize + 1], 0xFF404040u);
    EXPECT_EQ(target[6 * kSize + 6], 0xFF404040u);

    Graphics_SetHalfPixel(false);
    Graphics_SetViewProjection(0, 0, kSize, kSize, 0);
    Graphics_Clear(0xFF404040, 1, 0, 1);
    Sprite(2, 2, 4);
    Graphics_BatchFlush();
    target = Target();
    EXPECT_NE(target[3 * kSize + 3], Texel(1, 1));
}

TEST_F(Graphics_BatchedDrawing, ManualClearFillsTheTarget) {
    Display_State().manualClear[0] = Display_State().manualClear[1] = true;
    Sprite(2, 2, 4);
    Graphics_Clear(0x80FF0000, 1, 0, 1); // script blue, half alpha
    std::vector<uint32_t> target = Target();
    for (uint32_t c : target)
        ASSERT_EQ(c, 0x800000FFu);
    EXPECT_EQ(Graphics_GetPixel(5, 5), 0x80FF0000u);
    EXPECT_EQ(Graphics_GetPixel(kSize, 0), 0u);
}

TEST_F(Graphics_BatchedDrawing, GrabsAreClippedToTheApplication) {
    Graphics_Clear(0xFF404040, 1, 0, 1);
    Sprite(2, 2, 4);
    Graphics_BatchFlush();
    std::vector<uint32_t> target = Target();
    struct Case {
        int x, y, w, h;
        int left, top, width, height; // what is read, or width 0 for nothing
    } cases[] = {{-10, -10, 100, 100, 0, 0, kSize, kSize},
                 {3, 4, 2, 3, 3, 4, 2, 3},
                 {10, 12, 100, 100, 10, 12, 6, 4},
                 {16, 0, 4, 4, 0, 0, 0, 0},
                 {-10, 0, 10, 4, 0, 0, 10, 4}}; // the width is not cut by the moved x
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y << ", " << k.w << ", " << k.h);
        std::unique_ptr<TBitmap> bitmap = Graphics_GrabScreen(k.x, k.y, k.w, k.h);
        if (k.width == 0) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->GetWidth(), k.width);
        ASSERT_EQ(bitmap->GetHeight(), k.height);
        uint8_t *row = nullptr;
        int32_t stride = 0;
        ASSERT_NE(bitmap->Lock(0, &row, &stride), nullptr);
        for (int y = 0; y < k.height; y++)
            EXPECT_EQ(std::memcmp(row + y * stride, &target[(k.top + y) * kSize + k.left], k.width * 4), 0)
                << y;
    }
}

} // namespace
