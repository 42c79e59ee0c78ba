// Timelines: the TMLN reader, the moment operations, and advancing an instance's timeline.
#include "ResourceFixture.h"

#include "Files/Script/Script_Main.h"
#include "assetfile/Script.h"
#include "assetfile/Timeline.h"

#include <gmock/gmock.h>

#include <optional>
#include <sstream>

using assetfile::CAssetFile;
using assetfile::MomentFields;
using assetfile::TimeLineFields;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using TimeLines = std::vector<std::optional<TimeLineFields>>;

// Moments at these steps, each running native entry 0.
TimeLineFields Moments(const char *name, std::vector<uint32_t> steps) {
    TimeLineFields timeline;
    timeline.name = name;
    for (uint32_t step : steps)
        timeline.moments.push_back({step, {{0, std::nullopt}}});
    return timeline;
}

// Lists the steps in index order, which InsertMoment keeps ascending.
std::vector<int> Steps(const CTimeLine &timeline) {
    std::vector<int> steps;
    for (int i = 0; i < timeline.MomentCount(); ++i)
        steps.push_back(timeline.GetMomentStep(i));
    return steps;
}

class TimeLineTest : public ResourceTest {
protected:
    // Builds a file with only the empty CODE chunk and the TMLN chunk, and loads it with LoadBoth;
    // on false, Form_LastError holds the reason.
    bool Load(const TimeLines &timelines) {
        CAssetFile file;
        file.Chunk("CODE").U32(0); // code indices, not texts
        assetfile::WriteTimeLines(file.Chunk("TMLN"), timelines);
        return LoadBoth(Build(file));
    }
};

using TimeLine_LoadTest = TimeLineTest;

class TimeLine_AdvanceTest : public TimeLineTest {
protected:
    // Runs `steps` steps of timeline 0 and lists "step:moment" for every moment performed.
    static std::string RunSteps(float &position, float speed, bool loop, int steps) {
        // Calls() grows by one for each moment run; the record's number is the moment's index,
        // turned back into its step for the output, such as "1:0".
        std::ostringstream out;
        for (int step = 1; step <= steps; ++step) {
            size_t before = Calls().size();
            TimeLine_Advance(FakeInstance(7), 0, position, speed, loop);
            // Moments performed within one step are listed in the order they ran.
            for (size_t i = before; i < Calls().size(); ++i)
                out << (out.tellp() > 0 ? " " : "") << step << ":"
                    << TimeLine_Data(0)->GetMomentStep(Calls()[i].number);
        }
        return out.str();
    }
};

TEST(CTimeLine, InsertKeepsTheStepsAscendingAndLookupsFindThem) {
    CTimeLine timeline;
    // On an empty timeline the first lookup gives the count (0), and the last lookup gives -1.
    EXPECT_EQ(timeline.FirstMomentAtOrAfter(3), 0);
    EXPECT_EQ(timeline.LastMomentAtOrBefore(3), -1);
    timeline.InsertMoment(10, 1);
    timeline.InsertMoment(5, 2);
    timeline.InsertMoment(7, 3);
    EXPECT_THAT(Steps(timeline), ElementsAre(5, 7, 10));
    // Inserting at a step that already has a moment keeps the old script (3, not 9).
    timeline.InsertMoment(7, 9);
    EXPECT_THAT(Steps(timeline), ElementsAre(5, 7, 10));
    EXPECT_EQ(timeline.GetMoment(1)->script, 3);
    // Out-of-range indices give nullptr and step 0.
    EXPECT_EQ(timeline.GetMoment(3), nullptr);
    EXPECT_EQ(timeline.GetMomentStep(-1), 0);

    struct Case {
        double position;
        int first; // FirstMomentAtOrAfter
        int last;  // LastMomentAtOrBefore
    };
    // With steps 5, 7 and 10: at 5.5 the first index is 1 (step 7) and the last is 0 (step 5);
    // past 10 the first index is the count, 3.
    for (Case c :
         {Case{4, 0, -1}, Case{5, 0, 0}, Case{5.5, 1, 0}, Case{7, 1, 1}, Case{10, 2, 2}, Case{10.5, 3, 2}}) {
        EXPECT_EQ(timeline.FirstMomentAtOrAfter(c.position), c.first) << c.position;
        EXPECT_EQ(timeline.LastMomentAtOrBefore(c.position), c.last) << c.position;
    }
    EXPECT_EQ(timeline.FindMoment(7), 1);
    EXPECT_EQ(timeline.FindMoment(6), -1);

    timeline.SetMomentScript(7, 8); // a moment stands there: unchanged
    timeline.SetMomentScript(8, 8); // none there: a new moment
    EXPECT_THAT(Steps(timeline), ElementsAre(5, 7, 8, 10));
    EXPECT_EQ(timeline.GetMoment(1)->script, 3);

    // Clearing a step with no moment changes nothing.
    timeline.ClearMoment(6);
    timeline.ClearMoment(11);
    EXPECT_THAT(Steps(timeline), ElementsAre(5, 7, 8, 10));
    timeline.ClearMoment(7);
    timeline.ClearMoment(10);
    EXPECT_THAT(Steps(timeline), ElementsAre(5, 8));
}

