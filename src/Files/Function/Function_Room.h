// The room builtins: they edit the stored rooms, which take effect when a room is next entered.
#pragma once

// Joins the resource family's registration after room_get_name; call before it.
void ResourceRoom_SetRows(); // room_set_width .. room_tile_clear, in their fixed order
