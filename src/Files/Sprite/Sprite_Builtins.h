// The sprite drawing builtins (draw_self and the draw_sprite* family) and the two entry points
// compiled game code calls directly.
#pragma once

#include <cstdint>

class CInstance;

// What draw_self does: the instance's own sprite, frame, place, scales, angle, blend and alpha.
void Draw_Instance_Sprite(CInstance *instance);
// Arguments already converted; a negative subimage takes the instance's image_index truncated.
void Draw_SpriteExt(CInstance *instance, int sprite, int subimage, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha);

// The twelve builtins, in their registration order (the graphics registrar calls this in its turn).
void SpriteDraw_RegisterBuiltins();
