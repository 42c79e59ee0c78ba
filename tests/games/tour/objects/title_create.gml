// Create events run before Game Start, so the count starts here.
if (!variable_global_exists("visits"))
    global.visits = 0;
global.visits += 1;
scr_log("title, visit " + string(global.visits));
alarm[0] = 5;
