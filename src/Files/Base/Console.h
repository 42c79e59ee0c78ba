// Output consoles: every log line of the runtime goes through one of these.
#pragma once

#include <string>

// The abstract console: scripts' debugger link and the text consoles that collect error
// reports derive from it.
struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool Query() { return true; }
    virtual void Output(const char *format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Writes to standard output, copying each line to the "-output" file (flag 0) or the
// "-debugoutput" file (flag 1) when that switch named one.
class TConsole : public tagIConsole {
public:
    explicit TConsole(unsigned char outputFileFlag) : m_outputFileFlag(outputFileFlag) {}
    void Output(const char *format, ...) override __attribute__((format(printf, 2, 3)));

private:
    unsigned char m_outputFileFlag;
};

extern TConsole DebugConsole; // log lines everywhere
extern TConsole ErrorConsole; // "ERROR!!! :: " lines and variable dumps

// Files named by the "-output" and "-debugoutput" switches; empty means no copy.
void Console_SetOutputFile(const std::string &path);
void Console_SetDebugOutputFile(const std::string &path);

// A listener that sees every console line after formatting (the debugger's message view and
// its capture of console output; tests use it to read what was logged). Null removes it.
using ConsoleListener = void (*)(const tagIConsole *console, const char *text, void *context);
void Console_SetListener(ConsoleListener listener, void *context);
void Console_GetListener(ConsoleListener &listener, void *&context); // so that a new one can chain

// Quiet mode keeps lines off standard output (tests); files and the listener still get them.
void Console_SetQuiet(bool quiet);
// Whether the debug console also writes to standard output (on at start; a run keeps its
// start-up log off the player's terminal unless asked).
void Console_SetDebugEcho(bool echo);
