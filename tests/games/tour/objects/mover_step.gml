x += dx;
if (x < 100 || x > 1180) {
    dx = -dx;
    scr_log("mover " + string(id) + " turns at " + string(x));
}