TEST_F(TimeLine_LoadTest, KeepsEmptySlotsAndNames) {
    // The nullopt slot keeps its index, so "outro" stays at 2.
    ASSERT_TRUE(Load({Moments("intro", {0, 30}), std::nullopt, Moments("outro", {})})) << Form_LastError();
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_TRUE(TimeLine_Exists(0));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_FALSE(TimeLine_Exists(3));
    EXPECT_STREQ(TimeLine_GetName(2), "outro");
    // An empty slot does not exist and is named "<undefined>"; Find matches case exactly.
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("outro"), 2);
    EXPECT_EQ(TimeLine_Find("Outro"), -1);
    EXPECT_THAT(Steps(*TimeLine_Data(0)), ElementsAre(0, 30));

    EXPECT_TRUE(TimeLine_Delete(0));
    // Deleting an empty slot reports false.
    EXPECT_FALSE(TimeLine_Delete(0));
    EXPECT_EQ(TimeLine_Find("intro"), -1);
    EXPECT_EQ(TimeLine_Count(), 3); // indices are kept
    EXPECT_EQ(TimeLine_Find("outro"), 2);
}

TEST_F(TimeLine_LoadTest, RefusesMomentsOutOfOrderOrOutsideTheChunk) {
    // A repeated step is refused, and the message names the timeline and both steps.
    EXPECT_FALSE(Load({Moments("muddle", {4, 4})}));
    EXPECT_THAT(Form_LastError(), HasSubstr("timeline \"muddle\""));
    EXPECT_THAT(Form_LastError(), HasSubstr("at step 4, not after step 4"));

    CAssetFile file;
    assetfile::CChunkWriter &chunk = file.Chunk("TMLN");
    assetfile::WriteTimeLines(chunk, {Moments("long", {1})});
    // Far more moments than the chunk can hold, so the reader refuses the file rather than read
    // past it.
    chunk.At(12).U32(0x20000000u); // the moment count
    EXPECT_FALSE(LoadBoth(Build(file)));
    EXPECT_THAT(Form_LastError(), HasSubstr("moments"));
}

TEST_F(TimeLine_AdvanceTest, PerformsTheMomentsPassedInTheDirectionOfTheSpeed) {
    struct Case {
        std::vector<uint32_t> moments;
        float position;
        float speed;
        bool loop;
        int steps;
        const char *performed; // step:moment
        float end;
    };
    // Forward, a step performs the moments from the position up to, but not including, position
    // plus speed; backward, those above position minus speed up to the position. For example, {10,
    // 11} from 9 at speed 2: step 1 covers 9 to 11 and performs 10, and step 2 covers 11 to 13 and
    // performs 11, ending at 13.
    const Case cases[] = {
        {{0, 10}, 0, 1, false, 12, "1:0 11:10", 12},
        {{10, 11}, 9, 2, false, 2, "1:10 2:11", 13},
        {{10, 11}, 9, 3, false, 1, "1:10 1:11", 12},
        {{0, 5}, 0, 1, true, 7, "1:0 6:5 7:0", 1}, // past 5 the position returns to 0
        {{2, 5}, 5, -1, false, 4, "1:5 4:2", 1},
        {{0, 5}, 1, -1, true, 3, "2:0 3:5", 4}, // below 0 the position becomes the last step
        {{0, 5}, 3, 0, false, 3, "", 3},
    };
    UseNativeCode();
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.position << " at speed " << c.speed);
        // Each case loads and prepares its own timeline.
        ASSERT_TRUE(Load({Moments("clock", c.moments)}));
        ASSERT_TRUE(TimeLine_Prepare());
        float position = c.position;
        EXPECT_EQ(RunSteps(position, c.speed, c.loop, c.steps), c.performed);
        EXPECT_EQ(position, c.end);
    }
}

