// The game's code entries, one function each, defined in the file of their object family.
#pragma once

// Declares every compiled code entry of the game as a plain function: two scripts, then the event
// handlers of each object and the creation code of rooms, with each body in the source file of its
// object family. Scripts take the self and other instances, a value to receive their result, and a
// count with an array of argument values; events and room code take only self and other. Because
// only pointers to CInstance and ScriptValue appear, the two forward declarations are all this
// header needs. No state lives here; the entries share data through instance slots, globals and
// link records declared in Game_Links.h.
class CInstance;
struct ScriptValue;

// Scripts: (self, other, result, argument count, arguments).
void vtl_Script_sound_play2(CInstance *self, CInstance *other, ScriptValue *result, int argc,
                            ScriptValue *args);
// argc tells how many values args points to; Game_Links.h also declares AddMoney, a separate
// one-argument form that game code calls directly with a ScriptValue.
void vtl_Script_add_money(CInstance *self, CInstance *other, ScriptValue *result, int argc,
                          ScriptValue *args);

// Object events and instance creation code: (self, other).
void vtl_Object_oController_Create_0(CInstance *self, CInstance *other);
// An entry's name joins the object, the event and its number; a new handler needs a matching
// declaration here and a definition with this exact (self, other) signature.
void vtl_Object_oController_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oController_Other_4(CInstance *self, CInstance *other);
void vtl_Object_oController_Draw_64(CInstance *self, CInstance *other);
void vtl_Object_oController_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oVess_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oVess_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oVess_Collision_6(CInstance *self, CInstance *other);
void vtl_Object_oVess_Collision_8(CInstance *self, CInstance *other);
void vtl_Object_oVess_Keyboard_87(CInstance *self, CInstance *other);
void vtl_Object_oVess_Keyboard_68(CInstance *self, CInstance *other);
void vtl_Object_oVess_Keyboard_65(CInstance *self, CInstance *other);
void vtl_Object_oVess_Mouse_53(CInstance *self, CInstance *other);
void vtl_Object_oVess_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oVessKerrandMask_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oVessKerrandMask_Alarm_0(CInstance *self, CInstance *other);
void vtl_Object_oVessKerrandMask_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oVessKerrandMask_Collision_7(CInstance *self, CInstance *other);
void vtl_Object_oVessKerrandMask_Collision_8(CInstance *self, CInstance *other);
void vtl_Object_oVessGunFlash_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oVessGunFlash_Alarm_0(CInstance *self, CInstance *other);
void vtl_Object_oVessGunFlash_Collision_12(CInstance *self, CInstance *other);
void vtl_Object_oVessGunFlash_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oVessGunFlashDummy_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oVessGunFlashDummy_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oEnemyKerrandMask_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oEnemyKerrandMask_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oEnemyKerrandMask_Collision_8(CInstance *self, CInstance *other);
void vtl_Object_oEnemyGunFlash_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oEnemyGunFlash_Alarm_0(CInstance *self, CInstance *other);
void vtl_Object_oEnemyGunFlash_Collision_12(CInstance *self, CInstance *other);
void vtl_Object_oEnemyGunFlash_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oEnemy_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oEnemy_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oEnemy_Collision_3(CInstance *self, CInstance *other);
void vtl_Object_oEnemy_Collision_8(CInstance *self, CInstance *other);
void vtl_Object_oEnemy_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oWall_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oWallMain_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oWallEditor_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oWallEditor_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oHangingLight_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oHangingLight_Step_0(CInstance *self, CInstance *other);
// Among the furniture objects indexed in Game_Links.h, only oFurnParent has entries here; oTable,
// oChair, oCrate and the rest declare none of their own.
void vtl_Object_oFurnParent_Collision_12(CInstance *self, CInstance *other);
void vtl_Object_oFurnParent_Collision_8(CInstance *self, CInstance *other);
void vtl_Object_oFurnParent_Collision_1(CInstance *self, CInstance *other);
void vtl_Object_oTreasureChest_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oTreasureChest_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oPainting_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oPainting_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oPainting_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oTutorial_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oTutorial_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oTutorial_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oDoor_Draw_0(CInstance *self, CInstance *other);
// Defined in Game_Pickups.cpp, where it targets the controller's overlay surface, stamps one
// random letter in the splat font, then makes the controller's screen surface the target again and
// destroys its own instance.
void vtl_Object_oBloodSplat_Draw_0(CInstance *self, CInstance *other);
// Gives the msg slot, which the draw entry renders, the text "0" as its start value.
void vtl_Object_oMoneyPickup_Create_0(CInstance *self, CInstance *other);
// Each call adds 0.15 to the x scale and copies it to y; starting from 1, the scale first exceeds
// 8 after 47 calls (8.05), and from then alpha drops 0.01 per call until it reaches 0 and the
// instance is destroyed, about 100 calls from full alpha.
void vtl_Object_oMoneyPickup_Step_0(CInstance *self, CInstance *other);
// Rotates the text by (xscale - 5) * 4 degrees, so a scale of 5 draws level and 8 tilts it 12;
// alpha goes back to 1 afterwards so later drawing is not faded.
void vtl_Object_oMoneyPickup_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oTitle_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oTitle_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oTitle_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oTitle_KeyPress_32(CInstance *self, CInstance *other);
void vtl_Object_oGameOver_Create_0(CInstance *self, CInstance *other);
void vtl_Object_oGameOver_Step_0(CInstance *self, CInstance *other);
void vtl_Object_oGameOver_Draw_0(CInstance *self, CInstance *other);
void vtl_Object_oGameOver_KeyPress_32(CInstance *self, CInstance *other);
// Room creation code entries; the room named in each, rTitle or l0, is indexed in Game_Links.h.
void vtl_RoomCC_rTitle_69_Create(CInstance *self, CInstance *other);
void vtl_RoomCC_rTitle_70_Create(CInstance *self, CInstance *other);
void vtl_RoomCC_l0_71_Create(CInstance *self, CInstance *other);
void vtl_RoomCC_l0_72_Create(CInstance *self, CInstance *other);
void vtl_RoomCC_l0_73_Create(CInstance *self, CInstance *other);
