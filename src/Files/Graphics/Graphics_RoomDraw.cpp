// Room drawing per view.
#include "Files/Graphics/Graphics_RoomDraw.h"

#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_DeviceState.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>

// Sprite, background, particle and surface callbacks. Each one is tested before use; a missing
// hook draws nothing, and a missing particle hook reports no particles.
RoomDrawHooks RoomDraw_Hooks;

namespace {

// Follow values at or above this are looked up as instance ids. Lower values are taken as object
// indices.
constexpr int32_t kFirstInstanceId = 100000;
// The particle loops stop once the depth they are given falls to kParticlesLeft or below.
// kNoParticles is what a missing hook reports.
constexpr float kNoParticles = -1e9f;
constexpr float kParticlesLeft = -1e8f; // systems above this depth are still to draw
constexpr float kBackgroundDepth = 12000, kForegroundDepth = -12000, kAfterDepth = -13000;
// In 3D mode, instance and tile depths are capped here, below kBackgroundDepth, so nothing is
// placed behind the backgrounds.
constexpr float kMaxInstanceDepth = 11000;

// The view being drawn, published through RoomDraw_ViewCurrent. It goes back to 0 when Room_Draw
// ends.
int g_viewCurrent = 0;
RoomRect g_visible{0, 0, 0, 0};
// A negative size means unset; Room_Draw then uses the window size for the GUI pass.
int g_guiWidth = -1, g_guiHeight = -1;

// Drawing also needs visibility. Live, used for following, ignores visibility.
bool Drawable(const CInstance *instance) {
    return instance->visible != 0 && instance->markedForDeletion == 0 && instance->deactivated == 0;
}

bool Live(const CInstance *instance) {
    return instance->markedForDeletion == 0 && instance->deactivated == 0;
}

bool SpriteExists(int sprite) {
    return RoomDraw_Hooks.spriteExists && RoomDraw_Hooks.spriteExists(sprite);
}

bool BackgroundExists(int background) {
    return RoomDraw_Hooks.backgroundExists && RoomDraw_Hooks.backgroundExists(background);
}

float ParticleTop() {
    return RoomDraw_Hooks.particleTopDepth ? RoomDraw_Hooks.particleTopDepth() : kNoParticles;
}

// Draws every system at depth p and returns the next lower depth.
float DrawParticlesAt(float p) {
    if (RoomDraw_Hooks.particleDrawAtDepth)
        RoomDraw_Hooks.particleDrawAtDepth(p);
    return RoomDraw_Hooks.particleNextDepth ? RoomDraw_Hooks.particleNextDepth(p) : kNoParticles;
}

void SetItemDepth(float depth) {
    // Depth is passed on only in 3D mode; 2D drawing keeps the order of the calls.
    if (Graphics_Get3DMode())
        Graphics_SetDepth(std::min(depth, kMaxInstanceDepth));
}

// The Draw event when the object has one, else the instance's sprite.
void DrawInstance(CInstance *instance, bool roundFrame) {
    SetItemDepth(instance->depth);
    const CObject *object = Object_Data(instance->objectIndex);
    if (object && object->HasEventInherited(kEventDraw, 0)) {
        PerformEvent_Instance(instance, instance, kEventDraw, 0);
        return;
    }
    if (!SpriteExists(instance->spriteIndex))
        return;
    const CInstance &i = *instance;
    if (i.imageXScale == 1 && i.imageYScale == 1 && i.imageAngle == 0 && i.imageBlend == 0xFFFFFF &&
        i.imageAlpha == 1) {
        int frame = roundFrame ? Real_RoundInt32(i.imageIndex) : Real_TruncInt32(i.imageIndex);
        if (RoomDraw_Hooks.drawSpriteSimple)
            RoomDraw_Hooks.drawSpriteSimple(i.spriteIndex, frame, i.x, i.y);
    } else if (RoomDraw_Hooks.drawSprite) {
        RoomDraw_Hooks.drawSprite(i.spriteIndex, Real_TruncInt32(i.imageIndex), i.x, i.y, i.imageXScale,
                                  i.imageYScale, i.imageAngle, i.imageBlend, i.imageAlpha);
    }
}

void DrawTile(const RoomTile &tile) {
    SetItemDepth(tile.depth);
    if (RoomDraw_Hooks.drawBackgroundPart && BackgroundExists(tile.background))
        RoomDraw_Hooks.drawBackgroundPart(tile.background, tile.left, tile.top, tile.width, tile.height,
                                          tile.x, tile.y, tile.xscale, tile.yscale, tile.blend, tile.alpha);
}

void DrawBackgrounds(const CRoom &room, bool foreground) {
    // Draws in array order the visible backgrounds whose foreground flag matches and whose
    // resource exists.
    for (const RoomBackground &b : room.backgrounds)
        if (b.visible && b.foreground == foreground && BackgroundExists(b.index) &&
            RoomDraw_Hooks.drawBackgroundTiled)
            RoomDraw_Hooks.drawBackgroundTiled(b.index, b.x, b.y, b.xscale, b.yscale, b.htiled, b.vtiled,
                                               b.blend, b.alpha);
}

// The previous drawable instance before `from` (exclusive) walking towards the head.
CInstance *PreviousDrawable(CInstance *from) {
    while (from && !Drawable(from))
        from = from->prev;
    return from;
}

// The followed instance of a view: an id, or the first live instance of an object.
CInstance *FollowTarget(int32_t followed) {
    if (followed >= kFirstInstanceId) {
        CInstance *instance = Instance_Find(followed);
        return instance && Live(instance) ? instance : nullptr;
    }
    CObject *object = Object_Data(followed);
    if (!object)
        return nullptr;
    for (SLinkedListNode<CInstance> *node = object->AllInstances().Head(); node; node = node->next)
        if (node->value && Live(node->value))
            return node->value;
    return nullptr;
}

// One axis of following: the view position that keeps the target inside the border.
int32_t Follow(int32_t view, int32_t size, int32_t border, int32_t target) {
    // When both borders fit, the view moves just enough to keep the target `border` pixels inside.
    // For example, view 100, size 300, border 50 and target 120 give 70, because 120 - 50 < 100.
    // If the borders do not fit, the view is centred on the target.
    if (2 * border < size) {
        if (target - border < view)
            return target - border;
        if (target + border > view + size)
            return target + border - size;
        return view;
    }
    return target - size / 2;
}

int32_t LimitSpeed(int32_t now, int32_t previous, int32_t speed) {
    // A negative speed means no limit. Otherwise the view moves at most `speed` per update; for
    // example, previous 0, speed 5 and wanted 70 give 5.
    if (speed < 0)
        return now;
    return std::clamp(now, previous - speed, previous + speed);
}

void SetPortAndProjection(const RoomView &v, float scaleX, float scaleY) {
    // Port coordinates are scaled to the window and truncated; the view rectangle feeds the
    // projection unscaled.
    Graphics_SetViewPort(Real_TruncInt32(v.xport * scaleX), Real_TruncInt32(v.yport * scaleY),
                         Real_TruncInt32(v.wport * scaleX), Real_TruncInt32(v.hport * scaleY));
    Graphics_SetViewProjection(static_cast<float>(v.xview), static_cast<float>(v.yview),
                               static_cast<float>(v.wview), static_cast<float>(v.hview), v.angle);
}

RoomRect VisibleRect(const RoomView &v) {
    // A rotated view grows each side by half the other dimension. For example, a 200 × 100 view at
    // 0,0 covers -50,-100 to 250,200, enough to hold anything the rotation can bring into sight.
    if (std::fabs(v.angle) < 0.001f)
        return {v.xview, v.yview, v.xview + v.wview, v.yview + v.hview};
    return {v.xview - v.hview / 2, v.yview - v.wview / 2, v.xview + v.wview + v.hview / 2,
            v.yview + v.wview / 2 + v.hview};
}

void WindowPortAndProjection(float width, float height) {
    // The port is always the whole window, and the projection of the given size is stretched onto
    // it.
    Graphics_SetViewPort(0, 0, Window_GetWidth(), Window_GetHeight());
    Graphics_SetViewProjection(0, 0, width, height, 0);
}

bool TilesSorted(const std::vector<RoomTile> &tiles) {
    // Tiles are kept in descending depth. Sorting happens only when this check finds them out of
    // order.
    return std::is_sorted(tiles.begin(), tiles.end(),
                          [](const RoomTile &a, const RoomTile &b) { return a.depth > b.depth; });
}

} // namespace

