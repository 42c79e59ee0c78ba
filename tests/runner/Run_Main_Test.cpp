// The frame and the room changes: frame pacing over a fake clock, the event order on entering a
// room, restarts, persistent instances and rooms, and the step's alarms and early end.
#include "RoomFixture.h"

#include "Files/Base/Timing.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"

#include <gmock/gmock.h>

#include <string>

using ::testing::ElementsAre;

namespace {

// A clock that moves only when read or slept on, so that waits end without real time passing.
int64_t g_now = 0;
int64_t g_slept = 0; // milliseconds
const TimingSource kFakeClock = {
    [] { return g_now += 10; },
    [] { return int64_t(1000000); },
    [](uint32_t msecs) {
        g_now += int64_t(msecs) * 1000;
        g_slept += msecs;
    },
};

// Ids are taken as the calls happen: an instance may be gone by the time the trace is read.
std::vector<int32_t> g_ids;
void (*g_action)() = nullptr; // run from inside every recorded call

// Sprite 0 is a 10 x 10 box with its origin at the top left; no other sprite exists.
class BoxSprites : public ISpriteServices {
public:
    bool GetSprite(int index, SpriteInfo &out) override {
        if (index != 0)
            return false;
        out.bboxRight = out.bboxBottom = 9;
        out.width = out.height = 10;
        out.frames = 1;
        return true;
    }
};

constexpr int kOtherGameStart = 2, kOtherGameEnd = 3, kOtherRoomStart = 4, kOtherRoomEnd = 5;

class RunTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        g_now = g_slept = 0;
        Timing_SetSource(&kFakeClock);
        g_ids.clear();
        g_action = nullptr;
        DuringCall() = [](int) {
            g_ids.push_back(Calls().back().self->id);
            if (g_action != nullptr)
                g_action();
        };
    }
    void TearDown() override {
        g_action = nullptr;
        EndGame();
        Instance_SetSpriteServices(nullptr);
        ObjectLists_Free();
        Run_Running = Run_Paused = 0;
        Run_RoomIndex = -1;
        Timing_SetSource(nullptr);
        RoomTest::TearDown();
    }

    // Loads, prepares and starts the game with the rooms in index order.
    void Start(const Objects &objects, const Rooms &rooms) {
        ASSERT_TRUE(Load(objects, rooms)) << Form_LastError();
        ASSERT_TRUE(Object_Prepare());
        ASSERT_TRUE(Room_Prepare());
        Room_Order.clear();
        for (size_t i = 0; i < rooms.size(); ++i)
            Room_Order.push_back(int32_t(i));
        StartGame();
    }

    // The recorded calls as words: entry 0 is the object's event, 1 an instance's creation code,
    // 2 the room's creation code; each names the id it ran for.
    static std::vector<std::string> Trace() {
        std::vector<std::string> words;
        for (size_t i = 0; i < Calls().size(); ++i) {
            const NativeCall &call = Calls()[i];
            std::string what = call.entry == 1 ? "code" : call.entry == 2 ? "room code" : EventWord(call);
            words.push_back(what + " " + std::to_string(g_ids[i]));
        }
        Calls().clear();
        g_ids.clear();
        return words;
    }

    static assetfile::RoomInstanceFields At(int32_t id, int32_t object, int32_t codeIndex = -1) {
        assetfile::RoomInstanceFields instance;
        instance.id = id;
        instance.objectIndex = object;
        instance.codeIndex = codeIndex;
        return instance;
    }

    // An object with Create, Game Start, Room Start, Room End and Game End.
    static assetfile::ObjectFields Traced(const char *name, bool persistent = false) {
        auto object = NamedObject(name);
        object.persistent = persistent;
        AddEvent(object, kEventCreate, 0);
        for (int number : {kOtherGameStart, kOtherGameEnd, kOtherRoomStart, kOtherRoomEnd})
            AddEvent(object, kEventOther, uint32_t(number));
        return object;
    }

private:
    static std::string EventWord(const NativeCall &call) {
        if (call.type == kEventCreate)
            return "create";
        if (call.type == kEventAlarm)
            return "alarm" + std::to_string(call.number);
        if (call.type == kEventStep)
            return "step" + std::to_string(call.number);
        if (call.type == kEventOther)
            switch (call.number) {
            case kOtherGameStart:
                return "game start";
            case kOtherGameEnd:
                return "game end";
            case kOtherRoomStart:
                return "room start";
            case kOtherRoomEnd:
                return "room end";
            }
        return "event " + std::to_string(call.type) + "," + std::to_string(call.number);
    }
};

using Run_FrameTest = RunTest;
using StartGameTest = RunTest;
using Run_ChangeRoomTest = RunTest;
using Run_StepTest = RunTest;

} // namespace

