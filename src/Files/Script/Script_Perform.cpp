// Running scripts: with arguments from a builtin or the tree interpreter, and the interpreter's
// lookup for calls in bytecode.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_String.h"
#include "Files/Script/Script_Main.h"
#include "Files/Script/Script_Services.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kErrorTextSize = 1024;

// The caller's argument slots, where its arguments lie and argument_count, put back however the
// script ends; meanwhile the code run reads its arguments from the slots.
class SavedArguments {
public:
    SavedArguments() : m_count(VM_ArgumentCount), m_arguments(VM_Arguments), m_held(VM_ArgumentsHeld) {
        for (int i = 0; i < kArgumentSlotCount; ++i)
            ScriptValue_Copy(&m_slots[i], &ArgumentSlots[i]);
        VM_Arguments = ArgumentSlots;
        VM_ArgumentsHeld = kArgumentSlotCount;
    }
    ~SavedArguments() {
        for (int i = 0; i < kArgumentSlotCount; ++i) {
            ScriptValue_Free(&ArgumentSlots[i]);
            ArgumentSlots[i] = m_slots[i]; // the saved copy moves back
        }
        VM_ArgumentCount = m_count;
        VM_Arguments = m_arguments;
        VM_ArgumentsHeld = m_held;
    }
    SavedArguments(const SavedArguments &) = delete;
    SavedArguments &operator=(const SavedArguments &) = delete;

private:
    ScriptValue m_slots[kArgumentSlotCount]{};
    int32_t m_count;
    ScriptValue *m_arguments;
    int32_t m_held;
};

// Once the text is full, outer scripts add no line: cut at the end, a deep recursion would lose
// the error itself.
void PrefixError(const char *scriptName) {
    char text[kErrorTextSize];
    const int length = std::snprintf(text, sizeof text, "In script %s:\n%s", scriptName,
                                     Code_ErrorText != nullptr ? Code_ErrorText : "");
    if (length < 0 || size_t(length) >= sizeof text)
        return;
    MemoryManager::Free(Code_ErrorText);
    Code_ErrorText = VM_StrDup(text);
}

// Sets argument_count as well as the slots, so that code run this way reads its own count and
// argument[i] checks against it, not against its caller's. More than 16 arguments would run past
// the slots: the first 16 are passed. Returns the count passed.
int FillArguments(int argc, ScriptValue *args) {
    int count = args != nullptr ? std::clamp(argc, 0, kArgumentSlotCount) : 0;
    for (int i = 0; i < kArgumentSlotCount; ++i) {
        ScriptValue_Free(&ArgumentSlots[i]);
        ArgumentSlots[i] = ScriptValue{}; // the real 0
        if (i < count)
            ScriptValue_Copy(&ArgumentSlots[i], &args[i]);
    }
    VM_ArgumentCount = count;
    return count;
}

} // namespace

bool Script_RunWithArguments(CCode *code, CInstance *self, CInstance *other, int argc, ScriptValue *args,
                             ScriptValue *result) {
    SavedArguments saved;
    FillArguments(argc, args);
    return code == nullptr || Code_ExecuteWithResult(self, other, code, result);
}

bool Script_Perform(int index, CInstance *self, CInstance *other, int argc, ScriptValue *result,
                    ScriptValue *args) {
    CScript *script = Script_Data(index);
    if (script == nullptr)
        return false;
    if (CCode *code = script->GetCode()) {
        if (!Script_RunWithArguments(code, self, other, argc, args, result)) {
            PrefixError(script->Name());
            return false;
        }
    } else if (const CompiledCodeEntry *native = script->NativeEntry();
               native != nullptr && native->function) {
        SavedArguments saved;
        int count = FillArguments(argc, args);
        reinterpret_cast<CompiledScriptFunction>(native->function)(self, other, result, count, ArgumentSlots);
    }
    return true;
}

const VMScriptCode *Script_FindCode(int index) {
    CScript *script = Script_Data(index);
    return script != nullptr ? script->CallCode() : nullptr;
}
