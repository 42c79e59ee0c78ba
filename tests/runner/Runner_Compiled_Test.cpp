/*
 * Checks how a compiled game table is installed and linked to a loaded game file. On load,
 * variable links get user variable ids, function links get builtin indices, and a globals array is
 * made once and kept across reloads. A function name with no builtin refuses the load. When the
 * runner has a compiled game, a file whose CODE entries carry names but no bytecode must match
 * that table entry for entry; any other file switches back to the interpreter. Each test starts
 * with fresh variable and builtin tables and ends with the table uninstalled and its globals
 * freed.
 */
#include "LoaderFixture.h"

#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Runner/Runner_Compiled.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Code.h"
#include "assetfile/Header.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Body of every compiled entry: the tests check names and links, never what an entry runs.
void Nothing() {}
// Do-nothing builtin registered under each name; only the order of registration and the argument
// count matter here.
void Builtin(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}

class Compiled : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // Shutting down and re-initialising gives empty variable tables, so ids from
        // Variable_FindUser start afresh in each test.
        Variable_Shutdown();
        Variable_Init();
        // Clearing the builtins and adding floor before lerp gives floor index 0 and lerp index 1,
        // the values the first test expects.
        Function_Shutdown();
        Function_Add("floor", Builtin, 1);
        Function_Add("lerp", Builtin, 3);
    }
    void TearDown() override {
        // Uninstalling and freeing the globals here keeps any table or globals from carrying into
        // the next test.
        Compiled_Uninstall();
        Compiled_FreeGlobals();
        LoaderTest::TearDown();
    }

    // A game file with only a GEN8 header and no CODE chunk, which loads as a non-native game.
    static std::vector<uint8_t> File() {
        assetfile::CAssetFile file;
        assetfile::WriteHeader(file.Chunk("GEN8"), {});
        return file.Build();
    }
};

TEST_F(Compiled, LoadingLinksTheNamesAndMakesTheGlobalsOnce) {
    static const CompiledCodeEntry code[] = {{"vtl_Script_a", Nothing}, {"vtl_Script_b", Nothing}};
    VariableLink score{"score_of_game", -1}, level{"Level", -1};
    // Each link list ends with nullptr.
    VariableLink *variables[] = {&score, &level, nullptr};
    FunctionLink lerp{"lerp", -1}, floorLink{"floor", -1};
    FunctionLink *functions[] = {&lerp, &floorLink, nullptr};
    // The last value comes back as Instance_SlotCount; globals[5] is written below, so the globals
    // made on load reach index 5.
    Compiled_Install({code, 2, variables, functions, 6, 29});
    EXPECT_EQ(Instance_SlotCount, 29);
    // Installing alone already turns native code on and sets the native entry count, before any
    // file is loaded.
    EXPECT_EQ(Code_NativeCode, 1);
    EXPECT_EQ(Code_IndexTables().nativeCount, 2);

    const std::vector<uint8_t> file = File();
    ASSERT_TRUE(LoadBoth(file)) << Form_LastError();
    EXPECT_EQ(score.id, Variable_FindUser("score_of_game"));
    EXPECT_EQ(level.id, Variable_FindUser("Level"));
    // Indices follow the builtin registration order, not the order of this list.
    EXPECT_EQ(lerp.index, 1);
    EXPECT_EQ(floorLink.index, 0);

    // A second load keeps the globals and their values.
    ScriptValue *globals = Compiled_Globals();
    ASSERT_NE(globals, nullptr);
    // Marks a global so the second load can show that values survive it.
    ScriptValue_SetReal(globals[5], 7);
    ASSERT_TRUE(LoadBoth(file));
    EXPECT_EQ(Compiled_Globals(), globals);
    EXPECT_EQ(globals[5].real, 7);
    // A global never written stays at 0.
    EXPECT_EQ(globals[0].real, 0);
}

