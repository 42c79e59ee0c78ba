// draw_self and the draw_sprite* builtins: argument conversion, the existence check and the short
// forms' defaults, then the sprite's own drawing.
#include "Files/Sprite/Sprite_Builtins.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/RealConvert.h"

#include <cmath>
#include <iterator>

namespace {

// The one message raised by every existence check in this file, always passed to Error_Runtime
// with false.
constexpr const char *kNoSprite = "Trying to draw non-existing sprite.";

// Script reals are narrowed to float for the coordinates, scales, angles and alpha that the sprite
// drawing calls take.
float F(const ScriptValue &v) {
    return float(v.real);
}

uint32_t Colour(const ScriptValue &v) {
    return uint32_t(Real_RoundInt64(v.real));
}

// Flooring before truncating makes -0.5 give -1 rather than 0, so any fractional negative subimage
// still counts as negative.
int FloorInt(double value) {
    return Real_TruncInt32(std::floor(value));
}

// Sprite truncated; subimage in single precision and floored, a negative one the caller's frame.
CSprite *Checked(CInstance *self, const ScriptValue *args, int &frame) {
    // The frame is set before the existence check, so it is filled in even when null is returned;
    // callers draw only on a non-null sprite. Example: subimage -1 with image_index 2.7 gives
    // frame 2, and with no instance it gives 0.
    const int index = Real_TruncInt32(args[0].real);
    frame = FloorInt(double(float(args[1].real)));
    if (frame < 0)
        frame = self != nullptr ? FloorInt(double(self->imageIndex)) : 0;
    if (!Sprite_Exists(index)) {
        Error_Runtime(kNoSprite, false);
        return nullptr;
    }
    return Sprite_Data(index);
}

// Bounds of the tiled forms' clip area; without a current room the area is 0 by 0.
float RoomWidth() {
    return Run_Room != nullptr ? float(Run_Room->width) : 0.0f;
}

float RoomHeight() {
    return Run_Room != nullptr ? float(Run_Room->height) : 0.0f;
}

// draw_self takes no arguments and reads everything from the calling instance through
// Draw_Instance_Sprite.
void F_DrawSelf(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    Draw_Instance_Sprite(self);
}

// Arguments are sprite, subimage, x and y; DrawSimple is given no scale, colour or alpha.
void F_DrawSprite(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->DrawSimple(frame, F(args[2]), F(args[3]));
}

// After x and y come xscale, yscale, angle, colour and alpha, nine arguments in all.
void F_DrawSpriteExt(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->Draw(frame, F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), Colour(args[7]),
                     F(args[8]));
}

// Here the subimage is only truncated and is not replaced when negative, and an unknown sprite
// draws nothing without raising the message. Four corner points follow the frame, then alpha, with
// the colour fixed at 0xFFFFFFFF.
void F_DrawSpritePos(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int index = Real_TruncInt32(args[0].real);
    const int frame = Real_TruncInt32(args[1].real);
    if (!Sprite_Exists(index))
        return;
    Sprite_Data(index)->DrawPos(frame, F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), F(args[7]),
                                F(args[8]), F(args[9]), 0xFFFFFFFFu, F(args[10]));
}

// The short form fills the ext form's last four arguments with scale 1 and 1, white blend 0xFFFFFF
// and the current alpha from Draw_GetAlpha.
void F_DrawSpritePart(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->DrawPart(frame, F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), F(args[7]), 1, 1,
                         0xFFFFFF, Draw_GetAlpha());
}

// After the frame come the part's left, top, width and height, then x, y, xscale, yscale, colour
// and alpha.
void F_DrawSpritePartExt(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->DrawPart(frame, F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), F(args[7]),
                         F(args[8]), F(args[9]), Colour(args[10]), F(args[11]));
}

// Part rectangle, position, scales and angle come first, then four corner colours and alpha,
// sixteen arguments counting sprite and subimage.
void F_DrawSpriteGeneral(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->DrawGeneral(frame, F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), F(args[7]),
                            F(args[8]), F(args[9]), F(args[10]), Colour(args[11]), Colour(args[12]),
                            Colour(args[13]), Colour(args[14]), F(args[15]));
}

// Stretches the frame to width args[4] and height args[5] at x, y, using white blend and the
// current alpha.
void F_DrawSpriteStretched(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->DrawStretched(frame, F(args[2]), F(args[3]), F(args[4]), F(args[5]), 0xFFFFFF,
                              Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->DrawStretched(frame, F(args[2]), F(args[3]), F(args[4]), F(args[5]), Colour(args[6]),
                              F(args[7]));
}

// Tiles in both directions from x, y at scale 1, clipped to the area from 0,0 to the room's width
// and height.
void F_DrawSpriteTiled(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->DrawTiled(frame, F(args[2]), F(args[3]), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(),
                          0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpriteTiledExt(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame;
    if (CSprite *sprite = Checked(self, args, frame))
        sprite->DrawTiled(frame, F(args[2]), F(args[3]), F(args[4]), F(args[5]), true, true, 0, 0,
                          RoomWidth(), RoomHeight(), Colour(args[6]), F(args[7]));
}

// Each row gives a script name, its handler and its argument count; SpriteDraw_RegisterBuiltins
// hands the whole table to Function_AddTable.
constexpr BuiltinRow kBuiltins[] = {
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
};
// Ties the table to exactly eleven rows, so adding or removing one fails to compile until this
// count changes as well.
static_assert(std::size(kBuiltins) == 11);

} // namespace

// A null instance draws nothing and raises nothing. Otherwise image_index is floored, so 3.9 draws
// frame 3.
void Draw_Instance_Sprite(CInstance *instance) {
    if (instance == nullptr)
        return;
    if (!Sprite_Exists(instance->spriteIndex)) {
        Error_Runtime(kNoSprite, false);
        return;
    }
    Sprite_Data(instance->spriteIndex)
        ->Draw(FloorInt(double(instance->imageIndex)), instance->x, instance->y, instance->imageXScale,
               instance->imageYScale, instance->imageAngle, instance->imageBlend, instance->imageAlpha);
}

void Draw_SpriteExt(CInstance *instance, int sprite, int subimage, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha) {
    // This path truncates where Checked floors: image_index 2.7 gives 2 either way, but -0.5 gives
    // 0 here instead of -1.
    if (subimage < 0)
        subimage = instance != nullptr ? Real_TruncInt32(double(instance->imageIndex)) : 0;
    if (!Sprite_Exists(sprite)) {
        Error_Runtime(kNoSprite, false);
        return;
    }
    Sprite_Data(sprite)->Draw(subimage, x, y, xscale, yscale, angle, colour, alpha);
}

void SpriteDraw_RegisterBuiltins() {
    // Registers every row of kBuiltins in table order.
    Function_AddTable(kBuiltins);
}
