// Walls, lights, furniture, chests, paintings, tutorial signs and the door. Walls and the door draw
// themselves as the default drawing would; entries still to be written return at once, so that
// their events exist.
#include "Game/Game_Entries.h"

#include "Files/Sprite/Sprite_Builtins.h"

void vtl_Object_oWall_Draw_0(CInstance *self, CInstance *) {
    Draw_Instance_Sprite(self);
}

void vtl_Object_oWallMain_Draw_0(CInstance *self, CInstance *) {
    Draw_Instance_Sprite(self);
}

void vtl_Object_oWallEditor_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oWallEditor_Draw_0(CInstance *self, CInstance *) {
    Draw_Instance_Sprite(self);
}

void vtl_Object_oHangingLight_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oHangingLight_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oFurnParent_Collision_12(CInstance *, CInstance *) {}

void vtl_Object_oFurnParent_Collision_8(CInstance *, CInstance *) {}

void vtl_Object_oFurnParent_Collision_1(CInstance *, CInstance *) {}

void vtl_Object_oTreasureChest_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oTreasureChest_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oPainting_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oPainting_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oPainting_Draw_0(CInstance *, CInstance *) {}

void vtl_Object_oTutorial_Create_0(CInstance *, CInstance *) {}

void vtl_Object_oTutorial_Step_0(CInstance *, CInstance *) {}

void vtl_Object_oTutorial_Draw_0(CInstance *, CInstance *) {}

void vtl_Object_oDoor_Draw_0(CInstance *self, CInstance *) {
    Draw_Instance_Sprite(self);
}
