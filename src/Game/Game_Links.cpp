// The link records of the game's code. The loader writes their ids once per load.
#include "Game/Game_Links.h"

namespace game {

// Each record starts with id -1; Get, GetReal, Set and GetRealByTarget in Game_Links.h hand only
// this id to the engine, so the name matters only to whatever writes the id.
VariableLink var_score{"score", -1};
VariableLink var_x{"x", -1};
VariableLink var_room_height{"room_height", -1};
// msg, screen, overlay, hud and others also have instance slots in Game_Links.h, reached through
// SlotOf without any id; the record and the slot number are separate, and renumbering one leaves
// the other as it is.
VariableLink var_msg{"msg", -1};
VariableLink var_screen{"screen", -1};
VariableLink var_overlay{"overlay", -1};
VariableLink var_hud{"hud", -1};
VariableLink var_display{"display", -1};
VariableLink var_transition{"transition", -1};
VariableLink var_sinner{"sinner", -1};
// Level, sha_hq2x_rubyTextureSize, SpawnedThisLevel, KillsThisLevel, gravdir and highscore
// likewise have Global numbers read through GlobalOf.
VariableLink var_Level{"Level", -1};
VariableLink var_shades{"shades", -1};
VariableLink var_hndShades{"hndShades", -1};
VariableLink var_sha_hq2x_rubyTextureSize{"sha_hq2x_rubyTextureSize", -1};
VariableLink var_SpawnedThisLevel{"SpawnedThisLevel", -1};
VariableLink var_KillsThisLevel{"KillsThisLevel", -1};
// phy_ names such as phy_position_x are engine variables like x and y, and their records work the
// same way, through the id alone.
VariableLink var_phy_position_x{"phy_position_x", -1};
VariableLink var_room_width{"room_width", -1};
VariableLink var_health{"health", -1};
VariableLink var_room{"room", -1};
VariableLink var_view_wview{"view_wview", -1};
VariableLink var_i{"i", -1};
VariableLink var_view_xview{"view_xview", -1};
VariableLink var_gravdir{"gravdir", -1};
VariableLink var_phy_fixed_rotation{"phy_fixed_rotation", -1};
// x and y are read with GetReal in Game_Pickups.cpp to place the text drawn at the instance.
VariableLink var_y{"y", -1};
VariableLink var_Step{"Step", -1};
VariableLink var_GunCocked{"GunCocked", -1};
VariableLink var_GunCooldown{"GunCooldown", -1};
VariableLink var_GunClip{"GunClip", -1};
VariableLink var_armdirdraw{"armdirdraw", -1};
VariableLink var_meleearmdirdraw{"meleearmdirdraw", -1};
VariableLink var_gunarmdirdraw{"gunarmdirdraw", -1};
VariableLink var_phy_speed_x{"phy_speed_x", -1};
VariableLink var_phy_speed_y{"phy_speed_y", -1};
VariableLink var_phy_rotation{"phy_rotation", -1};
VariableLink var_image_angle{"image_angle", -1};
VariableLink var_mouse_x{"mouse_x", -1};
// The money pickup grows this by 0.15 per step, copies it into image_yscale, then reads it back
// through this same record.
VariableLink var_image_xscale{"image_xscale", -1};
VariableLink var_highscore{"highscore", -1};
VariableLink var_mouse_y{"mouse_y", -1};
VariableLink var_image_yscale{"image_yscale", -1};
VariableLink var_Resting{"Resting", -1};
VariableLink var_phy_position_y{"phy_position_y", -1};
VariableLink var_alarm{"alarm", -1};
VariableLink var_hp{"hp", -1};
VariableLink var_phy_linear_velocity_x{"phy_linear_velocity_x", -1};
VariableLink var_phy_linear_velocity_y{"phy_linear_velocity_y", -1};
// The money pickup lowers this by 0.01 per step once its scale passes 8 and is destroyed when it
// reaches 0.
VariableLink var_image_alpha{"image_alpha", -1};
VariableLink var_view_yview{"view_yview", -1};
VariableLink var_MyEnemy{"MyEnemy", -1};
VariableLink var_flag0{"flag0", -1};
VariableLink var_flag1{"flag1", -1};
VariableLink var_flag2{"flag2", -1};
VariableLink var_flag3{"flag3", -1};
VariableLink var_dead{"dead", -1};
VariableLink var_armdir{"armdir", -1};
VariableLink var_id{"id", -1};
VariableLink var_sprite_index{"sprite_index", -1};
VariableLink var_sprite_width{"sprite_width", -1};
VariableLink var_sprite_height{"sprite_height", -1};
VariableLink var_p{"p", -1};
VariableLink var_mainFixture{"mainFixture", -1};
VariableLink var_Plundered{"Plundered", -1};
VariableLink var_image_speed{"image_speed", -1};
VariableLink var_image_index{"image_index", -1};
VariableLink var_ystart{"ystart", -1};
VariableLink var_image_blend{"image_blend", -1};

// Function records follow the same pattern with an index field; Call in Game_Links.h passes
// function.index to VM_CallBuiltinByIndex, so a record not yet written reaches the engine as index
// -1.
FunctionLink fn_audio_stop_sound{"audio_stop_sound", -1};
FunctionLink fn_audio_play_sound{"audio_play_sound", -1};
FunctionLink fn_string{"string", -1};
FunctionLink fn_surface_create{"surface_create", -1};
FunctionLink fn_shader_get_uniform{"shader_get_uniform", -1};
FunctionLink fn_shader_set{"shader_set", -1};
FunctionLink fn_shader_reset{"shader_reset", -1};
// Math builtins such as lerp, min, sin and floor are linked like any other builtin and called
// through Call, returning a ScriptValue.
FunctionLink fn_lerp{"lerp", -1};
FunctionLink fn_min{"min", -1};
FunctionLink fn_room_goto{"room_goto", -1};
FunctionLink fn_surface_set_target{"surface_set_target", -1};
FunctionLink fn_draw_clear_alpha{"draw_clear_alpha", -1};
FunctionLink fn_sin{"sin", -1};
// Game_Pickups.cpp calls this with six arguments: x, y, the text, the two scales and an angle.
FunctionLink fn_draw_text_color{"draw_text_color", -1};
FunctionLink fn_floor{"floor", -1};
FunctionLink fn_draw_surface{"draw_surface", -1};
FunctionLink fn_draw_rectangle{"draw_rectangle", -1};
FunctionLink fn_shader_set_uniform_f_array{"shader_set_uniform_f_array", -1};
// surface_reset_target is called with no arguments, which Call handles through its
// one-extra-element arrays.
FunctionLink fn_surface_reset_target{"surface_reset_target", -1};
FunctionLink fn_shader_set_uniform_f{"shader_set_uniform_f", -1};
FunctionLink fn_surface_exists{"surface_exists", -1};
FunctionLink fn_sprite_get_width{"sprite_get_width", -1};
FunctionLink fn_draw_sprite{"draw_sprite", -1};
FunctionLink fn_keyboard_set_map{"keyboard_set_map", -1};
FunctionLink fn_clamp{"clamp", -1};
FunctionLink fn_physics_test_overlap{"physics_test_overlap", -1};
FunctionLink fn_mean{"mean", -1};
FunctionLink fn_max{"max", -1};
FunctionLink fn_irandom_range{"irandom_range", -1};
FunctionLink fn_ini_close{"ini_close", -1};
FunctionLink fn_mouse_check_button{"mouse_check_button", -1};
FunctionLink fn_point_distance{"point_distance", -1};
FunctionLink fn_physics_fixture_create{"physics_fixture_create", -1};
FunctionLink fn_physics_fixture_set_box_shape{"physics_fixture_set_box_shape", -1};
FunctionLink fn_physics_fixture_bind{"physics_fixture_bind", -1};
FunctionLink fn_draw_text_transformed{"draw_text_transformed", -1};
FunctionLink fn_audio_stop_music{"audio_stop_music", -1};
FunctionLink fn_audio_play_music{"audio_play_music", -1};
FunctionLink fn_merge_color{"merge_color", -1};
FunctionLink fn_draw_text{"draw_text", -1};

// The trailing nullptr is the only end marker, since the header declares the array without a size;
// a new var_ record must be added here before the null, or no table reaches it.
VariableLink *const kVariableLinks[] = {
    &var_score,
    &var_x,
    &var_room_height,
    &var_msg,
    &var_screen,
    &var_overlay,
    &var_hud,
    &var_display,
    &var_transition,
    &var_sinner,
    &var_Level,
    &var_shades,
    &var_hndShades,
    &var_sha_hq2x_rubyTextureSize,
    &var_SpawnedThisLevel,
    &var_KillsThisLevel,
    &var_phy_position_x,
    &var_room_width,
    &var_health,
    &var_room,
    &var_view_wview,
    &var_i,
    &var_view_xview,
    &var_gravdir,
    &var_phy_fixed_rotation,
    &var_y,
    &var_Step,
    &var_GunCocked,
    &var_GunCooldown,
    &var_GunClip,
    &var_armdirdraw,
    &var_meleearmdirdraw,
    &var_gunarmdirdraw,
    &var_phy_speed_x,
    &var_phy_speed_y,
    &var_phy_rotation,
    &var_image_angle,
    &var_mouse_x,
    &var_image_xscale,
    &var_highscore,
    &var_mouse_y,
    &var_image_yscale,
    &var_Resting,
    &var_phy_position_y,
    &var_alarm,
    &var_hp,
    &var_phy_linear_velocity_x,
    &var_phy_linear_velocity_y,
    &var_image_alpha,
    &var_view_yview,
    &var_MyEnemy,
    &var_flag0,
    &var_flag1,
    &var_flag2,
    &var_flag3,
    &var_dead,
    &var_armdir,
    &var_id,
    &var_sprite_index,
    &var_sprite_width,
    &var_sprite_height,
    &var_p,
    &var_mainFixture,
    &var_Plundered,
    &var_image_speed,
    &var_image_index,
    &var_ystart,
    &var_image_blend,
    nullptr,
};

// Same layout for functions: each fn_ record once, in the order declared above, then nullptr.
FunctionLink *const kFunctionLinks[] = {
    &fn_audio_stop_sound,
    &fn_audio_play_sound,
    &fn_string,
    &fn_surface_create,
    &fn_shader_get_uniform,
    &fn_shader_set,
    &fn_shader_reset,
    &fn_lerp,
    &fn_min,
    &fn_room_goto,
    &fn_surface_set_target,
    &fn_draw_clear_alpha,
    &fn_sin,
    &fn_draw_text_color,
    &fn_floor,
    &fn_draw_surface,
    &fn_draw_rectangle,
    &fn_shader_set_uniform_f_array,
    &fn_surface_reset_target,
    &fn_shader_set_uniform_f,
    &fn_surface_exists,
    &fn_sprite_get_width,
    &fn_draw_sprite,
    &fn_keyboard_set_map,
    &fn_clamp,
    &fn_physics_test_overlap,
    &fn_mean,
    &fn_max,
    &fn_irandom_range,
    &fn_ini_close,
    &fn_mouse_check_button,
    &fn_point_distance,
    &fn_physics_fixture_create,
    &fn_physics_fixture_set_box_shape,
    &fn_physics_fixture_bind,
    &fn_draw_text_transformed,
    &fn_audio_stop_music,
    &fn_audio_play_music,
    &fn_merge_color,
    &fn_draw_text,
    nullptr,
};

} // namespace game