TEST_F(Compiled, AFunctionThatDoesNotLinkRefusesTheStart) {
    FunctionLink known{"floor", -1}, missing{"no_such_builtin", -1};
    FunctionLink *functions[] = {&known, &missing, nullptr};
    // With no globals asked for, the load fails on the link alone, and nothing is allocated.
    Compiled_Install({nullptr, 0, nullptr, functions, 0, 0});
    const std::vector<uint8_t> file = File();
    EXPECT_FALSE(LoadBoth(file));
    EXPECT_THAT(Form_LastError(), HasSubstr("calls a function that does not exist: no_such_builtin"));
    EXPECT_EQ(missing.index, -1);
    EXPECT_EQ(Compiled_Globals(), nullptr); // no globals were asked for
}

// A file that names native entries (CODE entries without bytecode) turns the runner's compiled
// code on, once every name matches its table; any other file turns it off again.
TEST_F(Compiled, ANativeFileRunsTheRunnersCodeOnlyWhenItsEntriesMatch) {
    static const CompiledCodeEntry code[] = {{"vtl_Script_a", Nothing}, {"vtl_Object_o_Create_0", Nothing}};
    VariableLink level{"Level", -1};
    VariableLink *variables[] = {&level, nullptr};
    FunctionLink *functions[] = {nullptr};
    // Kept for Compiled_SetRunnerGame, which matches a file's CODE entry names against this table
    // by position.
    const CompiledGame game{code, 2, variables, functions, 6, 29};
    // Builds a file whose CODE entries have names but empty bytecode, which marks the game as
    // native.
    auto native = [](std::vector<std::string> names) {
        assetfile::CAssetFile file;
        assetfile::WriteHeader(file.Chunk("GEN8"), {});
        std::vector<assetfile::CodeFields> entries;
        for (const std::string &name : names)
            entries.push_back({name, {}});
        assetfile::WriteCode(file, entries);
        return file.Build();
    };

    Compiled_SetRunnerGame(&game);
    ASSERT_TRUE(LoadBoth(native({"vtl_Script_a", "vtl_Object_o_Create_0"}))) << Form_LastError();
    EXPECT_EQ(Code_NativeCode, 1);
    EXPECT_EQ(Instance_SlotCount, 29);
    EXPECT_EQ(Code_IndexTables().native, code);
    ASSERT_NE(Compiled_Globals(), nullptr);
    EXPECT_EQ(level.id, Variable_FindUser("Level"));

    // Same count but a different name at index 1: refused, and the message gives both names.
    EXPECT_FALSE(LoadBoth(native({"vtl_Script_a", "vtl_Object_o_Step_0"})));
    EXPECT_THAT(Form_LastError(),
                HasSubstr("code entry 1 of the game file is \"vtl_Object_o_Step_0\" but the "
                          "runner's compiled entry 1 is \"vtl_Object_o_Create_0\""));
    // One entry more than the table holds: refused with the missing index.
    EXPECT_FALSE(LoadBoth(native({"vtl_Script_a", "vtl_Object_o_Create_0", "vtl_RoomCC_r_2_Create"})));
    EXPECT_THAT(Form_LastError(), HasSubstr("compiled entry 2 is missing"));

    // A file of script text or bytecode plays on the interpreter.
    ASSERT_TRUE(LoadBoth(File())) << Form_LastError();
    // Loading a non-native file turns native code off and sets the slot count back to 0.
    EXPECT_EQ(Code_NativeCode, 0);
    EXPECT_EQ(Instance_SlotCount, 0);

    // With no runner game set, a native file has nothing to match and is refused.
    Compiled_SetRunnerGame(nullptr);
    EXPECT_FALSE(LoadBoth(native({"vtl_Script_a"})));
    EXPECT_THAT(Form_LastError(),
                HasSubstr("the game's code is native (its first entry is \"vtl_Script_a\") and "
                          "this runner has no compiled code for it"));
}

} // namespace