TEST(Run_FrameWaitTest, WaitsWhatIsLeftOfTheFrameWithinOneSecond) {
    struct Case {
        int speed;
        int64_t now, frameStart, wait;
    };
    const Case cases[] = {
        {30, 1000, 1000, 33333},  {60, 10000, 0, 6666}, {0, 0, 0, 1000000}, // speed 0 counts as 1
        {-5, 0, 0, 1000000},      {60, 50000, 0, 0},                        // an overrun frame does not wait
        {1, 0, 5000000, 1000000}, // a frame start ahead of now waits one second at most
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run_FrameWait(c.speed, c.now, c.frameStart), c.wait) << c.speed << " " << c.now;
}

TEST_F(Run_FrameTest, RoomSpeedZeroPacesOneFrameASecond) {
    auto room = assetfile::RoomFields();
    room.speed = 0;
    Start({NamedObject("idle")}, {room});
    Run_Running = 1;
    Run_EnterMainLoop();
    EXPECT_EQ(Run_Frame(), 1); // the room speed is raised to 1
    int64_t first = Timing_Time();
    g_slept = 0;
    EXPECT_EQ(Run_Frame(), 1);
    int64_t second = Timing_Time();
    EXPECT_GE(second - first, 999000);
    EXPECT_LT(second - first, 1001000);
    EXPECT_EQ(g_slept, 998); // whole milliseconds, the last stretch spent yielding
}

TEST_F(Run_FrameTest, PausedFramesSkipTheStepUntilSteppedOnce) {
    auto room = assetfile::RoomFields();
    room.instances = {At(100001, 0)};
    auto object = NamedObject("stepper");
    AddEvent(object, kEventStep, 0);
    Start({object}, {room});
    Run_Running = 1;
    Run_EnterMainLoop();
    Run_Pause();
    Run_Frame();
    EXPECT_TRUE(Trace().empty());
    Run_StepPaused();
    EXPECT_THAT(Trace(), ElementsAre("step0 100001"));
    EXPECT_EQ(Run_Paused, 1);
}

TEST_F(StartGameTest, RunsCreateCodesGameStartRoomCodeThenRoomStart) {
    auto room = assetfile::RoomFields();
    room.codeIndex = 2;
    room.instances = {At(100001, 0, 1), At(100002, 0, 1)};
    Start({Traced("traced")}, {room});
    EXPECT_THAT(Trace(), ElementsAre("create 100001", "code 100001", "create 100002", "code 100002",
                                     "game start 100001", "game start 100002", "room code 0",
                                     "room start 100001", "room start 100002"));
}

TEST_F(Run_FrameTest, RestartEndsTheGameAndStartsItAgain) {
    auto room = assetfile::RoomFields();
    room.instances = {At(100001, 0)};
    auto object = Traced("traced");
    AddEvent(object, kEventStep, 0);
    Start({object}, {room});
    Instance_Find(100001)->x = 50;
    Trace();
    g_action = [] {
        if (Event_Type == kEventStep)
            Run_NewRoom = kRoomRestart;
    };
    Run_Running = 1;
    Run_EnterMainLoop();
    EXPECT_EQ(Run_Frame(), 30);
    EXPECT_THAT(Trace(), ElementsAre("step0 100001", "room end 100001", "game end 100001", "create 100001",
                                     "game start 100001", "room start 100001"));
    EXPECT_EQ(Instance_Find(100001)->x, 0); // made again from the room
    EXPECT_EQ(Run_NewRoom, kRoomNone);
    EXPECT_EQ(Run_Running, 1);
}

TEST_F(Run_FrameTest, GameEndStopsTheLoopAfterTheStep) {
    auto room = assetfile::RoomFields();
    room.instances = {At(100001, 0)};
    auto object = NamedObject("ender");
    AddEvent(object, kEventStep, 0);
    Start({object}, {room});
    g_action = [] { Run_NewRoom = kRoomEndGame; };
    Run_Running = 1;
    Run_EnterMainLoop();
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_EQ(Run_Running, 0);
    EXPECT_NE(Run_Room, nullptr); // the game ends outside the frame
}

TEST_F(Run_ChangeRoomTest, CarriesPersistentInstancesAndMergesThoseOfTheSameId) {
    auto first = assetfile::RoomFields();
    first.instances = {At(100001, 0), At(100002, 1)};
    Start({Traced("keeper", true), Traced("local")}, {first, assetfile::RoomFields()});
    Instance_Find(100001)->x = 77;
    Trace();

    Run_ChangeRoom(1);
    EXPECT_THAT(Trace(), ElementsAre("room end 100001", "room end 100002", "room start 100001"));
    ASSERT_NE(Instance_Find(100001), nullptr);
    EXPECT_EQ(Instance_Find(100001)->x, 77);
    EXPECT_EQ(Instance_Find(100002), nullptr);
    EXPECT_EQ(Run_Room->active.count, 1);

    // Back in the first room, the carried instance takes the place of its record's instance.
    Run_ChangeRoom(0);
    EXPECT_THAT(Trace(),
                ElementsAre("room end 100001", "create 100002", "room start 100001", "room start 100002"));
    EXPECT_EQ(Instance_Find(100001)->x, 77);
    EXPECT_EQ(Run_Room->active.count, 2);
}

