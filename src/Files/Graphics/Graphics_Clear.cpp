/*
 * Frame services over the device layer: clears, the frame timer, pixel reads and screen grabs, a
 * direct textured-quad draw, and textures from encoded images or the built-in table. The entries
 * that clear or read call Graphics_Flush first, so batched draws land before them. A clear uses
 * the device's own clear unless the display asks for a manual one. A manual clear draws a
 * clip-space quad into each bound target, then puts back the matrices, render states and shader.
 * The timer and debug font are module state, reset by Graphics_InitFrameStats and driven through
 * the hooks that Graphics_InstallFrameHooks installs.
 */
#include "Files/Graphics/Graphics_Clear.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Platform/Platform_Bitmap.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

ClearShaderHooks Graphics_ClearShaderHooks;

namespace {

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DisplayApplicationSize(int &width, int &height) {
    width = Display_State().appWidth;
    height = Display_State().appHeight;
}

FrameTimer g_timer;
NativeTexture *g_debugFont = nullptr;
const uint8_t *g_images = nullptr;
size_t g_imagesBytes = 0;

// Swaps bytes 0 and 2 and keeps alpha and green, which turns 0xAABBGGRR into ARGB and back; for
// example 0x80112233 becomes 0x80332211.
uint32_t SwapRedBlue(uint32_t c) {
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

uint32_t ReadWord(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Clears by drawing a full-screen quad in clip space that carries the colour and depth, under
// identity matrices and fixed states. Matrices, render states and shader are saved first and put
// back last, and each surface a Get call returned is released once.
void ManualClear(uint32_t argb, float depth, uint32_t flags) {
    IHostDevice &d = *g_GraphicsDevice;
    uint32_t n = std::max(Graphics_SimultaneousTargets(), 1u);
    std::vector<HostSurface> targets;
    for (uint32_t i = 0; i < n; i++) {
        HostSurface s = HostSurface::None;
        if (d.GetRenderTarget(i, s) == DeviceResult::Ok && s != HostSurface::None)
            targets.push_back(s);
    }
    HostSurface depthSurface = HostSurface::None;
    d.GetDepthStencilSurface(depthSurface);

    Matrix world, view, projection;
    Graphics_GetMatrix(Matrix_World, world);
    Graphics_GetMatrix(Matrix_View, view);
    Graphics_GetMatrix(Matrix_Projection, projection);
    g_RenderStates.Save();
    void *shader = Graphics_ClearShaderHooks.current ? Graphics_ClearShaderHooks.current() : nullptr;
    if (Graphics_ClearShaderHooks.select)
        Graphics_ClearShaderHooks.select(nullptr);

    g_RenderStates.SetRenderState(1, 1);
    g_RenderStates.SetRenderState(9, 8);
    g_RenderStates.SetRenderState(12, 0);
    g_RenderStates.SetRenderState(5, 0);
    g_RenderStates.SetRenderState(21, 0);
    g_RenderStates.SetRenderState(8, 0);
    g_RenderStates.SetRenderState(24, (flags & ClearFlags::Target) ? 15 : 0);
    g_RenderStates.SetRenderState(4, (flags & ClearFlags::ZBuffer) ? 1 : 0);

    Graphics_SetHalfPixel(false);
    Matrix identity;
    Matrix_Identity(identity);
    Graphics_SetMatrix(Matrix_World, identity);
    Graphics_SetMatrix(Matrix_View, identity);
    Graphics_SetMatrix(Matrix_Projection, identity);

    // With one target the quad goes straight into the current binding. With several, each is drawn
    // alone in slot 0, so the binding is pushed and the other slots emptied first, then popped
    // afterwards.
    bool several = targets.size() > 1;
    if (several) {
        Texture_PushRenderTargets();
        for (uint32_t i = 1; i < n; i++)
            d.SetRenderTarget(i, HostSurface::None);
    }
    for (size_t i = 0; i < targets.size(); i++) {
        if (several) {
            d.SetRenderTarget(0, targets[i]);
            // Only the first pass has the depth surface, so depth is written once rather than once
            // per target.
            d.SetDepthStencilSurface(i == 0 ? depthSurface : HostSurface::None);
        }
        auto *v = static_cast<BatchVertex16 *>(
            Graphics_AllocVerts(kBatchTriangleStrip, nullptr, sizeof(BatchVertex16), 4));
        if (v) {
            v[0] = {-1, -1, depth, argb};
            v[1] = {-1, 1, depth, argb};
            v[2] = {1, -1, depth, argb};
            v[3] = {1, 1, depth, argb};
        }
        Graphics_BatchFlush();
    }
    if (several)
        Texture_PopRenderTargets();
    for (HostSurface s : targets)
        d.Release(s);
    if (depthSurface != HostSurface::None)
        d.Release(depthSurface);
    g_RenderStates.Restore();
    Graphics_SetMatrix(Matrix_World, world);
    Graphics_SetMatrix(Matrix_View, view);
    // The stored projection already carries the shift: put it back as it was.
    Graphics_SetHalfPixel(false);
    Graphics_SetMatrix(Matrix_Projection, projection);
    if (Graphics_ClearShaderHooks.select)
        Graphics_ClearShaderHooks.select(shader);
    // Half-pixel ends on after every manual clear, whatever it was on entry.
    Graphics_SetHalfPixel(true);
}

} // namespace

// Graphics_InitFrameStats hard-codes the frequency 10^9, so a replacement counter must count
// nanoseconds for the seconds and milliseconds to come out right.
int64_t (*Graphics_TimerCounter)() = SteadyNanoseconds;
void (*Graphics_ApplicationSize)(int &width, int &height) = DisplayApplicationSize;

// Does nothing without a device or with no flag bits. The colour is swapped to device ARGB. The
// device clear uses only flag bits 0 to 2, with depth 1 and stencil 0; the given depth reaches
// only the manual clear, and the given stencil reaches neither path.
void Graphics_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
    if (!g_GraphicsDevice || flags == 0)
        return;
    Graphics_Flush();
    uint32_t argb = SwapRedBlue(colour);
    if (!Display_State().manualClear[0]) {
        (void)depth, (void)stencil;
        g_GraphicsDevice->Clear(flags & 7, argb, 1.0f, 0);
        return;
    }
    ManualClear(argb, depth, flags);
}

const FrameTimer &Graphics_FrameTimer() {
    return g_timer;
}

// The old font is freed first, so if font.png is missing or empty the debug font stays null. The
// timer restarts from the current count, so the first tick measures from here.
void Graphics_InitFrameStats() {
    Display_State().frameDepth = 0;
    if (Graphics_Hooks.profilerStartFrame)
        Graphics_Hooks.profilerStartFrame();
    g_timer = FrameTimer();
    g_timer.frequency = 1000000000;
    g_timer.lastTick = Graphics_TimerCounter();
    Graphics_FreeDebugFont();
    if (std::FILE *f = std::fopen("font.png", "rb")) {
        std::vector<uint8_t> bytes;
        uint8_t chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(f);
        g_debugFont = Graphics_CreateTextureFromImage(bytes.data(), bytes.size());
    }
}

// Delta is the ticks since the last call, converted to seconds and milliseconds: with frequency
// 10^9 and a delta of 16,666,667, seconds is about 0.0167 and milliseconds about 16.67. The
// accumulator collects deltas. Once it is strictly greater than one second of ticks,
// framesLastSecond takes the frame count and the excess carries over, so at a steady 60 frames a
// second it reads about 60.
void Graphics_TickTimer() {
    int64_t now = Graphics_TimerCounter();
    FrameTimer &t = g_timer;
    t.delta = now - t.lastTick;
    t.seconds = static_cast<double>(t.delta) / static_cast<double>(t.frequency);
    t.milliseconds = 1000.0 / static_cast<double>(t.frequency) * static_cast<double>(t.delta);
    t.lastTick = now;
    t.accumulator += t.delta;
    t.frames++;
    if (t.accumulator > t.frequency) {
        t.accumulator -= t.frequency;
        t.framesLastSecond = t.frames;
        t.frames = 0;
    }
}

void Graphics_FreeDebugFont() {
    Texture_Free(g_debugFont);
    g_debugFont = nullptr;
    Overlay_FreeFont(); // the overlay's font goes with the device as well
}

NativeTexture *Graphics_DebugFont() {
    return g_debugFont;
}

// Flushes so that pending draws are in the target, then locks the rectangle read-only and copies
// it row by row, because the locked pitch may be wider than width×4 bytes. Once obtained, the
// target is released whether the read succeeds or not. out must hold width×height words.
bool Graphics_ReadTargetPixels(int x, int y, int width, int height, uint32_t *out) {
    if (!g_GraphicsDevice || width <= 0 || height <= 0)
        return false;
    Graphics_Flush();
    IHostDevice &d = *g_GraphicsDevice;
    HostSurface target = HostSurface::None;
    if (d.GetRenderTarget(0, target) != DeviceResult::Ok || target == HostSurface::None)
        return false;
    DeviceRect rect{x, y, x + width, y + height};
    LockedRect locked{};
    bool ok = d.LockSurface(target, &rect, LockFlags::ReadOnly, locked) == DeviceResult::Ok && locked.bits;
    if (ok) {
        for (int row = 0; row < height; row++)
            std::memcpy(out + static_cast<size_t>(row) * width,
                        static_cast<const uint8_t *>(locked.bits) + static_cast<size_t>(row) * locked.pitch,
                        static_cast<size_t>(width) * 4);
        d.UnlockSurface(target);
    }
    d.Release(target);
    return ok;
}

// Clips to the application rectangle. A negative x or y moves to 0 without shrinking the size: x
// -10 with width 100 in a 640-wide application reads columns 0 to 99. An overhang is cut: x 600
// with width 100 gives width 40. If nothing is left inside, the result is null.
std::unique_ptr<TBitmap> Graphics_GrabScreen(int x, int y, int width, int height) {
    int boundWidth = 0, boundHeight = 0;
    Graphics_ApplicationSize(boundWidth, boundHeight);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x + width > boundWidth)
        width = boundWidth - x;
    if (y + height > boundHeight)
        height = boundHeight - y;
    if (width <= 0 || height <= 0)
        return nullptr;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    if (!Graphics_ReadTargetPixels(x, y, width, height, pixels.data()))
        return nullptr;
    return TBitmap::FromPixels(pixels.data(), width, height);
}

