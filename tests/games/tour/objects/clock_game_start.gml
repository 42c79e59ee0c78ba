global.step = 0;
global.saves = 0;
