draw_set_colour(c_yellow);
draw_circle(x, y, 16, false);