uint32_t Graphics_GetPixel(int x, int y) {
    const DisplayState &s = Display_State();
    if (x < 0 || y < 0 || x >= s.screenWidth || y >= s.screenHeight)
        return 0;
    uint32_t argb = 0;
    if (!Graphics_ReadTargetPixels(x, y, 1, 1, &argb))
        return 0;
    return SwapRedBlue(argb);
}

// Draws at once through the device rather than the batcher. Four 24-byte vertices at depth 0 form
// a two-triangle fan, in order round the rectangle from (x0, y0), each with its texture coordinate
// and the colour. A null texture unbinds stage 0, and the vertex format is recorded with
// Graphics_SetLastFVF after the draw.
void Graphics_DrawTexturedQuad(const NativeTexture *texture, float x0, float y0, float x1, float y1,
                               float tu0, float tv0, float tu1, float tv1, uint32_t colour) {
    if (!g_GraphicsDevice)
        return;
    const BatchVertex24 quad[4] = {{x0, y0, 0, colour, tu0, tv0},
                                   {x1, y0, 0, colour, tu1, tv0},
                                   {x1, y1, 0, colour, tu1, tv1},
                                   {x0, y1, 0, colour, tu0, tv1}};
    IHostDevice &d = *g_GraphicsDevice;
    d.SetTexture(0, texture ? texture->texture : HostTexture::None);
    uint32_t fvf = VertexFVF::Xyz | VertexFVF::Diffuse | VertexFVF::Tex1;
    d.SetFVF(fvf);
    d.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(BatchVertex24));
    Graphics_SetLastFVF(fvf);
}

