// The small services around the frame: clears, the frame timer, screen grabs, reading one pixel,
// the textured-quad drawer and textures of the images built into the runner.
#pragma once

#include "Files/Graphics/Graphics_DeviceState.h"

#include <cstdint>
#include <memory>

class TBitmap;

// Flags: bit 0 target, bit 1 depth, bit 2 stencil. The colour is a script colour with alpha in
// the top byte (0xAABBGGRR).
void Graphics_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);

// What the manual clear needs of the shader layer: the current shader, and selecting one (null
// for none) with its uniforms applied. Empty entries do nothing.
struct ClearShaderHooks {
    void *(*current)() = nullptr;
    void (*select)(void *shader) = nullptr;
};
extern ClearShaderHooks Graphics_ClearShaderHooks;

struct FrameTimer {
    int64_t frequency = 1; // counter ticks a second
    int64_t lastTick = 0;
    int64_t delta = 0;
    double seconds = 0, milliseconds = 0;
    int64_t accumulator = 0;
    int32_t frames = 0, framesLastSecond = 0;
};
const FrameTimer &Graphics_FrameTimer();
// Left to us: the counter is the monotonic clock in nanoseconds (frequency 10^9); tests put
// their own in.
extern int64_t (*Graphics_TimerCounter)();
void Graphics_InitFrameStats(); // installed as Graphics_Hooks.initFrameStats
void Graphics_TickTimer();      // installed as Graphics_Hooks.advanceFrameTimer
void Graphics_FreeDebugFont();  // installed as Graphics_Hooks.freeDebugFont
NativeTexture *Graphics_DebugFont();

// The application rectangle's size, which grabs are clipped to (the runner installs it; the
// application size of the display until then).
extern void (*Graphics_ApplicationSize)(int &width, int &height);
// A 32-bit bitmap of the rectangle of the current target, or null when nothing of it is inside.
std::unique_ptr<TBitmap> Graphics_GrabScreen(int x, int y, int width, int height);
// 0xAABBGGRR; 0 when nothing could be read.
uint32_t Graphics_GetPixel(int x, int y);
// Reads w x h ARGB words at (x, y) of the current target into out (w words a row); false when
// the rectangle is not inside the target or the read fails.
bool Graphics_ReadTargetPixels(int x, int y, int width, int height, uint32_t *out);

void Graphics_DrawTexturedQuad(const NativeTexture *texture, float x0, float y0, float x1, float y1,
                               float tu0, float tv0, float tu1, float tv1, uint32_t colour);

// The built-in image table: a 32-bit count, then per image a 32-bit size and a 32-bit offset
// from the table's start. The table must outlive its use.
void Graphics_SetEmbeddedImages(const void *table, size_t bytes);
// A texture of the n-th image, or null (freed with NativeTexture_Free).
NativeTexture *Graphics_CreateEmbeddedTexture(int n);
// A texture of encoded PNG, JPEG or GIF bytes; null when they do not decode.
NativeTexture *Graphics_CreateTextureFromImage(const void *data, size_t bytes);

// Installs the hooks above into Graphics_Hooks (with the batcher's and the view's); the device
// release then also frees the batcher's pool.
void Graphics_InstallFrameHooks();
