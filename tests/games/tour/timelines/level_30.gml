scr_log("back to the title");
room_goto(room_first); // rm_title
