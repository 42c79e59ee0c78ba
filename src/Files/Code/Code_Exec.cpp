// Running code objects: the choice between the native entry, the bytecode, the constant and the
// tree interpreter.
#include "Files/Code/Code_Exec.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Exec.h"

namespace {

using EventFunction = void (*)(CInstance *self, CInstance *other);

} // namespace

bool Code_ExecuteCode(CInstance *self, CInstance *other, CCode *code, ScriptValue *result) {
    Code_ErrorFlag = 0;
    if (code == nullptr)
        return true;
    // Decided here: a code object without a parse tree (made from a code index, or native) runs
    // its bytecode or native entry on the tree road too; it has nothing else to run.
    if (Code_UseVM == 0 && (code->Tree() != nullptr || !code->IsCompiled())) {
        ScriptValue scratch{};
        const bool ok = Code_ExecuteTree(self, other, code, result != nullptr ? result : &scratch);
        ScriptValue_Free(&scratch);
        return ok;
    }
    switch (code->Kind()) {
    case kCodeKindProgram:
    case kCodeKindExpression:
        // A native entry wins over bytecode; it leaves the result untouched.
        if (const CompiledCodeEntry *native = code->NativeEntry();
            native != nullptr && native->function != nullptr)
            reinterpret_cast<EventFunction>(native->function)(self, other);
        else if (code->Code() != nullptr)
            VM_Execute(code->Name(), self, other, code->Code(), result, code->Debug(), code->DebugSource());
        return true;
    case kCodeKindConstant:
        if (result != nullptr)
            ScriptValue_Copy(result, &code->Constant());
        return true;
    default:
        return true;
    }
}

bool Code_Execute(CInstance *self, CInstance *other, CCode *code, ScriptValue *result) {
    if (Code_ExecuteCode(self, other, code, result))
        return true;
    Error_Runtime(Code_ErrorText != nullptr ? Code_ErrorText : "", false);
    Code_ErrorFlag = 0;
    return false;
}

bool Code_ExecuteWithResult(CInstance *self, CInstance *other, CCode *code, ScriptValue *result) {
    if (Code_ExecuteCode(self, other, code, result))
        return true;
    if (result != nullptr)
        ScriptValue_SetString(*result, "ERROR");
    return false;
}
