x += 24;
y += 12;
if (x > room_width) {
    x -= room_width;
    scr_log("player wrapped");
}
if (global.step mod 8 == 0)
    scr_log("player " + string(x) + ", " + string(y));
