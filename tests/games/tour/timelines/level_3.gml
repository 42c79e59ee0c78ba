audio_play_sound(snd_blip, 1, false);
scr_log("blip");
