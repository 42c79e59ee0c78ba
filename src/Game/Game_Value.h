// The value rules of the game's code: arithmetic, comparison and truth on ScriptValues, with the
// temporaries and text building every game file uses.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_OperatorFast.h"
#include "Files/Code/VM_String.h"
#include "Platform/MemoryManager.h"
#include "Platform/StringBuffer.h"

#include <cstring>
#include <initializer_list>

namespace game {

// A value of one call, freed when the call's scope ends.
struct Temp {
    ScriptValue v;

    Temp() = default;
    explicit Temp(double real) { v.real = real; }
    explicit Temp(const char *text) { // a kind-1 constant: its own copy
        v.kind = kKindString;
        v.string = VM_StrDup(text);
    }
    ~Temp() { ScriptValue_Free(&v); }
    Temp(const Temp &) = delete;
    Temp &operator=(const Temp &) = delete;

    double Real() const { return v.real; }
    ScriptValue *operator&() { return &v; }
};

inline bool IsReal(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindReal;
}
inline bool IsString(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString;
}

// Stores a real or a copy of a value, freeing what the target held.
inline void Store(ScriptValue &target, double real) {
    ScriptValue_SetReal(target, real);
}
inline void Store(ScriptValue &target, const ScriptValue &value) {
    if (&target == &value)
        return;
    ScriptValue_Free(&target);
    ScriptValue_Copy(&target, &value);
}

// v += number: a real grows, a string is an error, anything else stays.
inline void AddNumber(ScriptValue &v, double number) {
    if (IsReal(v))
        v.real += number;
    else if (IsString(v))
        VM_Error("unable to add a number to string");
}

// v -= number: a real shrinks; anything else stays, without an error.
inline void SubNumber(ScriptValue &v, double number) {
    if (IsReal(v))
        v.real -= number;
}

// v += text: a string grows, a real is an error, anything else stays.
inline void AddText(ScriptValue &v, const char *text) {
    if (IsString(v)) {
        char *joined = VM_StrConcat(v.string, text);
        MemoryManager::Free(v.string);
        v.string = joined;
    } else if (IsReal(v)) {
        VM_Error("unable to add a string to a number");
    }
}

// v += w, w's kind known only now: a string takes w's string (a real w has none), a real takes
// w's real; never an error.
inline void AddValue(ScriptValue &v, const ScriptValue &w) {
    if (IsString(v)) {
        if (IsString(w)) {
            char *joined = VM_StrConcat(v.string, w.string);
            MemoryManager::Free(v.string);
            v.string = joined;
        }
    } else if (IsReal(v)) {
        v.real += w.real;
    }
}

// Comparisons of reals within the engine's math epsilon.
inline bool RealEq(double a, double b) {
    return VM_Compare(VMOp_Seq, a - b);
}
inline bool RealNe(double a, double b) {
    return !RealEq(a, b);
}
inline bool RealLt(double a, double b) {
    return VM_Compare(VMOp_Slt, a - b);
}
inline bool RealLe(double a, double b) {
    return VM_Compare(VMOp_Sle, a - b);
}
inline bool RealGt(double a, double b) {
    return VM_Compare(VMOp_Sgt, a - b);
}
inline bool RealGe(double a, double b) {
    return VM_Compare(VMOp_Sge, a - b);
}

// Comparisons of two plain values (slots, globals, builtin results): values of different kinds
// are neither equal nor ordered; reals compare as the inline form does, each relation by itself
// (at a difference of exactly the epsilon, == and < fail while <= holds); strings compare by
// unsigned bytes, a missing one never matching another string; arrays never compare.
enum class Order { Less, Equal, Greater, None };
inline Order CompareText(const ScriptValue &a, const ScriptValue &b) {
    if (a.string == b.string)
        return Order::Equal;
    if (a.string == nullptr || b.string == nullptr)
        return Order::None;
    const int c = std::strcmp(a.string, b.string); // strcmp compares as unsigned char
    return c < 0 ? Order::Less : c > 0 ? Order::Greater : Order::Equal;
}
// The relation of two plain values: `real` for two reals, `text` on the order of two strings.
template <typename RealTest, typename TextTest>
inline bool Relation(const ScriptValue &a, const ScriptValue &b, RealTest real, TextTest text) {
    const uint32_t kind = ScriptValue_Kind(a);
    if (kind != ScriptValue_Kind(b))
        return false;
    if (kind == kKindReal)
        return real(a.real, b.real);
    return kind == kKindString && text(CompareText(a, b));
}
inline bool Eq(const ScriptValue &a, const ScriptValue &b) {
    return Relation(a, b, RealEq, [](Order o) { return o == Order::Equal; });
}
inline bool Ne(const ScriptValue &a, const ScriptValue &b) {
    return Relation(a, b, RealNe, [](Order o) { return o == Order::Less || o == Order::Greater; });
}
inline bool Lt(const ScriptValue &a, const ScriptValue &b) {
    return Relation(a, b, RealLt, [](Order o) { return o == Order::Less; });
}
inline bool Le(const ScriptValue &a, const ScriptValue &b) {
    return Relation(a, b, RealLe, [](Order o) { return o == Order::Less || o == Order::Equal; });
}
inline bool Gt(const ScriptValue &a, const ScriptValue &b) {
    return Relation(a, b, RealGt, [](Order o) { return o == Order::Greater; });
}
inline bool Ge(const ScriptValue &a, const ScriptValue &b) {
    return Relation(a, b, RealGe, [](Order o) { return o == Order::Greater || o == Order::Equal; });
}

// A value as a condition.
inline bool Truth(const ScriptValue &v) {
    return v.real > 0.5;
}

// A kind-1 value holding the texts joined, built in a growing buffer.
inline void StoreJoined(ScriptValue &target, std::initializer_list<const char *> parts) {
    StringBuffer buffer;
    for (const char *part : parts)
        buffer.Append(part);
    ScriptValue_Free(&target);
    target.kind = kKindString;
    target.string = VM_StrDup(buffer.Data() != nullptr ? buffer.Data() : "");
    target.real = 0;
}

} // namespace game
