// Frames drawn into the screen texture and presented stretched or letterboxed, read back from
// the offscreen OpenGL device and compared with committed images.
// GRAPHICS_UPDATE_IMAGES=1 rewrites the images (look at them before committing).
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "FrameImage.h"
#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::vector<uint8_t> ReadBackBuffer(int width, int height) {
    IHostDevice &d = *g_GraphicsDevice;
    HostSurface back;
    EXPECT_EQ(d.GetBackBuffer(back), DeviceResult::Ok);
    LockedRect locked{};
    EXPECT_EQ(d.LockSurface(back, nullptr, 0, locked), DeviceResult::Ok);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t argb;
            std::memcpy(&argb, static_cast<uint8_t *>(locked.bits) + y * locked.pitch + x * 4, 4);
            uint8_t *p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(argb >> 16), p[1] = static_cast<uint8_t>(argb >> 8);
            p[2] = static_cast<uint8_t>(argb), p[3] = 255;
        }
    d.UnlockSurface(back);
    d.Release(back);
    return rgba;
}

int g_desktopWidth = 128, g_desktopHeight = 72;

// A 64 x 48 game shown fullscreen on a desktop of the given size, in the window colour
// 0xFF2040C0; the platform and display state go back as they were at the end.
struct FullscreenGame {
    std::string error;
    std::unique_ptr<CHostWindow> window = CHostWindow::Create("frame", 64, 48, WindowFlags::Hidden, error);
    LogCapture log;
    GraphicsPlatform saved = Graphics_Platform();
    bool opened = false;

    // False when this machine has no window (the test skips).
    bool Open(int desktopWidth, int desktopHeight, uint32_t flags) {
        if (!window)
            return false;
        opened = true;
        g_desktopWidth = desktopWidth;
        g_desktopHeight = desktopHeight;
        Graphics_Platform().displayInfo = [](int display, DisplayInfo &info) {
            info = {"screen", "offscreen", 0, 0, {g_desktopWidth, g_desktopHeight, 32, 60}};
            return display == 0;
        };
        Graphics_Platform().displayModes = [](int) { return std::vector<DisplayModeInfo>{}; };
        Graphics_Hooks.windowColour = [] { return 0xFF2040C0u; };
        Display_State() = DisplayState();
        Display_State().appWidth = 64;
        Display_State().appHeight = 48;
        EXPECT_TRUE(GR_D3D_Init(window.get(), 64, 48, GraphicsInitFlags::Fullscreen | flags));
        return true;
    }
    ~FullscreenGame() {
        if (!opened)
            return;
        Graphics_ReleaseDevice();
        Graphics_Hooks.windowColour = nullptr;
        Graphics_Platform() = saved;
        Display_State() = DisplayState();
        g_RenderStates = RenderStateCache();
    }
};

// A red frame with a green top-left quarter.
void DrawQuarteredFrame() {
    ASSERT_TRUE(Graphics_StartFrame());
    IHostDevice &d = *g_GraphicsDevice;
    d.SetViewport({0, 0, 64, 48, 0, 1});
    Graphics_ClearAll(0xFFE02020, 1.0f, 0);
    d.SetViewport({0, 0, 32, 24, 0, 1});
    Graphics_ClearAll(0xFF20E020, 1.0f, 0);
    ASSERT_TRUE(Graphics_EndFrame(false));
}

struct Case {
    const char *image;
    int desktopWidth, desktopHeight;
    bool keepAspect;
    int originLeft;
};

class Display_DrawScreenTexture : public ::testing::TestWithParam<Case> {};

// The frame lands exactly on its rectangle: bars of the same size on both sides, none of the
// frame in them, and a stretched frame over every pixel of the window.
TEST_P(Display_DrawScreenTexture, LetterboxesInTheWindowColour) {
    const Case &k = GetParam();
    FullscreenGame game;
    if (!game.Open(k.desktopWidth, k.desktopHeight, k.keepAspect ? GraphicsInitFlags::KeepAspect : 0))
        GTEST_SKIP() << game.error;
    DrawQuarteredFrame();
    EXPECT_EQ(Display_State().originLeft, k.originLeft);
    Fixture_ExpectImage(k.image, k.desktopWidth, k.desktopHeight,
                        ReadBackBuffer(k.desktopWidth, k.desktopHeight));
}

