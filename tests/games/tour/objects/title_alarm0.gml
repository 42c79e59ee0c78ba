scr_log("to the level");
room = room_last;
