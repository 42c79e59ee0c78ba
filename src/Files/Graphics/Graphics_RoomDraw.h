// Drawing the current room once a frame: the views that follow an instance move, then each
// enabled view (or the whole room) gets its port and projection and draws the backgrounds, the
// depth-ordered tiles, instances and particle systems, and the foregrounds; then the GUI pass
// and the cursor sprite.
#pragma once

#include <cstdint>

struct NativeTexture;

// What room drawing needs of sprites, backgrounds, surfaces and particle systems, which their
// layers install at start-up. An empty entry draws nothing (and names nothing that exists).
struct RoomDrawHooks {
    bool (*spriteExists)(int sprite) = nullptr;
    // The plain drawer: scale 1, angle 0, white, opaque.
    void (*drawSpriteSimple)(int sprite, int frame, float x, float y) = nullptr;
    void (*drawSprite)(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                       uint32_t blend, float alpha) = nullptr;
    bool (*backgroundExists)(int background) = nullptr;
    // Tiled over the visible rectangle (RoomDraw_VisibleRect) as the flags ask.
    void (*drawBackgroundTiled)(int background, float x, float y, float xscale, float yscale, bool htiled,
                                bool vtiled, uint32_t blend, float alpha) = nullptr;
    void (*drawBackgroundPart)(int background, int left, int top, int width, int height, float x, float y,
                               float xscale, float yscale, uint32_t blend, float alpha) = nullptr;
    // The surface's render-target texture, or null when it does not exist.
    NativeTexture *(*surfaceTexture)(int surface) = nullptr;
    // Automatically drawn particle systems: the greatest depth (-1e9 when none), the next lower
    // depth after one, and drawing every system at a depth.
    float (*particleTopDepth)() = nullptr;
    float (*particleNextDepth)(float depth) = nullptr;
    void (*particleDrawAtDepth)(float depth) = nullptr;
};
extern RoomDrawHooks RoomDraw_Hooks;

struct RoomRect {
    int32_t left, top, right, bottom;
};

// Installed as Run_Hooks.drawRoom.
void Room_Draw();
void Room_UpdateViews();
void Room_DrawRect(const RoomRect &rect);
void Room_DrawTilesInstances(const RoomRect &rect);
void Room_DrawInstancesParticles();
void Room_DrawInstances();
void Room_DrawGUI(const RoomRect &rect);
void View_ClearAllWrapper();

// Drawing state: the view being drawn (0 outside drawing) and its visible rectangle, which
// sprite culling reads.
int RoomDraw_ViewCurrent();
const RoomRect &RoomDraw_VisibleRect();
// The GUI size set for the GUI pass; negative for the window's own (the default).
void RoomDraw_SetGUISize(int width, int height);
void RoomDraw_GetGUISize(int32_t &width, int32_t &height); // as set: -1 for the window's own
