// Every line of the log starts with the step it was written in.
show_debug_message(string(global.step) + ": " + argument0);
