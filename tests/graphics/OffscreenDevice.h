// The offscreen device on a hidden window, as the tests that draw and read pixels back set it up.
#pragma once

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Form_Textures.h"
#include "Host/Host_Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The loader's textures made in the texture table, as graphics start-up wires them.
struct TableTextures : IFormTextures {
    int AddFromMemory(const uint8_t *data, size_t size, uint32_t flags) override {
        return Texture_AddFromMemory(data, size, flags);
    }
};

// The graphics platform and hooks as they were before a test replaced its device.
struct SavedGraphics {
    GraphicsPlatform saved = Graphics_Platform();
    GraphicsHooks savedHooks = Graphics_Hooks;

    // Frees the texture table and the device, and puts the platform, the hooks and the display and
    // render states back.
    void Restore() {
        Texture_FreeAll();
        Texture_ClearTable();
        Graphics_BatcherRelease();
        Graphics_ReleaseDevice();
        Graphics_ResetMatrices();
        Graphics_Platform() = saved;
        Graphics_Hooks = savedHooks;
        Display_State() = DisplayState();
        g_RenderStates = RenderStateCache();
    }
};

// A fixture member: Start() in SetUp (then return when IsSkipped() or HasFatalFailure()), Stop() in
// TearDown, after what the test made on the device is released.
struct OffscreenDevice : SavedGraphics {
    enum Begin { DeviceOnly, Frame, FrameAndView };

    std::unique_ptr<CHostWindow> window;
    bool framed = false;

    // A window and application size of width x height; a frame begun unless DeviceOnly, and with
    // FrameAndView a 2D view of the whole of it. Skips the test where no window can be made.
    void Start(const char *name, int width, int height, Begin begin = FrameAndView) {
        std::string error;
        window = CHostWindow::Create(name, width, height, WindowFlags::Hidden, error);
        if (!window)
            GTEST_SKIP() << error;
        Graphics_Platform().displayModes = [](int) { return std::vector<DisplayModeInfo>{}; };
        Display_State() = DisplayState();
        Display_State().appWidth = width;
        Display_State().appHeight = height;
        Graphics_InstallFrameHooks();
        ASSERT_TRUE(GR_D3D_Init(window.get(), width, height, 0));
        if (begin == DeviceOnly)
            return;
        framed = true;
        ASSERT_TRUE(Graphics_StartFrame());
        if (begin == Frame)
            return;
        Graphics_SetViewPort(0, 0, width, height);
        Graphics_SetViewProjection(0, 0, width, height, 0);
    }

    // The drawing states the runner starts with: point sampling, shading on, normal blending.
    static void UseRunnerStates() {
        Texture_SetInterpolation(false);
        Draw_SetShading(true);
        Draw_SetBlendMode(0);
        g_RenderStates.SetRenderState(12, 1);
    }

    // Ends the frame and restores what Start() changed.
    void Stop() {
        if (g_GraphicsDevice && framed)
            Graphics_EndFrame(false);
        framed = false;
        Restore();
    }
};
