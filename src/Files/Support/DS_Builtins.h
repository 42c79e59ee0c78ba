// The ds_* builtins: their registration, and the few that other subsystems call directly.
#pragma once

#include "Files/Code/Code_Function.h"

// Registers the data-structure builtins in their fixed order (the "DS.." group).
void DS_RegisterBuiltins();

// Called with the builtin signature by the platform services; ids come back in result.real.
void ds_map_create(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
void ds_map_clear(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
void ds_map_add(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
void ds_map_exists(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
void ds_list_create(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
