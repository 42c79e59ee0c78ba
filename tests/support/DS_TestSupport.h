// A fixture that registers the data-structure builtins and calls them by name, as scripts do,
// and collects the runtime errors they report.
#pragma once

#include "Files/Base/CRC32.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Builtins.h"
#include "Files/Support/DS_Precision.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// A script value that owns what it holds.
class Val {
public:
    Val() = default;
    Val(double real) { v.real = real; } // implicit, so that calls read like scripts
    Val(int real) { v.real = real; }
    Val(const char *text) { ScriptValue_SetString(v, text); }
    Val(const Val &other) { ScriptValue_Copy(&v, &other.v); }
    Val &operator=(const Val &other) {
        ScriptValue_Copy(&v, &other.v);
        return *this;
    }
    ~Val() { ScriptValue_Free(&v); }

    bool IsReal() const { return v.kind == kKindReal; } // the whole kind word: no marks
    bool IsString() const { return v.kind == kKindString; }
    double Real() const { return v.real; }
    std::string Text() const { return v.string != nullptr ? v.string : ""; }

    ScriptValue v;
};

class DSTest : public ::testing::Test {
protected:
    std::vector<std::string> errors; // the texts of runtime-error reports, in order

    void SetUp() override {
        CRC32_InitTable();
        DS_FreeAll();
        DS_RegisterBuiltins();
        GameQuitting = 0;
        Error_ShowErrors = 0;
        Console_SetQuiet(true);
        Console_SetListener(Collect, this);
    }

    void TearDown() override {
        DS_FreeAll();
        Function_Shutdown();
        DS_SetPrecision(1e-08);
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
        Error_ShowErrors = 1;
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
    }

    // Calls the registered builtin with these arguments; checks the count it was registered with.
    Val Call(const char *name, std::initializer_list<Val> args = {}) {
        int id = -1;
        Val result;
        if (!Function_FindId(name, &id)) {
            ADD_FAILURE() << name << " is not registered";
            return result;
        }
        const FunctionEntry &entry = FunctionTable.entries[id];
        int argc = static_cast<int>(args.size());
        if (entry.argCount != kArgCountAny) {
            EXPECT_EQ(entry.argCount, argc) << name;
        }
        std::vector<ScriptValue> values;
        for (const Val &a : args)
            values.push_back(a.v); // borrowed: builtins copy what they keep
        entry.function(result.v, nullptr, nullptr, argc, values.data());
        return result;
    }

    double Real(const char *name, std::initializer_list<Val> args = {}) { return Call(name, args).Real(); }
    int Index(const char *name, std::initializer_list<Val> args = {}) {
        return static_cast<int>(Call(name, args).Real());
    }
    std::string Text(const char *name, std::initializer_list<Val> args = {}) {
        Val r = Call(name, args);
        EXPECT_TRUE(r.IsString()) << name;
        return r.Text();
    }

    // Exactly one report since the last clear, of this message and not fatal.
    void ExpectOneReport(const std::string &message, const std::string &context = {}) {
        ASSERT_EQ(errors.size(), 1u) << context;
        EXPECT_NE(errors[0].find(message), std::string::npos) << context << ": " << errors[0];
        EXPECT_EQ(errors[0].find("FATAL"), std::string::npos) << context;
        EXPECT_EQ(GameQuitting, 0) << context;
    }

    int Reports(const std::string &message) const {
        int n = 0;
        for (const std::string &e : errors)
            n += e.find(message) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    static void Collect(const tagIConsole *console, const char *text, void *context) {
        if (console == &ErrorConsole && std::strncmp(text, "ERROR!!! :: ", 12) == 0)
            static_cast<DSTest *>(context)->errors.push_back(text + 12);
    }
};