int RoomDraw_ViewCurrent() {
    return g_viewCurrent;
}

const RoomRect &RoomDraw_VisibleRect() {
    return g_visible;
}

void RoomDraw_SetGUISize(int width, int height) {
    g_guiWidth = width;
    g_guiHeight = height;
}

void RoomDraw_GetGUISize(int32_t &width, int32_t &height) {
    width = g_guiWidth;
    height = g_guiHeight;
}

void View_ClearAllWrapper() {
    View_ClearAll();
}

void Room_UpdateViews() {
    if (!Run_Room)
        return;
    CRoom &room = *Run_Room;
    // With views disabled, every view slot is cleared and the port scales are left untouched.
    if (!room.viewsEnabled) {
        for (int i = 0; i < kRoomViewCount; i++)
            View_Clear(i);
        return;
    }
    for (RoomView &v : room.views) {
        if (!v.visible || v.objectFollowed < 0)
            continue;
        CInstance *target = FollowTarget(v.objectFollowed);
        if (!target)
            continue;
        // Brings a stale bounding box up to date before the view follows the target's rounded
        // position.
        if (target->bboxDirty)
            target->Compute_BoundingBox();
        int32_t ix = Real_RoundInt32(target->x), iy = Real_RoundInt32(target->y);
        int32_t previousX = v.xview, previousY = v.yview;
        int32_t x = Follow(v.xview, v.wview, v.hborder, ix);
        int32_t y = Follow(v.yview, v.hview, v.vborder, iy);
        // Clamped to 0 first and then to the room's far edge. A view wider than the room therefore
        // ends at room.width - wview, which is negative.
        x = std::max(x, 0);
        y = std::max(y, 0);
        if (x + v.wview > room.width)
            x = room.width - v.wview;
        if (y + v.hview > room.height)
            y = room.height - v.hview;
        // The speed limit comes after clamping and is measured from the position before this
        // update.
        v.xview = LimitSpeed(x, previousX, v.hspeed);
        v.yview = LimitSpeed(y, previousY, v.vspeed);
    }
    // The ports' reach from the frame's corner, as the room's drawing size is taken: a frame of
    // that size draws each port where it lies, and one of another size scales them all to fit.
    int32_t right = 8, bottom = 8;
    bool shown = false;
    for (int i = 0; i < kRoomViewCount; i++) {
        // Every slot is cleared, and only the visible views are set again.
        View_Clear(i);
        const RoomView &v = room.views[i];
        if (!v.visible)
            continue;
        View_Set(i, float(v.xport), float(v.yport), float(v.wport), float(v.hport), float(v.xview),
                 float(v.yview), float(v.wview), float(v.hview), v.angle, v.surface);
        right = std::max(right, v.xport + v.wport);
        bottom = std::max(bottom, v.yport + v.hport);
        shown = true;
    }
    // Left to us: with no enabled view the scales stay as they were.
    if (!shown)
        return;
    WindowState &w = Window_State();
    // For example, a 1280-wide window whose ports reach 640 gives a horizontal scale of 2.
    w.portScaleX = float(Window_GetWidth()) / float(right);
    w.portScaleY = float(Window_GetHeight()) / float(bottom);
}

