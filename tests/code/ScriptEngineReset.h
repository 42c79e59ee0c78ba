// What a test that compiles and runs scripts puts back at its end.
#pragma once

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_Disassemble.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_ExecServices.h"

// The error capture, the interpreter's services, the compiler and its name lookups, the
// constants and the builtin table, back to their defaults.
inline void ResetScriptEngine() {
    VM_SetErrorListener(nullptr, nullptr);
    VM_CaptureErrors = false;
    VM_SetServices(nullptr);
    Code_SetCompiler(nullptr);
    Code_Phase2_SetVariableFinder(nullptr);
    VM_SetVariableNames(nullptr);
    Code_Constant_Free();
    Function_Shutdown();
    Function_SetLookups({});
}
