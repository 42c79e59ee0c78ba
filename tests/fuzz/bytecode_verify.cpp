// Fuzz target: bytecode from a file. The load-time check sees arbitrary bytes; what it accepts
// is then run, and must run without a fault.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_State.h"
#include "Files/Code/VM_Verify.h"
#include "Files/Function/Function_Math.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct FuzzInstance {
    CVariableList variables;
};

class FuzzInstances : public IVariableInstances {
public:
    CVariableList *Variables(CInstance *instance) override {
        return &reinterpret_cast<FuzzInstance *>(instance)->variables;
    }
};

// Accepted code may loop for ever: the run is stopped after a number of message pumps.
class FuzzServices : public IVMServices {
public:
    void ProcessMessages() override {
        if (++pumps > 16)
            VM_ErrorWithFrame(VM_CurrentState, "fuzz: step limit");
    }
    int pumps = 0;
};

FuzzInstance g_self, g_other;
FuzzInstances g_instances;
FuzzServices g_services;

void SetUp() {
    Console_SetQuiet(true);
    Variable_Init();
    Variable_SetInstances(&g_instances);
    // The same builtins, in the same order, as the seed writer compiles against.
    Math_RegisterBuiltins();
    Function_Add(
        "show_debug_message", [](ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}, 1);
    VM_SetServices(&g_services);
    VM_CaptureErrors = true;
}

} // namespace

// A ret or exit inside a repeat or switch leaves the loop's entries under the result, and the
// interpreter drops them unreleased (its compiled code does the same): a known leak of the
// interpreter, not of the check, so leaks are not reported here.
extern "C" const char *__lsan_default_options() {
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (SetUp(), true);
    (void)ready;
    if (size > (1u << 16))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    std::string refused;
    if (!VM_VerifyCode(bytes.data(), uint32_t(bytes.size()), refused))
        return 0;
    VMBuffer code(bytes.data(), uint32_t(bytes.size()));
    ScriptValue result{};
    g_services.pumps = 0;
    auto *self = reinterpret_cast<CInstance *>(&g_self);
    auto *other = reinterpret_cast<CInstance *>(&g_other);
    VM_Execute("fuzz", self, other, &code, &result, nullptr, nullptr);
    ScriptValue_Free(&result);
    g_self.variables.Clear();
    g_other.variables.Clear();
    Code_ErrorFlag = 0;
    MemoryManager::Free(Code_ErrorText);
    Code_ErrorText = nullptr;
    return 0;
}
