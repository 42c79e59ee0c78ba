// The lowest graphics layer: the device itself, the engine's render-state ids turned into device
// states through shadow values (only changes reach the device), the stage-0 combiner, and the
// render-target stack.
#pragma once

#include "Host/Host_Device.h"

#include <cstdint>

// The one device, or null before creation and after release.
extern IHostDevice *g_GraphicsDevice;

// What the graphics layers above install at start-up; an empty entry does nothing.
struct GraphicsHooks {
    void (*flush)() = nullptr;           // the primitive batcher's flush
    void (*endBatchFrame)() = nullptr;   // batcher buffers unlocked, rewound, stamped
    void (*freeAllSurfaces)() = nullptr; // Surface_FreeAll
    void (*clearTextureTable)() = nullptr;
    void (*clearTexture)() = nullptr;                   // no texture on the batcher's stage (Texture_Set -1)
    void (*resetView)(int width, int height) = nullptr; // world identity, viewport, view projection
    void (*initFrameStats)() = nullptr;                 // frame statistics and the debug font
    void (*freeDebugFont)() = nullptr;
    uint32_t (*windowColour)() = nullptr;                    // Window_GetColour, ARGB
    void (*setDrawingSize)(int width, int height) = nullptr; // Run_DrawingSize
    void (*setScreenSize)(int width, int height) = nullptr;  // Window_SetScreenSize
    void (*profilerStartFrame)() = nullptr;
    void (*profilerEndFrame)() = nullptr; // draws the frames-per-second overlay
    void (*profilerReportFps)() = nullptr;
    void (*advanceFrameTimer)() = nullptr;
    void (*beginOverlay)() = nullptr; // window-space overlay state
    void (*endOverlay)() = nullptr;
    bool (*showHiddenWindow)() = nullptr; // shows a still-hidden main window; true when it was hidden
    bool (*sizeableWindow)() = nullptr;   // the game's sizeable-window option
};
extern GraphicsHooks Graphics_Hooks;

inline void Graphics_Flush() {
    if (Graphics_Hooks.flush)
        Graphics_Hooks.flush();
}

// A texture the device can draw from and, when made as a target, draw into: its colour surface
// and its own depth-stencil surface.
struct NativeTexture {
    HostTexture texture = HostTexture::None;
    HostSurface colour = HostSurface::None;
    HostSurface depth = HostSurface::None;
    uint32_t width = 0, height = 0; // the device texture's full size
    uint32_t flags = 0;             // NativeTexture_* bits below
    int32_t format = 6;             // engine texture format id
    uint32_t levels = 1;
    uint8_t *system = nullptr;     // 16-byte aligned copy of the pixels, rows of width x bytes a pixel
    NativeTexture *next = nullptr; // every texture made, newest first
    // A render target's copy of itself, sampled while it is drawn into itself.
    HostTexture snapshot = HostTexture::None;
};
constexpr uint32_t NativeTexture_NeedsResolve = 1;
constexpr uint32_t NativeTexture_UsesSnapshot = 2; // bound as its snapshot (a render target's only)
constexpr uint32_t NativeTexture_DefaultPool = 8;
constexpr uint32_t NativeTexture_ManagedPool = 16;

// The list of every texture made, newest first.
NativeTexture *NativeTexture_List();
void NativeTexture_Link(NativeTexture *texture);

// A render-target texture with a depth-stencil surface of the same size; null on failure.
NativeTexture *NativeTexture_CreateTarget(uint32_t width, uint32_t height);
void NativeTexture_Free(NativeTexture *texture);

// Engine render-state ids 1 to 32 (see the cache); others do nothing.
void Graphics_SetRenderState(uint32_t id, uint32_t value);
// A device render state by number, below 211.
void Graphics_SetDeviceRenderState(uint32_t state, uint32_t value);
// Stage 0 to 7; id 0 mag filter, 1 min filter (non-zero point), 2 address u, 3 address v (non-zero
// clamp).
void Graphics_SetSamplerState(uint32_t stage, uint32_t id, uint32_t value);
// Forgets every shadow and sends the device defaults.
void Graphics_SetDefaultRenderStates();
void Graphics_SetTextureBlending(bool on);

// What the device layer remembers besides the shadows (read by the window-space overlay).
struct DeviceStateFlags {
    bool depthTest = false, fog = false, lighting = false;
    uint32_t rawCull = 0;
};
const DeviceStateFlags &Graphics_DeviceFlags();

// The render-target stack of 8 levels.
constexpr uint32_t RenderTargetStack_Levels = 8;
// Left to us: a push with all 8 levels in use (or without a device) is refused with false and
// changes nothing; callers never nest that deep.
bool Texture_PushRenderTargets();
bool Texture_PopRenderTargets();
void Texture_PopAllRenderTargets();
bool Texture_SetRenderTarget(uint32_t n, NativeTexture *texture);
uint32_t Texture_RenderTargetDepth();
// The device's simultaneous render targets (at most 4), read from the caps at creation.
void Graphics_SetSimultaneousTargets(uint32_t count);
uint32_t Graphics_SimultaneousTargets();