void Room_Draw() {
    if (!Run_Room)
        return;
    CRoom &room = *Run_Room;
    Room_UpdateViews();
    // Room_DrawTilesInstances merges in descending depth, so the tiles must be sorted first.
    if (!TilesSorted(room.tiles))
        room.SortTiles();
    int windowWidth = Window_GetWidth(), windowHeight = Window_GetHeight();
    WindowState &w = Window_State();

    if (room.viewsEnabled) {
        // Clears the whole window to its colour before any view draws into its own port.
        if (room.secondFlag) {
            Graphics_SetViewPort(0, 0, windowWidth, windowHeight);
            Graphics_Clear(w.colour, 1.0f, 0, 7);
        }
        for (int i = 0; i < kRoomViewCount; i++) {
            g_viewCurrent = i;
            const RoomView &v = room.views[i];
            if (!v.visible)
                continue;
            float scaleX = w.portScaleX, scaleY = w.portScaleY;
            bool onSurface = false;
            if (v.surface != -1) {
                // The flush sends queued primitives to the previous target before the switch. If
                // there is no texture, or the push fails, the view draws to the screen with the
                // window scales.
                Graphics_Flush();
                NativeTexture *texture =
                    RoomDraw_Hooks.surfaceTexture ? RoomDraw_Hooks.surfaceTexture(v.surface) : nullptr;
                if (texture && Texture_PushRenderTargets()) {
                    Texture_SetRenderTarget(0, texture);
                    onSurface = true;
                    // On a surface the port is taken in surface pixels, unscaled.
                    scaleX = scaleY = 1;
                }
            }
            SetPortAndProjection(v, scaleX, scaleY);
            Room_DrawRect(VisibleRect(v));
            if (onSurface) {
                Graphics_Flush();
                Texture_PopRenderTargets();
            }
        }
        Graphics_Flush();
        WindowPortAndProjection(float(windowWidth), float(windowHeight));
        // After the views, the visible rectangle becomes the whole window, which is what later
        // queries see during the GUI pass.
        g_visible = {0, 0, windowWidth, windowHeight};
    } else {
        g_viewCurrent = 0;
        Graphics_Flush();
        // With no views, a projection of the room's size is stretched over the whole window.
        WindowPortAndProjection(float(room.width), float(room.height));
        Room_DrawRect({0, 0, room.width, room.height});
    }

    int guiWidth = g_guiWidth < 0 ? windowWidth : g_guiWidth;
    int guiHeight = g_guiHeight < 0 ? windowHeight : g_guiHeight;
    WindowPortAndProjection(float(guiWidth), float(guiHeight));
    Room_DrawGUI({0, 0, guiWidth, guiHeight});

    // The cursor sprite is drawn at the mouse position in GUI coordinates, and the step count is
    // passed as its frame.
    int32_t cursor = Run_Variables.cursorSprite;
    if (SpriteExists(cursor) && RoomDraw_Hooks.drawSprite) {
        int x, y;
        Window_MouseToGUI(Window_GetMouseX(), Window_GetMouseY(), x, y);
        RoomDraw_Hooks.drawSprite(cursor, static_cast<int>(Run_StepCount), float(x), float(y), 1, 1, 0,
                                  0xFFFFFF, 1);
    }
    g_viewCurrent = 0;
}

