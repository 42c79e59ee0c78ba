// External library calls into the fixture library: definitions, every argument shape, results.
#include "ExtensionSandbox.h"

#include "Files/Code/Code_Main.h"
#include "Files/Support/Support_DLL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// R and S are the argument type codes passed to DLL_Define: real and string.
constexpr int32_t R = kDLLTypeReal;
constexpr int32_t S = 1;

constexpr const char *kLibrary = ExtensionSandbox::kLibrary;

class DLLTest : public ::testing::Test {
protected:
    void TearDown() override { DLL_CallsDisabled = 0; }

    ExtensionSandbox sandbox;

    // The argument count passed is types.size(), so {} defines a function that takes no arguments.
    static int Define(const char *name, std::vector<int32_t> types, bool resultIsString = false,
                      const char *library = kLibrary) {
        return DLL_Define(library, name, 0, int(types.size()), types.data(), resultIsString);
    }

    // Owns one ScriptValue. The copy constructor duplicates it, so std::vector<Value>(16,
    // Value(1.0)) holds sixteen separate values, each freed once.
    struct Value {
        ScriptValue v{};
        Value(double real) { ScriptValue_SetReal(v, real); }
        Value(const char *text) { ScriptValue_SetString(v, text); }
        Value(const Value &other) { ScriptValue_Copy(&v, &other.v); }
        Value &operator=(const Value &) = delete;
        ~Value() { ScriptValue_Free(&v); }
    };
    // Calls with copies of the values; the result as a value to inspect and free.
    static ScriptValue Call(int id, const std::vector<Value> &values) {
        std::vector<ScriptValue> args;
        for (const Value &value : values) {
            args.emplace_back();
            ScriptValue_Copy(&args.back(), &value.v);
        }
        ScriptValue result = ScriptValue_MakeReal(-7);
        DLL_Call(id, int(args.size()), args.data(), result);
        for (ScriptValue &arg : args)
            ScriptValue_Free(&arg);
        return result;
    }
    // Also checks that the result has the string kind, not just its text.
    static std::string Text(int id, const std::vector<Value> &values) {
        ScriptValue result = Call(id, values);
        EXPECT_EQ(ScriptValue_Kind(result), kKindString);
        std::string text = ScriptValue_Text(result);
        ScriptValue_Free(&result);
        return text;
    }
    static double Real(int id, const std::vector<Value> &values) {
        ScriptValue result = Call(id, values);
        EXPECT_EQ(ScriptValue_Kind(result), kKindReal);
        double real = result.real;
        ScriptValue_Free(&result);
        return real;
    }
};

using DLL_DefineTest = DLLTest;
using DLL_CallTest = DLLTest;
using DLL_FreeAllTest = DLLTest;

TEST_F(DLL_DefineTest, RefusesWhatCannotBeCalled) {
    // A library in the save area under that name is still refused below.
    sandbox.Put(sandbox.save + "/saved.so", "not reached: the save area is never searched");
    std::vector<int32_t> five_with_string = {R, R, S, R, R};
    std::vector<int32_t> seventeen(17, R);
    struct Case {
        const char *what;
        const char *library;
        const char *name;
        std::vector<int32_t> types;
    } cases[] = {
        {"17 arguments", kLibrary, "fixture_weigh16", seventeen},
        {"a string among 5", kLibrary, "fixture_weigh5", five_with_string},
        {"no such library", "missing.so", "fixture_add", {R, R}},
        {"no such function", kLibrary, "fixture_missing", {R, R}},
        {"a path into the bundle", "./fixture.so", "fixture_add", {R, R}},
        {"a backslash path", ".\\fixture.so", "fixture_add", {R, R}},
        {"an absolute path", EXTENSION_FIXTURE, "fixture_add", {R, R}},
        {"the save area", "saved.so", "fixture_add", {R, R}},
        {"the parent", "..", "fixture_add", {R, R}},
        {"no name", "", "fixture_add", {R, R}},
    };
    int before = DLL_Count();
    for (const Case &c : cases)
        EXPECT_EQ(Define(c.name, c.types, false, c.library), -1) << c.what;
    // A negative count with no types is refused as well.
    EXPECT_EQ(DLL_Define(kLibrary, "fixture_add", 0, -1, nullptr, false), -1);
    EXPECT_EQ(DLL_Count(), before); // a refused definition takes no id

    int first = Define("fixture_add", {R, R});
    // Ids are handed out from the current count upward, in order.
    EXPECT_EQ(first, before);
    EXPECT_EQ(Define("fixture_mix4", {S, R, S, R}, true), first + 1);
    EXPECT_EQ(Define("fixture_weigh16", std::vector<int32_t>(16, R)), first + 2);
}

