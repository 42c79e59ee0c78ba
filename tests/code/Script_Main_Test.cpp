// Script resources: the list from the SCPT chunk, preparing and finding scripts, and running
// them from bytecode and through Script_Perform.
#include "Code_CompileTestSupport.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Quick.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using assetfile::ScriptFields;

class ScriptTest : public CodeCompileTest {
protected:
    void SetUp() override {
        CodeCompileTest::SetUp();
        Script_RegisterChunk();
        Console_SetQuiet(true);
    }
    void TearDown() override {
        Form_RegisterChunkReader(Form_Tag("SCPT"), FormPass::Second, nullptr);
        Form_RegisterChunkReset(Form_Tag("SCPT"), nullptr);
        Form_Release();
        Console_SetQuiet(false);
        Code_SetIndexTables({});
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        CodeCompileTest::TearDown();
    }

    // Writes and loads a file with these scripts, plus a CODE chunk when asked.
    bool Load(const std::vector<std::optional<ScriptFields>> &scripts, bool withCode = false) {
        assetfile::CAssetFile file;
        if (withCode)
            file.Chunk("CODE").U32(0);
        assetfile::WriteScripts(file.Chunk("SCPT"), scripts);
        m_bytes = file.Build();
        return Code_Load(m_bytes.data(), m_bytes.size()) &&
               Form_ProcessChunks(m_bytes.data(), m_bytes.size());
    }
    static ScriptFields Source(const char *name, const char *text) { return {name, 0, text}; }

    // Compiles `text` (as an expression when asked), runs it and compares its result's text.
    void ExpectResult(const char *text, const char *expected, bool expression = false) {
        SCOPED_TRACE(text);
        std::unique_ptr<CCode> call = Compile(text, expression);
        ASSERT_TRUE(call);
        ScriptValue result = Run(*call);
        EXPECT_EQ(ValueText(result), expected);
        ScriptValue_Free(&result);
    }

private:
    std::vector<uint8_t> m_bytes; // the loaded file lives as long as the test
};

using Script_LoadTest = ScriptTest;
using Script_PrepareTest = ScriptTest;
using Script_PerformTest = ScriptTest;

TEST_F(Script_LoadTest, EmptyRecordsKeepTheIndicesOfLaterScripts) {
    ASSERT_TRUE(Load(
        {Source("first", "return 1"), std::nullopt, Source("twin", "return 2"), Source("twin", "return 3")}));
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_TRUE(Script_Exists(0));
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_FALSE(Script_Exists(4));
    EXPECT_FALSE(Script_Exists(-1));
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(2), "twin");
    EXPECT_EQ(Script_Find("twin"), 2); // the lower of two with one name
    EXPECT_EQ(Script_Find("Twin"), -1);
    EXPECT_EQ(Script_Find("first"), 0);
    EXPECT_EQ(Script_Data(7), nullptr);
    EXPECT_STREQ(Script_Data(3)->GetText(), "return 3");
    EXPECT_EQ(Script_Data(3)->CodeIndex(), -1);

    // A second load starts from an empty list.
    ASSERT_TRUE(Load({Source("only", "exit")}));
    EXPECT_EQ(Script_Count(), 1);
    EXPECT_EQ(Script_Find("first"), -1);
}

TEST_F(Script_LoadTest, WithACodeChunkKeepsCodeIndices) {
    ASSERT_TRUE(Load({ScriptFields{"coded", 5, std::nullopt}}, true));
    ASSERT_TRUE(Script_Exists(0));
    EXPECT_EQ(Script_Data(0)->CodeIndex(), 5);
    EXPECT_STREQ(Script_Data(0)->GetText(), "");
    EXPECT_TRUE(Script_Prepare());
    ASSERT_NE(Script_Data(0)->GetCode(), nullptr);
    EXPECT_EQ(Script_Data(0)->GetCode()->CodeIndex(), 5);
}

TEST_F(Script_LoadTest, RefusesARecordOutsideTheFile) {
    assetfile::CAssetFile file;
    file.Chunk("SCPT").U32(1).U32(0x7FFFFFF0);
    std::vector<uint8_t> bytes = file.Build();
    EXPECT_TRUE(Code_Load(bytes.data(), bytes.size()));
    EXPECT_FALSE(Form_ProcessChunks(bytes.data(), bytes.size()));
    EXPECT_NE(Form_LastError().find("SCPT"), std::string::npos) << Form_LastError();
}

