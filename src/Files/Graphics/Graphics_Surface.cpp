// The surface table, surface targets on the render-target stack, and surface read-back.
#include "Files/Graphics/Graphics_Surface.h"

#include "Files/Graphics/Graphics_DeviceState.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_ReadBack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <vector>

// Binding state shared by every surface-target call: the surface id bound in each of the four
// slots (-1 when empty), the viewport and view saved by the first binding, and whether a surface
// level is on the render-target stack. Surface_ClearTable puts it back to its defaults.
SurfaceTargets g_SurfaceTargets;

namespace {

// Indexed by surface id. A freed surface keeps its slot with exists false, so other ids never
// move; only Surface_ClearTable shrinks the table.
std::vector<SurfaceSlot> g_surfaces;

// The single lookup used by every getter: negative, past-the-end or freed ids all give nullptr.
SurfaceSlot *Find(int32_t id) {
    if (id < 0 || static_cast<size_t>(id) >= g_surfaces.size() || !g_surfaces[size_t(id)].exists)
        return nullptr;
    return &g_surfaces[size_t(id)];
}

} // namespace

// Reuses the lowest freed slot first. With slots 0 and 2 alive and 1 freed, the new surface is id
// 1; with none freed, the table grows by one.
int32_t Surface_Create(int32_t width, int32_t height) {
    size_t id = 0;
    while (id < g_surfaces.size() && g_surfaces[id].exists)
        id++;
    if (id == g_surfaces.size())
        g_surfaces.push_back(SurfaceSlot());
    // A non-positive size never reaches Texture_Create. If the texture fails, a slot just appended
    // stays with exists false and is taken by a later create.
    const int texture = width > 0 && height > 0 ? Texture_Create(static_cast<uint32_t>(width),
                                                                 static_cast<uint32_t>(height), true)
                                                : -1;
    if (texture < 0)
        return -1;
    // The slot is filled only once a texture exists, so Find never returns a slot without one.
    g_surfaces[id] = {texture, width, height, true};
    return static_cast<int32_t>(id);
}

bool Surface_Exists(int32_t id) {
    return Find(id) != nullptr;
}

int32_t Surface_GetWidth(int32_t id) {
    const SurfaceSlot *s = Find(id);
    return s ? s->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
    const SurfaceSlot *s = Find(id);
    return s ? s->height : -1;
}

int32_t Surface_GetTexture(int32_t id) {
    const SurfaceSlot *s = Find(id);
    return s ? s->texture : -1;
}

// The table size, freed slots included, not the number of live surfaces.
int32_t Surface_Count() {
    return static_cast<int32_t>(g_surfaces.size());
}

bool Surface_SetTarget(int32_t id) {
    return Surface_SetTargetExt(0, id);
}

bool Surface_SetTargetExt(int32_t n, int32_t id) {
    if (n < 0 || n >= 4 || !g_GraphicsDevice)
        return false;
    // The flush comes first so that drawing still batched goes to the target that was current when
    // it was issued.
    Graphics_Flush();
    const SurfaceSlot *s = Find(id);
    if (!s)
        return false;
    // Binding the same surface to the same slot again does nothing more than the flush.
    if (g_SurfaceTargets.ids[n] == id)
        return true;
    NativeTexture *native = Texture_GetD3DTexture(s->texture);
    if (!native)
        return false;
    // A new target 0 replaces the old one: surface targets do not nest.
    if (n == 0 && g_SurfaceTargets.ids[0] >= 0)
        Surface_ResetTarget();
    // One stack level holds whatever the surfaces replaced: pushed by the first binding of any
    // slot, popped by the reset, so bindings of other slots never leave a level behind.
    const bool first = !g_SurfaceTargets.active;
    // The viewport and view are saved only when no surface level is on the stack yet, so a later
    // binding does not overwrite what the reset must restore.
    if (first) {
        const ViewportRect &port = Graphics_GetViewPort();
        const ViewProjection &view = Graphics_GetViewProjection();
        g_SurfaceTargets.viewportX = port.x;
        g_SurfaceTargets.viewportY = port.y;
        g_SurfaceTargets.viewportWidth = port.width;
        g_SurfaceTargets.viewportHeight = port.height;
        g_SurfaceTargets.viewX = view.x;
        g_SurfaceTargets.viewY = view.y;
        g_SurfaceTargets.viewWidth = view.width;
        g_SurfaceTargets.viewHeight = view.height;
        g_SurfaceTargets.viewAngle = view.angle;
        if (!Texture_PushRenderTargets())
            return false;
    }
    // On failure the level pushed just above is popped again, so the stack stays balanced and
    // active stays false.
    if (!Texture_SetRenderTarget(static_cast<uint32_t>(n), native)) {
        if (first)
            Texture_PopRenderTargets();
        return false;
    }
    // Only slot 0 sets the view and viewport to the surface. A 256x128 surface gets view (0, 0,
    // 256, 128) with angle 0 and viewport (0, 0, 256, 128).
    if (n == 0) {
        Graphics_SetViewProjection(0, 0, float(s->width), float(s->height), 0);
        Graphics_SetViewPort(0, 0, s->width, s->height);
    }
    g_SurfaceTargets.ids[n] = id;
    g_SurfaceTargets.active = true;
    return true;
}

