scr_log("player at " + string(x) + ", " + string(y));