TEST_F(Script_PrepareTest, NativeScriptsTakeTheirCompiledEntry) {
    static const CompiledCodeEntry table[] = {{"vtl_Script_a", nullptr}, {"vtl_Script_b", nullptr}};
    Code_NativeCode = 1;
    Code_SetIndexTables({table, 2, nullptr, 0});
    ASSERT_TRUE(Load({ScriptFields{"b", 1, std::nullopt}, ScriptFields{"far", 9, std::nullopt}}));
    EXPECT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_Data(0)->NativeEntry(), &table[1]);
    EXPECT_EQ(Script_Data(0)->GetCode(), nullptr);
    EXPECT_EQ(Script_Data(1)->NativeEntry(), nullptr); // beyond the table: no code, calls give 0
}

TEST_F(Script_PrepareTest, ShowsTheFirstCompileErrorAndStops) {
    ASSERT_TRUE(
        Load({Source("fine", "return 1"), Source("bad one", "return )"), Source("later", "return 2")}));
    EXPECT_FALSE(Script_Prepare());
    ASSERT_NE(LastErrorText, nullptr);
    std::string shown = LastErrorText;
    EXPECT_EQ(shown.rfind("COMPILATION ERROR in Script: bad one\n", 0), 0u) << shown;
    EXPECT_NE(shown.find(Code_ErrorText), std::string::npos);
    EXPECT_EQ(GameQuitting, 1); // the error aborts start-up
    EXPECT_NE(Script_Data(0)->GetCode(), nullptr);
    EXPECT_STREQ(Script_Data(1)->GetCode()->Name(), "Script.bad_one");
    EXPECT_EQ(Script_Data(2)->GetCode(), nullptr);
}

TEST_F(Script_PerformTest, ACallInBytecodeRunsTheScript) {
    ASSERT_TRUE(Load({Source("double", "return argument0*2")}));
    ASSERT_TRUE(Script_Prepare());
    std::unique_ptr<CCode> call = Compile("double(21)", true);
    ASSERT_TRUE(call);
    ScriptValue result = Run(*call);
    EXPECT_EQ(ValueText(result), "42");
    ScriptValue_Free(&result);
    EXPECT_TRUE(Errors().empty());
}

// Calls keep the script each index named; loading other scripts in its place is seen by the
// next call.
TEST_F(Script_PerformTest, CallsRunTheScriptsLoadedLast) {
    for (const char *text : {"return 1;", "return argument0 + 2;"}) {
        ASSERT_TRUE(Load({Source("first", text)}));
        ASSERT_TRUE(Script_Prepare());
        std::unique_ptr<CCode> call = Compile("first(5) * 10 + first(5)", true);
        ASSERT_TRUE(call);
        ScriptValue result = Run(*call);
        EXPECT_EQ(ValueText(result), text[7] == '1' ? "11" : "77") << text;
        ScriptValue_Free(&result);
    }
    EXPECT_TRUE(Errors().empty());
}

// A value stack that outgrows its first block moves once into a large one, which the next run
// that grows takes again with the last run's entries still in it.
TEST_F(Script_PerformTest, DeepRecursionRunsAgainInTheKeptStack) {
    ASSERT_TRUE(
        Load({Source("sum", "if (argument0 <= 0) return 0; return sum(argument0 - 1) + argument0;")}));
    ASSERT_TRUE(Script_Prepare());
    const std::pair<const char *, const char *> cases[] = {
        {"sum(6000)", "18003000"}, {"sum(9000) - sum(3000)", "36003000"}, {"sum(6000)", "18003000"}};
    for (const auto &[text, expected] : cases)
        ExpectResult(text, expected, true);
    EXPECT_TRUE(Errors().empty());
}