void Graphics_SetEmbeddedImages(const void *table, size_t bytes) {
    g_images = static_cast<const uint8_t *>(table);
    g_imagesBytes = table ? bytes : 0;
}

NativeTexture *Graphics_CreateTextureFromImage(const void *data, size_t bytes) {
    if (!g_GraphicsDevice || !data || bytes == 0)
        return nullptr;
    NativeTexture *t = NativeTexture_CreateFromImage(data, bytes, nullptr, 6);
    if (t && t->texture == HostTexture::None) {
        Texture_Free(t);
        return nullptr;
    }
    return t;
}

// Left to us: an image whose size or offset runs past the end of the table gives no texture.
NativeTexture *Graphics_CreateEmbeddedTexture(int n) {
    // Entry n counts from 0: its size is at byte 4 + 8n and its offset at 8 + 8n. So n 2 reads
    // bytes 20 and 24 and needs a table of at least 28 bytes. A negative n, one not below the
    // count, or a table too short for the entry gives null.
    if (!g_images || g_imagesBytes < 4 || n < 0)
        return Graphics_CreateTextureFromImage(nullptr, 0);
    uint32_t count = ReadWord(g_images);
    if (static_cast<uint32_t>(n) >= count || 4 + (static_cast<size_t>(n) + 1) * 8 > g_imagesBytes)
        return Graphics_CreateTextureFromImage(nullptr, 0);
    uint32_t size = ReadWord(g_images + 4 + static_cast<size_t>(n) * 8);
    uint32_t offset = ReadWord(g_images + 8 + static_cast<size_t>(n) * 8);
    // Comparing size with bytes minus offset, once offset is known not to exceed bytes, cannot
    // overflow the way offset + size could.
    if (offset > g_imagesBytes || size > g_imagesBytes - offset)
        return nullptr;
    return Graphics_CreateTextureFromImage(g_images + offset, size);
}

void Graphics_InstallFrameHooks() {
    Graphics_BatcherInstall();
    Graphics_Hooks.resetView = Graphics_ResetView;
    Graphics_Hooks.initFrameStats = Graphics_InitFrameStats;
    Graphics_Hooks.advanceFrameTimer = Graphics_TickTimer;
    // Called by the device release while the device still lives: the pool's buffers go with it.
    Graphics_Hooks.freeDebugFont = [] {
        Graphics_FreeDebugFont();
        Graphics_BatcherRelease();
    };
}
