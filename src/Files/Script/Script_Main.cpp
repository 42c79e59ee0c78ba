// The script list: loading it from the SCPT chunk, preparing it, and finding scripts.
#include "Files/Script/Script_Main.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Runner/Form_Main.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Slots stay empty where the chunk has no record, so later scripts keep their indices.
std::vector<std::unique_ptr<CScript>> g_scripts;

} // namespace

// SCPT is read in the second pass, and its reset empties the list through Script_Clear.
void Script_RegisterChunk() {
    Form_RegisterChunkReader(Form_Tag("SCPT"), FormPass::Second, Script_Load);
    Form_RegisterChunkReset(Form_Tag("SCPT"), Script_Clear);
}

void Script_Load(const CFormView &file, const FormChunk &chunk) {
    // The count and offsets must lie inside the chunk's payload; each record is then read through
    // the whole-file view, where it is checked.
    CFormList list(file.Payload(chunk), chunk.offset);
    Script_Clear();
    // One slot per list entry, so a script's index is its position in the chunk; slots with record
    // 0 stay null.
    g_scripts.resize(list.Count());
    for (uint32_t i = 0; i < list.Count(); ++i) {
        uint32_t record = list.Entry(i);
        if (record == 0)
            continue;
        g_scripts[i] = std::make_unique<CScript>();
        g_scripts[i]->LoadFromChunk(file, record);
    }
    // The VM's remembered scripts are dropped after every change to the list: here, in
    // Script_Clear and after Script_Prepare.
    VM_ForgetScripts();
}

void Script_Clear() {
    VM_ForgetScripts();
    g_scripts.clear();
}

bool Script_Prepare() {
    bool prepared = true;
    for (const std::unique_ptr<CScript> &script : g_scripts) {
        // Empty slots are skipped; the first script that fails ends the loop, so later ones stay
        // unprepared.
        if (script == nullptr || script->Prepare())
            continue;
        std::string text = std::string("COMPILATION ERROR in Script: ") + script->Name() + "\n" +
                           (Code_ErrorText != nullptr ? Code_ErrorText : "");
        Error_Message(text.c_str(), true);
        prepared = false;
        break;
    }
    VM_ForgetScripts(); // their code has changed
    return prepared;
}

void Script_Shutdown() {
    Script_Clear();
}

int Script_Count() {
    return static_cast<int>(g_scripts.size());
}

bool Script_Exists(int index) {
    return Script_Data(index) != nullptr;
}

const char *Script_GetName(int index) {
    const CScript *script = Script_Data(index);
    return script != nullptr ? script->Name() : "<undefined>";
}

int Script_Find(const char *name) {
    if (name == nullptr)
        return -1;
    // A linear scan: with duplicate names the lowest index wins.
    for (size_t i = 0; i < g_scripts.size(); ++i)
        if (g_scripts[i] != nullptr && std::strcmp(g_scripts[i]->Name(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

CScript *Script_Data(int index) {
    // Negative and too large indices both give null, as an empty slot does.
    if (index < 0 || static_cast<size_t>(index) >= g_scripts.size())
        return nullptr;
    return g_scripts[static_cast<size_t>(index)].get();
}
