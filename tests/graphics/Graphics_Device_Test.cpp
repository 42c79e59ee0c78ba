// The device state layer, the render-state cache, device creation and reset, and the frame
// cycle, on the recording device.
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Host/Host_DeviceRecorder.h"
#include "ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

// This points at the device that CreateRecorder last made. The graphics layer owns that device
// through the returned unique_ptr, so the pointer is cleared in TearDown after the device is
// released.
CRecordingDevice *g_recorder = nullptr;
// This counts how many coming creation attempts fail with NotAvailable. Each failure uses up one.
int g_createFailures = 0;
// The platform hook reports this as the adapter's description, so each case can choose the name
// the Intel check sees.
std::string g_adapter = "llvmpipe";
// These give the desktop mode that displayInfo reports for display 0.
int g_desktopWidth = 1920, g_desktopHeight = 1080, g_desktopBits = 32;
// The exitProcess hook records its code here instead of ending the test process.
int g_exitCode = 0;

// The recorder gets the back buffer size from the present parameters. Its caps allow both table
// and vertex fog, so the fog test must lower them on purpose.
std::unique_ptr<IHostDevice> CreateRecorder(CHostWindow *, uint32_t, uint32_t, const PresentParams &params,
                                            DeviceResult &result) {
    if (g_createFailures > 0) {
        g_createFailures--;
        result = DeviceResult::NotAvailable;
        return nullptr;
    }
    auto device = std::make_unique<CRecordingDevice>(params.backBufferWidth, params.backBufferHeight);
    DeviceCaps caps{4, RasterCaps::FogTable | RasterCaps::FogVertex, 0x300, 0x300, 8192, 8192};
    device->SetCaps(caps);
    g_recorder = device.get();
    result = DeviceResult::Ok;
    return device;
}

// The platform table is copied when the fixture is built, before SetUp replaces its hooks, and
// TearDown puts the copy back.
struct Fixture : ::testing::Test {
    GraphicsPlatform saved = Graphics_Platform();
    LogCapture log;

    // Every hook a test may reach is replaced: one display, three modes, multisampling up to 4
    // samples, no message boxes, and an exit that only records its code. The globals are reset, so
    // each test starts from a 1920 x 1080 x 32 desktop.
    void SetUp() override {
        GraphicsPlatform &p = Graphics_Platform();
        p.createDevice = CreateRecorder;
        p.adapterDescription = [](int) { return g_adapter; };
        p.displayCount = [] { return 1; };
        p.displayInfo = [](int display, DisplayInfo &info) {
            info = {"screen", "offscreen", 0, 0, {g_desktopWidth, g_desktopHeight, g_desktopBits, 60}};
            return display == 0;
        };
        p.displayModes = [](int) {
            return std::vector<DisplayModeInfo>{
                {640, 480, 32, 60}, {1280, 720, 32, 60}, {1920, 1080, 32, 60}};
        };
        p.checkMultiSample = [](uint32_t samples) { return samples <= 4; };
        p.showMessage = [](const char *) {};
        p.exitProcess = [](int code) { g_exitCode = code; };
        g_createFailures = 0;
        g_adapter = "llvmpipe";
        g_desktopWidth = 1920, g_desktopHeight = 1080, g_desktopBits = 32;
        Graphics_Switches = {};
        Display_State() = DisplayState();
    }
    void TearDown() override {
        // The device is released before the real platform table comes back, so it is torn down
        // through the fake hooks that made it.
        Graphics_ReleaseDevice();
        g_recorder = nullptr;
        Graphics_Platform() = saved;
        Graphics_Switches = {};
        Display_State() = DisplayState();
        g_RenderStates = RenderStateCache();
    }
    // The calls made during creation are cleared, so each test counts only the calls made after
    // Init.
    CRecordingDevice &Init(uint32_t flags = 0, int width = 640, int height = 480) {
        EXPECT_TRUE(GR_D3D_Init(nullptr, width, height, flags));
        g_recorder->ClearCalls();
        return *g_recorder;
    }
};

using Graphics_DeviceState = Fixture;

