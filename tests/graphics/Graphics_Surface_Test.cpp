// Surfaces on the offscreen device: the table, targets on the render-target stack, read-back
// and copies.
#include "DeviceFixture.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_ReadBack.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Platform/Platform_Bitmap.h"

namespace {

struct SurfaceFixture : DeviceFixture {
    void TearDown() override {
        if (g_GraphicsDevice) {
            while (g_SurfaceTargets.active)
                Surface_ResetTarget();
            Surface_FreeAll();
        }
        Surface_ClearTable();
        DeviceFixture::TearDown();
    }
    // The surface's pixels as 0xAARRGGBB.
    static std::vector<uint32_t> Pixels(int32_t id, int x, int y, int w, int h) {
        uint32_t *p = Texture_ReadPixels(Texture_GetD3DTexture(Surface_GetTexture(id)), x, y, w, h);
        EXPECT_NE(p, nullptr);
        if (!p)
            return {};
        std::vector<uint32_t> out(p, p + size_t(w) * size_t(h));
        MemoryManager::Free(p);
        return out;
    }
};

using Surface_Table = SurfaceFixture;
using Surface_Targets = SurfaceFixture;
using Surface_ReadBack = SurfaceFixture;

TEST_F(Surface_Table, ReusesTheFirstFreedSlot) {
    EXPECT_EQ(Surface_Create(8, 8), 0);
    EXPECT_EQ(Surface_Create(8, 4), 1);
    EXPECT_EQ(Surface_Create(4, 8), 2);
    Surface_Free(1);
    EXPECT_FALSE(Surface_Exists(1));
    EXPECT_EQ(Surface_GetWidth(1), -1);
    EXPECT_EQ(Surface_Create(5, 6), 1);
    EXPECT_EQ(Surface_GetWidth(1), 5);
    EXPECT_EQ(Surface_GetHeight(1), 6);
    EXPECT_GE(Surface_GetTexture(1), 0);
    // A surface the device cannot make is -1, never an id.
    EXPECT_EQ(Surface_Create(100000, 4), -1);
    EXPECT_EQ(Surface_Create(0, 4), -1);
    EXPECT_EQ(Surface_Create(2, 2), 3);

    Surface_ForgetAll(); // the texture flush
    for (int32_t id = 0; id < Surface_Count(); id++)
        EXPECT_FALSE(Surface_Exists(id)) << id;
}

TEST_F(Surface_Targets, SurfaceTargetsDoNotNest) {
    const int32_t a = Surface_Create(8, 8), b = Surface_Create(16, 4);
    const uint32_t base = Texture_RenderTargetDepth();
    ASSERT_TRUE(Surface_SetTarget(a));
    EXPECT_EQ(Texture_RenderTargetDepth(), base + 1);
    EXPECT_EQ(Graphics_GetViewPort().width, 8);
    EXPECT_TRUE(Surface_SetTarget(a)); // already target 0: nothing pushed
    EXPECT_EQ(Texture_RenderTargetDepth(), base + 1);
    ASSERT_TRUE(Surface_SetTarget(b)); // replaces a
    EXPECT_EQ(Texture_RenderTargetDepth(), base + 1);
    EXPECT_EQ(g_SurfaceTargets.ids[0], b);
    EXPECT_EQ(Graphics_GetViewProjection().width, 16.0f);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Texture_RenderTargetDepth(), base);
    EXPECT_FALSE(g_SurfaceTargets.active);
    EXPECT_EQ(Graphics_GetViewPort().width, kFrame); // the frame's view is back
    EXPECT_EQ(Graphics_GetViewProjection().height, float(kFrame));

    // A second slot first, then target 0: still one level, and one reset returns to the frame.
    ASSERT_TRUE(Surface_SetTargetExt(1, b));
    ASSERT_TRUE(Surface_SetTarget(a));
    EXPECT_EQ(Texture_RenderTargetDepth(), base + 1);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Texture_RenderTargetDepth(), base);
    EXPECT_EQ(g_SurfaceTargets.ids[1], -1);
    EXPECT_EQ(Graphics_GetViewPort().width, kFrame);

    EXPECT_FALSE(Surface_SetTargetExt(4, a));
    EXPECT_FALSE(Surface_SetTargetExt(-1, a));
    EXPECT_FALSE(Surface_SetTarget(7));

    // Freeing the current target resets it first.
    ASSERT_TRUE(Surface_SetTarget(a));
    Surface_Free(a);
    EXPECT_EQ(Texture_RenderTargetDepth(), base);
    EXPECT_EQ(g_SurfaceTargets.ids[0], -1);
    // No surface is a target: the frame's own level is not popped.
    EXPECT_FALSE(Surface_ResetTarget());
    EXPECT_EQ(Texture_RenderTargetDepth(), base);
}

