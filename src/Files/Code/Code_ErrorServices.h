// What error reporting asks of the subsystems built on top of it: where an error happened
// (interpreter frames, the runner's current event, variables in scope) and what to do around
// the dialog (leave full screen, refresh the debugger, clear input, post the quit message).
#pragma once

#include <string>

struct tagIConsole;

// One frame of the interpreter's chain.
struct ErrorFrame {
    const char *name = nullptr;       // the code or script it runs, else the frame's own name
    bool runsCode = false;            // runs a code object
    bool hasDebugInfo = false;        // line and sourceLine come from the code's debug positions
    int line = -1;                    // -1 when unknown
    const char *sourceLine = nullptr; // the text of that line
};

// The runner's current-event record. Type -1 means no event: a shader is being compiled.
constexpr int kErrorEventShader = -1;
constexpr int kErrorEventTimeline = 100000; // number is the moment's time, objectIndex the timeline

struct ErrorEvent {
    int type = 0;
    int number = 0;
    int objectIndex = -1;
    bool fragmentShader = false;      // with type -1
    const char *shaderName = nullptr; // with type -1
};

enum class ErrorScope { Local, Self, Global };

// The interpreter, the runner and the variable stores implement this (one object, installed
// by the runner at start-up). Every default answers as if nothing were running.
class IErrorServices {
public:
    virtual ~IErrorServices() = default;

    virtual void LeaveFullscreen() {}                  // Graphics_LeaveFullscreen
    virtual void RefreshDebugger() {}                  // CDebugForm::Update when the debugger window exists
    virtual void ClearInput() {}                       // IO_Clear
    virtual void PostQuit() {}                         // Win32_PostQuit
    virtual bool AbortOnEveryError() { return false; } // options record word 32
    virtual bool CaptureErrors() { return false; }     // VM_CaptureErrors
    // False when no dialog reaches a user (a headless run): a box nobody can answer stops the
    // game as Abort would.
    virtual bool CanAskUser() { return true; }

    virtual int FrameCount() { return 0; }                 // the interpreter's frame chain
    virtual ErrorFrame Frame(int /*depth*/) { return {}; } // 0 is the innermost
    virtual int CurrentActionNumber() { return 0; }
    virtual ErrorEvent CurrentEvent() { return {}; }
    virtual std::string EventDescription(int /*type*/, int /*number*/) { return {}; } // Event_GetDescription
    virtual std::string ObjectName(int /*index*/) { return {}; }                      // Object_Name
    virtual std::string TimeLineName(int /*index*/) { return {}; }                    // TimeLine_GetName

    virtual int VariableCount(ErrorScope) { return 0; }
    virtual void DumpVariables(ErrorScope, tagIConsole &) {} // CVariableList::Dump
};

void Error_SetServices(IErrorServices *services); // null restores the defaults
IErrorServices &Error_Services();
