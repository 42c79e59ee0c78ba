// External library calls: functions of shared libraries defined by name and called by id with
// script values.
#pragma once

#include <cstdint>

struct ScriptValue;

constexpr int kDLLMaxArguments = 16;
constexpr int kDLLMaxMixedArguments = 4; // more arguments than this must all be reals
constexpr int kDLLCallStdcall = 1;       // any other call type is cdecl
constexpr int32_t kDLLTypeReal = 0;      // any other argument type is a string

// Set by the "-ext" switch: every call then leaves the real 0 and runs nothing.
extern uint8_t DLL_CallsDisabled;

// The library is named by a plain file name in the game's bundle folder: a name with a path
// separator, or one found only elsewhere, is not loaded. Both call types map to this platform's
// one calling convention. The function's id, or -1: more than 16 arguments, a string among
// more than 4, a library that does not load, or a function it does not export (tried as named,
// then as "_name@bytes").
int DLL_Define(const char *library, const char *name, int callType, int argCount, const int32_t *argTypes,
               bool resultIsString);
// The result becomes the real 0, then the function's result when the call is made: the id must
// be defined, its library loaded and argCount equal to the defined count.
void DLL_Call(int id, int argCount, const ScriptValue *args, ScriptValue &result);
// Releases the library (given as DLL_Define was given it, or as its resolved path); its
// functions then leave the real 0 until the library is defined again.
void DLL_FreeAll(const char *library);
int DLL_Count(); // functions defined so far
