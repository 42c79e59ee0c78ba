shader_set(sh_tint);
draw_set_colour(c_white);
draw_rectangle(x - 200, y - 100, x + 200, y + 100, false);
shader_reset();
draw_set_font(fnt_title);
draw_set_colour(c_black);
draw_text(x - 60, y - 12, "The Tour");
