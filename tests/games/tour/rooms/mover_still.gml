dx = 0;
