// The debug overlay drawn on the offscreen device: window space, the profiler's bars with the
// frame-rate line, and the panel, compared with committed images.
#include "FrameImage.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_BuiltinImages.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Option/Options_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Runner/Form_Header.h"
#include "Host/Host_Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests the debug overlay on a 256 x 112 offscreen device. The fixture sets a view and projection
// unlike the window's, clears to a green background and installs the built-in images. It also
// saves the profiler hooks and the overlay flag on construction and restores them in TearDown, so
// each test may install or change them freely. Image tests draw, then call Frame, which flushes
// the batch before reading the target. The remaining tests check that window space swaps and
// restores state, that text width counts characters, and that a left release maps into window,
// room or view coordinates.
constexpr int kWidth = 256, kHeight = 112;
constexpr uint32_t kBackground = 0xFF306030; // ARGB

struct OverlayDevice : ::testing::Test {
    OffscreenDevice device;
    // Copied when the fixture is built, before SetUp and any Overlay_Install, so TearDown puts
    // back the hooks the process had.
    ProfilerHooks savedProfiler = Profiler_Hooks;
    int savedOverlay = Run_DebugOverlay;

    void SetUp() override {
        device.Start("overlay", kWidth, kHeight, OffscreenDevice::Frame);
        // Start may skip the test when no device is available; nothing below may touch graphics
        // state then.
        if (IsSkipped() || HasFatalFailure())
            return;
        Graphics_SetViewPort(0, 0, kWidth, kHeight);
        // A view that is not the window's: the overlay must not follow it.
        Graphics_SetViewProjection(40, 30, kWidth / 2, kHeight / 2, 0);
        // Interpolation off so overlay glyphs and bars land on whole pixels and match the
        // committed images exactly.
        Texture_SetInterpolation(false);
        Draw_SetBlendMode(0);
        Graphics_ClearAll(kBackground, 1, 0);
        Graphics_SetEmbeddedImages(kBuiltinImages, kBuiltinImagesSize);
    }
    void TearDown() override {
        // Cleared before the device stops so a later test does not inherit this test's embedded
        // images.
        Graphics_SetEmbeddedImages(nullptr, 0);
        Profiler_Hooks = savedProfiler;
        Run_DebugOverlay = savedOverlay;
        device.Stop();
    }

    // The flush must come first: vertices still in the batcher would otherwise be missing from the
    // pixels read back.
    static std::vector<uint32_t> Frame() {
        Graphics_BatchFlush();
        return Fixture_ReadTarget(kWidth, kHeight);
    }
};

using Overlay_Test = OverlayDevice;

// Each of states 1, 12 and 13 is set to the opposite of what window space wants, so both the
// switch inside Begin and the restore in End are visible.
TEST_F(Overlay_Test, WindowSpaceRestoresTheTransformsAndStates) {
    Matrix view, projection;
    Graphics_GetMatrix(Matrix_View, view);
    Graphics_GetMatrix(Matrix_Projection, projection);
    g_RenderStates.SetRenderState(1, 1);
    g_RenderStates.SetRenderState(12, 0);
    g_RenderStates.SetRenderState(13, 1);
    Overlay_BeginWindowSpace();
    EXPECT_EQ(g_RenderStates.Wanted(1), 0u);
    EXPECT_EQ(g_RenderStates.Wanted(12), 1u);
    EXPECT_EQ(g_RenderStates.Wanted(13), 0u);
    Overlay_EndWindowSpace();
    Matrix after;
    Graphics_GetMatrix(Matrix_View, after);
    // memcmp compares the raw bits, so any change made by the save and restore of the matrices
    // fails the check.
    EXPECT_EQ(std::memcmp(&after, &view, sizeof after), 0);
    Graphics_GetMatrix(Matrix_Projection, after);
    EXPECT_EQ(std::memcmp(&after, &projection, sizeof after), 0);
    EXPECT_EQ(g_RenderStates.Wanted(1), 1u);
    EXPECT_EQ(g_RenderStates.Wanted(12), 0u);
    EXPECT_EQ(g_RenderStates.Wanted(13), 1u);
}

