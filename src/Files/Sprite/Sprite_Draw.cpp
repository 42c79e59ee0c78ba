// Drawing a sprite's frames through the texture page and texture drawers.
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <algorithm>
#include <cmath>

namespace {

// The drawers take radians: 90 degrees gives about 1.5708.
float Radians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}

bool ScriptOrtho() {
    return Graphics_ScriptProjectionOrtho();
}

bool ToSurface() {
    // While no hook is set, drawing counts as not going to a surface.
    return Sprite_DrawingToSurface != nullptr && Sprite_DrawingToSurface();
}

// Whether a circle of radii rx (across) and ry (down) about (x, y) can touch the view.
bool Touches(float x, float y, float rx, float ry) {
    const SpriteDrawView &v = g_SpriteDrawView;
    // Culls only when the circle lies wholly outside one edge: with view left 0, x -50 and rx 40,
    // 40 < 0 - (-50) = 50, so it cannot touch.
    return ry >= v.top - y && ry >= y - v.bottom && rx >= v.left - x && rx >= x - v.right;
}

void Failed(const CSprite &sprite) {
    DebugConsole.Output("Error attempting to draw sprite %s\n", sprite.name != nullptr ? sprite.name : "");
}

int TextureOf(const CSprite &sprite, int frame) {
    // A frame past the end of textures, or a negative one (which becomes huge as size_t), gives
    // texture -1.
    return size_t(frame) < sprite.textures.size() ? sprite.textures[size_t(frame)] : -1;
}

} // namespace

void CSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) {
    if (frames <= 0)
        return;
    // The view test is skipped in 3D mode or under a script orthographic projection.
    if (!Graphics_Get3DMode() && !ScriptOrtho()) {
        const float r = float(radius);
        // The radius is scaled by the larger absolute scale, so a sprite with radius 10 drawn at
        // xscale -3 is culled as a circle of 30.
        const float R = std::max(std::fabs(r * xscale), std::fabs(r * yscale));
        if (!Touches(x, y, R, R))
            return;
    }
    const int f = Frame(frame);
    const float a = Radians(angle);
    // Sprites with page entries draw through the entry, others through their per-frame texture;
    // the angle goes over in radians.
    const bool ok = HasEntries() ? TPE_Draw(Entry(f), float(xorigin), float(yorigin), x, y, xscale, yscale, a,
                                            colour, alpha)
                                 : Texture_Draw(TextureOf(*this, f), float(xorigin), float(yorigin), x, y,
                                                xscale, yscale, a, colour, alpha);
    if (!ok)
        Failed(*this);
}

void CSprite::DrawSimple(int frame, float x, float y) {
    if (frames <= 0)
        return;
    // Unlike Draw, this tests surface drawing instead of 3D mode, and it uses the unscaled radius.
    if (!ToSurface() && !ScriptOrtho()) {
        const float r = float(radius);
        if (!Touches(x, y, r, r))
            return;
    }
    const int f = Frame(frame);
    // No scale or rotation, so the top-left corner is the position minus the origin; x 100 with
    // xorigin 16 draws from 84.
    const float left = x - float(xorigin), top = y - float(yorigin);
    const bool ok = HasEntries() ? TPE_DrawSimple(Entry(f), left, top)
                                 : Texture_DrawSimple(TextureOf(*this, f), left, top);
    if (!ok)
        Failed(*this);
}

void CSprite::DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
    // !(w > 0) also rejects NaN, and a zero width or height would otherwise divide by zero below.
    if (frames <= 0 || !(w > 0) || !(h > 0) || width <= 0 || height <= 0)
        return;
    const int f = Frame(frame);
    // The scale maps the frame onto the box: w 64 on a 32-wide sprite gives xscale 2. The origin
    // is ignored and there is no view cull.
    const float xscale = w / float(width), yscale = h / float(height);
    const bool ok = HasEntries()
                        ? TPE_Draw(Entry(f), 0, 0, x, y, xscale, yscale, 0, colour, alpha)
                        : Texture_Draw(TextureOf(*this, f), 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    if (!ok)
        Failed(*this);
}

void CSprite::DrawPart(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) {
    if (frames <= 0)
        return;
    const int f = Frame(frame);
    // No view cull and angle 0.
    const bool ok =
        HasEntries()
            ? TPE_DrawPart(Entry(f), left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)
            : Texture_DrawPart(TextureOf(*this, f), left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    if (!ok)
        Failed(*this);
}

void CSprite::DrawGeneral(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) {
    if (frames <= 0)
        return;
    if (!ToSurface() && !ScriptOrtho()) {
        const float r = float(radius);
        // Each axis is culled with its own scaled radius, not the larger one that Draw uses.
        if (!Touches(x, y, std::fabs(r * xscale), std::fabs(r * yscale)))
            return;
    }
    const int f = Frame(frame);
    const float a = Radians(angle);
    const bool ok = HasEntries() ? TPE_DrawGeneral(Entry(f), left, top, w, h, x, y, xscale, yscale, a, c1, c2,
                                                   c3, c4, alpha)
                                 : Texture_DrawGeneral(TextureOf(*this, f), left, top, w, h, x, y, xscale,
                                                       yscale, a, c1, c2, c3, c4, alpha);
    if (!ok)
        Failed(*this);
}

void CSprite::DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha) {
    // Only sprites with page entries can be drawn by corners; others draw nothing and log no
    // error.
    if (frames <= 0 || !HasEntries())
        return;
    if (!TPE_DrawPos(Entry(Frame(frame)), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        Failed(*this);
}

void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                        float left, float top, float w, float h, uint32_t colour, float alpha) {
    if (frames <= 0)
        return;
    const int f = Frame(frame);
    // Tiled drawing does no view cull.
    const bool ok = HasEntries()
                        ? TPE_DrawTiled(Entry(f), float(xorigin), float(yorigin), x, y, xscale, yscale, tileH,
                                        tileV, left, top, w, h, colour, alpha)
                        : Texture_DrawTiled(TextureOf(*this, f), float(xorigin), float(yorigin), x, y, xscale,
                                            yscale, tileH, tileV, left, top, w, h, colour, alpha);
    if (!ok)
        Failed(*this);
}
