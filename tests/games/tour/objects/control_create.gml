scr_log("level " + string(room_width) + " x " + string(room_height));
timeline_index = tl_level;
timeline_position = 0;
timeline_running = true;