INSTANTIATE_TEST_SUITE_P(Frames, Display_DrawScreenTexture,
                         ::testing::Values(Case{"letterbox_sides", 128, 72, true, 16},
                                           Case{"letterbox_top_bottom", 64, 96, true, 0},
                                           Case{"stretched", 128, 72, false, 0}),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.image);
                         });

// A frame whose quad covered every pixel of the window (stretched by 1.6875 x 1.5) leaves the
// next frame's colour clear to its quad; when that quad no longer covers them all (the aspect
// kept from then on), the bars still show the window colour and nothing of the frame before.
TEST(Display_DrawScreenTextureAfterCover, ClearsWhatTheNextQuadLeaves) {
    FullscreenGame game;
    if (!game.Open(108, 72, 0))
        GTEST_SKIP() << game.error;
    // Stretched twice (the second without the early clear), then letterboxed.
    DrawQuarteredFrame();
    Fixture_ExpectImage("stretched_wide", 108, 72, ReadBackBuffer(108, 72));
    DrawQuarteredFrame();
    Fixture_ExpectImage("stretched_wide", 108, 72, ReadBackBuffer(108, 72));
    Display_State().keepAspect = true;
    DrawQuarteredFrame();
    Fixture_ExpectImage("letterbox_sides_wide", 108, 72, ReadBackBuffer(108, 72));
}

// A frame of the window's own size reaches the back buffer pixel for pixel, whether the device
// copies it (point sampling) or draws it (linear sampling at texel centres).
class Display_ScreenTextureOneToOne : public ::testing::TestWithParam<bool> {};

TEST_P(Display_ScreenTextureOneToOne, KeepsEveryPixel) {
    constexpr int W = 40, H = 24;
    std::string error;
    auto window = CHostWindow::Create("frame", W, H, WindowFlags::Hidden, error);
    if (!window)
        GTEST_SKIP() << error;
    LogCapture log;
    GraphicsPlatform saved = Graphics_Platform();
    Graphics_Platform().displayModes = [](int) { return std::vector<DisplayModeInfo>{}; };
    Graphics_Hooks.windowColour = [] { return 0xFF2040C0u; };
    Display_State() = DisplayState();
    Display_State().appWidth = W;
    Display_State().appHeight = H;
    ASSERT_TRUE(GR_D3D_Init(window.get(), W, H, GetParam() ? GraphicsInitFlags::Interpolate : 0));

    ASSERT_TRUE(Graphics_StartFrame());
    IHostDevice &d = *g_GraphicsDevice;
    // Single pixels of their own colour all over a dark ground: a copy one pixel off shows.
    std::vector<uint8_t> expected(static_cast<size_t>(W) * H * 4);
    d.SetViewport({0, 0, W, H, 0, 1});
    Graphics_ClearAll(0xFF102030, 1.0f, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t *p = &expected[(static_cast<size_t>(y) * W + x) * 4];
            bool lit = (x * 7 + y * 3) % 5 == 0 || x == 0 || y == 0 || x == W - 1 || y == H - 1;
            uint32_t argb =
                lit ? 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 10) << 8 | 0xA0 : 0xFF102030u;
            p[0] = static_cast<uint8_t>(argb >> 16), p[1] = static_cast<uint8_t>(argb >> 8);
            p[2] = static_cast<uint8_t>(argb), p[3] = 255;
            if (lit) {
                d.SetViewport({static_cast<uint32_t>(x), static_cast<uint32_t>(y), 1, 1, 0, 1});
                Graphics_ClearAll(argb, 1.0f, 0);
            }
        }
    ASSERT_TRUE(Graphics_EndFrame(false));
    EXPECT_EQ(ReadBackBuffer(W, H), expected);

    Graphics_ReleaseDevice();
    Graphics_Hooks.windowColour = nullptr;
    Graphics_Platform() = saved;
    Display_State() = DisplayState();
    g_RenderStates = RenderStateCache();
}

INSTANTIATE_TEST_SUITE_P(Frames, Display_ScreenTextureOneToOne, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Interpolated" : "PointSampled");
                         });

} // namespace