TEST_F(Graphics_DeviceState, SetRenderStateSendsOnlyChangesOfKnownIds) {
    CRecordingDevice &d = Init();
    // Ids outside the known set are dropped before the cache, even with a value that would be new.
    for (uint32_t id : {0u, 14u, 19u, 22u, 33u, 100u})
        Graphics_SetRenderState(id, 7);
    EXPECT_EQ(d.Count("SetRenderState"), 0u);
    // Id 25 goes to device state 52. The second call with the same value is absorbed by the cache.
    Graphics_SetRenderState(25, 1);
    Graphics_SetRenderState(25, 1);
    EXPECT_EQ(d.Texts("SetRenderState"), (std::vector<std::string>{"SetRenderState(52, 1)"}));
    // Conversions: cull, blend factor out of range, fill, z function out of range, colour mask.
    d.ClearCalls();
    Graphics_SetRenderState(8, 2);
    Graphics_SetRenderState(6, 40);
    Graphics_SetRenderState(2, 9);
    Graphics_SetRenderState(9, 0);
    Graphics_SetRenderState(24, 0x1F3);
    // Five calls give four device calls. Cull 2 goes out as 3, the blend factor 40 out of range as
    // 1, the z function 0 as 8, and the mask 0x1F3 as 3. The fill call with 9 sends nothing.
    EXPECT_EQ(d.Texts("SetRenderState"),
              (std::vector<std::string>{"SetRenderState(22, 3)", "SetRenderState(19, 1)",
                                        "SetRenderState(23, 8)", "SetRenderState(168, 3)"}));
    // The layer keeps the cull value as the script gave it, 2, beside the converted 3 it sent.
    EXPECT_EQ(Graphics_DeviceFlags().rawCull, 2u);
}

TEST_F(Graphics_DeviceState, SamplerStatesMapFilterAndAddress) {
    CRecordingDevice &d = Init();
    // After creation without interpolation or repeat the stages are point-filtered and clamped.
    Graphics_SetSamplerState(1, 0, 0);
    Graphics_SetSamplerState(1, 0, 0);
    Graphics_SetSamplerState(1, 0, 5);
    Graphics_SetSamplerState(1, 1, 9); // still point
    Graphics_SetSamplerState(1, 3, 0);
    Graphics_SetSamplerState(8, 0, 0);
    Graphics_SetSamplerState(0, 4, 0);
    // Seven calls give three device calls. Repeats of the cached point filter send nothing, the
    // value 5 turns linear on as 2, and 9 goes back to point as 1. The address call sends 1, and
    // stage 8 and type 4 reach nothing.
    EXPECT_EQ(d.Texts("SetSamplerState"),
              (std::vector<std::string>{"SetSamplerState(1, 5, 2)", "SetSamplerState(1, 5, 1)",
                                        "SetSamplerState(1, 2, 1)"}));
}

TEST_F(Graphics_DeviceState, RenderTargetStackHoldsEightLevels) {
    Init();
    Texture_PopAllRenderTargets();
    EXPECT_FALSE(Texture_PopRenderTargets());
    // The stack takes exactly eight pushes, and the ninth is refused with the depth still 8. The
    // popping side is likewise refused once the stack is empty.
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(Texture_PushRenderTargets()) << i;
    EXPECT_FALSE(Texture_PushRenderTargets());
    EXPECT_EQ(Texture_RenderTargetDepth(), 8u);
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(Texture_PopRenderTargets());
    EXPECT_FALSE(Texture_PopRenderTargets());
    EXPECT_EQ(Texture_RenderTargetDepth(), 0u);
    // Pushing and popping leave no device objects behind, only the three made at creation.
    EXPECT_EQ(g_recorder->LiveObjects(), 3); // only the screen texture, its level and depth
}

TEST_F(Graphics_DeviceState, SetRenderTargetChecksTheIndexAndMarksTheTexture) {
    CRecordingDevice &d = Init();
    NativeTexture *t = NativeTexture_CreateTarget(32, 32);
    ASSERT_NE(t, nullptr);
    d.ClearCalls();
    // Target index 4 is refused before any device call is made.
    EXPECT_FALSE(Texture_SetRenderTarget(4, t));
    EXPECT_EQ(d.Count("SetRenderTarget"), 0u);
    // Binding target 0 also sets the depth surface once. The texture is marked NeedsResolve, so
    // its contents are known to come from rendering.
    EXPECT_TRUE(Texture_SetRenderTarget(0, t));
    EXPECT_EQ(d.Count("SetDepthStencilSurface"), 1u);
    EXPECT_TRUE(t->flags & NativeTexture_NeedsResolve);
    NativeTexture_Free(t);
}

using Graphics_RenderStateCache = Fixture;

