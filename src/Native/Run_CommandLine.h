// The program's command line: the switches, the tokenizer that reads them and the usage text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// The command line is handled as one text of at most this many characters, as the switches were
// always read: longer lines are cut.
constexpr size_t kCommandLineMax = 8191;

struct RunSwitches {
    bool record = false;
    bool playback = false;
    std::string recordFile; // "-record" and "-playback" share the name; the last one given wins
    bool noAudio = false;
    bool software = false;
    bool steam = false;
    std::string outputFile;      // "-output": console texts appended here too
    std::string debugOutputFile; // "-debugoutput"
    // Ours, for tests and automation.
    int64_t frameLimit = 0; // "-frames N": the run ends after N frames; 0 runs until the game ends
    bool headless = false;  // "-headless": the offscreen video driver, no window on the desktop
    bool unpaced = false;   // "-unpaced": frames follow each other without waiting
    // "-screenshot N FILE": the window's frame N (from 1) saved as a PNG named FILE in the save
    // area, as screen_save would, just before it is presented.
    std::vector<std::pair<int64_t, std::string>> screenshots;
    // "-debugconsole": the debug console (start-up and loading log) on standard output too, where
    // a desktop build's debugger would show it.
    bool debugConsole = false;
    bool help = false; // "--help", "-help" or "-h": print the switches and exit
    // The first switch given wrong, as "-switch: what is wrong" (a file name missing at the end
    // of the line, a count that is not one): the run ends before it starts, rather than going on
    // without what was asked for.
    std::string problem;
};
extern RunSwitches Run_Switches;

// The arguments joined into one command line as the tokenizer reads it back: an argument with a
// blank (or an empty one) is quoted. Decided here: a '"' inside an argument cannot be carried and
// is dropped, as the tokenizer would drop it. Cut to kCommandLineMax characters.
std::string Run_JoinCommandLine(int argc, const char *const *argv);

// Copies the next token into `token` and returns the position after it: characters below 33 are
// skipped, then characters are taken up to one below 33 outside quotes; each '"' toggles quoting
// and is not copied.
const char *Run_NextToken(const char *at, std::string &token);

// Sets the switch state from the command line (its first token, the program, matches nothing).
// `dataFileName` is the data file already found beside the program, or empty; "-game" fills it
// only when it is empty, and "-debug" is honoured only then.
void Run_ParseCommandLine(const char *commandLine, std::string &dataFileName);

void Run_PrintUsage(std::FILE *to);