// Each call of a recursion has its own locals, which the code's decoded runs (a loop's step and
// test, `t += i`) reach through that call's places, and a call's result goes into the caller's
// local; the same with the runs off. probe(0), called from probe(1) after its run found t, must
// not find the caller's t (an unset local reads as 0).
TEST_F(Script_PerformTest, EachCallOfARecursionHasItsOwnLocals) {
    for (bool quick : {true, false}) {
        VM_QuickRuns = quick; // a code decodes at its first run: the scripts are loaded again
        SCOPED_TRACE(quick ? "runs on" : "runs off");
        ASSERT_TRUE(
            Load({Source("tri", "var i, t, r; t = 0; for (i = 1; i <= argument0; i += 1) t += i; "
                                "if (argument0 > 1) { r = tri(argument0 - 1); t = t * 1000 + r; } "
                                "return t * 10 + i;"),
                  Source("probe", "var t; if (argument0 > 0) { t = 5; t += 1; return probe(0) * 10 + t; } "
                                  "t += 1; return t;")}));
        ASSERT_TRUE(Script_Prepare());
        for (const auto &[text, expected] :
             {std::pair{"var x; x = tri(4); return x;", "3712345"}, std::pair{"return probe(1);", "16"}}) {
            ExpectResult(text, expected);
        }
    }
    VM_QuickRuns = true;
    EXPECT_TRUE(Errors().empty());
}

// `x = f(x)` in a loop: a real result goes into the caller's local and the decoded run after it
// (the loop's step, `t += s`) is entered straight from the return; the same with the runs off,
// and a text result, which takes the instructions.
TEST_F(Script_PerformTest, ARunAfterAStoredResultGoesOnFromTheReturn) {
    for (bool quick : {true, false}) {
        VM_QuickRuns = quick;
        SCOPED_TRACE(quick ? "runs on" : "runs off");
        ASSERT_TRUE(Load(
            {Source("add1", "return argument0 + 1;"), Source("twice", "return argument0 + argument0;")}));
        ASSERT_TRUE(Script_Prepare());
        for (const auto &[text, expected] : {
                 std::pair{"var i, s; s = 0; for (i = 0; i < 50; i += 1) s = add1(s); return s;", "50"},
                 std::pair{"var i, s, t; s = 1; t = 0; for (i = 0; i < 20; i += 1) { s = add1(s); t += s; } "
                           "return t * 100 + i;",
                           "23020"},
                 std::pair{"var i, s; s = \"\"; for (i = 0; i < 3; i += 1) s = twice(s + \"a\"); return s;",
                           "\"aaaaaaaaaaaaaa\""},
             }) {
            ExpectResult(text, expected);
        }
    }
    VM_QuickRuns = true;
    EXPECT_TRUE(Errors().empty());
}

// argumentN holding a real is read by the loop itself, alone and as the first operand of a
// fused operator; texts go through the getter. Both give the same results.
TEST_F(Script_PerformTest, ArgumentReadsOfEveryKindGiveTheirValues) {
    ASSERT_TRUE(
        Load({Source("use", "var a; a = argument0; if (argument0 < 2) return string(argument0 * 3 + 1) + "
                            "\"<\"; return string(a) + string(argument0 + argument1) + \",\" + "
                            "string(argument1);"),
              Source("cat", "return argument0 + argument1 + argument0;")}));
    ASSERT_TRUE(Script_Prepare());
    struct Case {
        const char *call;
        const char *expected;
    } cases[] = {
        {"use(1, 4)", "\"4<\""},          {"use(5, 4)", "\"59,4\""}, {"use(2.5, 0.25)", "\"2.502.75,0.25\""},
        {"cat(\"x\", \"y\")", "\"xyx\""}, {"cat(2, 3)", "7"},
    };
    for (const Case &c : cases) {
        ExpectResult(c.call, c.expected, true);
        EXPECT_TRUE(Errors().empty()) << c.call;
    }
}

// The callee sees its own arguments and count; the caller's come back unchanged.
TEST_F(Script_PerformTest, SetsTheArgumentsAndTheirCountAndRestoresThem) {
    ASSERT_TRUE(Load({Source("peek", "return string(argument_count) + \":\" + string(argument0) + \",\" + "
                                     "string(argument1) + \",\" + string(argument2)")}));
    ASSERT_TRUE(Script_Prepare());
    for (int i = 0; i < kArgumentSlotCount; ++i)
        ArgumentSlots[i] = ScriptValue_MakeReal(100 + i);
    VM_ArgumentCount = 16;

    ScriptValue args[2] = {ScriptValue_MakeReal(7), ScriptValue_MakeReal(8)};
    ScriptValue result{};
    EXPECT_TRUE(Script_Perform(0, self, other, 2, &result, args));
    EXPECT_EQ(ValueText(result), "\"2:7,8,0\"");
    ScriptValue_Free(&result);

    EXPECT_EQ(VM_ArgumentCount, 16);
    for (int i = 0; i < kArgumentSlotCount; ++i)
        EXPECT_EQ(ArgumentSlots[i].real, 100 + i) << i;

    // More than 16 arguments pass the first 16.
    std::vector<ScriptValue> many(20, ScriptValue_MakeReal(1));
    EXPECT_TRUE(Script_Perform(0, self, other, 20, &result, many.data()));
    EXPECT_EQ(ValueText(result), "\"16:1,1,1\"");
    ScriptValue_Free(&result);
    VM_ArgumentCount = 0;
}