TEST_F(Graphics_RenderStateCache, OnlyChangesReachTheDeviceAtApply) {
    CRecordingDevice &d = Init();
    RenderStateCache &c = g_RenderStates;
    c.SetRenderState(6, 2);
    // The mask marks only ids whose wanted value differs from what the device has. Setting id 6
    // back to 5 leaves it clear, since 5 is the value already applied.
    c.SetRenderState(6, 5);
    EXPECT_EQ(c.RenderMask(), 0u);
    c.SetRenderState(32, 7);
    // Id 32 shows up as bit 0 of the render mask.
    EXPECT_EQ(c.RenderMask(), 1u);
    EXPECT_EQ(d.Count("SetRenderState"), 0u);
    c.Apply();
    // Nothing reaches the device until Apply. Apply then sends the one pending change, id 32 as
    // device state 59, and leaves the cache clean.
    EXPECT_EQ(d.Texts("SetRenderState"), (std::vector<std::string>{"SetRenderState(59, 7)"}));
    EXPECT_FALSE(c.Dirty());

    c.Save();
    c.SetRenderState(5, 1);
    c.SetRenderState(10, 99);
    c.Apply();
    c.SetRenderState(12, 0); // changed after the apply, then restored: cancels
    // Restore brings back the values held at Save, so ids 5 and 10, applied since then, are
    // pending again. Id 12 went back to its saved value and so cancels out.
    c.Restore();
    EXPECT_EQ(c.RenderMask(), (1u << 5) | (1u << 10));
    c.SetSamplerState(2, 3, 0);
    // Sampler entries sit at bit stage * 4 + type, so stage 2 type 3 is bit 11. Setting the value
    // back to the applied 1 clears the bit.
    EXPECT_EQ(c.SamplerMask(), uint64_t{1} << 11);
    c.SetSamplerState(2, 3, 1);
    EXPECT_EQ(c.SamplerMask(), 0u);
}

TEST_F(Graphics_RenderStateCache, BackEndsRecordTheirStates) {
    Init();
    RenderStateCache &c = g_RenderStates;
    struct Case {
        int mode;
        uint32_t source, destination;
    };
    // Each case gives a blend mode with its source and destination factors for ids 6 and 7. Mode 7
    // is outside the table and falls back to the factors of mode 0.
    for (Case k : {Case{1, 5, 2}, Case{2, 5, 4}, Case{3, 1, 4}, Case{0, 5, 6}, Case{7, 5, 6}}) {
        Draw_SetBlendMode(k.mode);
        EXPECT_EQ(c.Wanted(6), k.source) << k.mode;
        EXPECT_EQ(c.Wanted(7), k.destination) << k.mode;
    }
    Draw_SetColourWriteEnable(true, false, true, false);
    // Red and blue enabled give bits 0 and 2, which is 5.
    EXPECT_EQ(c.Wanted(24), 5u);
    Draw_SetCulling(true);
    EXPECT_EQ(c.Wanted(8), 2u);
    Draw_SetHidden(true); // outside 3D mode the depth test stays off
    EXPECT_EQ(c.Wanted(1), 0u);
    Draw_SetProjectionInfo(true, false, 1, 32000);
    Draw_SetHidden(true);
    // The depth test turns on only after Draw_SetProjectionInfo has switched to 3D. Hiding is
    // asked again so the new mode takes effect.
    EXPECT_EQ(c.Wanted(1), 1u);
    Texture_SetRepeat(true);
    Texture_SetInterpolation(true);
    EXPECT_EQ(c.WantedSampler(7 * 4 + 2), 0u);
    EXPECT_TRUE(Texture_GetRepeat());
    Texture_SetStageInterpolation(3, false);
    // Turning interpolation off for stage 3 sets both of its filter entries to 1, while the other
    // stages keep interpolation.
    EXPECT_EQ(c.WantedSampler(3 * 4 + 0), 1u);
    EXPECT_EQ(c.WantedSampler(3 * 4 + 1), 1u);
    // This call returns to 2D, so the depth setting does not carry over to the next test.
    Draw_SetProjectionInfo(false, true, 0, 1);
}

