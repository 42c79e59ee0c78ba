global.saves += 1;
scr_log("saving " + string(global.saves));
game_save("tour.sav");
