// The game controller: level flow, spawning, health regeneration, the four surfaces the frame is
// composed in, the heads-up display and the two shader passes; and the two scripts.
#include "Game/Game_Entries.h"
#include "Game/Game_Links.h"

#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Sprite/Sprite_Builtins.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>

using namespace game;

namespace {

constexpr double kScreenWidth = 2048, kScreenHeight = 1024; // screen, overlay and display
constexpr double kHudWidth = 1024, kHudHeight = 512;
// The HUD's rows that can hold anything: the money and health texts end above row 170 and the
// go-on arrow (240 high, from at most row 42) above row 282. The rest stays clear, and blending a
// clear pixel leaves `screen` as it was.
constexpr int kHudRowsUsed = 288;
constexpr uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kBlack = 0;

// shaderGB's palette: four colours (red, green, blue) each with the luminance it is used up to.
constexpr double kShades[16] = {
    0, 0, 0, 0.25, 0.76078431372549, 0.6, 0.294117647058824, 0.5, 0.752941176470588, 0, 0, 0.75, 1, 1, 1, 1};

// sin through the linked builtin, as every use of it in the game's code.
double Sin(CInstance *self, CInstance *other, double x) {
    return CallReal(fn_sin, self, other, x);
}

// Both forms of a HUD text: a black shadow, then the text in white fading to silver.
void DrawShadowed(CInstance *self, CInstance *other, double x, double y, const ScriptValue &text) {
    Call(fn_draw_text_color, self, other, x + 4, y + 4, text, int(kBlack), int(kBlack), int(kBlack),
         int(kBlack), 1);
    Call(fn_draw_text_color, self, other, x, y, text, int(kWhite), int(kWhite), int(kSilver), int(kSilver),
         0.9);
}

// Rows of `screen` and `display` that a frame can reach: the room's height and the row under it,
// which the smoothing reads at the window's bottom edge, and one spare. Every room of the game is
// as high as its view, so the rows are the same in every room. `display` is blended over itself
// each frame, so a row drawn once must be drawn every frame; the rows below are never seen, and
// the overlay and the palette pass skip them.
int ShownRows(CInstance *self) {
    return int(std::clamp(GetReal(self, var_room_height) + 2, 0.0, kScreenHeight));
}

// draw_surface(surface, x, 0) over the surface's top `rows` rows only, in bands whose heights are
// powers of two: the rasterizer's set-up divides by each triangle's area, and only such bands give
// every pixel exactly the texture coordinate of the whole surface's quad. A surface that is gone
// goes to the builtin as before, which reports it.
void DrawSurfaceRows(CInstance *self, CInstance *other, Slot surface, double x, int rows) {
    const ScriptValue &id = SlotOf(self, surface);
    if (!IsReal(id) || !Surface_Exists(Real_RoundInt32(id.real))) {
        Call(fn_draw_surface, self, other, id, x, 0);
        return;
    }
    const int32_t drawn = Real_RoundInt32(id.real);
    const float width = float(Surface_GetWidth(drawn));
    for (int top = 0; top < rows;) {
        int height = 1;
        while (height * 2 <= rows - top)
            height *= 2;
        Surface_DrawPart(drawn, 0, float(top), width, float(height), float(x), float(top), 1, 1, kWhite,
                         Draw_GetAlpha());
        top += height;
    }
}

// A surface is lost with the device (a full-screen switch resets it): made again at its size.
void KeepSurface(CInstance *self, CInstance *other, Slot surface, double width, double height) {
    Temp result;
    if (!Truth(Call(result, fn_surface_exists, self, other, SlotOf(self, surface))))
        Store(SlotOf(self, surface), Call(result, fn_surface_create, self, other, width, height));
}

} // namespace

namespace game {

void SoundPlay2(CInstance *self, CInstance *other, double sound) {
    Temp result;
    ScriptValue argument = ScriptValue_MakeReal(sound);
    vtl_Script_sound_play2(self, other, &result.v, 1, &argument);
}

void AddMoney(CInstance *self, CInstance *other, const ScriptValue &amount) {
    Temp result;
    ScriptValue argument{};
    ScriptValue_Copy(&argument, &amount);
    vtl_Script_add_money(self, other, &result.v, 1, &argument);
    ScriptValue_Free(&argument);
}

} // namespace game

// sound_play2(sound): a sound never overlaps an earlier play of itself.
void vtl_Script_sound_play2(CInstance *self, CInstance *other, ScriptValue *, int argc, ScriptValue *args) {
    const ScriptValue sound = argc > 0 ? args[0] : ScriptValue{};
    Call(fn_audio_stop_sound, self, other, sound);
    Call(fn_audio_play_sound, self, other, sound, 1, 0);
}

