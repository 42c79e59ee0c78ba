// What the bytecode interpreter asks of the script table.
#pragma once

#include "Files/Code/VM_ExecServices.h"
#include "Files/Script/Script_Main.h"

// A script's code as a call in bytecode runs it: null when no script stands at the index; a
// script without bytecode (native, or not prepared) gives no code, and the call gives 0.
const VMScriptCode *Script_FindCode(int index);

// The interpreter's services with the script table filled in. CExtensionVMServices adds the
// extension calls; the runner's own services derive from that and add the message pump.
class CScriptVMServices : public IVMServices {
public:
    const VMScriptCode *FindScript(int index) override { return Script_FindCode(index); }
    bool PerformScript(int index, CInstance *self, CInstance *other, int argc, ScriptValue *args,
                       ScriptValue &result) override {
        return Script_Perform(index, self, other, argc, &result, args);
    }
};
