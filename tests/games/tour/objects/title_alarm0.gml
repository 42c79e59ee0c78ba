scr_log("to the level");
room_goto(room_last); // rm_level
