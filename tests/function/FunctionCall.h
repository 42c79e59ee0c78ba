// Calls builtins the way scripts do: looked up by name in the builtin table and called with
// script values; and watches what they report through the runtime error.
#pragma once

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Math.h"
#include "Files/Run/Run_Pending.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace test {

// A script value that frees its payload.
struct Value {
    ScriptValue v{};

    Value() = default;
    explicit Value(const ScriptValue &raw) : v(raw) {}
    Value(Value &&other) noexcept : v(other.v) { other.v = ScriptValue{}; }
    Value &operator=(Value &&) = delete;
    ~Value() { ScriptValue_Free(&v); }

    double Real() const { return v.real; }
    bool IsString() const { return v.kind == kKindString; }
    std::string Text() const { return v.string != nullptr ? v.string : ""; }
};

// One argument as a test writes it: a real, a text, the rows of an array of reals, or a real
// whose kind word carries flag bits. Each call makes fresh script values from it.
struct Arg {
    enum class Kind { Real, Text, Array, Flagged } kind;
    double real = 0;
    std::string text;
    std::vector<std::vector<double>> rows;

    Arg(double x) : kind(Kind::Real), real(x) {}
    Arg(int x) : kind(Kind::Real), real(x) {}
    Arg(const char *s) : kind(Kind::Text), text(s) {}
    static Arg Rows(std::vector<std::vector<double>> rows) {
        Arg a(0);
        a.kind = Kind::Array;
        a.rows = std::move(rows);
        return a;
    }
    static Arg Flagged(double x) {
        Arg a(x);
        a.kind = Kind::Flagged;
        return a;
    }

    ScriptValue Make() const {
        ScriptValue v;
        switch (kind) {
        case Kind::Real:
            v.real = real;
            break;
        case Kind::Flagged:
            v.kind = 0x80000000u;
            v.real = real;
            break;
        case Kind::Text:
            ScriptValue_SetString(v, text.c_str(), text.size());
            break;
        case Kind::Array:
            for (size_t r = 0; r < rows.size(); ++r) {
                for (size_t c = 0; c < rows[r].size(); ++c) {
                    ScriptValue item;
                    item.real = rows[r][c];
                    ScriptValue_SetElement(
                        &v, &item, static_cast<int32_t>(r) * kArrayRowStride + static_cast<int32_t>(c));
                }
            }
            break;
        }
        return v;
    }
};

inline void EnsureRegistered() {
    int id;
    if (!Function_FindId("is_real", &id))
        Math_RegisterBuiltins();
}

// Calls the builtin by name with fresh values made from the arguments. A fixed argument count
// must match, as the script compiler makes sure before any call.
inline Value Call(const char *name, const std::vector<Arg> &args = {}) {
    EnsureRegistered();
    std::vector<ScriptValue> values;
    for (const Arg &a : args)
        values.push_back(a.Make());
    Value result;
    int id = -1;
    bool found = Function_FindId(name, &id);
    EXPECT_TRUE(found) << name;
    if (found) {
        int count = FunctionTable.entries[id].argCount;
        EXPECT_TRUE(count == kArgCountAny || count == static_cast<int>(values.size())) << name;
        FunctionTable.entries[id].function(result.v, nullptr, nullptr, static_cast<int>(values.size()),
                                           values.data());
    }
    for (ScriptValue &v : values)
        ScriptValue_Free(&v);
    return result;
}

// Calls the builtin by name as a script statement would, whatever the argument count, and frees
// the arguments: for the tests that look at what a builtin reports. `reported` gets the runtime
// error the call reported, "" for none. The caller owns the result.
inline ScriptValue CallReporting(const char *name, std::vector<ScriptValue> values, std::string &reported,
                                 CInstance *self = nullptr) {
    ScriptValue result;
    int id = -1;
    bool found = Function_FindId(name, &id);
    EXPECT_TRUE(found) << name;
    if (found) {
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        FunctionTable.entries[id].function(result, self, nullptr, static_cast<int>(values.size()),
                                           values.data());
        reported = LastErrorText != nullptr ? LastErrorText : "";
    }
    for (ScriptValue &v : values)
        ScriptValue_Free(&v);
    return result;
}

inline ScriptValue CallReporting(const char *name, const std::vector<Arg> &args, std::string &reported,
                                 CInstance *self = nullptr) {
    std::vector<ScriptValue> values;
    for (const Arg &a : args)
        values.push_back(a.Make());
    return CallReporting(name, std::move(values), reported, self);
}

// name(args) for failure messages.
inline std::string Describe(const char *name, const std::vector<Arg> &args) {
    std::ostringstream text;
    text << name << '(';
    for (size_t i = 0; i < args.size(); ++i) {
        text << (i > 0 ? ", " : "");
        if (args[i].kind == Arg::Kind::Text)
            text << '\'' << args[i].text << '\'';
        else
            text << args[i].real;
    }
    text << ')';
    return text.str();
}

// One call and the real it must answer.
struct NumberCase {
    const char *name;
    std::vector<Arg> args;
    double expected;
};

inline void ExpectNumbers(const std::vector<NumberCase> &cases) {
    for (const NumberCase &c : cases) {
        Value r = Call(c.name, c.args);
        EXPECT_EQ(r.v.kind, kKindReal) << Describe(c.name, c.args);
        EXPECT_EQ(r.Real(), c.expected) << Describe(c.name, c.args);
    }
}

// Runtime errors go to the log instead of a dialog while a test runs; a fatal one is undone
// afterwards.
class ErrorWatch {
public:
    ErrorWatch() {
        Error_ShowErrors = 0;
        Console_SetQuiet(true);
        Clear();
    }
    ~ErrorWatch() {
        Clear();
        Error_ShowErrors = 1;
        Console_SetQuiet(false);
    }
    void Clear() {
        ErrorOccurred = 0;
        GameQuitting = 0;
        Run_NewRoom = kRoomNone;
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
    }
    bool Any() const { return ErrorOccurred != 0; }
    bool Fatal() const { return GameQuitting != 0; }
    std::string Text() const { return LastErrorText != nullptr ? LastErrorText : ""; }
    bool Reported(const std::string &message) const {
        return Any() && Text().find(message) != std::string::npos;
    }
};

} // namespace test
