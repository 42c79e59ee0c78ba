// Fuzz target: the script compiler on arbitrary text (tokenizer, name resolution, parser, tree
// checks, folding, code generation). The code is compiled, never run.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_String.h"
#include "Files/Code/VM_Unwind.h"
#include "Files/Code/VM_Verify.h"
#include "Files/Function/Function_Math.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void SetUp() {
    Console_SetQuiet(true);
    Variable_Init();
    Math_RegisterBuiltins();
    Function_Add(
        "show_debug_message", [](ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}, 1);
    Code_Constant_Init(false);
    Code_InstallCompiler();
    Code_UseVM = 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (SetUp(), true);
    (void)ready;
    if (size == 0)
        return 0;
    // The first byte picks a program or an expression; the rest is the text.
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    {
        CCode code(text.c_str(), (data[0] & 1) != 0);
        // Every path of generated code must bring the same types to each instruction: a
        // stopped run reads its value stack by them.
        // And it must pass the check that bytecode from a file must pass.
        std::vector<uint8_t> types;
        std::string refused;
        if (code.Compile("fuzz") && code.Code() != nullptr &&
            (!VM_StackTypesAt(code.Code()->Data(), code.Code()->Size(), 0, types) ||
             !VM_VerifyCode(code.Code()->Data(), code.Code()->Size(), refused)))
            std::abort();
    }
    MemoryManager::Free(Code_ErrorText);
    Code_ErrorText = nullptr;
    Code_ErrorFlag = 0;
    VM_ClearStrings();
    return 0;
}
