// The player and its attacks: filled in with the player. Entries still to be written return at once, so that
// their events exist.
#include "Game/Game_Entries.h"

void vtl_Object_oVess_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oVess_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oVess_Collision_6(CInstance *, CInstance *) {}

void vtl_Object_oVess_Collision_8(CInstance *, CInstance *) {}

void vtl_Object_oVess_Keyboard_87(CInstance *, CInstance *) {}

void vtl_Object_oVess_Keyboard_68(CInstance *, CInstance *) {}

void vtl_Object_oVess_Keyboard_65(CInstance *, CInstance *) {}

void vtl_Object_oVess_Mouse_53(CInstance *, CInstance *) {}

void vtl_Object_oVess_Draw_0(CInstance *, CInstance *) {}

void vtl_Object_oVessKerrandMask_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oVessKerrandMask_Alarm_0(CInstance *, CInstance *) {}

void vtl_Object_oVessKerrandMask_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oVessKerrandMask_Collision_7(CInstance *, CInstance *) {}

void vtl_Object_oVessKerrandMask_Collision_8(CInstance *, CInstance *) {}

void vtl_Object_oVessGunFlash_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oVessGunFlash_Alarm_0(CInstance *, CInstance *) {}

void vtl_Object_oVessGunFlash_Collision_12(CInstance *, CInstance *) {}

void vtl_Object_oVessGunFlash_Draw_0(CInstance *, CInstance *) {}

void vtl_Object_oVessGunFlashDummy_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oVessGunFlashDummy_Draw_0(CInstance *, CInstance *) {}