// The hooks are called only after the assertion, so a hook that Overlay_Install left null stops
// the test instead of being called.
TEST_F(Overlay_Test, BarsAndFrameRateThroughTheProfilerHooks) {
    Overlay_Install();
    ASSERT_TRUE(Profiler_Hooks.beginOverlay && Profiler_Hooks.endOverlay && Profiler_Hooks.drawBars &&
                Profiler_Hooks.drawFrameRate && Profiler_Hooks.drawPanel);
    // A frame of half the budget: "Total", a step inside it and a draw nested in the step, and
    // one marker still open.
    const uint64_t start = 1000000;
    // Markers are placed as fractions of the target frame: with "Total" ending at half of it, the
    // bars fill about half the budget.
    const uint64_t budget = uint64_t(kProfilerTargetFrame);
    // An end of 0 marks the marker still open; "Draw" lies inside "Step", which lies inside
    // "Total", giving three nesting levels.
    const ProfilerMarker markers[] = {
        {start, start + budget / 2, 0xFF000080, "Total"},
        {start + budget / 16, start + budget * 3 / 8, 0xFFFF8000, "Step"},
        {start + budget / 8, start + budget / 4, 0xFF00C0FF, "Draw"},
        {start + budget * 3 / 8, 0, 0xFFFFFF00, "Open"},
    };
    Profiler_Hooks.beginOverlay();
    // The frame end is budget / 2 + budget / 32, just past "Total", so the open marker runs to a
    // point after every closed one.
    Profiler_Hooks.drawBars(markers, 4, start, start + budget / 2 + budget / 32);
    // Drawn by direct call between the begin and end hooks, so it shares their window space.
    Overlay_DrawFrameRate(59, 12, 3);
    Profiler_Hooks.endOverlay();
    Fixture_ExpectImage("overlay_bars", kWidth, kHeight, Frame());
}

TEST_F(Overlay_Test, PanelWithTheGameAndTheSwitch) {
    // The header and both version numbers are saved here and put back right after drawing, so the
    // panel's values do not leak into later tests.
    GameHeader header = Form_Header;
    const int major = Options_VersionMajor, minor = Options_VersionMinor;
    Form_Header.dataVersion = 15;
    Form_Header.gameName = "Tanks";
    Options_VersionMajor = 1;
    Options_VersionMinor = 4;
    // Both flags are set, so the panel is drawn with the second-gesture switch on.
    Run_DebugOverlay = kOverlayPanel | kOverlaySecondGesture;
    Overlay_BeginWindowSpace();
    Overlay_DrawPanel();
    Overlay_EndWindowSpace();
    Form_Header = header;
    Options_VersionMajor = major;
    Options_VersionMinor = minor;
    Fixture_ExpectImage("overlay_panel", kWidth, kHeight, Frame());
}

// Each character counts 6 pixels: "CLOSE" is 5 x 6 = 30. The three bytes with no glyph still
// count, 3 x 6 = 18, and the empty string gives 0.
TEST_F(Overlay_Test, TextWidthCountsEveryCharacter) {
    EXPECT_EQ(Overlay_TextWidth(""), 0);
    EXPECT_EQ(Overlay_TextWidth("CLOSE"), 30);
    EXPECT_EQ(Overlay_TextWidth("\t\x01\xff"), 18); // no glyph: drawn as a space
}

TEST_F(Overlay_Test, LeftReleaseInGameCoordinates) {
    // The input state is process-wide, so the test opens it here and closes it with IO_End at the
    // end.
    IO_Init(nullptr, nullptr);
    int x = -1, y = -1, width = 0, height = 0;
    IO_Step();
    // A step with no button activity reports no release, and the outputs are left untouched.
    EXPECT_FALSE(Overlay_LeftRelease(x, y, width, height));
    // The press and the release fall on separate steps, so the last step is the one that sees the
    // release at window point (128, 28).
    IO_Win32_MouseMove(128, 28);
    IO_Win32_MouseDown(1);
    IO_Step();
    IO_Win32_MouseUp(1);
    IO_Step();
    CRoom room;
    room.width = 512;
    room.height = 224;
    room.views[0].wport = 128;
    room.views[0].hport = 56;
    struct Case {
        CRoom *room;
        bool views;
        int x, y, width, height;
    };
    // No room: the window; a room: its size; views on with the first visible: its port.
    for (const Case &c : {Case{nullptr, false, 128, 28, kWidth, kHeight},
                          Case{&room, false, 256, 56, 512, 224}, Case{&room, true, 64, 14, 128, 56}}) {
        // Window (256, 112) to room (512, 224) doubles both axes: (128, 28) gives (256, 56). With
        // the 128 x 56 port it halves them: (64, 14).
        Run_Room = c.room;
        // The chained assignment turns views on and the first view visible together, or both off.
        room.viewsEnabled = room.views[0].visible = c.views;
        // The loop takes no IO_Step, yet every case reads the same release, so Overlay_LeftRelease
        // does not consume it.
        ASSERT_TRUE(Overlay_LeftRelease(x, y, width, height));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // Cleared before the local room goes out of scope, so Run_Room is not left pointing at it.
    Run_Room = nullptr;
    IO_Win32_MouseMove(0, 0); // the input state is the process's: leave the mouse where it was
    // The step after the release sees no new release, which the check below relies on.
    IO_Step();
    EXPECT_FALSE(Overlay_LeftRelease(x, y, width, height));
    IO_End();
}

} // namespace
