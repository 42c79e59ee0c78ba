global.step = 0;
