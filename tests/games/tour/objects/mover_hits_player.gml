scr_log("mover " + string(id) + " hits the player");