TEST_F(Graphics_RenderStateCache, FogNeedsDeviceSupport) {
    Init();
    DeviceCaps none{4, 0, 0x300, 0x300, 8192, 8192};
    // The caps are changed on the live device after creation, and Draw_SetFog reads them at call
    // time. With no fog caps the fog stays off.
    g_recorder->SetCaps(none);
    Draw_SetFog(true, 0x0000FF, 10, 100);
    EXPECT_EQ(g_RenderStates.Wanted(13), 0u);
    DeviceCaps vertexOnly{4, RasterCaps::FogVertex, 0x300, 0x300, 8192, 8192};
    g_recorder->SetCaps(vertexOnly);
    Draw_SetProjectionInfo(false, false, 1, 100);
    Draw_SetFog(true, 0x0000FF, 10, 100);
    EXPECT_EQ(g_RenderStates.Wanted(13), 1u);
    EXPECT_EQ(g_RenderStates.Wanted(23), 3u);
    EXPECT_EQ(g_RenderStates.Wanted(20), 1u);
    // With only vertex fog, ids 13, 23 and 20 take 1, 3 and 1. The script red 0x0000FF reaches id
    // 15 as the opaque value 0xFFFF0000, its bytes reversed.
    EXPECT_EQ(g_RenderStates.Wanted(15), 0xFFFF0000u);
    Draw_SetFog(false, 0, 0, 0);
    Draw_SetProjectionInfo(false, true, 0, 1);
}

TEST_F(Graphics_RenderStateCache, ResetRestoresStencilAndDepthCompare) {
    CRecordingDevice &d = Init();
    g_RenderStates.SetRenderState(25, 1);
    g_RenderStates.SetRenderState(29, 3);
    g_RenderStates.SetRenderState(9, 2);
    Draw_SetAlphaTest(true);
    g_RenderStates.Apply();
    // The reset recreates device state, and the cache sends its values again. Stencil, stencil
    // function, z function and alpha test all survive on the device.
    ASSERT_TRUE(Graphics_ResetDevice());
    EXPECT_EQ(d.RenderStateValue(RenderState::StencilEnable), 1u);
    EXPECT_EQ(d.RenderStateValue(RenderState::StencilFunc), 3u);
    EXPECT_EQ(d.RenderStateValue(RenderState::ZFunc), 2u);
    EXPECT_EQ(d.RenderStateValue(RenderState::AlphaTestEnable), 1u);
    Draw_SetAlphaTest(false);
}

using Graphics_Display = Fixture;

TEST_F(Graphics_Display, CreationLogsItsStepsAndClampsToTheScreen) {
    g_desktopWidth = 800;
    g_desktopHeight = 600;
    // The 1024 x 768 request is cut to the 800 x 600 desktop. A 32-bit desktop gets a D24S8 depth
    // buffer, the Copy swap effect and hardware vertex processing.
    Init(0, 1024, 768);
    int w, h;
    Graphics_GetScreenSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    for (const char *line :
         {"Enumerate Adapters\n", "Selected Resolution: 800x600\n",
          "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n",
          "Creating screen render target\n", "Graphics initialisation end...\n"})
        EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_FALSE(log.Contains("Switching to manual clears"));
}

TEST_F(Graphics_Display, CreationFallsBackThenGivesUp) {
    g_createFailures = 1;
    // One failed creation leads to the second attempt: a D16 depth buffer, Discard and software
    // vertex processing. Fullscreen takes the desktop's 1920 rather than the requested 640.
    Init(GraphicsInitFlags::Fullscreen);
    EXPECT_TRUE(log.Contains(
        "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n"));
    EXPECT_EQ(Display_State().params.autoDepthStencilFormat, PixelFormat::D16);
    EXPECT_EQ(Display_State().backWidth, 1920); // fullscreen takes the desktop size
    Graphics_ReleaseDevice();
    // With both attempts failing, creation ends through exitProcess with -1.
    g_createFailures = 2;
    g_exitCode = 0;
    GR_D3D_Init(nullptr, 640, 480, 0);
    EXPECT_EQ(g_exitCode, -1);
}

TEST_F(Graphics_Display, DesktopDepthMustBe16Or32) {
    // A 24-bit desktop is refused before any device is made.
    g_desktopBits = 24;
    EXPECT_FALSE(GR_D3D_Init(nullptr, 640, 480, 0));
    EXPECT_EQ(g_GraphicsDevice, nullptr);
}

