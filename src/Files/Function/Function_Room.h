// The room builtins: they edit the stored rooms, which take effect when a room is next entered.
#pragma once

void ResourceRoom_RegisterBuiltins(); // room_name .. room_tile_clear, in their fixed order
