draw_set_colour(c_red);
draw_rectangle(x - 8, y - 8, x + 8, y + 8, false);