bool Surface_TargetActive() {
    return g_SurfaceTargets.active;
}

bool Surface_ResetTarget() {
    // Without a surface target the level on top is the frame's own: popping it would send the
    // rest of the frame to the wrong target.
    if (!g_GraphicsDevice || !g_SurfaceTargets.active)
        return false;
    // Batched drawing must land on the surfaces before they are unbound.
    Graphics_Flush();
    // If the pop fails, the slots and the active flag are left as they were.
    if (!Texture_PopRenderTargets())
        return false;
    const SurfaceTargets &t = g_SurfaceTargets;
    Graphics_SetViewPort(t.viewportX, t.viewportY, t.viewportWidth, t.viewportHeight);
    Graphics_SetViewProjection(t.viewX, t.viewY, t.viewWidth, t.viewHeight, t.viewAngle);
    // One reset clears all four slots, since the single level held them all.
    for (int32_t &target : g_SurfaceTargets.ids)
        target = -1;
    g_SurfaceTargets.active = false;
    return true;
}

void Surface_Free(int32_t id) {
    SurfaceSlot *s = Find(id);
    if (!s)
        return;
    // Pending drawing may use this texture, so it is flushed before the texture goes.
    Graphics_Flush();
    // A surface bound in any slot ends every surface binding before its texture is deleted.
    for (int32_t target : g_SurfaceTargets.ids)
        if (target == id) {
            Surface_ResetTarget();
            break;
        }
    Texture_Delete(s->texture);
    s->texture = -1;
    // The id stays in the table as a free slot for Surface_Create to reuse.
    s->exists = false;
}

void Surface_FreeAll() {
    // Every index is passed, freed ones included: Find makes Surface_Free a no-op for those.
    for (size_t id = 0; id < g_surfaces.size(); id++)
        Surface_Free(static_cast<int32_t>(id));
}

void Surface_InstallHooks() {
    Graphics_Hooks.freeAllSurfaces = Surface_FreeAll;
}

// Only the flags change: the textures are neither deleted nor forgotten here.
void Surface_ForgetAll() {
    for (SurfaceSlot &s : g_surfaces)
        s.exists = false;
}

void Surface_ClearTable() {
    // The render-target stack is not popped here. Only the table and the saved state are reset.
    g_surfaces.clear();
    g_SurfaceTargets = SurfaceTargets();
}

std::unique_ptr<TBitmap> Surface_GrabPixels(int32_t id, int x, int y, int width, int height) {
    const SurfaceSlot *s = Find(id);
    // The size is checked by TBitmap before any read-back.
    if (!g_GraphicsDevice || !s || !Texture_Exists(s->texture) || !TBitmap::SizeAllowed(width, height))
        return nullptr;
    // The read buffer belongs to this function and is released once FromPixels has built the
    // bitmap from it.
    uint32_t *pixels = Texture_ReadPixels(Texture_GetD3DTexture(s->texture), x, y, width, height);
    if (!pixels)
        return nullptr;
    auto bitmap = TBitmap::FromPixels(pixels, width, height);
    MemoryManager::Free(pixels);
    return bitmap;
}
