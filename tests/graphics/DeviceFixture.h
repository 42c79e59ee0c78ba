// An offscreen device of a small square frame, a frame begun, a 2D view of it and a script
// builtin caller: what the image-drawing tests share.
#pragma once

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "FrameImage.h"
#include "Host/Host_Window.h"
#include "OffscreenDevice.h"
#include "Platform/MemoryManager.h"
#include "function/FunctionCall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct DeviceFixture : ::testing::Test {
    static constexpr int kFrame = 32;
    OffscreenDevice screen;
    std::string reported; // the last builtin call's runtime error, "" for none

    void SetUp() override {
        screen.Start("images", kFrame, kFrame);
        if (IsSkipped() || HasFatalFailure())
            return;
        // The runner's drawing states and full drawing alpha.
        OffscreenDevice::UseRunnerStates();
        Graphics_SetDrawAlpha(1);
        Error_ShowErrors = 0;
    }
    void TearDown() override {
        screen.Stop();
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
    }

    // A builtin by name with real or string arguments; its runtime error lands in `reported`.
    using Arg = test::Arg;
    double Call(const char *name, const std::vector<Arg> &args) {
        return test::CallReporting(name, args, reported).real;
    }

    // The current target's pixels, 0xAARRGGBB, top row first, the batch flushed first.
    static std::vector<uint32_t> Frame(int width = kFrame, int height = kFrame) {
        Graphics_BatchFlush();
        return Fixture_ReadTarget(width, height);
    }
};