TEST_F(TimeLine_AdvanceTest, MomentsRunWithTheTimelineAsTheEvent) {
    UseNativeCode();
    ASSERT_TRUE(Load({std::nullopt, Moments("clock", {3, 8})}));
    ASSERT_TRUE(TimeLine_Prepare());
    // Arbitrary values, set so the test can check that the call restores them.
    Event_Type = 3;
    Event_Number = 2;
    Event_Object = 44;
    float position = 5;
    // From 5 at speed 4 the span 5 to 9 holds only step 8, moment index 1, of the timeline in slot
    // 1.
    TimeLine_Advance(FakeInstance(7), 1, position, 4, false);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, FakeInstance(7));
    EXPECT_EQ(Calls()[0].other, FakeInstance(7));
    EXPECT_EQ(Calls()[0].type, kEventTypeTimeLine);
    EXPECT_EQ(Calls()[0].number, 1); // the moment's index, not its step (8)
    // The event's object is the timeline's index.
    EXPECT_EQ(Calls()[0].object, 1);
    EXPECT_EQ(Event_Type, 3); // put back
    EXPECT_EQ(Event_Number, 2);
    EXPECT_EQ(Event_Object, 44);

    Run_NewRoom = 2; // nothing runs while a room change is pending
    TimeLine_Advance(FakeInstance(7), 1, position, -9, false);
    EXPECT_EQ(Calls().size(), 1u);
    // The position still moves with no moments run: 9 at speed -9 gives 0.
    EXPECT_EQ(position, 0);
    Run_NewRoom = kRoomNone;

    TimeLine_Advance(FakeInstance(7), 0, position, 1, false); // an empty slot
    TimeLine_Advance(FakeInstance(7), 5, position, 1, false); // past the list
    EXPECT_EQ(position, 0);
}

TEST_F(TimeLine_AdvanceTest, AMomentMayDeleteItsOwnTimeline) {
    UseNativeCode();
    ASSERT_TRUE(Load({Moments("fuse", {1, 2, 3})}));
    ASSERT_TRUE(TimeLine_Prepare());
    // Runs during each moment call; here the first moment deletes timeline 0.
    DuringCall() = [](int) { TimeLine_Delete(0); };
    float position = 0;
    TimeLine_Advance(FakeInstance(7), 0, position, 5, true);
    EXPECT_EQ(Calls().size(), 1u); // the rest went with the timeline
    EXPECT_FALSE(TimeLine_Exists(0));
    // Speed 5 from 0 would pass all three steps, yet only one moment runs, and the position still
    // ends at 5 with no wrap.
    EXPECT_EQ(position, 5);
}

TEST_F(TimeLine_AdvanceTest, ScriptMomentsRunTheirScript) {
    // Registers the SCPT reader for this test only; the destructor unregisters it and clears the
    // scripts, so later tests load without it.
    struct Scripts {
        Scripts() { Script_RegisterChunk(); }
        ~Scripts() {
            Form_RegisterChunkReader(Form_Tag("SCPT"), FormPass::Second, nullptr);
            Form_RegisterChunkReset(Form_Tag("SCPT"), nullptr);
            Script_Clear();
        }
    } scripts;
    UseNativeCode();
    CAssetFile file;
    file.Chunk("CODE").U32(0);
    assetfile::WriteScripts(file.Chunk("SCPT"), {assetfile::ScriptFields{"scr_tick", 4, std::nullopt}});
    assetfile::WriteTimeLines(file.Chunk("TMLN"), {Moments("clock", {})});
    ASSERT_TRUE(LoadBoth(Build(file)));
    ASSERT_TRUE(Script_Prepare());
    // Script 0 of the moment is scr_tick, so the call goes to its code entry 4.
    TimeLine_Data(0)->InsertMoment(2, 0);
    float position = 2;
    TimeLine_Advance(FakeInstance(7), 0, position, 1, false);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].entry, 4);
    EXPECT_EQ(Calls()[0].self, FakeInstance(7));
    EXPECT_EQ(Calls()[0].number, 0);
}

} // namespace
