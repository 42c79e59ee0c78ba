// The external-call builtins: functions of shared libraries defined by name and called by id.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Misc_Builtins.h"
#include "Files/Support/Support_DLL.h"
#include "Platform/RealConvert.h"

#include <algorithm>

namespace {

// Any type that rounds to something other than 1 counts as a real, so 0, 2 and -1 all declare real
// arguments.
constexpr int kTypeString = 1; // a type counts as string only when it rounds to exactly 1

// Maps a script type value to one of the two codes DLL_Define takes: kTypeString or kDLLTypeReal.
int32_t TypeOf(const ScriptValue &v) {
    return Real_RoundInt32(v.real) == kTypeString ? kTypeString : kDLLTypeReal;
}

// The library name comes from args[0] and the function name from args[1]. The id DLL_Define
// returns becomes the script's result, and an id of -1 also raises a runtime error.
void Define(ScriptValue &result, const ScriptValue *args, int callType, int count, const int32_t *types,
            const ScriptValue &resultType) {
    int id = DLL_Define(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1]), callType, count, types,
                        TypeOf(resultType) == kTypeString);
    ScriptValue_SetReal(result, id);
    if (id == -1)
        Error_Runtime("Error defining an external function.", false);
}

// external_define1 to 4: (library, name, the count's argument types, result type), cdecl.
void DefineTyped(ScriptValue &result, const ScriptValue *args, int count) {
    // The array is sized to the mixed-argument maximum, so each caller's count must stay within
    // it.
    int32_t types[kDLLMaxMixedArguments];
    for (int i = 0; i < count; ++i)
        types[i] = TypeOf(args[2 + i]);
    // The result type follows the argument types: with count 2 the types are args[2] and args[3],
    // and the result type is args[4].
    Define(result, args, 0, count, types, args[2 + count]);
}

// external_define5 to 8: (library, name, result type), cdecl, every argument a real.
void DefineReals(ScriptValue &result, const ScriptValue *args, int count) {
    // The array is zero-filled because these forms carry no per-argument types; the result type
    // sits at args[2], right after the two names.
    int32_t types[kDLLMaxArguments] = {};
    Define(result, args, 0, count, types, args[2]);
}

// The rounded id in args[0] picks the defined function, and the next count values are passed to it
// as its arguments.
void CallN(ScriptValue &result, const ScriptValue *args, int count) {
    DLL_Call(Real_RoundInt32(args[0].real), count, args + 1, result);
}

} // namespace

void F_ExternalDefine(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The layout is library, name, call type, result type, argument count, then one type per
    // argument. For example, a call with argc 7 must give 2 in args[4]. The count is widened to 64
    // bits before 5 is added, so a huge count cannot overflow. argc is checked before args[4] is
    // read.
    if (argc < 5 || argc != static_cast<int64_t>(Real_RoundInt32(args[4].real)) + 5) {
        Error_Runtime("Wrong number of arguments to external_define()", false);
        return;
    }
    int count = argc - 5;
    // An oversized count is refused before the fixed-size types array is filled.
    if (count > kDLLMaxArguments) {
        Error_Runtime("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t types[kDLLMaxArguments];
    for (int i = 0; i < count; ++i) {
        // Past the mixed maximum, any type not rounding to 0 is refused. Here 2 is rejected, even
        // though TypeOf would treat it as a real.
        if (count > kDLLMaxMixedArguments && Real_RoundInt32(args[5 + i].real) != 0) {
            Error_Runtime("DLL functions with more than 4 arguments cannot have string arguments", false);
            return;
        }
        types[i] = TypeOf(args[5 + i]);
    }
    // The call type is the rounded args[2], and the result type is args[3].
    Define(result, args, Real_RoundInt32(args[2].real), count, types, args[3]);
}

void F_ExternalCall(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc < 1)
        return;
    // Arguments past kDLLMaxArguments are dropped. With argc 1, only the id is given and no
    // arguments are passed.
    CallN(result, args, std::min(argc - 1, kDLLMaxArguments));
}

void F_ExternalFree(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    DLL_FreeAll(ScriptValue_Chars(args[0]));
}

// clang-format off
void F_ExternalDefine0(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Define(r, a, 0, 0, nullptr, a[2]); }
// The typed forms read argument types from args[2] onward. F_ExternalDefine0 has none, so its
// result type is args[2].
void F_ExternalDefine1(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { DefineTyped(r, a, 1); }
void F_ExternalDefine2(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { DefineTyped(r, a, 2); }
void F_ExternalDefine3(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { DefineTyped(r, a, 3); }
void F_ExternalDefine4(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { DefineTyped(r, a, 4); }
// These forms take only a result type, at args[2].
void F_ExternalDefine5(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { DefineReals(r, a, 5); }
void F_ExternalDefine6(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { DefineReals(r, a, 6); }
void F_ExternalDefine7(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { DefineReals(r, a, 7); }
void F_ExternalDefine8(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { DefineReals(r, a, 8); }

// Each numbered call passes exactly its own count of arguments after the id, whatever argc is.
void F_ExternalCall0(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 0); }
void F_ExternalCall1(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 1); }
void F_ExternalCall2(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 2); }
void F_ExternalCall3(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 3); }
void F_ExternalCall4(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 4); }
void F_ExternalCall5(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 5); }
void F_ExternalCall6(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 6); }
void F_ExternalCall7(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 7); }
void F_ExternalCall8(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { CallN(r, a, 8); }
// clang-format on
