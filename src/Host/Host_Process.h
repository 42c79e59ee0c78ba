// Starting other programs: an argument vector handed to posix_spawn, never a shell string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts argv[0] with the given arguments in the current folder; a name without '/' is looked
// for along PATH. 0 and the process id on success, else the error number.
int Host_SpawnProcess(const std::vector<std::string> &argv, int64_t *pid);
bool Host_ProcessRunning(int64_t pid); // false once it has ended (it is then reaped)
void Host_ReapProcesses();             // collects programs started without waiting that have ended
