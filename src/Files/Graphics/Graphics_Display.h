// The graphics device and display: creation with its fall-backs, the adapter and mode catalogue,
// the reset sequence, leaving fullscreen, and the frame cycle that draws every frame into the
// screen texture and presents it stretched or letterboxed.
#pragma once

#include "Files/Graphics/Graphics_DeviceState.h"
#include "Host/Host_Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GraphicsInitFlags {
constexpr uint32_t Fullscreen = 1;
constexpr uint32_t Vsync = 2;
constexpr uint32_t SoftwareVertexProcessing = 4;
constexpr uint32_t Interpolate = 8;
constexpr uint32_t KeepAspect = 16;
} // namespace GraphicsInitFlags

// The command-line switches that graphics reads; the start-up sets them.
struct GraphicsSwitches {
    bool software = false;   // "-software"
    bool intel = false;      // "-intel": both manual-clear flags
    bool vanillaGFX = false; // "-vanillaGFX": no adapter-based manual-clear detection
};
extern GraphicsSwitches Graphics_Switches;

struct DisplayModeRecord {
    int16_t width, height;
    uint8_t bitsPerPixel, refreshRate;
    uint16_t modeIndex;
    uint32_t adapter;
};

struct AdapterRecord {
    uint32_t flags = 0; // bit 0 portrait, bit 1 subordinate of a group
    uint32_t groupCount = 1;
    std::string description, deviceName;
    std::vector<DisplayModeRecord> modes;
    int x = 0, y = 0, width = 640, height = 480, bitsPerPixel = 8, refreshRate = 60;
    uint32_t ordinal = 0;
    uint32_t masterOrdinal = 0;
    AdapterRecord *master = nullptr;
    AdapterRecord *nextSubordinate = nullptr;
};

// The display state, one instance; the window layer reads and writes some of it.
struct DisplayState {
    bool is9Ex = false;
    CHostWindow *window = nullptr;
    PresentParams params;
    DeviceCaps caps{};
    uint32_t sampleMask = 0; // bit n set when n samples are supported
    uint32_t multiSample = 0;
    SwapEffect swapEffect = SwapEffect::Copy;
    bool vsync = false, interpolate = false, keepAspect = false, fullscreen = false;
    NativeTexture *screen = nullptr;
    int appWidth = 640, appHeight = 480;
    int backWidth = 0, backHeight = 0;
    int pendingWidth = -1, pendingHeight = -1;
    bool windowRectKnown = false;
    bool manualClear[2] = {false, false};
    int screenWidth = 0, screenHeight = 0; // the requested size clamped to the primary screen
    std::vector<AdapterRecord> adapters;
    // Frame cycle.
    int frameDepth = 0;
    int originLeft = 0, originTop = 0;
    // The back buffer's colour was cleared to backClearColour at the frame's start, while the
    // renderer had time to spare; the screen-texture draw then clears only depth and stencil.
    bool backCleared = false;
    uint32_t backClearColour = 0;
    // The last screen-texture quad wrote every pixel of the back buffer, so the next frame's start
    // leaves the colour clear to it (it clears first only if it no longer covers them all).
    bool backOverwritten = false;
    int64_t presentMicroseconds = 0;
    int clientWidth = 0, clientHeight = 0;
};
DisplayState &Display_State();

// What device creation and the display back-ends stand on; tests put a recording device here.
struct GraphicsPlatform {
    std::unique_ptr<IHostDevice> (*createDevice)(CHostWindow *window, uint32_t adapter, uint32_t behaviour,
                                                 const PresentParams &params, DeviceResult &result);
    std::string (*adapterDescription)(int display);
    int (*displayCount)();
    bool (*displayInfo)(int display, DisplayInfo &info);
    std::vector<DisplayModeInfo> (*displayModes)(int display);
    bool (*checkMultiSample)(uint32_t samples);
    void (*showMessage)(const char *text);
    void (*exitProcess)(int code);
};
GraphicsPlatform &Graphics_Platform(); // the real one until changed

bool GR_D3D_Init(CHostWindow *window, int width, int height, uint32_t flags);
bool Graphics_CreateDevice(CHostWindow *window, int width, int height, uint32_t flags);
void Display_EnumerateModes();
// Left to us: when the first adapter lists no 16- or 32-bit mode, the default adapter (null).
const DisplayModeRecord *Display_FindMode(int width, int height);
bool Display_Reset();
// The game's drawing size becomes the application size; the screen texture is made again at it.
void Display_SetApplicationSize(int width, int height);
bool Graphics_ResetDevice();
bool Graphics_LeaveFullscreen();
bool Display_ShowWindow();
void Display_SetAntialias(int samples);
void Display_SetVsync(bool on);
void Display_DetectManualClear();
bool Display_ShadersSupported();
void Graphics_ShowMessage(const char *text);
void Display_Free();
void Graphics_GetScreenSize(int &width, int &height);
void Graphics_ReleaseDevice();
inline void Graphics_Shutdown() {
    Graphics_ReleaseDevice();
}
inline void Display_InitStub() {}

// The frame cycle.
bool Graphics_StartFrame();
bool Graphics_EndFrame(bool present);
void Display_BeginFrame();
// Clears the colour of the back buffer (the current target) early in the frame.
void Display_ClearBackColour();
void Display_EndFrame();
bool Display_Present();
void Display_DrawScreenTexture();
void Display_GetLetterboxOffsets(int &x, int &y);

// Clear of the current target (colour ARGB, depth, stencil, all three buffers).
void Graphics_ClearAll(uint32_t colour, float depth, uint32_t stencil);

// The display back-ends of the builtins.
int Display_GetWidth();
int Display_GetHeight();
int Display_GetColourDepth();
int Display_GetFrequency();
bool Display_TestAll(int width, int height, int frequency, int depth);
bool Display_SetAll(int width, int height, int frequency, int depth);
bool Display_SetSize(int width, int height);
bool Display_SetFrequency(int frequency);
bool Display_SetColourDepth(int depth);
int Display_MouseGetX();
int Display_MouseGetY();
void Display_MouseSet(int x, int y);
