// What the interpreter needs of the subsystems around it: the script table, extension functions
// and the window message pump.
#pragma once

#include <cstdint>

class CInstance;
class VMBuffer;
struct ScriptValue;

// The code of one script, as the script table hands it to a call.
struct VMScriptCode {
    const char *name = nullptr;   // for traces and error reports
    VMBuffer *code = nullptr;     // null when the script has no bytecode (the call then gives 0)
    VMBuffer *debug = nullptr;    // debug positions, or null
    const char *source = nullptr; // the code object's source text, or null
};

// Installed at start-up by the runner; every default answers as if nothing were loaded.
class IVMServices {
public:
    virtual ~IVMServices() = default;

    // Script_Data: null when no script stands at that index. Calls keep the record (see
    // VM_ForgetScripts) and frames while the script runs, so it must live as long as the script.
    virtual const VMScriptCode *FindScript(int /*index*/) { return nullptr; }
    // Extension_CallFunction: false when the id names no function it can run (the call then
    // gives real 0 and reports nothing). Self and other are the calling code's, for extension
    // functions written as scripts.
    virtual bool CallExtension(int /*id*/, CInstance * /*self*/, CInstance * /*other*/, int /*argc*/,
                               ScriptValue * /*args*/, ScriptValue & /*result*/) {
        return false;
    }
    // Script_Perform, for the tree interpreter's calls: false when no script stands at the index
    // or its code failed (the error is then in Code_ErrorText).
    virtual bool PerformScript(int /*index*/, CInstance * /*self*/, CInstance * /*other*/, int /*argc*/,
                               ScriptValue * /*args*/, ScriptValue & /*result*/) {
        return false;
    }
    // ProcessMessages: runs every 4096 branches so that long loops keep the window alive.
    virtual void ProcessMessages() {}
};

void VM_SetServices(IVMServices *services); // null restores the defaults
IVMServices &VM_Services();
