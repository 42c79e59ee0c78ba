scr_log("back to the title");
room = room_first;
