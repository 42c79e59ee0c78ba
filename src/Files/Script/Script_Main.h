// Script resources: the game's named script functions, loaded from the SCPT chunk, prepared at
// start-up, found by name or index and run with arguments.
#pragma once

#include "Files/Code/VM_ExecServices.h"

#include <cstdint>

class CCode;
class CInstance;
class CFormView;
struct CompiledCodeEntry;
struct FormChunk;
struct ScriptValue;

// How the game's compiled scripts are called through their CompiledCodeEntry. Decided here:
// args is the array of the 16 argument slots, argc how many of them the call filled.
using CompiledScriptFunction = void (*)(CInstance *self, CInstance *other, ScriptValue *result, int argc,
                                        ScriptValue *args);

// The stored, scrambled form of a script's text has no reader here: a script keeps its text as
// the asset file gives it, or its code index.
class CScript {
public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript &) = delete;
    CScript &operator=(const CScript &) = delete;

    // A record of the SCPT chunk: {name reference, code index or source text reference}. Throws
    // CFormError for a record the file does not hold.
    void LoadFromChunk(const CFormView &file, uint32_t record);
    bool Prepare();              // false with the compile error in Code_ErrorText
    const char *GetText() const; // never null
    CCode *GetCode() const { return m_code; }
    const CompiledCodeEntry *NativeEntry() const { return m_native; }
    const char *Name() const { return m_name != nullptr ? m_name : ""; }
    int CodeIndex() const { return m_codeIndex; }
    // The name and code as a call in bytecode runs them; the record lives as long as the script.
    const VMScriptCode *CallCode();

private:
    CCode *m_code = nullptr; // owned
    const CompiledCodeEntry *m_native = nullptr;
    int32_t m_codeIndex = -1;
    char *m_text = nullptr; // MemoryManager copy of the source text, or null
    char *m_name = nullptr; // MemoryManager copy: names are read after the file is let go
    VMScriptCode m_call;    // refreshed by CallCode: frames of running calls point here
};

// Script_Class.cpp: CScript
// Script_Main.cpp: the script list
void Script_RegisterChunk(); // the SCPT reader and its reset, with the asset-file loader
void Script_Load(const CFormView &file, const FormChunk &chunk);
void Script_Clear();
// Decided here: start-up runs no library initialisation code after the scripts are prepared;
// nothing in this system supplies such texts, so that step is left out.
bool Script_Prepare();  // false after showing the first compile error
void Script_Shutdown(); // Script_Clear at the end of the run
int Script_Count();
bool Script_Exists(int index);
const char *Script_GetName(int index); // "<undefined>" when no script stands there
int Script_Find(const char *name);     // the lowest index with exactly that name, else -1
CScript *Script_Data(int index);       // null out of range or for an empty slot

// Script_Perform.cpp: running a script
// Runs code (null runs nothing) as a script runs: argc arguments (at most 16) in the argument
// slots and argument_count, both restored afterwards. False when the code failed (result is
// then "ERROR"); Code_ErrorText holds the failure.
bool Script_RunWithArguments(CCode *code, CInstance *self, CInstance *other, int argc, ScriptValue *args,
                             ScriptValue *result);
// Runs script `index` with argc arguments (at most 16 are passed) in the argument slots and
// argument_count, both restored afterwards. False for no script there, or when its code failed:
// result is then "ERROR" and Code_ErrorText begins "In script <name>:".
bool Script_Perform(int index, CInstance *self, CInstance *other, int argc, ScriptValue *result,
                    ScriptValue *args);
