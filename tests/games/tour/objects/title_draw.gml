shader_set(sh_tint);
draw_set_colour(c_white);
draw_rectangle(x - 200, y - 100, x + 200, y + 100, false);
shader_reset();
