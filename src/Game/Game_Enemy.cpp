// The enemy and its attacks. Entries still to be written return at once, so that their events exist.
#include "Game/Game_Entries.h"

void vtl_Object_oEnemyKerrandMask_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oEnemyKerrandMask_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oEnemyKerrandMask_Collision_8(CInstance *, CInstance *) {}

void vtl_Object_oEnemyGunFlash_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oEnemyGunFlash_Alarm_0(CInstance *, CInstance *) {}

void vtl_Object_oEnemyGunFlash_Collision_12(CInstance *, CInstance *) {}

void vtl_Object_oEnemyGunFlash_Draw_0(CInstance *, CInstance *) {}

void vtl_Object_oEnemy_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oEnemy_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oEnemy_Collision_3(CInstance *, CInstance *) {}

void vtl_Object_oEnemy_Collision_8(CInstance *, CInstance *) {}

void vtl_Object_oEnemy_Draw_0(CInstance *, CInstance *) {}
