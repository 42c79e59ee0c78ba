global.step += 1;
