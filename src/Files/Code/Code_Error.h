// Error reporting: compile errors, runtime errors and the error message that ends in the
// error dialog, the log and possibly the end of the game.
#pragma once

#include <cstdint>

// Compile-error state of the current compilation: each compiler phase clears the flag when
// it starts and fails when a report set it.
extern uint8_t Code_ErrorFlag;
extern char *Code_ErrorText; // MemoryManager block; the first error of the compilation

extern char *LastErrorText;      // MemoryManager block; read by error_last
extern uint8_t ErrorOccurred;    // read and written by error_occurred
extern uint8_t GameQuitting;     // set by an aborting error; later messages do nothing
extern uint8_t Error_ShowErrors; // 1 at start; while 0 no dialog is shown (the debugger link clears it)

constexpr int kCodeKindProgram = 1; // other kinds are expressions

// Records the first compile error of a compilation at a character position of the source.
// The compiler phases pass their code object; the kind and source form serves callers without one.
class CCode;
void Error_Compile(const CCode *code, int position, const char *message);
void Error_Compile(int codeKind, const char *source, int position, const char *message);

void Error_Runtime(const char *message, bool fatal); // the full report, then Error_Message
// Every report also goes to standard error. After an aborting error a report shows no dialog
// and changes nothing, but its text is still logged: the last words of a run are never lost.
void Error_Message(const char *text, bool abort);
// The interpreter's "Stack overflow..." box; where no user can answer it, the game stops on it.
void Error_StackOverflow(const char *text);
// What an aborting message does to the game loop: the runner installs it (Run_Pending.cpp, as
// the program starts) to ask for the error stop. Null does nothing.
void Error_SetStopHook(void (*stop)());
bool Error_ShowBox(const char *text, bool canContinue); // true when the user chose to abort
