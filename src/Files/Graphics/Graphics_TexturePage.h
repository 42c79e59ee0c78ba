// The drawers every image goes through: six place one texture page entry (a trimmed rectangle of
// a page) where the untrimmed image would lie, five draw a texture of the table whole or in part.
// Each turns a placement into textured vertices for the batcher; all answer false, drawing
// nothing, for a null entry or an entry or index that names no usable texture slot. Angles are
// in radians.
#pragma once

#include "Files/Runner/Form_Textures.h"

#include <cstdint>

// Set by shader_enable_corner_id: the drawers that honour it mark each vertex's corner in the low
// bits of its red and blue.
extern bool g_CornerIdEnabled;

// Handles that scripts get for the texture of a sprite frame, background or font: the base plus
// the entry's place in the asset file's page list. Left to us: the base is 0x100000, above every
// texture index and the thresholds that tell handles from indices.
constexpr int32_t kTexturePageHandleBase = 0x100000;
int32_t TexturePage_Handle(const TexturePageEntry *entry);      // -1 for an entry not of the list
const TexturePageEntry *TexturePage_FromHandle(int32_t handle); // null for anything else

// Makes the asset file's TXTR images into texture-table slots (Texture_AddFromMemory) during the
// chunk walk; installed once the device exists.
void TexturePage_InstallFormTextures();

// Script colour 0xBBGGRR and alpha 0 to 1 to device ARGB; the alpha byte is truncated and clamped.
uint32_t Colour_ToARGB(uint32_t colour, float alpha);

bool TPE_DrawSimple(const TexturePageEntry *entry, float x, float y);
bool TPE_Draw(const TexturePageEntry *entry, float xorigin, float yorigin, float x, float y, float xscale,
              float yscale, float angle, uint32_t colour, float alpha);
// Left to us: a part that lies wholly outside the trimmed rectangle (no width or height left)
// draws nothing and still answers true.
bool TPE_DrawPart(const TexturePageEntry *entry, float left, float top, float width, float height, float x,
                  float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool TPE_DrawGeneral(const TexturePageEntry *entry, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2,
                     uint32_t colour3, uint32_t colour4, float alpha);
bool TPE_DrawPos(const TexturePageEntry *entry, float x1, float y1, float x2, float y2, float x3, float y3,
                 float x4, float y4, uint32_t colour, float alpha);
bool TPE_DrawTiled(const TexturePageEntry *entry, float xorigin, float yorigin, float x, float y,
                   float xscale, float yscale, bool tileHorizontally, bool tileVertically, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);

bool Texture_DrawSimple(int texture, float x, float y);
bool Texture_Draw(int texture, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha);
bool Texture_DrawPart(int texture, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool Texture_DrawGeneral(int texture, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha);
bool Texture_DrawTiled(int texture, float xorigin, float yorigin, float x, float y, float xscale,
                       float yscale, bool tileHorizontally, bool tileVertically, float areaLeft,
                       float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
