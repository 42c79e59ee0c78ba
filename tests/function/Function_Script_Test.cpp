// The script and timeline builtins, called from compiled scripts of a small game.
#include "ScriptedGameFixture.h"

#include "Files/Code/VM_Exec.h"

namespace {

using Function_ScriptTest = ScriptedGameTest;
using Function_TimelineTest = ScriptedGameTest;

// "count:first,last" of what the script was given.
constexpr const char *kPeek = "return string(argument_count) + \":\" + string(argument0) + \",\" + "
                              "string(argument[argument_count - 1]);";

// The peek script sits at index 0 and reports its own count with its first and last arguments.
// Fifteen values after the index all arrive ("15:1,15"), and the twenty-value direct call below
// shows that values beyond those fifteen are dropped without an error.
TEST_F(Function_ScriptTest, ScriptExecutePassesAtMostFifteenArgumentsAndRestoresTheCount) {
    // The load order fixes the indices that the numeric calls below use: peek is script 0 and
    // outer is script 1.
    ASSERT_TRUE(Load({ScriptSource("peek", kPeek),
                      ScriptSource("outer", "var inner; inner = script_execute(0, 7, 8, 9);"
                                            "return inner + \" then \" + string(argument_count);")}));
    EXPECT_EQ(Run("return script_execute(0, 5, 6);"), "\"2:5,6\"");
    EXPECT_EQ(Run("return script_execute(0.4, 5);"), "\"1:5,5\""); // the index is rounded
    EXPECT_EQ(Run("return script_execute(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);"),
              "\"15:1,15\"");
    // Scripts call with at most 16 values; game code may pass more, and the rest are ignored.
    std::vector<test::Arg> twenty{0};
    // Index 0 followed by the values 1 to 20 makes twenty-one arguments, but only 1 to 15 reach
    // the script.
    for (int i = 1; i <= 20; ++i)
        twenty.emplace_back(i);
    EXPECT_EQ(test::Call("script_execute", twenty).Text(), "15:1,15");
    // The caller's own count comes back after the call.
    EXPECT_EQ(Run("return outer(1, 2);"), "\"3:7,9 then 2\"");
    // Reached through script_execute(1), outer has no arguments of its own. Its restored count is
    // therefore 0, while the inner call still saw 3.
    EXPECT_EQ(Run("return script_execute(1);"), "\"3:7,9 then 0\"");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
}

TEST_F(Function_ScriptTest, ScriptExecuteReportsAMissingScript) {
    // The nullopt leaves slot 1 in range but without a script, unlike 2 and -1, which are out of
    // range.
    ASSERT_TRUE(Load({ScriptSource("seven", "return 7;"), std::nullopt}));
    EXPECT_EQ(Run("return script_execute(0);"), "7");
    // An empty slot, indices out of range, a name given as text and a call with no index must all
    // answer 0 with the same non-fatal message.
    for (const char *call :
         {"return script_execute(1);", "return script_execute(2, 1);", "return script_execute(-1);",
          "return script_execute(\"seven\");", "return script_execute();"}) {
        // Clearing before each call makes each Reported check see only that call's message.
        m_errors.Clear();
        EXPECT_EQ(Run(call), "0") << call;
        EXPECT_TRUE(m_errors.Reported("Trying to execute non-existing script.")) << call;
        EXPECT_FALSE(m_errors.Fatal()) << call;
    }
}

// On the tree road a script's error comes back to the builtin, which reports it without stopping.
TEST_F(Function_ScriptTest, ScriptExecuteReportsTheScriptsError) {
    // Setting Code_UseVM to 0 selects the tree road that this test depends on.
    Code_UseVM = 0;
    ASSERT_TRUE(Load({ScriptSource("broken", "return 1 + missing_variable;")}));
    // The count starts at 3, so the check below shows the builtin put the caller's count back
    // after running the broken script with one argument.
    VM_ArgumentCount = 3;
    test::Call("script_execute", {0, 1});
    EXPECT_TRUE(m_errors.Reported("In script broken:")) << m_errors.Text();
    EXPECT_FALSE(m_errors.Fatal());
    EXPECT_EQ(VM_ArgumentCount, 3);
    VM_ArgumentCount = 0;
}

TEST_F(Function_ScriptTest, NamesExistenceAndText) {
    // Slot 1 is left empty, so it answers empty text and <undefined> just like the out-of-range
    // index 9.
    ASSERT_TRUE(Load({ScriptSource("first", "return 1;"), std::nullopt, ScriptSource("third", "x = 3;")}));
    EXPECT_EQ(Run("return script_get_text(2);"), "\"x = 3;\"");
    EXPECT_EQ(Run("return script_get_text(1);"), "\"\"");
    EXPECT_EQ(Run("return script_get_text(9);"), "\"\"");
    // script_get_name and script_name give the same names, and the empty slot is named
    // <undefined>.
    EXPECT_EQ(Run("return script_get_name(2) + script_name(0) + script_name(1);"),
              "\"thirdfirst<undefined>\"");
    EXPECT_EQ(Run("return string(script_exists(0)) + string(script_exists(1)) + string(script_exists(2.5));"),
              "\"101\""); // 2.5 rounds to 2
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
}

// Builds a timeline with one moment per given step, each running the action "x = 1;" rather than a
// script; these are the event moments the test sees replaced.
assetfile::TimeLineFields Timeline(const char *name, std::vector<uint32_t> steps) {
    assetfile::TimeLineFields timeline;
    timeline.name = name;
    for (uint32_t step : steps)
        timeline.moments.push_back({step, {assetfile::ActionFields{0, "x = 1;"}}});
    return timeline;
}

TEST_F(Function_TimelineTest, MomentsAddedClearedAndReplaced) {
    // The timeline starts with moments at steps 5 and 10, and scripts a (index 0) and b (index 1)
    // are there to attach.
    ASSERT_TRUE(Load({ScriptSource("a", "return 1;"), ScriptSource("b", "return 2;")}, {},
                     {Timeline("tl", {5, 10})}));
    const CTimeLine &timeline = *TimeLine_Data(0);
    EXPECT_EQ(Run("return timeline_add();"), "-1");

    // A second script at the same step replaces the first; the event moment at 10 becomes a script.
    Run("timeline_moment_add_script(0, 7, 0); timeline_moment_add_script(0, 7, 1);"
        "timeline_moment_add_script(0, 10, 0); timeline_moment_add_script(3, 1, 0);");
    // Steps 5, 7 and 10 remain. The repeated add at 7 made no fourth moment, and the add on
    // timeline 3 changed nothing and reported nothing, since no errors are seen below.
    ASSERT_EQ(timeline.MomentCount(), 3);
    EXPECT_EQ(timeline.GetMomentStep(1), 7);
    // Moment 1 (step 7) holds script b, the later of the two adds there.
    EXPECT_EQ(timeline.GetMoment(1)->script, 1);
    EXPECT_EQ(timeline.GetMoment(1)->event, nullptr);
    EXPECT_EQ(timeline.GetMoment(2)->script, 0);
    EXPECT_EQ(timeline.GetMoment(2)->event, nullptr);

    // Clearing step 6, which has no moment, does nothing. Clearing step 5 removes the first
    // moment, so step 7 moves to position 0.
    Run("timeline_moment_clear(0, 5); timeline_moment_clear(0, 6);");
    ASSERT_EQ(timeline.MomentCount(), 2);
    EXPECT_EQ(timeline.GetMomentStep(0), 7);
    Run("timeline_clear(0);");
    EXPECT_EQ(timeline.MomentCount(), 0);
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();

    // Timeline 1 was never loaded, so its name is <undefined>.
    EXPECT_EQ(Run("return timeline_get_name(0) + timeline_name(1);"), "\"tl<undefined>\"");
    EXPECT_EQ(Run("return timeline_delete(0);"), "1");
    EXPECT_EQ(Run("return timeline_exists(0);"), "0");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
    // Deleting the same index a second time answers 0 and reports the missing timeline.
    EXPECT_EQ(Run("return timeline_delete(0);"), "0");
    EXPECT_TRUE(m_errors.Reported("Trying to delete non-existing timeline."));
}

} // namespace
