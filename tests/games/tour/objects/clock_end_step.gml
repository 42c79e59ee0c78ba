// Screenshots of chosen frames, compared by the test with the committed ones.
if (global.step == 3 || global.step == 20)
    screen_save("screen" + string(global.step) + ".png");
