// Backgrounds drawn through the texture page drawers (file backgrounds) or the texture drawers
// (backgrounds made at run time), and the room's background and foreground slots.
#include "Files/Background/Background_Main.h"

#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/Room/Room_Class.h"

namespace {

// The drawers take radians while callers pass degrees; for example 90 becomes about 1.5708 and 180
// becomes about 3.1416.
float Radians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}

} // namespace

// Every draw method here picks its path the same way. A background with a texture page entry is
// drawn through the page drawers. A background made at run time has no entry and is drawn from its
// own texture index instead.
void CBackground::Draw(float x, float y) const {
    if (const TexturePageEntry *entry = GetEntry())
        TPE_DrawSimple(entry, x, y);
    else
        Texture_DrawSimple(m_texture, x, y);
}

// The angle is converted here, so callers and the CBackground interface keep working in degrees.
void CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                          float alpha) const {
    if (const TexturePageEntry *entry = GetEntry())
        TPE_Draw(entry, 0, 0, x, y, xscale, yscale, Radians(angle), colour, alpha);
    else
        Texture_Draw(m_texture, 0, 0, x, y, xscale, yscale, Radians(angle), colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour,
                                float alpha) const {
    // This guard stops a division by zero for an empty background, where m_width or m_height is 0.
    // It also skips non-positive target sizes before any drawer is called.
    if (width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0)
        return;
    // The scales stretch the whole image to the requested size; for example, a 100x50 background
    // drawn at 200x100 gives xscale 2 and yscale 2.
    const float xscale = width / float(m_width), yscale = height / float(m_height);
    if (const TexturePageEntry *entry = GetEntry())
        TPE_Draw(entry, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    else
        Texture_Draw(m_texture, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
}

// The part rectangle and the scales are passed through unchanged, with the angle fixed at 0.
void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) const {
    if (const TexturePageEntry *entry = GetEntry())
        TPE_DrawPart(entry, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    else
        Texture_DrawPart(m_texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

// The four corner colours go through in the order given, and only the angle is converted.
void CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha) const {
    if (const TexturePageEntry *entry = GetEntry())
        TPE_DrawGeneral(entry, left, top, width, height, x, y, xscale, yscale, Radians(angle), c1, c2, c3, c4,
                        alpha);
    else
        Texture_DrawGeneral(m_texture, left, top, width, height, x, y, xscale, yscale, Radians(angle), c1, c2,
                            c3, c4, alpha);
}

// The tiling flags and the clip area are passed through unchanged to whichever drawer applies.
void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                            float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                            float alpha) const {
    if (const TexturePageEntry *entry = GetEntry())
        TPE_DrawTiled(entry, 0, 0, x, y, xscale, yscale, tileH, tileV, areaLeft, areaTop, areaWidth,
                      areaHeight, colour, alpha);
    else
        Texture_DrawTiled(m_texture, 0, 0, x, y, xscale, yscale, tileH, tileV, areaLeft, areaTop, areaWidth,
                          areaHeight, colour, alpha);
}

// Slots are drawn in list order, so a later slot covers an earlier one. Hidden slots and slots of
// the other layer are skipped. A slot whose index is out of range or names a deleted background
// gets null from Background_Data and is skipped silently.
void Background_DrawRoomSlots(const CRoom &room, bool foreground, float left, float top, float width,
                              float height) {
    for (const RoomBackground &slot : room.backgrounds) {
        if (!slot.visible || slot.foreground != foreground)
            continue;
        if (const CBackground *background = Background_Data(slot.index))
            background->DrawTiled(slot.x, slot.y, slot.xscale, slot.yscale, slot.htiled, slot.vtiled, left,
                                  top, width, height, slot.blend, slot.alpha);
    }
}
