// Fuzz target: a batch of remote-debugger commands read against a game with globals, an array,
// data structures and a code buffer the debugger may name. Replies go nowhere; every length,
// count, handle and address in the batch comes from the fuzzer.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Math.h"
#include "Files/Object/Instance_Main.h"
#include "Files/RemoteDebug/Debug_Link.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_Main.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class NullClient : public IDebugTransport {
public:
    bool Send(const uint8_t *data, uint32_t count) override {
        // Every reply is read whole, as a client would.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < count; ++i)
            sum += data[i];
        last = sum;
        return true;
    }
    uint32_t last = 0;
};

CCode *g_code = nullptr; // the buffer of handle 0x10000, which seeds set breakpoints in

void SetUp() {
    Console_SetQuiet(true);
    Variable_Init();
    Variable_InitBuiltins();
    Math_RegisterBuiltins();
    Code_Constant_Init(false);
    Code_InstallCompiler();
    Code_UseVM = 1;
    Instance_Init();
    VM_ResetBreakpoints();
    Error_ShowErrors = 0;
    VM_CaptureErrors = true;
    g_code = new CCode("var a, b; a = 1; b = a + 2; global.g = b * 3; global.arr[2] = \"text\"; "
                       "global.arr[1, 0] = a;",
                       false);
    if (!g_code->Compile("fuzz_debug") || VM_DebugCodeHandle(g_code->Code()) != 0x10000)
        std::abort();
    VM_Execute(g_code->Name(), nullptr, nullptr, g_code->Code(), nullptr, g_code->Debug(),
               g_code->DebugSource());
    Debug_SetConsoleCapture(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (SetUp(), true);
    (void)ready;
    if (size > (1u << 16))
        return 0;
    NullClient client;
    DebugConsole.Output("a line for the status reply\n");
    const uint32_t taken = Debug_HandleCommands(client, data, uint32_t(size));
    if (taken > size)
        std::abort();
    // The game runs its code with whatever breakpoints the batch left, then the debugger goes.
    VM_ArmBreakpoints();
    VM_Execute(g_code->Name(), nullptr, nullptr, g_code->Code(), nullptr, g_code->Debug(),
               g_code->DebugSource());
    VM_DisarmBreakpoints();
    Debug_ClientGone();
    VM_StepRequest = VM_BreakRequest = 0;
    VM_DebugUpdateTrap();
    Code_ErrorFlag = 0;
    return 0;
}