void Room_DrawRect(const RoomRect &rect) {
    if (!Run_Room)
        return;
    const CRoom &room = *Run_Room;
    g_visible = rect;
    // In 3D mode the depth buffer is cleared for every rectangle, that is, for every view.
    if (Graphics_Get3DMode())
        Graphics_ClearDepth3D();
    // The room colour is drawn fully opaque, whatever high byte it holds.
    if (room.showColour)
        Graphics_Clear(0xFF000000u | (room.colour & 0xFFFFFFu), 1.0f, 0, 7);
    Graphics_SetDepth(kBackgroundDepth);
    DrawBackgrounds(room, false);

    bool tiles = !room.tiles.empty();
    bool instances = room.active.head != nullptr;
    // Tiles, or the lack of any instance, take the general merge. Instances with particles take
    // the instance and particle merge, and instances alone take the plain walk. Only the second of
    // these rounds frame indices.
    if (tiles || !instances)
        Room_DrawTilesInstances(rect);
    else if (ParticleTop() > kNoParticles)
        Room_DrawInstancesParticles();
    else
        Room_DrawInstances();

    Graphics_SetDepth(kForegroundDepth);
    DrawBackgrounds(room, true);
    Graphics_SetDepth(kAfterDepth);
}

void Room_DrawInstances() {
    if (!Run_Room)
        return;
    // Walks from tail to head, drawing each drawable instance.
    for (CInstance *i = PreviousDrawable(Run_Room->active.tail); i; i = PreviousDrawable(i->prev))
        DrawInstance(i, false);
}

