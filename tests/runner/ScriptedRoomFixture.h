// A room test whose instance runs compiled scripts, as the runner wires the compiler and the
// interpreter: for the tests of what scripts see of instances and events.
#pragma once

#include "RoomFixture.h"
#include "code/ScriptEngineReset.h"

#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_String.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Script/Script_Main.h"
#include "Files/Script/Script_Services.h"
#include "Files/Variable/Variable_Main.h"

#include <string>
#include <vector>

class ScriptedRoomTest : public RoomTest {
protected:
    // Fresh variable tables with the built-ins, scripts found by name, the compiler and the
    // interpreter's script services; runtime errors go to vmErrors instead of a message box.
    void StartScripts() {
        Variable_Init();
        Variable_InitBuiltins();
        Function_Shutdown();
        Function_SetLookups({Script_Find});
        Code_Constant_Init(false);
        Code_InstallCompiler();
        VM_SetServices(&m_services);
        VM_ClearStrings();
        Code_UseVM = 1;
        Code_NativeCode = 0;
        VM_CaptureErrors = true;
        VM_SetErrorListener(
            [](const char *message, void *errors) {
                static_cast<std::vector<std::string> *>(errors)->emplace_back(message);
            },
            &vmErrors);
        Error_ShowErrors = 0;
        vmErrors.clear();
    }
    void StopScripts() {
        ResetScriptEngine();
        Variable_Shutdown();
        Code_ClearArguments();
        VM_ClearStrings();
        VM_ArgumentCount = 0;
        Run_Variables = RunVariables();
    }

    // Compiles the text and runs it for self; false on a compile error.
    bool RunScript(const std::string &text) {
        CCode code(text.c_str(), false);
        if (!code.Compile("test"))
            return false;
        ScriptValue result{};
        VM_Execute(code.Name(), self, self, code.Code(), &result, code.Debug(), code.DebugSource());
        ScriptValue_Free(&result);
        return true;
    }

    CInstance *self = nullptr;
    std::vector<std::string> vmErrors;

private:
    CScriptVMServices m_services;
};