TEST_F(DLL_CallTest, PassesRealsAndStringsInOrder) {
    int add = Define("fixture_add", {R, R});
    int weigh5 = Define("fixture_weigh5", {R, R, R, R, R});
    int weigh16 = Define("fixture_weigh16", std::vector<int32_t>(16, R));
    int count16 = Define("fixture_count16", std::vector<int32_t>(16, R), true);
    int join = Define("fixture_join", {S, S}, true);
    int length = Define("fixture_length", {S});
    int mix4 = Define("fixture_mix4", {S, R, S, R}, true);
    int mix3 = Define("fixture_mix3", {R, S, R});
    int repeat = Define("fixture_repeat", {S, R}, true);
    for (int id : {add, weigh5, weigh16, count16, join, length, mix4, mix3, repeat})
        ASSERT_GE(id, 0);

    EXPECT_EQ(Real(add, {1.25, 2.5}), 3.75);
    // 1·1 + 2·2 + 3·4 + 4·8 + 5·16 = 129.
    EXPECT_EQ(Real(weigh5, {1, 2, 3, 4, 5}), 1 + 4 + 12 + 32 + 80);
    std::vector<Value> ones(16, Value(1.0));
    EXPECT_EQ(Real(weigh16, ones), 65535);
    EXPECT_EQ(Text(count16, ones), "65535");
    EXPECT_EQ(Text(join, {"left", "right"}), "left+right");
    EXPECT_EQ(Text(join, {"", "x"}), "+x"); // the empty string passes as "", not null
    // strlen counts bytes, and é takes two bytes in UTF-8, so the length is 6.
    EXPECT_EQ(Real(length, {"héllo"}), 6);
    EXPECT_EQ(Text(mix4, {"a", 1.5, "c", -2}), "a|1.5|c|-2");
    // 3·100 + strlen("four")·10 + 5 = 345.
    EXPECT_EQ(Real(mix3, {3, "four", 5}), 345);
    EXPECT_EQ(Text(repeat, {"ab", 3}), "ababab");

    // A value of the other kind passes what it holds: a real where a string goes is null, a
    // string where a real goes is 0.
    EXPECT_EQ(Text(join, {1.0, "b"}), "(null)+b");
    // The string "7" arrives as the real 0, and 0 + 1 gives 1.
    EXPECT_EQ(Real(add, {"7", 1}), 1);
}

TEST_F(DLL_CallTest, LeavesTheRealZeroWhenNothingIsCalled) {
    int bump = Define("fixture_bump", {});
    int calls = Define("fixture_calls", {});
    int join = Define("fixture_join", {S, S}, true);
    ASSERT_GE(bump, 0);
    // fixture_calls reads the counter without bumping it.
    double before = Real(calls, {});
    EXPECT_EQ(Real(bump, {}), before + 1);

    EXPECT_EQ(Real(bump, {1.0}), 0);      // a count other than the definition's
    // DLL_Count() is one past the last id.
    EXPECT_EQ(Real(DLL_Count(), {}), 0);  // no such id
    EXPECT_EQ(Real(-1, {}), 0);           //
    DLL_CallsDisabled = 1;                // "-ext"
    EXPECT_EQ(Real(bump, {}), 0);         //
    EXPECT_EQ(Real(join, {"a", "b"}), 0); // a string function as well
    DLL_CallsDisabled = 0;
    // The counter moved only once, by the first bump.
    EXPECT_EQ(Real(calls, {}), before + 1); // none of them ran
}

TEST_F(DLL_CallTest, ANullStringResultIsAStringWithoutText) {
    int nothing = Define("fixture_nothing", {}, true);
    ASSERT_GE(nothing, 0);
    // Text also checks the kind, so the null result comes back as an empty string value.
    EXPECT_EQ(Text(nothing, {}), "");
}

TEST_F(DLL_DefineTest, FindsAStdcallExportByItsDecoratedName) {
    GTEST_SKIP() << "an ELF library cannot export \"_name@20\": the linker reads '@' as a symbol version";
}

TEST_F(DLL_FreeAllTest, FunctionsGiveZeroUntilTheLibraryIsDefinedAgain) {
    int bump = Define("fixture_bump", {});
    int calls = Define("fixture_calls", {});
    ASSERT_GE(calls, 0);
    Real(bump, {});
    EXPECT_GE(Real(calls, {}), 1);

    // Only definitions from the named library lose their library.
    DLL_FreeAll("other.so"); // another library: nothing happens
    EXPECT_GE(Real(calls, {}), 1);
    DLL_FreeAll(kLibrary);
    EXPECT_EQ(Real(bump, {}), 0);
    EXPECT_EQ(Real(calls, {}), 0);

    // Loaded afresh: the library's own state starts over.
    int again = Define("fixture_calls", {});
    ASSERT_GT(again, calls);
    EXPECT_EQ(Real(again, {}), 0);
    EXPECT_EQ(Real(calls, {}), 0); // the old definition stays without its library
}

} // namespace
