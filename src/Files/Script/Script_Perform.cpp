// Running scripts: the interpreter's lookup for calls in bytecode.
#include "Files/Code/Code_Object.h"
#include "Files/Script/Script_Main.h"
#include "Files/Script/Script_Services.h"

bool Script_FindCode(int index, VMScriptCode &out) {
    const CScript *script = Script_Data(index);
    if (script == nullptr)
        return false;
    out = VMScriptCode{};
    out.name = script->Name();
    if (const CCode *code = script->GetCode()) {
        out.code = code->Code();
        out.debug = code->Debug();
        out.source = code->DebugSource();
    }
    return true;
}