TEST_F(Graphics_Display, IntelAdaptersSwitchToManualClears) {
    struct Case {
        const char *adapter;
        bool vanilla, intelSwitch, manual;
    };
    // The name "Mesa INTEL(R)" with no switches turns manual clears on, while "Mesa Intel(R)"
    // under the vanilla switch does not. On llvmpipe the Intel switch alone turns them on, as long
    // as vanilla is also set.
    for (Case k : {Case{"Mesa INTEL(R) UHD Graphics", false, false, true},
                   Case{"Mesa Intel(R) UHD Graphics", true, false, false},
                   Case{"llvmpipe", false, false, false}, Case{"llvmpipe", true, true, true}}) {
        g_adapter = k.adapter;
        Graphics_Switches = {false, k.intelSwitch, k.vanilla};
        // The display state is reset on each pass so manual clears from the previous case do not
        // carry over.
        Display_State() = DisplayState();
        Init();
        EXPECT_EQ(Display_State().manualClear[0] && Display_State().manualClear[1], k.manual) << k.adapter;
        Graphics_ReleaseDevice();
    }
}

TEST_F(Graphics_Display, FindModePrefersTheLeastSurplusThenTheNearestArea) {
    Init();
    // 640 x 480 is too small for 700 x 500, so 1280 x 720 is chosen as the mode with the least
    // surplus.
    const DisplayModeRecord *m = Display_FindMode(700, 500);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 1280);
    // No mode covers 4000 x 3000, so the mode of the nearest area, 1920 x 1080, is chosen.
    m = Display_FindMode(4000, 3000);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 1920);
}

TEST_F(Graphics_Display, AntialiasAndFailedResetFallBackToCopyOrDiscard) {
    Init();
    // 3 samples leave multisampling off, and the swap effect stays Copy.
    Display_SetAntialias(3);
    EXPECT_EQ(Display_State().multiSample, 0u);
    EXPECT_EQ(Display_State().swapEffect, SwapEffect::Copy);
    Display_SetAntialias(4);
    g_recorder->FailNext("Reset", DeviceResult::InvalidCall);
    // A Reset that fails with InvalidCall is logged with its code. The reset is then retried
    // without multisampling and with Discard, and it still succeeds with a new screen texture.
    EXPECT_TRUE(Display_Reset());
    EXPECT_TRUE(log.Contains("Reset() Failed: 8876086C\n"));
    EXPECT_EQ(Display_State().multiSample, 0u);
    EXPECT_EQ(Display_State().swapEffect, SwapEffect::Discard);
    EXPECT_NE(Display_State().screen, nullptr);
}

TEST_F(Graphics_Display, PendingSizeBecomesTheApplicationSize) {
    Init();
    int drawn[2] = {0, 0};
    // A lambda that captures nothing cannot reach the local array, so a static pointer carries it
    // in.
    static int *seen = drawn;
    Graphics_Hooks.setDrawingSize = [](int w, int h) { seen[0] = w, seen[1] = h; };
    Display_State().pendingWidth = 320;
    Display_State().pendingHeight = 200;
    // On reset the pending 320 x 200 becomes the application size and goes to the setDrawingSize
    // hook. The screen texture is rebuilt at that size, and the pending width returns to -1 to
    // mean none.
    EXPECT_TRUE(Display_Reset());
    Graphics_Hooks.setDrawingSize = nullptr;
    EXPECT_EQ(drawn[0], 320);
    EXPECT_EQ(Display_State().appWidth, 320);
    EXPECT_EQ(Display_State().screen->width, 320u);
    EXPECT_EQ(Display_State().pendingWidth, -1);
}

// The frame is of the game's size, whatever the back buffer's: a 320 x 200 game full screen draws
// into a screen texture of 320 x 200, and a room's drawing size given while a frame is open makes
// it again at that size, the frame drawing on into it.
TEST_F(Graphics_Display, TheScreenTextureIsOfTheGamesSize) {
    // The back buffer takes the 1920 desktop, but the screen texture keeps the game's 320 x 200.
    CRecordingDevice &d = Init(GraphicsInitFlags::Fullscreen, 320, 200);
    const DisplayState &s = Display_State();
    EXPECT_EQ(s.backWidth, 1920);
    EXPECT_EQ(s.appWidth, 320);
    EXPECT_EQ(s.appHeight, 200);
    EXPECT_EQ(s.screen->width, 320u);
    EXPECT_EQ(s.screen->height, 200u);
    ASSERT_TRUE(Graphics_StartFrame());
    // A size change inside an open frame remakes the screen texture at 210 x 110 and binds it
    // again as target 0. The frame's one render target level stays pushed until EndFrame.
    Window_SetScreenSize(210, 110);
    EXPECT_EQ(Window_GetWidth(), 210);
    EXPECT_EQ(Window_GetHeight(), 110);
    EXPECT_EQ(s.screen->width, 210u);
    EXPECT_EQ(s.screen->height, 110u);
    EXPECT_EQ(d.RenderTargetAt(0), s.screen->colour);
    EXPECT_EQ(Texture_RenderTargetDepth(), 1u);
    EXPECT_TRUE(Graphics_EndFrame(false));
    EXPECT_EQ(Texture_RenderTargetDepth(), 0u);
    Window_Reset();
}

