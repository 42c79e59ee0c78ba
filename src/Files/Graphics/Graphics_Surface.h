// Surfaces: script-visible render-target textures, bound as targets 0 to 3 on top of the
// render-target stack, drawn like images and read back.
#pragma once

#include <cstdint>
#include <memory>

class TBitmap;

struct SurfaceSlot {
    int32_t texture = -1; // texture-table index, -1 once freed
    int32_t width = 0;
    int32_t height = 0;
    bool exists = false;
};

// What target 0 replaced, restored by the reset.
struct SurfaceTargets {
    int32_t ids[4] = {-1, -1, -1, -1};
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0, viewAngle = 0;
    bool active = false; // a surface is a target (sprite drawing and the transforms read it)
};
extern SurfaceTargets g_SurfaceTargets;

int32_t Surface_Create(int32_t width, int32_t height); // -1 when the texture cannot be made
bool Surface_Exists(int32_t id);
int32_t Surface_GetWidth(int32_t id); // -1 for a missing surface, as the two below
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_Count();
bool Surface_SetTarget(int32_t id);
bool Surface_SetTargetExt(int32_t n, int32_t id);
bool Surface_ResetTarget();
bool Surface_TargetActive(); // a surface is bound as a render target
void Surface_Free(int32_t id);
void Surface_FreeAll();      // installed as Graphics_Hooks.freeAllSurfaces
void Surface_InstallHooks(); // the device reset frees every surface
// The texture flush: every surface is gone for scripts. Left to us: their textures stay in the
// texture table.
void Surface_ForgetAll();
void Surface_ClearTable(); // shutdown and tests, after Surface_FreeAll

// Drawing; a missing surface draws nothing. Angles in degrees.
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                           float alpha);
void Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, uint32_t colour, float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4, float alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                       float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                       float alpha);

// The rectangle's pixels as a 32-bit bitmap (sprites and backgrounds made from a surface).
std::unique_ptr<TBitmap> Surface_GrabPixels(int32_t id, int x, int y, int width, int height);

// The surface builtins and the draw_surface family, registered in the graphics family's order.
void Surface_RegisterBuiltins();
