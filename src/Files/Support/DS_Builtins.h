// The ds_* builtins: their registration, and the few that other subsystems call directly.
#pragma once

#include "Files/Code/Code_Function.h"

// Registers the data-structure builtins in their fixed order (the "DS.." group).
void DS_RegisterBuiltins();

// Repoints ds_grid_get and ds_grid_set: true selects the checked pair, which reports a bad
// index and writes the out-of-bounds lines; false a quiet pair that does the same without
// either (cells outside the grid read as real 0 and are not written). Call after
// DS_RegisterBuiltins.
void DS_RegisterGridAccessors(bool checked);

// Called with the builtin signature by the platform services; ids come back in result.real.
void ds_map_create(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
void ds_map_clear(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
void ds_map_add(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
void ds_map_exists(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
void ds_list_create(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args);