TEST_F(Graphics_Display, EndingAFrameTwiceClosesItOnce) {
    CRecordingDevice &d = Init();
    EXPECT_TRUE(Graphics_StartFrame());
    EXPECT_EQ(Display_State().frameDepth, 1);
    EXPECT_EQ(d.RenderTargetAt(0), Display_State().screen->colour);
    // The second EndFrame still presents, but it does not end the scene again, so BeginScene and
    // EndScene each appear once and Present twice.
    EXPECT_TRUE(Graphics_EndFrame(true));
    EXPECT_TRUE(Graphics_EndFrame(true));
    EXPECT_EQ(d.Count("BeginScene"), 1u);
    EXPECT_EQ(d.Count("EndScene"), 1u);
    EXPECT_EQ(d.Count("Present"), 2u);
    EXPECT_EQ(Display_State().frameDepth, 0);
    EXPECT_EQ(Texture_RenderTargetDepth(), 0u);
    Graphics_ReleaseDevice();
    // Without a device, both frame calls fail.
    EXPECT_FALSE(Graphics_StartFrame());
    EXPECT_FALSE(Graphics_EndFrame(true));
}

TEST_F(Graphics_Display, LeavingFullscreenResetsAndReopensTheFrame) {
    CRecordingDevice &d = Init(GraphicsInitFlags::Fullscreen);
    EXPECT_EQ(Display_State().backWidth, 1920);
    Graphics_StartFrame();
    // Leaving fullscreen inside a frame resets the device without presenting. It reopens the frame
    // at depth 1, windowed at 640, with the new screen texture bound.
    EXPECT_TRUE(Graphics_LeaveFullscreen());
    EXPECT_FALSE(Display_State().fullscreen);
    EXPECT_EQ(d.Count("Present"), 0u);
    EXPECT_EQ(d.Count("Reset"), 1u);
    EXPECT_EQ(Display_State().backWidth, 640); // windowed again at the application size
    EXPECT_EQ(Display_State().frameDepth, 1);
    EXPECT_EQ(d.RenderTargetAt(0), Display_State().screen->colour);
    EXPECT_FALSE(Graphics_LeaveFullscreen()); // windowed, and no hidden window to show
    Graphics_EndFrame(false);
}

TEST_F(Graphics_Display, LostDeviceIsResetAtFrameStart) {
    CRecordingDevice &d = Init();
    // When the device reports that it needs a reset, StartFrame resets it once and binds the
    // screen texture as usual.
    d.FailNext("TestCooperativeLevel", DeviceResult::DeviceNotReset);
    Graphics_StartFrame();
    EXPECT_EQ(d.Count("Reset"), 1u);
    EXPECT_EQ(d.RenderTargetAt(0), Display_State().screen->colour);
    Graphics_EndFrame(false);
}

TEST_F(Graphics_Display, LetterboxOffsets) {
    Init();
    struct Case {
        bool keep;
        int backWidth, backHeight, x, y;
    };
    // The application is 640 x 480, which is 4:3. At 1280 x 720 the frame is 960 wide, so x =
    // (1280 - 960) / 2 = 160. At 640 x 960 it is 480 high, so y = 240. Without keepAspect, or at
    // an exact 4:3 size, there are no bars.
    for (Case k : {Case{true, 1280, 720, 160, 0}, Case{true, 640, 960, 0, 240}, Case{false, 1280, 720, 0, 0},
                   Case{true, 1280, 960, 0, 0}}) {
        DisplayState &s = Display_State();
        s.keepAspect = k.keep;
        s.backWidth = k.backWidth;
        s.backHeight = k.backHeight;
        int x = -1, y = -1;
        Display_GetLetterboxOffsets(x, y);
        EXPECT_EQ(x, k.x) << k.backWidth << "x" << k.backHeight;
        EXPECT_EQ(y, k.y) << k.backWidth << "x" << k.backHeight;
    }
}

} // namespace
