// What the front door states about the subsystems' hook records: every entry, and whether a full
// run installs it or it waits for a subsystem still to come.
#pragma once

#include <string>
#include <vector>

struct HookEntry {
    const char *name; // "Step_Hooks.keyboard"
    bool installed;
    const char *waitingFor; // why a full run leaves it empty, or null when a run needs it now
};
std::vector<HookEntry> Run_HookEntries();
// After start-up: an entry a full run needs and lacks ("Step_Hooks.mouse is not installed"), or
// one still listed as left empty although installed. Empty when the statement holds.
std::vector<std::string> Run_HookProblems();