void Room_DrawInstancesParticles() {
    if (!Run_Room)
        return;
    float p = ParticleTop();
    for (CInstance *i = PreviousDrawable(Run_Room->active.tail); i; i = PreviousDrawable(i->prev)) {
        // The comparison is strict, so at equal depth the instance is drawn before the particle
        // systems. Any systems still left are drawn after the last instance.
        while (p > i->depth && p > kParticlesLeft)
            p = DrawParticlesAt(p);
        DrawInstance(i, true);
    }
    while (p > kParticlesLeft)
        p = DrawParticlesAt(p);
}

// Greatest depth first; at equal depth instances, then particle systems, then tiles.
void Room_DrawTilesInstances(const RoomRect &) {
    if (!Run_Room)
        return;
    CRoom &room = *Run_Room;
    CInstance *instance = PreviousDrawable(room.active.tail);
    size_t tile = 0;
    auto nextTile = [&room](size_t t) {
        while (t < room.tiles.size() && !room.tiles[t].visible)
            t++;
        return t;
    };
    tile = nextTile(tile);
    float p = ParticleTop();
    for (;;) {
        bool hasInstance = instance != nullptr,
             hasTile = tile<room.tiles.size(), hasParticles = p> kParticlesLeft;
        if (!hasInstance && !hasTile && !hasParticles)
            break;
        float di = hasInstance ? instance->depth : 0, dt = hasTile ? room.tiles[tile].depth : 0;
        // An instance goes first unless particles or a tile are strictly deeper. Particles beat a
        // tile at equal depth because of p >= dt.
        if (hasInstance && !(hasParticles && p > di) && !(hasTile && dt > di)) {
            CInstance *drawn = instance;
            // The next instance is fetched before the Draw event runs.
            instance = PreviousDrawable(instance->prev);
            DrawInstance(drawn, false);
        } else if (hasParticles && (!hasTile || p >= dt)) {
            // Particle systems get their depth like any other item.
            SetItemDepth(p);
            p = DrawParticlesAt(p);
        } else {
            // The tile is copied: a Draw event drawn earlier may have changed the array.
            RoomTile drawn = room.tiles[tile];
            tile = nextTile(tile + 1);
            DrawTile(drawn);
        }
    }
}

void Room_DrawGUI(const RoomRect &) {
    if (!Run_Room)
        return;
    // Most games have no Draw GUI event: a look at the objects saves a walk over every instance.
    bool any = false;
    // Stops at the first object with an inherited Draw GUI event, number 64 of the Draw event.
    for (int index = 0; index < Object_Count && !any; index++)
        if (const CObject *object = Object_Data(index))
            any = object->HasEventInherited(kEventDraw, 64);
    if (!any)
        return;
    // Uses the same tail-to-head order as the other passes, and only drawable instances get the
    // GUI event.
    for (CInstance *i = PreviousDrawable(Run_Room->active.tail); i; i = PreviousDrawable(i->prev)) {
        const CObject *object = Object_Data(i->objectIndex);
        if (object && object->HasEventInherited(kEventDraw, 64))
            PerformEvent_Instance(i, i, kEventDraw, 64);
    }
}