TEST_F(Script_PerformTest, NoScriptThereIsFalse) {
    ASSERT_TRUE(Load({std::nullopt}));
    ScriptValue result{};
    EXPECT_FALSE(Script_Perform(0, self, other, 0, &result, nullptr));
    EXPECT_FALSE(Script_Perform(3, self, other, 0, &result, nullptr));
}

int g_nativeCount = -1;
void NativeScript(CInstance *, CInstance *, ScriptValue *result, int argc, ScriptValue *args) {
    g_nativeCount = VM_ArgumentCount;
    result->real = args[0].real * argc;
}

TEST_F(Script_PerformTest, CallsANativeScriptWithTheSlots) {
    static const CompiledCodeEntry table[] = {
        {"vtl_Script_native", reinterpret_cast<CompiledCodeFunction>(NativeScript)}};
    Code_NativeCode = 1;
    Code_SetIndexTables({table, 1, nullptr, 0});
    ASSERT_TRUE(Load({ScriptFields{"native", 0, std::nullopt}}));
    ASSERT_TRUE(Script_Prepare());
    ScriptValue args[3] = {ScriptValue_MakeReal(5), ScriptValue_MakeReal(0), ScriptValue_MakeReal(0)};
    ScriptValue result{};
    EXPECT_TRUE(Script_Perform(0, self, other, 3, &result, args));
    EXPECT_EQ(result.real, 15);
    EXPECT_EQ(g_nativeCount, 3);
}

// A return from inside a with in a script frees the with's list and gives the caller its own
// self and other back.
TEST_F(Script_PerformTest, AReturnFromInsideAWithLeavesItOnBothRoads) {
    for (const uint8_t useVM : {1, 0}) {
        SCOPED_TRACE(useVM != 0 ? "bytecode" : "tree");
        TearDown();
        SetUp();
        Code_UseVM = useVM;
        for (int i = 0; i < 3; ++i)
            AddInstance(2);
        ASSERT_TRUE(Load({Source("first_tag", "with (all) { if (tag == 0) return 7; } return 0;")}));
        ASSERT_TRUE(Script_Prepare());
        std::unique_ptr<CCode> call = Compile("r = first_tag(); r += first_tag(); mine = 1;");
        ASSERT_TRUE(call);
        const uint32_t blocks = MemoryManager::BlocksInUse();
        ScriptValue result = RunEither(*call);
        ScriptValue_Free(&result);
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(SelfReal("r"), 14);
        EXPECT_EQ(SelfReal("mine"), 1);
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    }
}

// Scripts run on the tree road too; endless recursion there ends in an error, not a crash.
TEST_F(Script_PerformTest, TheTreeRoadCallsScriptsAndCapsRecursion) {
    Code_UseVM = 0;
    ASSERT_TRUE(Load({Source("fact", "if (argument0 <= 1) return 1; return argument0 * fact(argument0 - 1);"),
                      Source("endless", "return endless(argument0 + 1);")}));
    ASSERT_TRUE(Script_Prepare());
    std::unique_ptr<CCode> call = Compile("fact(10)", true);
    ASSERT_TRUE(call);
    ScriptValue result = RunEither(*call);
    EXPECT_EQ(ValueText(result), "3628800");
    ScriptValue_Free(&result);
    EXPECT_TRUE(Errors().empty());

    std::unique_ptr<CCode> endless = Compile("endless(0)", true);
    ASSERT_TRUE(endless);
    result = RunEither(*endless);
    ScriptValue_Free(&result);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Stack overflow"), std::string::npos) << Errors()[0];
    EXPECT_NE(Errors()[0].find("In script endless"), std::string::npos) << Errors()[0];
}

} // namespace
