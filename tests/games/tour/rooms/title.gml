scr_log("title room");
