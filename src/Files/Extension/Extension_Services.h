// The interpreter's services with extension calls filled in; the runner's own services derive
// from this and add the message pump.
#pragma once

#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Services.h"

class CExtensionVMServices : public CScriptVMServices {
public:
    bool CallExtension(int id, CInstance *self, CInstance *other, int argc, ScriptValue *args,
                       ScriptValue &result) override {
        return Extension_CallFunction(id, self, other, argc, args, result);
    }
};
