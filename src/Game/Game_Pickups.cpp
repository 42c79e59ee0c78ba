// Blood splats, stamped for good into the controller's overlay, and the floating money text.
#include "Game/Game_Entries.h"
#include "Game/Game_Links.h"

#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Motion/Motion_Main.h"

using namespace game;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kSplatGrey = 192 | 192 << 8 | 192 << 16;

// One of `count` letters starting at `first`, through the engine's choose.
void ChooseLetter(ScriptValue &result, char first, int count) {
    ScriptValue letters[13] = {};
    ScriptValue *pointers[13] = {};
    for (int k = 0; k < count; ++k) {
        const char letter[2] = {char(first + k), 0};
        ScriptValue_SetString(letters[k], letter);
        pointers[k] = &letters[k];
    }
    Math_Choose(result, count, pointers);
    for (int k = 0; k < count; ++k)
        ScriptValue_Free(&letters[k]);
}

// A controller surface slot, read from the first active controller.
ScriptValue &ControllerSurface(Temp &out, Slot slot) {
    ScriptValue_Release(out.v);
    Variable_GetSlotByTarget(oController, slot, kWholeValue, &out.v);
    return out.v;
}

} // namespace

// A splat lives until its first draw: one splatter glyph onto the overlay, then gone.
void vtl_Object_oBloodSplat_Draw_0(CInstance *self, CInstance *other) {
    Temp surface;
    Call(fn_surface_set_target, self, other, ControllerSurface(surface, slot_overlay));
    Draw_SetFont(fSplats);
    Draw_SetColour(kSplatGrey);
    Draw_SetHAlign(1);
    Draw_SetVAlign(1);

    // Four picks, one per group of 13 in alphabetical order, then one among them.
    Temp groups[4];
    ChooseLetter(groups[0].v, 'A', 13);
    ChooseLetter(groups[1].v, 'N', 13);
    ChooseLetter(groups[2].v, 'a', 13);
    ChooseLetter(groups[3].v, 'n', 13);
    ScriptValue *pointers[4] = {&groups[0].v, &groups[1].v, &groups[2].v, &groups[3].v};
    Temp letter;
    Math_Choose(letter.v, 4, pointers);

    Call(fn_draw_text_transformed, self, other, GetReal(self, var_x), GetReal(self, var_y), letter, 2, 2,
         Math_Random(360));
    Draw_SetColour(kWhite);
    // The overlay's target is reset; surface targets do not nest, so the reset leaves the window's
    // own target and the controller's screen is made the target again for the rest of the room.
    Call(fn_surface_reset_target, self, other);
    Call(fn_surface_set_target, self, other, ControllerSurface(surface, slot_screen));
    Instance_DestroyFromCode(self);
}

void vtl_Object_oMoneyPickup_Create_0(CInstance *self, CInstance *) {
    ScriptValue_SetString(SlotOf(self, slot_msg), "0");
}

// The text swells; past eight times its size it fades, and goes once faded out.
void vtl_Object_oMoneyPickup_Step_0(CInstance *self, CInstance *) {
    Temp scale;
    Get(scale, self, var_image_xscale);
    AddNumber(scale.v, 0.15);
    Set(self, var_image_xscale, scale.v);
    Set(self, var_image_yscale, GetReal(self, var_image_xscale));
    if (!RealGt(GetReal(self, var_image_xscale), 8))
        return;
    Set(self, var_image_alpha, GetReal(self, var_image_alpha) - 0.01);
    if (RealLe(GetReal(self, var_image_alpha), 0))
        Instance_DestroyFromCode(self);
}

void vtl_Object_oMoneyPickup_Draw_0(CInstance *self, CInstance *other) {
    Draw_SetFont(fHUD);
    Draw_SetColour(kWhite);
    Draw_SetHAlign(1);
    Draw_SetVAlign(1);
    const double alpha = GetReal(self, var_image_alpha);
    Draw_SetAlpha(float(alpha));
    const double xscale = GetReal(self, var_image_xscale);
    Call(fn_draw_text_transformed, self, other, GetReal(self, var_x), GetReal(self, var_y),
         SlotOf(self, slot_msg), xscale, GetReal(self, var_image_yscale), (xscale - 5) * 4);
    Draw_SetAlpha(1);
}
