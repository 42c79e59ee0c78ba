// Blood splats and money pickups. Entries still to be written return at once, so that their events exist.
#include "Game/Game_Entries.h"

void vtl_Object_oBloodSplat_Draw_0(CInstance *, CInstance *) {}

void vtl_Object_oMoneyPickup_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oMoneyPickup_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oMoneyPickup_Draw_0(CInstance *, CInstance *) {}
