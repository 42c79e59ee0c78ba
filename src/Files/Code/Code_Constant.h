// Named constants of the script language: the built-in ones, the game's own, and the names of
// the game's resources, which stand for their indices.
#pragma once

#include <cstdint>

struct ScriptValue;

// The resource kinds whose names are constants, in the order a name is looked up.
enum class ConstantResource : int {
    Object,
    Sprite,
    Sound, // the legacy sound system
    Audio,
    Background,
    Path,
    Font,
    TimeLine,
    Script,
    Room,
    Count
};
using ConstantResourceFinder = int (*)(const char *name); // index, or -1

// Each resource subsystem installs its finder when it loads; a kind without one finds nothing.
void Code_Constant_SetResourceFinder(ConstantResource kind, ConstantResourceFinder finder);
// The platform services append their constants through this at the end of Code_Constant_Init.
void Code_Constant_SetPlatformHook(void (*addPlatformConstants)());

constexpr int kBuiltinConstantCount = 363;

// The built-in constants then the platform ones. With external calls forbidden (the "-steam"
// switch or its header flag) dll_cdecl and dll_stdcall stay out. Refills a table already made.
void Code_Constant_Init(bool externalCallsForbidden);
void Code_Constant_Add(const char *name, const ScriptValue &value);
void Code_Constant_AddReal(const char *name, double value);
bool Code_Constant_IsValidName(const char *text);
bool Code_Constant_Define(const char *record); // the game's own constant, real 0
// The game's constants, in order; false (the message shown) at the first invalid name.
bool Code_Constant_Prepare(const char *const *names, int32_t count);
bool Code_Constant_Find(const char *name, ScriptValue *out);  // out must hold a valid value
const ScriptValue *Code_Constant_FindValue(const char *name); // null when not in the table
int32_t Code_Constant_Count();
void Code_Constant_Free();
