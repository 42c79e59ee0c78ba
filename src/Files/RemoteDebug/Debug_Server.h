// The remote debugger's server on TCP port 6502, bound to this machine only.
#pragma once

// Decided here: this environment variable, when it holds a port number, moves the server to
// that port (tests run several games at once); anything else leaves it on 6502.
constexpr const char *kDebugPortVariable = "RUNNER_DEBUGGER_PORT";
int Debug_ServerPort();

void Debug_InitRemoteInterface(); // the start-up hook; nothing to do on this platform
// Opens the server once (later calls do nothing), captures the console for it, and makes breaks
// wait in the break loop, which pumps messages through the given routine.
void Debug_StartServer(void (*pumpMessages)());
void Debug_StopServer(); // at shutdown
bool Debug_ServerRunning();
