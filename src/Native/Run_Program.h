// The life of the process: subsystems initialised in their fixed order, the logged start-up,
// the registration of every builtin group, the main loop and the shutdown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern std::string Run_DataFileName; // the game's asset file, once found
extern int64_t Run_StartTime;        // seconds since 1970, taken once the file is loaded

// Every service, hook and chunk reader the subsystems expose to each other, then the state of
// the run cleared. Always true: no step can fail.
bool Run_InitSubsystems();
void Run_InitGlobals();
// The logged start-up: load the file, make the window and the device, start the game. False when
// a step failed; the running flag then stays clear and Run_StartUpError says why in one line.
struct EmbeddedGame;
bool Run_StartUp(const EmbeddedGame *embedded = nullptr); // embedded: a linked game in place of a file
const std::string &Run_StartUpError();
bool Run_Start(); // "Do The Work": the chunk walk, the globals, the preparation, the game's start
void Run_Shutdown();

// Registers every builtin group in its fixed order, logging each group's word; the order fixes
// each builtin's index.
void Function_RegisterAll();

// Empties the window system's queue into the input state; a close request, or a quit message
// posted since the last pump, clears the running flag.
void ProcessMessages();
// Posts the quit message: the next ProcessMessages ends the main loop, whatever starts the game
// again before it.
void Run_PostQuit();

// The whole program: command line, start-up, the loop, shutdown. The process's exit status: 0,
// or 1 when no game could be started. A game linked into the program (data non-null) is played
// when neither data.win beside the program nor "-game" names a file.
struct LinkedGame {
    const uint8_t *data = nullptr;
    size_t size = 0;
};
int Runner_Main(int argc, char **argv, LinkedGame linked = {});
