// The draw_background family.
#include "Files/Background/Background_Main.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// The tint passed by the variants whose script call takes no colour argument.
constexpr uint32_t kWhite = 0xFFFFFF;

float F(const ScriptValue &v) {
    return static_cast<float>(v.real);
}

// The real is rounded to int32 and then reinterpreted as unsigned, so negative values wrap to
// large colours.
uint32_t Colour(const ScriptValue &v) {
    return static_cast<uint32_t>(Real_RoundInt32(v.real));
}

// The background the first argument names, or null after the report.
const CBackground *Existing(const ScriptValue &v) {
    // The index is rounded. A missing background is reported as a runtime error with a false flag,
    // and the null result makes every caller skip its draw.
    const int32_t index = Real_RoundInt32(v.real);
    if (Background_Exists(index))
        return Background_Data(index);
    Error_Runtime("Trying to draw non-existing background.", false);
    return nullptr;
}

// Without a current room, the size is 0 by 0.
void RoomSize(float &width, float &height) {
    width = Run_Room ? float(Run_Room->width) : 0.0f;
    height = Run_Room ? float(Run_Room->height) : 0.0f;
}

// Arguments: background index, x, y.
void F_DrawBackground(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (const CBackground *b = Existing(args[0]))
        b->Draw(F(args[1]), F(args[2]));
}

void F_DrawBackgroundExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (const CBackground *b = Existing(args[0]))
        b->DrawExt(F(args[1]), F(args[2]), F(args[3]), F(args[4]), F(args[5]), Colour(args[6]), F(args[7]));
}

void F_DrawBackgroundStretched(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Uses white and the current draw alpha in place of the colour and alpha that the _ext form
    // takes from arguments 5 and 6.
    if (const CBackground *b = Existing(args[0]))
        b->DrawStretched(F(args[1]), F(args[2]), F(args[3]), F(args[4]), kWhite, Draw_GetAlpha());
}

void F_DrawBackgroundStretchedExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (const CBackground *b = Existing(args[0]))
        b->DrawStretched(F(args[1]), F(args[2]), F(args[3]), F(args[4]), Colour(args[5]), F(args[6]));
}

void F_DrawBackgroundPart(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The plain part draw passes scales of 1,1, white, and the current draw alpha after its six
    // position arguments.
    if (const CBackground *b = Existing(args[0]))
        b->DrawPart(F(args[1]), F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), 1, 1, kWhite,
                    Draw_GetAlpha());
}

void F_DrawBackgroundPartExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (const CBackground *b = Existing(args[0]))
        b->DrawPart(F(args[1]), F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), F(args[7]),
                    F(args[8]), Colour(args[9]), F(args[10]));
}

void F_DrawBackgroundGeneral(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (const CBackground *b = Existing(args[0]))
        b->DrawGeneral(F(args[1]), F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), F(args[7]),
                       F(args[8]), F(args[9]), Colour(args[10]), Colour(args[11]), Colour(args[12]),
                       Colour(args[13]), F(args[14]));
}

// The room size is read before the background is checked. The tiled draw covers from 0,0 to that
// size with two true flags, scale 1,1, white, and the current alpha. In a room of 0 by 0 the area
// is empty.
void F_DrawBackgroundTiled(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    float width = 0, height = 0;
    RoomSize(width, height);
    if (const CBackground *b = Existing(args[0]))
        b->DrawTiled(F(args[1]), F(args[2]), 1, 1, true, true, 0, 0, width, height, kWhite, Draw_GetAlpha());
}

void F_DrawBackgroundTiledExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    float width = 0, height = 0;
    RoomSize(width, height);
    // As the plain tiled draw, but the scales, colour and alpha come from arguments 3 to 6.
    if (const CBackground *b = Existing(args[0]))
        b->DrawTiled(F(args[1]), F(args[2]), F(args[3]), F(args[4]), true, true, 0, 0, width, height,
                     Colour(args[5]), F(args[6]));
}

// In the graphics family's registration order (its background run).
constexpr BuiltinRow kBuiltins[] = {
    {"draw_background", F_DrawBackground, 3},
    {"draw_background_ext", F_DrawBackgroundExt, 8},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
    {"draw_background_part", F_DrawBackgroundPart, 7},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
    {"draw_background_general", F_DrawBackgroundGeneral, 15},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
};
// Each row's count equals one more than the highest argument index its function reads (for
// example, general reads up to args[14], so 15). Adding or removing a row must update this check.
static_assert(std::size(kBuiltins) == 9);

} // namespace

// Adds the nine rows to the script function table in the order listed.
void Background_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
}
