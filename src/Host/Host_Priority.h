// The scheduling priority of the calling thread.
#pragma once

// Levels below 0 lower the thread's priority step by step (-3 the lowest); 0 and every level
// above it ask for the priority the process started with, never a higher one.
void HostPriority_Set(int level);
int HostPriority_Get(); // the calling thread's nice value
