// The title and game-over screens, the best score kept in "vkq.zim", and the creation code that
// dresses the title room and the tutorial room.
#include "Game/Game_Entries.h"
#include "Game/Game_Links.h"

#include "Files/Function/Function_File.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Sprite/Sprite_Builtins.h"

#include <cmath>

using namespace game;

namespace {

constexpr const char *kScoreFile = "vkq.zim";
constexpr uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0;

double Sin(CInstance *self, CInstance *other, double x) {
    return CallReal(fn_sin, self, other, x);
}

// The sign's rocking, swelling and fading, from the phase s.
void Sway(CInstance *self, CInstance *other, double s) {
    Set(self, var_image_angle, 10 * Sin(self, other, s));
    const double scale = 1.5 + 0.1 * Sin(self, other, 0.5 * s);
    Set(self, var_image_xscale, scale);
    Set(self, var_image_yscale, GetReal(self, var_image_xscale));
}

void SetAlphaFromPhase(CInstance *self, CInstance *other, double s) {
    Set(self, var_image_alpha, 0.65 + 0.125 * (Sin(self, other, 1.5 * s) + 1));
}

// The sign itself and a centred line of text under it.
void DrawSign(CInstance *self, CInstance *other, double heightFraction, const char *text) {
    Draw_Instance_Sprite(self);
    Draw_SetFont(fHUDSmall);
    Draw_SetHAlign(1);
    Draw_SetVAlign(1);
    Call(fn_draw_text, self, other, GetReal(self, var_x), GetReal(self, var_room_height) * heightFraction,
         text);
}

void PlayMusic(CInstance *self, CInstance *other, int music) {
    Call(fn_audio_stop_music, self, other);
    Call(fn_audio_play_music, self, other, music, 1);
}

} // namespace

// A run starts here: full health, no money, the best score read back, the title theme.
void vtl_Object_oTitle_Create_0(CInstance *self, CInstance *other) {
    Store(SlotOf(self, slot_sinner), 0);
    Set(self, var_image_alpha, 0.8);
    Set(self, var_health, 100);
    Set(self, var_score, 0);
    Ini_Open(kScoreFile);
    // A damaged file's best score that is not a finite number would win every max() at death
    // and never be replaced: it counts as no best score.
    const double best = Ini_ReadReal("high", "score", 0);
    Store(GlobalOf(global_highscore), std::isfinite(best) ? best : 0);
    Call(fn_ini_close, self, other);
    PlayMusic(self, other, mTitle);
}

void vtl_Object_oTitle_Step_0(CInstance *self, CInstance *other) {
    ScriptValue &sinner = SlotOf(self, slot_sinner);
    AddNumber(sinner, 0.05);
    const double s = sinner.real;
    Set(self, var_y, GetReal(self, var_ystart) + 10 * Sin(self, other, 2 * s));
    Sway(self, other, s);
    Temp blend;
    Set(self, var_image_blend,
        Call(blend, fn_merge_color, self, other, int(kWhite), int(kSilver), (Sin(self, other, s) + 1) / 2.5));
    SetAlphaFromPhase(self, other, s);
}

void vtl_Object_oTitle_Draw_0(CInstance *self, CInstance *other) {
    DrawSign(self, other, 0.8, "Space: Play#Code, art and music by the makers of Vantrelle");
}

void vtl_Object_oTitle_KeyPress_32(CInstance *self, CInstance *other) {
    PlayMusic(self, other, mMusic);
    Call(fn_room_goto, self, other, l0);
}

// The sign drops in from above the room when the player dies.
void vtl_Object_oGameOver_Create_0(CInstance *self, CInstance *) {
    Store(SlotOf(self, slot_sinner), 0);
    Set(self, var_image_alpha, 0.8);
    Set(self, var_y, -1000);
}

void vtl_Object_oGameOver_Step_0(CInstance *self, CInstance *other) {
    ScriptValue &sinner = SlotOf(self, slot_sinner);
    AddNumber(sinner, 0.05);
    const double s = sinner.real;
    Temp settled;
    Call(settled, fn_lerp, self, other, GetReal(self, var_y), GetReal(self, var_room_height) * 0.4, 0.2);
    Set(self, var_y, settled.Real() + 10 * Sin(self, other, 2 * s));
    Sway(self, other, s);
    SetAlphaFromPhase(self, other, s);
}

void vtl_Object_oGameOver_Draw_0(CInstance *self, CInstance *other) {
    DrawSign(self, other, 0.9, "Space: Menu");
}

void vtl_Object_oGameOver_KeyPress_32(CInstance *self, CInstance *other) {
    Call(fn_room_goto, self, other, rTitle);
}

// Two enemy corpses fall into the title room and tumble as free bodies.
void vtl_RoomCC_rTitle_69_Create(CInstance *self, CInstance *) {
    Store(SlotOf(self, slot_dead), 1);
    Set(self, var_image_xscale, -1);
    Set(self, var_phy_fixed_rotation, 0);
}

void vtl_RoomCC_rTitle_70_Create(CInstance *self, CInstance *) {
    Store(SlotOf(self, slot_dead), 1);
    Set(self, var_phy_fixed_rotation, 0);
}

// The tutorial signs after the first show their own pages.
void vtl_RoomCC_l0_71_Create(CInstance *self, CInstance *) {
    Set(self, var_image_index, 1);
}

void vtl_RoomCC_l0_72_Create(CInstance *self, CInstance *) {
    Set(self, var_image_index, 2);
}

void vtl_RoomCC_l0_73_Create(CInstance *self, CInstance *) {
    Set(self, var_image_index, 3);
}