// add_money(amount): the money, a pickup showing it halfway down the room, and the coin sound.
void vtl_Script_add_money(CInstance *self, CInstance *other, ScriptValue *, int argc, ScriptValue *args) {
    const ScriptValue amount = argc > 0 ? args[0] : ScriptValue{};
    Temp score;
    Get(score, self, var_score);
    AddValue(score.v, amount);
    Set(self, var_score, score.v);

    const int pickup = Instance_CreateAndGetId(oMoneyPickup, float(GetReal(self, var_x)),
                                               float(GetReal(self, var_room_height) * 0.5));
    Temp text, label;
    Call(text, fn_string, self, other, amount);
    StoreJoined(label.v, {"$", ScriptValue_Chars(text.v)});
    Variable_SetSlotByTarget(pickup, slot_msg, kWholeValue, &label.v);
    SoundPlay2(self, other, xMoney);
}

void vtl_Object_oController_Create_0(CInstance *self, CInstance *other) {
    Temp made;
    Store(SlotOf(self, slot_screen), Call(made, fn_surface_create, self, other, kScreenWidth, kScreenHeight));
    Store(SlotOf(self, slot_overlay),
          Call(made, fn_surface_create, self, other, kScreenWidth, kScreenHeight));
    Store(SlotOf(self, slot_hud), Call(made, fn_surface_create, self, other, kHudWidth, kHudHeight));
    Store(SlotOf(self, slot_display),
          Call(made, fn_surface_create, self, other, kScreenWidth, kScreenHeight));

    Store(SlotOf(self, slot_transition), 1);
    Store(SlotOf(self, slot_sinner), 0);
    Store(GlobalOf(global_Level), 0);

    for (int k = 0; k < 16; ++k)
        if (ScriptValue *element = ScriptValue_GetElementForWrite(&SlotOf(self, slot_shades), k))
            Store(*element, kShades[k]);

    Store(SlotOf(self, slot_hndShades), Call(made, fn_shader_get_uniform, self, other, shaderGB, "shades"));
    Call(fn_shader_set, self, other, sha_hq2x);
    Store(GlobalOf(global_sha_hq2x_rubyTextureSize),
          Call(made, fn_shader_get_uniform, self, other, sha_hq2x, "rubyTextureSize"));
    Call(fn_shader_reset, self, other);
    Room_GotoNextFromCode();
}

// Room start: the counters restart, and a level room opens with one enemy falling in.
void vtl_Object_oController_Other_4(CInstance *self, CInstance *) {
    const double room = GetReal(self, var_room);
    if (Math_Abs(room - rTitle) < g_MathEpsilon)
        Store(GlobalOf(global_Level), 0);
    if (!(Math_Abs(room - rTitle) < g_MathEpsilon) && RealGt(GlobalOf(global_Level).real, 0))
        Instance_CreateAndGetId(oEnemy, float(GetReal(self, var_room_width) - 64), -100.0f);
    Store(SlotOf(self, slot_transition), 1);
    Store(GlobalOf(global_SpawnedThisLevel), 1);
    Store(GlobalOf(global_KillsThisLevel), 0);
}

void vtl_Object_oController_Step_0(CInstance *self, CInstance *other) {
    Temp faded;
    Store(SlotOf(self, slot_transition),
          Call(faded, fn_lerp, self, other, SlotOf(self, slot_transition), 0, 0.1));
    if (!Instance_TargetExists(self, other, oVess))
        return;

    ScriptValue &spawned = GlobalOf(global_SpawnedThisLevel);
    const ScriptValue &kills = GlobalOf(global_KillsThisLevel);
    const ScriptValue &level = GlobalOf(global_Level);
    if (Eq(spawned, kills) && Lt(spawned, level)) {
        // The next enemy comes in at the end of the room away from the player.
        const double width = GetReal(self, var_room_width);
        const double x = RealLt(GetRealByTarget(oVess, var_phy_position_x), width / 2) ? width - 64 : 64;
        Instance_CreateAndGetId(oEnemy, float(x), -100.0f);
        AddNumber(spawned, 1);
    }
    if (Ge(GlobalOf(global_KillsThisLevel), GlobalOf(global_Level))) {
        Temp health;
        Set(self, var_health, Call(health, fn_min, self, other, GetReal(self, var_health) + 1, 100));
        if (RealGt(GetRealByTarget(oVess, var_phy_position_x), GetReal(self, var_room_width) - 64)) {
            AddNumber(GlobalOf(global_Level), 1);
            ScriptValue choices[5] = {ScriptValue_MakeReal(l1), ScriptValue_MakeReal(l2),
                                      ScriptValue_MakeReal(l3), ScriptValue_MakeReal(l4),
                                      ScriptValue_MakeReal(l5)};
            ScriptValue *pointers[5] = {&choices[0], &choices[1], &choices[2], &choices[3], &choices[4]};
            Temp next;
            Math_Choose(next.v, 5, pointers);
            Call(fn_room_goto, self, other, next);
        }
    }
}

