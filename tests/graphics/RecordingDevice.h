// The recording device in place of the real one, on one 1920 x 1080 display offering 640 x 480:
// for the tests that look at the calls the graphics layer makes rather than at pixels.
#pragma once

#include "Host/Host_DeviceRecorder.h"
#include "OffscreenDevice.h"

#include <memory>
#include <string>
#include <vector>

// A fixture member: Start() in SetUp, Stop() in TearDown, after what the test made is released.
struct RecordingDevice : SavedGraphics {
    // The device the last Start() made; null outside a test.
    static inline CRecordingDevice *current = nullptr;

    // The device at 640 x 480 and, when `view`, a 2D view of the whole of it. Leaves the calls
    // made so far recorded: the caller clears them once its own set-up is done.
    void Start(bool view = true) {
        GraphicsPlatform &p = Graphics_Platform();
        p.createDevice = Create;
        p.adapterDescription = [](int) { return std::string("llvmpipe"); };
        p.displayCount = [] { return 1; };
        p.displayInfo = [](int display, DisplayInfo &info) {
            info = {"screen", "offscreen", 0, 0, {1920, 1080, 32, 60}};
            return display == 0;
        };
        p.displayModes = [](int) { return std::vector<DisplayModeInfo>{{640, 480, 32, 60}}; };
        p.checkMultiSample = [](uint32_t) { return false; };
        p.showMessage = [](const char *) {};
        Display_State() = DisplayState();
        Graphics_InstallFrameHooks();
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0));
        if (!view)
            return;
        Graphics_SetViewPort(0, 0, 640, 480);
        Graphics_SetViewProjection(0, 0, 640, 480, 0);
    }
    void Stop() {
        Restore();
        current = nullptr;
    }

private:
    static std::unique_ptr<IHostDevice> Create(CHostWindow *, uint32_t, uint32_t, const PresentParams &params,
                                               DeviceResult &result) {
        auto device = std::make_unique<CRecordingDevice>(params.backBufferWidth, params.backBufferHeight);
        device->SetCaps(
            DeviceCaps{1, RasterCaps::FogTable | RasterCaps::FogVertex, 0x300, 0x300, 8192, 8192});
        current = device.get();
        result = DeviceResult::Ok;
        return device;
    }
};
