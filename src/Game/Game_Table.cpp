// The table of the game's code entries, by code index, and what the game publishes to the engine.
#include "Game/Game_Table.h"

#include "Game/Game_Entries.h"
#include "Game/Game_Links.h"

namespace {

// Every entry point, whatever its own parameter list, is stored as the one pointer type the table
// holds. The cast changes only the pointer's type and checks nothing, and in C++ a call through
// the stored pointer is well defined only once it is cast back to the function's real type.
template <typename Function> CompiledCodeFunction Entry(Function function) {
    return reinterpret_cast<CompiledCodeFunction>(function);
}

// Each entry pairs a name, spelled exactly as the function's identifier, with that function. They
// run in this order: the two scripts, then each object's events grouped by object, then the room
// creation codes. A new entry point needs its name and its function added together here, and the
// count below raised.
const CompiledCodeEntry kCompiledCodeTable[] = {
    {"vtl_Script_sound_play2", Entry(vtl_Script_sound_play2)},
    {"vtl_Script_add_money", Entry(vtl_Script_add_money)},
    {"vtl_Object_oController_Create_0", Entry(vtl_Object_oController_Create_0)},
    {"vtl_Object_oController_Step_0", Entry(vtl_Object_oController_Step_0)},
    {"vtl_Object_oController_Other_4", Entry(vtl_Object_oController_Other_4)},
    {"vtl_Object_oController_Draw_64", Entry(vtl_Object_oController_Draw_64)},
    {"vtl_Object_oController_Draw_0", Entry(vtl_Object_oController_Draw_0)},
    {"vtl_Object_oVess_Create_0", Entry(vtl_Object_oVess_Create_0)},
    {"vtl_Object_oVess_Step_0", Entry(vtl_Object_oVess_Step_0)},
    {"vtl_Object_oVess_Collision_6", Entry(vtl_Object_oVess_Collision_6)},
    {"vtl_Object_oVess_Collision_8", Entry(vtl_Object_oVess_Collision_8)},
    {"vtl_Object_oVess_Keyboard_87", Entry(vtl_Object_oVess_Keyboard_87)},
    {"vtl_Object_oVess_Keyboard_68", Entry(vtl_Object_oVess_Keyboard_68)},
    {"vtl_Object_oVess_Keyboard_65", Entry(vtl_Object_oVess_Keyboard_65)},
    {"vtl_Object_oVess_Mouse_53", Entry(vtl_Object_oVess_Mouse_53)},
    {"vtl_Object_oVess_Draw_0", Entry(vtl_Object_oVess_Draw_0)},
    {"vtl_Object_oVessKerrandMask_Create_0", Entry(vtl_Object_oVessKerrandMask_Create_0)},
    {"vtl_Object_oVessKerrandMask_Alarm_0", Entry(vtl_Object_oVessKerrandMask_Alarm_0)},
    {"vtl_Object_oVessKerrandMask_Step_0", Entry(vtl_Object_oVessKerrandMask_Step_0)},
    {"vtl_Object_oVessKerrandMask_Collision_7", Entry(vtl_Object_oVessKerrandMask_Collision_7)},
    {"vtl_Object_oVessKerrandMask_Collision_8", Entry(vtl_Object_oVessKerrandMask_Collision_8)},
    {"vtl_Object_oVessGunFlash_Create_0", Entry(vtl_Object_oVessGunFlash_Create_0)},
    {"vtl_Object_oVessGunFlash_Alarm_0", Entry(vtl_Object_oVessGunFlash_Alarm_0)},
    {"vtl_Object_oVessGunFlash_Collision_12", Entry(vtl_Object_oVessGunFlash_Collision_12)},
    {"vtl_Object_oVessGunFlash_Draw_0", Entry(vtl_Object_oVessGunFlash_Draw_0)},
    {"vtl_Object_oVessGunFlashDummy_Step_0", Entry(vtl_Object_oVessGunFlashDummy_Step_0)},
    {"vtl_Object_oVessGunFlashDummy_Draw_0", Entry(vtl_Object_oVessGunFlashDummy_Draw_0)},
    {"vtl_Object_oEnemyKerrandMask_Create_0", Entry(vtl_Object_oEnemyKerrandMask_Create_0)},
    {"vtl_Object_oEnemyKerrandMask_Step_0", Entry(vtl_Object_oEnemyKerrandMask_Step_0)},
    {"vtl_Object_oEnemyKerrandMask_Collision_8", Entry(vtl_Object_oEnemyKerrandMask_Collision_8)},
    {"vtl_Object_oEnemyGunFlash_Create_0", Entry(vtl_Object_oEnemyGunFlash_Create_0)},
    {"vtl_Object_oEnemyGunFlash_Alarm_0", Entry(vtl_Object_oEnemyGunFlash_Alarm_0)},
    {"vtl_Object_oEnemyGunFlash_Collision_12", Entry(vtl_Object_oEnemyGunFlash_Collision_12)},
    {"vtl_Object_oEnemyGunFlash_Draw_0", Entry(vtl_Object_oEnemyGunFlash_Draw_0)},
    {"vtl_Object_oEnemy_Create_0", Entry(vtl_Object_oEnemy_Create_0)},
    {"vtl_Object_oEnemy_Step_0", Entry(vtl_Object_oEnemy_Step_0)},
    {"vtl_Object_oEnemy_Collision_3", Entry(vtl_Object_oEnemy_Collision_3)},
    {"vtl_Object_oEnemy_Collision_8", Entry(vtl_Object_oEnemy_Collision_8)},
    {"vtl_Object_oEnemy_Draw_0", Entry(vtl_Object_oEnemy_Draw_0)},
    {"vtl_Object_oWall_Draw_0", Entry(vtl_Object_oWall_Draw_0)},
    {"vtl_Object_oWallMain_Draw_0", Entry(vtl_Object_oWallMain_Draw_0)},
    {"vtl_Object_oWallEditor_Create_0", Entry(vtl_Object_oWallEditor_Create_0)},
    {"vtl_Object_oWallEditor_Draw_0", Entry(vtl_Object_oWallEditor_Draw_0)},
    {"vtl_Object_oHangingLight_Create_0", Entry(vtl_Object_oHangingLight_Create_0)},
    {"vtl_Object_oHangingLight_Step_0", Entry(vtl_Object_oHangingLight_Step_0)},
    {"vtl_Object_oFurnParent_Collision_12", Entry(vtl_Object_oFurnParent_Collision_12)},
    {"vtl_Object_oFurnParent_Collision_8", Entry(vtl_Object_oFurnParent_Collision_8)},
    {"vtl_Object_oFurnParent_Collision_1", Entry(vtl_Object_oFurnParent_Collision_1)},
    {"vtl_Object_oTreasureChest_Create_0", Entry(vtl_Object_oTreasureChest_Create_0)},
    {"vtl_Object_oTreasureChest_Step_0", Entry(vtl_Object_oTreasureChest_Step_0)},
    {"vtl_Object_oPainting_Create_0", Entry(vtl_Object_oPainting_Create_0)},
    {"vtl_Object_oPainting_Step_0", Entry(vtl_Object_oPainting_Step_0)},
    {"vtl_Object_oPainting_Draw_0", Entry(vtl_Object_oPainting_Draw_0)},
    {"vtl_Object_oTutorial_Create_0", Entry(vtl_Object_oTutorial_Create_0)},
    {"vtl_Object_oTutorial_Step_0", Entry(vtl_Object_oTutorial_Step_0)},
    {"vtl_Object_oTutorial_Draw_0", Entry(vtl_Object_oTutorial_Draw_0)},
    {"vtl_Object_oDoor_Draw_0", Entry(vtl_Object_oDoor_Draw_0)},
    {"vtl_Object_oBloodSplat_Draw_0", Entry(vtl_Object_oBloodSplat_Draw_0)},
    {"vtl_Object_oMoneyPickup_Create_0", Entry(vtl_Object_oMoneyPickup_Create_0)},
    {"vtl_Object_oMoneyPickup_Step_0", Entry(vtl_Object_oMoneyPickup_Step_0)},
    {"vtl_Object_oMoneyPickup_Draw_0", Entry(vtl_Object_oMoneyPickup_Draw_0)},
    {"vtl_Object_oTitle_Create_0", Entry(vtl_Object_oTitle_Create_0)},
    {"vtl_Object_oTitle_Step_0", Entry(vtl_Object_oTitle_Step_0)},
    {"vtl_Object_oTitle_Draw_0", Entry(vtl_Object_oTitle_Draw_0)},
    {"vtl_Object_oTitle_KeyPress_32", Entry(vtl_Object_oTitle_KeyPress_32)},
    {"vtl_Object_oGameOver_Create_0", Entry(vtl_Object_oGameOver_Create_0)},
    {"vtl_Object_oGameOver_Step_0", Entry(vtl_Object_oGameOver_Step_0)},
    {"vtl_Object_oGameOver_Draw_0", Entry(vtl_Object_oGameOver_Draw_0)},
    {"vtl_Object_oGameOver_KeyPress_32", Entry(vtl_Object_oGameOver_KeyPress_32)},
    {"vtl_RoomCC_rTitle_69_Create", Entry(vtl_RoomCC_rTitle_69_Create)},
    {"vtl_RoomCC_rTitle_70_Create", Entry(vtl_RoomCC_rTitle_70_Create)},
    {"vtl_RoomCC_l0_71_Create", Entry(vtl_RoomCC_l0_71_Create)},
    {"vtl_RoomCC_l0_72_Create", Entry(vtl_RoomCC_l0_72_Create)},
    {"vtl_RoomCC_l0_73_Create", Entry(vtl_RoomCC_l0_73_Create)},
};
// The entry count is also written as a literal in kGame below. The build stops here if an entry is
// added or removed without this number changing, for example 75 entries against 74. The literal in
// kGame must then be changed to match by hand, since nothing ties it to this assert.
static_assert(sizeof kCompiledCodeTable / sizeof kCompiledCodeTable[0] == 74);

// This bundles everything handed to the engine. It holds the entry table with its length, then the
// variable and function link tables and the counts of globals and instance slots, all four taken
// from Game_Links. The 74 must equal the asserted table length above.
const CompiledGame kGame{
    kCompiledCodeTable, 74, game::kVariableLinks, game::kFunctionLinks, game::kGlobalCount, game::kSlotCount};

} // namespace

// This returns the namespace-scope constant, which has static storage duration, so a caller may
// keep the reference for the whole run. Every call yields the same object.
const CompiledGame &Game_CompiledGame() {
    return kGame;
}