// The room's backdrop and the blood overlay into `screen`, under a pulsing dark veil; the rest of
// the room's drawing goes into `screen` too.
void vtl_Object_oController_Draw_0(CInstance *self, CInstance *other) {
    for (Slot surface : {slot_screen, slot_overlay})
        KeepSurface(self, other, surface, kScreenWidth, kScreenHeight);
    Call(fn_surface_set_target, self, other, SlotOf(self, slot_screen));

    for (double counter = 0; counter < kScreenWidth;) {
        Call(fn_draw_sprite, self, other, sBG, 0, counter, 0);
        const double step = CallReal(fn_sprite_get_width, self, other, sBG);
        if (!(step > 0))
            break; // a backdrop without width would never fill the screen
        counter += step;
    }
    DrawSurfaceRows(self, other, slot_overlay, 0, ShownRows(self));

    ScriptValue &sinner = SlotOf(self, slot_sinner);
    AddNumber(sinner, 0.03);
    Draw_SetAlpha(float(Math_Abs(Sin(self, other, sinner.real) + 1.4) * 0.125));
    Draw_SetColour(kBlack);
    Call(fn_draw_rectangle, self, other, 0, 0, GetReal(self, var_room_width), GetReal(self, var_room_height),
         0);
    Draw_SetColour(kWhite);
    Draw_SetAlpha(1);
}

// The HUD, the opening fade and the two shader passes to the window.
void vtl_Object_oController_Draw_64(CInstance *self, CInstance *other) {
    // Lost with the device like the others, or every frame after a reset would stop on them.
    KeepSurface(self, other, slot_hud, kHudWidth, kHudHeight);
    KeepSurface(self, other, slot_display, kScreenWidth, kScreenHeight);
    Call(fn_surface_set_target, self, other, SlotOf(self, slot_hud));
    Call(fn_draw_clear_alpha, self, other, int(kWhite), 0);

    const double sinner = SlotOf(self, slot_sinner).real;
    if (Ge(GlobalOf(global_KillsThisLevel), GlobalOf(global_Level)))
        Draw_SpriteExt(self, sGo, 0, float(GetReal(self, var_view_wview, 0) - 32),
                       float(32 + 10 * Sin(self, other, 2 * sinner)), 2, 2, 0, kWhite,
                       float(0.6 + 0.2 * (Sin(self, other, sinner) + 1)));

    Draw_SetFont(fHUD);
    Draw_SetHAlign(0);
    Draw_SetVAlign(0);
    Temp number, money;
    Temp score;
    Call(number, fn_string, self, other, Get(score, self, var_score));
    StoreJoined(money.v, {"$", ScriptValue_Chars(number.v)});
    DrawShadowed(self, other, 32, 20, money.v);

    // "+ " and one bar per five points of health, one more for the rest.
    Temp bar("+ ");
    Store(SlotOf(self, slot_i), 0);
    for (;;) {
        Temp floored;
        Call(floored, fn_floor, self, other, GetReal(self, var_health) / 5);
        if (!Le(SlotOf(self, slot_i), floored.v))
            break;
        AddText(bar.v, "I");
        AddNumber(SlotOf(self, slot_i), 1);
    }
    Draw_SetFont(fHUDSmall);
    DrawShadowed(self, other, 32, 95, bar.v);

    Call(fn_surface_set_target, self, other, SlotOf(self, slot_screen));
    if (!(Math_Abs(GetReal(self, var_room) - rTitle) < g_MathEpsilon))
        DrawSurfaceRows(self, other, slot_hud, GetReal(self, var_view_xview, 0), kHudRowsUsed);

    const double transition = SlotOf(self, slot_transition).real;
    if (RealGt(transition, 0.01)) {
        Draw_SetAlpha(float(transition));
        Call(fn_draw_rectangle, self, other, -10, -10, GetReal(self, var_room_width),
             GetReal(self, var_room_height), 0);
        Draw_SetAlpha(1);
    }

    // The four-colour palette into `display`, then the edge smoothing onto the window.
    Call(fn_surface_set_target, self, other, SlotOf(self, slot_display));
    Call(fn_shader_set, self, other, shaderGB);
    Call(fn_shader_set_uniform_f_array, self, other, SlotOf(self, slot_hndShades), SlotOf(self, slot_shades));
    DrawSurfaceRows(self, other, slot_screen, 0, ShownRows(self));
    Call(fn_shader_reset, self, other);
    Call(fn_surface_reset_target, self, other);

    Call(fn_shader_set, self, other, sha_hq2x);
    Call(fn_shader_set_uniform_f, self, other, GlobalOf(global_sha_hq2x_rubyTextureSize), kScreenWidth,
         kScreenHeight);
    Call(fn_draw_surface, self, other, SlotOf(self, slot_display), 0, 0);
    Call(fn_shader_reset, self, other);
}
