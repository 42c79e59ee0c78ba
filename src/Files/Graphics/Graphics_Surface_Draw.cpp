// Surfaces drawn through the texture drawers.
#include "Files/Graphics/Graphics_Surface.h"

#include "Files/Graphics/Graphics_TexturePage.h"

namespace {

// pi / 180: script angles are in degrees and the texture drawers take radians.
constexpr float kDegToRad = 0.017453292f;

} // namespace

void Surface_Draw(int32_t id, float x, float y) {
    if (Surface_Exists(id))
        Texture_DrawSimple(Surface_GetTexture(id), x, y);
}

void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha) {
    if (Surface_Exists(id))
        Texture_Draw(Surface_GetTexture(id), 0, 0, x, y, xscale, yscale, angle * kDegToRad, colour, alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                           float alpha) {
    if (!Surface_Exists(id))
        return;
    // Scales are the asked size over the surface size. A 128x128 surface stretched to 256x64 gets
    // xscale 2 and yscale 0.5.
    const int32_t w = Surface_GetWidth(id), h = Surface_GetHeight(id);
    // A non-positive asked or stored size draws nothing, which also rules out a division by zero.
    if (width > 0 && height > 0 && w > 0 && h > 0)
        Texture_Draw(Surface_GetTexture(id), 0, 0, x, y, width / float(w), height / float(h), 0, colour,
                     alpha);
}

void Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, uint32_t colour, float alpha) {
    if (Surface_Exists(id))
        Texture_DrawPart(Surface_GetTexture(id), left, top, width, height, x, y, xscale, yscale, 0, colour,
                         alpha);
}

void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4, float alpha) {
    if (Surface_Exists(id))
        Texture_DrawGeneral(Surface_GetTexture(id), left, top, width, height, x, y, xscale, yscale,
                            angle * kDegToRad, c1, c2, c3, c4, alpha);
}

void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                       float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                       float alpha) {
    if (Surface_Exists(id))
        Texture_DrawTiled(Surface_GetTexture(id), 0, 0, x, y, xscale, yscale, tileH, tileV, areaLeft, areaTop,
                          areaWidth, areaHeight, colour, alpha);
}
