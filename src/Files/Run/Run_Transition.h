// Room transitions named by scripts: kept and reported back, never drawn (room changes are
// immediate).
#pragma once

#include <cstdint>

// Kinds 1 to 999999; a kind at or past the capacity grows the table to kind + 1000 entries.
void Transition_Set(int kind, const char *name, int32_t functionId);
// The script name resolved to a function id; false when nothing has that name.
bool Transition_Define(int kind, const char *scriptName);
// Only the built-in kinds 1 to 21 exist.
bool TransFunctionExists(int kind);
void Transition_SetSteps(int steps); // at least 1
int Transition_GetSteps();
void Transition_Free(); // the table emptied, the steps back to 80

// What a kind holds: function id -1 and a null name when nothing (or out of the table).
int32_t Transition_FunctionId(int kind);
const char *Transition_Name(int kind);
int32_t Transition_Capacity();