TEST_F(Surface_Targets, DrawingGoesToTheSurfaceUntilTheReset) {
    const int32_t id = Surface_Create(4, 4);
    Graphics_Clear(0xFF000000, 1, 0, 1);
    ASSERT_TRUE(Surface_SetTarget(id));
    Graphics_Clear(0xFF0000FF, 1, 0, 1); // script red
    ASSERT_TRUE(Surface_ResetTarget());
    for (uint32_t c : Pixels(id, 0, 0, 4, 4))
        ASSERT_EQ(c, 0xFFFF0000u);
    for (uint32_t c : Frame())
        ASSERT_EQ(c, 0xFF000000u);
}

TEST_F(Surface_Targets, ASurfaceDrawnIntoItselfDrawsWhatItHeld) {
    // Red over x 0 to 7, blue after, then the surface drawn into itself 8 pixels to the right:
    // red up to 16, not red smeared along the row from its own fresh pixels.
    const int32_t id = Surface_Create(64, 4);
    ASSERT_TRUE(Surface_SetTarget(id));
    Graphics_Clear(0xFFFF0000, 1, 0, 1); // script blue
    Draw_RectangleColour(0, 0, 7, 3, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, false);
    Surface_Draw(id, 8, 0);
    ASSERT_TRUE(Surface_ResetTarget());
    std::vector<uint32_t> row = Pixels(id, 0, 1, 64, 1);
    ASSERT_EQ(row.size(), 64u);
    for (int x : {0, 6, 9, 14})
        EXPECT_EQ(row[size_t(x)], 0xFFFF0000u) << x;
    for (int x = 18; x < 64; x++)
        EXPECT_EQ(row[size_t(x)], 0xFF0000FFu) << x;
}

TEST_F(Surface_ReadBack, RectanglesAreCutToTheTextureAndPaddedWithZeros) {
    const int32_t id = Surface_Create(4, 4);
    ASSERT_TRUE(Surface_SetTarget(id));
    Graphics_Clear(0xFF00FF00, 1, 0, 1);
    ASSERT_TRUE(Surface_ResetTarget());
    std::vector<uint32_t> p = Pixels(id, 2, 3, 3, 2); // 2 x 1 inside
    EXPECT_EQ(p, (std::vector<uint32_t>{0xFF00FF00u, 0xFF00FF00u, 0, 0, 0, 0}));
    NativeTexture *native = Texture_GetD3DTexture(Surface_GetTexture(id));
    EXPECT_EQ(Texture_ReadPixels(native, 4, 0, 1, 1), nullptr);
    EXPECT_EQ(Texture_ReadPixels(native, 0, 0, 0, 1), nullptr);
    std::vector<uint32_t> clamped = Pixels(id, -5, -5, 1, 1); // negative corners become 0
    EXPECT_EQ(clamped[0], 0xFF00FF00u);

    std::unique_ptr<TBitmap> grab = Surface_GrabPixels(id, 1, 1, 2, 2);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->GetWidth(), 2);
    EXPECT_EQ(Surface_GrabPixels(9, 0, 0, 2, 2), nullptr);
}

TEST_F(Surface_ReadBack, CopiesAreCutToBothTextures) {
    const int32_t from = Surface_Create(4, 4), to = Surface_Create(6, 3);
    ASSERT_TRUE(Surface_SetTarget(from));
    Graphics_Clear(0xFFFF0000, 1, 0, 1); // script blue
    ASSERT_TRUE(Surface_SetTarget(to));
    Graphics_Clear(0xFF000000, 1, 0, 1);
    ASSERT_TRUE(Surface_ResetTarget());
    Texture_CopyRect(Texture_GetD3DTexture(Surface_GetTexture(to)), 3, 1,
                     Texture_GetD3DTexture(Surface_GetTexture(from)), 0, 0, 4, 4);
    std::vector<uint32_t> p = Pixels(to, 0, 0, 6, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(p[size_t(y * 6 + x)], x >= 3 && y >= 1 ? 0xFF0000FFu : 0xFF000000u) << x << ", " << y;
}

// Surfaces live in default-pool targets that a device reset loses: the reset frees them all,
// target included, and scripts make new ones.
TEST_F(Surface_Table, TheDeviceResetFreesEverySurface) {
    Surface_InstallHooks();
    const int32_t a = Surface_Create(4, 4);
    Surface_Create(8, 8);
    ASSERT_TRUE(Surface_SetTarget(a));
    const int textures = Texture_Count();
    ASSERT_TRUE(Graphics_ResetDevice());
    EXPECT_FALSE(Surface_Exists(0));
    EXPECT_FALSE(Surface_Exists(1));
    EXPECT_FALSE(g_SurfaceTargets.active);
    EXPECT_EQ(Surface_Create(2, 2), 0);
    EXPECT_LE(Texture_Count(), textures); // their texture slots were freed and reused
    Graphics_Clear(0xFF0000FF, 1, 0, 1);  // the frame is the target again
    EXPECT_EQ(Frame(1, 1)[0], 0xFFFF0000u);
}

TEST(Image_SwapRedBlue, ExchangesTheFirstAndThirdByte) {
    uint32_t p[2] = {0x11223344u, 0xFF0000FFu};
    Image_SwapRedBlue(p, 2);
    EXPECT_EQ(p[0], 0x11443322u);
    EXPECT_EQ(p[1], 0xFFFF0000u);
}

} // namespace
