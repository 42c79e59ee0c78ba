// The remote debugger link: the commands a debugger client sends and their replies, the break
// loop, the per-frame poll, console capture and watch evaluation. The bytes arrive and leave
// through IDebugTransport, so the command reader runs the same over a socket or in a test.
#pragma once

#include <cstdint>
#include <string>

class CInstance;
class IBuffer;
struct ScriptValue;

// Words of the protocol, all 32-bit little-endian.
constexpr uint32_t kDebugLinkMagic = 0xBE11C0DE;
constexpr uint32_t kDebugHeaderSize = 44; // the second word, and the size of a fixed command
constexpr int kDebugPort = 6502;

// One debugger connection's way out. Send writes one reply whole; false when the peer is gone.
class IDebugTransport {
public:
    virtual ~IDebugTransport() = default;
    virtual bool Send(const uint8_t *data, uint32_t count) = 0;
};

// The link's surroundings: polling the server (commands run inside it), pumping the window's
// messages, used by the break loop, and whether a debugger client is there (past its handshake).
// Empty entries do nothing; with no `connected`, no client is.
struct DebugLinkHooks {
    void (*poll)() = nullptr;
    void (*pumpMessages)() = nullptr;
    bool (*connected)() = nullptr;
};
extern DebugLinkHooks Debug_LinkHooks;

// Debug_Link.cpp
// Runs the commands at the start of one received batch, in order, replying through the
// transport, and returns the bytes they took. Decided here: reading stops at the first bytes that
// are not a whole command (a length word that leaves the batch, a fixed command cut short, other
// data), and the rest of the batch is dropped; each reply is built from the buffer's start, so a
// batch of several commands sends each reply once.
uint32_t Debug_HandleCommands(IDebugTransport &client, const uint8_t *data, uint32_t count);
// One whole command of `length` bytes (its reads never pass them), as a server hands it on.
void Debug_HandleCommand(IDebugTransport &client, const uint8_t *command, uint32_t length);
// Every breakpoint cleared, the pause, step and break requests lifted, array handles forgotten.
void Debug_ClientGone();

void Debug_SetPaused(bool paused);
void Debug_Step(bool toNextLine);
void Debug_SetBreakpoint(uint32_t address, bool set);
void Debug_ClearBreakpoints();
// The break loop: pumps messages and polls until resumed (0) or a break at the next instruction
// is asked for (1). Only a connected client can resume the game, so with none there (or once it
// goes) it returns 0 at once, the step and break requests dropped. Decided here: it also returns
// 0 when the game is told to quit, and sleeps a millisecond a round so that a paused game leaves
// the processor alone.
int Debug_WaitWhilePaused();
// The per-frame poll (the runner's debugPoll hook): breakpoints out, the server polled, back in.
void Debug_Poll();
// Whether the link serves a debugger: a break then waits in the break loop.
void Debug_SetLinkActive(bool active);
bool Debug_LinkActive();

// Console capture: lines go into a 32768-byte text while capture is on; a line that does not fit
// whole is dropped.
void Debug_SetConsoleCapture(bool on);
void Debug_CaptureConsoleOutput(const char *text);
void Debug_WriteConsoleOutput(IBuffer &buffer); // the text as a string, then the text emptied
void Debug_ResetConsoleCapture();               // nothing captured yet (tests, shutdown)

// A watch: the expression's value, or the string "Unable to evaluate"; the VM's state, the step
// and break requests and the error options are as they were afterwards.
void Debug_ExecuteScript(const char *text, ScriptValue &out);
void Debug_FreeWatchInstance(); // at shutdown

// Debug_GameData.cpp: the reply to command 2.
void Debug_WriteGameData(IBuffer &buffer);
void Debug_WriteCodeSection(IBuffer &buffer);
void Debug_WriteObjectSection(IBuffer &buffer);
void Debug_WriteScriptSection(IBuffer &buffer);
void Debug_WriteFunctionSection(IBuffer &buffer);
void Debug_WriteBlock(IBuffer &buffer, const uint8_t *data, uint32_t count);

// Debug_VMState.cpp: the interpreter's dumps that need the runner's instances. They live here,
// above the interpreter, because the script layer cannot see instances or physics bodies.
void VM_DebugWriteInstance(IBuffer &buffer, CInstance *instance);
void VM_DebugWriteDataStructures(IBuffer &buffer);
void VM_DebugWriteState(IBuffer &buffer);