TEST_F(Run_ChangeRoomTest, PersistentRoomKeepsItsInstancesWithoutCreatingThemAgain) {
    auto first = assetfile::RoomFields();
    first.persistent = true;
    first.codeIndex = 2;
    first.instances = {At(100001, 0, 1)};
    Start({Traced("local")}, {first, assetfile::RoomFields()});
    Instance_Find(100001)->y = 9;
    Run_ChangeRoom(1);
    EXPECT_EQ(Instance_Find(100001), nullptr); // kept by the room, not findable elsewhere
    Trace();
    Run_ChangeRoom(0);
    EXPECT_THAT(Trace(), ElementsAre("room start 100001"));
    ASSERT_NE(Instance_Find(100001), nullptr);
    EXPECT_EQ(Instance_Find(100001)->y, 9);
}

TEST_F(Run_StepTest, AlarmsCountDownAndFireAtZero) {
    auto room = assetfile::RoomFields();
    room.instances = {At(100001, 0), At(100002, 0), At(100003, 0)};
    auto object = NamedObject("timed");
    AddEvent(object, kEventAlarm, 0);
    Start({object}, {room});
    Instance_Find(100001)->EditExtra().alarm[0] = 1;
    Instance_Find(100002)->EditExtra().alarm[0] = 2;
    Instance_Find(100003)->EditExtra().alarm[0] = 0;
    Run_Step();
    EXPECT_THAT(Trace(), ElementsAre("alarm0 100001"));     // set to 1: fires on the next step
    EXPECT_EQ(Instance_Find(100003)->Extra().alarm[0], -1); // at 0: stops without firing
    Run_Step();
    EXPECT_THAT(Trace(), ElementsAre("alarm0 100002"));
    EXPECT_EQ(Run_StepCount, 2u);
}

TEST_F(Run_StepTest, EndsAtOnceOnAPendingRoomChange) {
    auto room = assetfile::RoomFields();
    room.instances = {At(100001, 0)};
    auto object = NamedObject("mover");
    for (int number : {1, 0, 2})
        AddEvent(object, kEventStep, uint32_t(number));
    AddEvent(object, kEventAlarm, 0);
    Start({object}, {room, assetfile::RoomFields()});
    Instance_Find(100001)->EditExtra().alarm[0] = 1;
    g_action = [] { Run_NewRoom = 1; };
    Run_Step();
    EXPECT_THAT(Trace(), ElementsAre("step1 100001")); // no alarm, Step or End Step after it
    EXPECT_EQ(Instance_Find(100001)->Extra().alarm[0], 1);
    EXPECT_EQ(Run_StepCount, 0u);
}

TEST_F(Run_StepTest, CollisionsRunForBothAndSolidOnesStepBack) {
    BoxSprites sprites;
    Instance_SetSpriteServices(&sprites);
    auto room = assetfile::RoomFields();
    room.instances = {At(100001, 0), At(100002, 1)};
    auto mover = NamedObject("mover");
    mover.sprite = 0;
    AddEvent(mover, kEventCollision, 1);
    auto wall = NamedObject("wall");
    wall.sprite = 0;
    AddEvent(wall, kEventCollision, 0);
    Start({mover, wall}, {room});
    CInstance *moving = Instance_Find(100001);
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid);
        Instance_Find(100002)->solid = solid;
        Instance_Find(100002)->SetPosition(12, 0);
        moving->SetPosition(0, 0);
        moving->SetHSpeed(4);
        Trace();
        Run_Step();
        EXPECT_THAT(Trace(), ElementsAre("event 4,1 100001", "event 4,0 100002"));
        // A solid pair moves again after the events, still meets and goes back to where it was.
        EXPECT_EQ(moving->x, solid ? 0 : 4);
    }
}

TEST_F(Run_StepTest, OutsideRoomFiresOncePerExcursion) {
    auto room = assetfile::RoomFields();
    room.instances = {At(100001, 0)};
    auto object = NamedObject("wanderer");
    AddEvent(object, kEventOther, 0); // Outside Room
    AddEvent(object, kEventOther, 1); // Intersect Boundary: every step outside
    Start({object}, {room});
    CInstance *instance = Instance_Find(100001);
    for (float x : {-2.0f, -2.0f, 5.0f, 700.0f})
        instance->x = x, Run_Step();
    EXPECT_THAT(Trace(), ElementsAre("event 7,0 100001", "event 7,1 100001", "event 7,1 100001",
                                     "event 7,0 100001", "event 7,1 100001"));
}
