// The action builtins on a room of box sprites: the relative flag, motion, paths, the instance's
// drawing and timeline state, the tests, particles and the refusals, called as the generated
// code calls them.
#include "MotionFixture.h"

#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Action_Builtins.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Run/Variable_BuiltIn.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Registers the action builtins once per process, found by name. The relative flag and the run
// variables are globals shared by every test, so they are reset on both sides of each test.
class ActionTest : public MotionTest {
protected:
    void SetUp() override {
        MotionTest::SetUp();
        int id;
        if (!Function_FindId("action_set_relative", &id))
            Action_RegisterBuiltins();
        Action_Relative = 0;
        Run_Variables = RunVariables();
    }
    void TearDown() override {
        Action_Relative = 0;
        Run_Variables = RunVariables();
        MotionTest::TearDown();
    }
    void Relative(bool on) { Call("action_set_relative", nullptr, {on ? 1 : 0}); }
};

TEST_F(ActionTest, RelativeFlagIsSetFromOneHalfAndNeverCleared) {
    // The cutoff is 0.5: 0.49 and 0.0 give 0, while 0.5 and 7.0 give 1. The loop ends with the
    // flag on.
    for (auto [argument, flag] : {std::pair{0.49, 0}, {0.5, 1}, {0.0, 0}, {7.0, 1}}) {
        Call("action_set_relative", nullptr, {argument});
        EXPECT_EQ(Action_Relative, flag) << argument;
    }
    CInstance *self = Add(AddObject(), 5, 6);
    // The instance starts at (5, 6) and each relative move adds 10 to x: 5 + 10 + 10 = 25. The
    // calls leave the flag set.
    Call("action_move_to", self, {10, 0});
    Call("action_move_to", self, {10, 0});
    EXPECT_EQ(self->x, 25);
    EXPECT_EQ(self->y, 6);
    EXPECT_EQ(Action_Relative, 1);
    Call("action_move_start", self); // the flag does not apply
    // `action_move_start` goes back to the starting position (5, 6), whatever the flag.
    EXPECT_EQ(self->x, 5);
    EXPECT_EQ(self->y, 6);
}

TEST_F(ActionTest, RelativeFieldsAddTheNarrowedArgument) {
    CInstance *self = Add(AddObject(), 0, 0);
    struct Case {
        const char *action;
        std::vector<test::Arg> args;
        float (*field)(const CInstance &);
        float absolute, relative; // after one call from 0, then after a second relative call
    } cases[] = {
        {"action_set_hspeed", {3}, [](const CInstance &i) { return i.hspeed; }, 3, 6},
        {"action_set_vspeed", {-2}, [](const CInstance &i) { return i.vspeed; }, -2, -4},
        {"action_set_friction", {0.1}, [](const CInstance &i) { return i.friction; }, 0.1f, 0.1f + 0.1f},
        {"action_set_gravity", {90, 0.5}, [](const CInstance &i) { return i.gravity; }, 0.5f, 1},
        {"action_set_gravity", {90, 0.5}, [](const CInstance &i) { return i.gravityDirection; }, 90, 180},
        {"action_path_speed", {2}, [](const CInstance &i) { return i.Extra().pathSpeed; }, 2, 4},
        {"action_set_timeline_speed",
         {1.5},
         [](const CInstance &i) { return i.Extra().timelineSpeed; },
         1.5f,
         3},
    };
    // The absolute call overwrites whatever an earlier case left in the field, so each case starts
    // from its own absolute value before the relative call doubles it. The fields are float, so
    // 0.1 is compared as 0.1f + 0.1f.
    for (const Case &c : cases) {
        Relative(false);
        Call(c.action, self, c.args);
        EXPECT_EQ(c.field(*self), c.absolute) << c.action;
        Relative(true);
        Call(c.action, self, c.args);
        EXPECT_EQ(c.field(*self), c.relative) << c.action;
    }
}

TEST_F(ActionTest, MoveReadsTheNineDirectionPattern) {
    CInstance *self = Add(AddObject(), 0, 0);
    self->SetSpeed(3);
    self->SetDirection(45);
    // The middle character of the nine is stop; with stop alone, both speed and direction drop to
    // 0.
    Call("action_move", self, {"000010000", 7}); // stop only: stops
    EXPECT_EQ(self->speed, 0);
    EXPECT_EQ(self->direction, 0);
    struct Case {
        const char *pattern;
        float direction;
    } cases[] = {
        {"100000000", 225}, {"010000000", 270}, {"000001000", 0}, {"000000010", 90}, {"000000001", 45}};
    // Each pattern has a single '1': position 0 gives 225, 1 gives 270, 5 gives 0, 7 gives 90 and
    // 8 gives 45.
    for (const Case &c : cases) {
        Call("action_move", self, {c.pattern, 4});
        EXPECT_EQ(self->direction, c.direction) << c.pattern;
        EXPECT_EQ(self->speed, 4) << c.pattern;
    }
    Relative(true);
    // Relative adds to the speed: 4 + 1 = 5. A pattern with no '1' changes nothing, and stop still
    // zeroes the speed even when the flag is on.
    Call("action_move", self, {"000001000", 1});
    EXPECT_EQ(self->speed, 5);
    Call("action_move", self, {"000000000", 9}); // no '1': nothing changes
    EXPECT_EQ(self->speed, 5);
    Call("action_move", self, {"000010000", 9});
    EXPECT_EQ(self->speed, 0);
}

TEST_F(ActionTest, MoveRejectsAPatternOfAnotherLength) {
    CInstance *self = Add(AddObject(), 0, 0);
    self->SetSpeed(3);
    // A seven-character text and a real are both refused with a non-fatal error, and the speed
    // stays at 3.
    for (test::Arg pattern : {test::Arg("0000100"), test::Arg(5)}) {
        m_errors.Clear();
        Call("action_move", self, {pattern, 1});
        EXPECT_TRUE(m_errors.Reported("Wrong argument to action_move()."));
        EXPECT_FALSE(m_errors.Fatal());
        EXPECT_EQ(self->speed, 3);
    }
}

TEST_F(ActionTest, SetMotionRelativeAddsTheVector) {
    CInstance *self = Add(AddObject(), 0, 0);
    Call("action_set_motion", self, {0, 3});
    EXPECT_EQ(self->hspeed, 3);
    Relative(true);
    // Relative adds the vectors: (3, 0) plus 4 upward (vspeed -4) gives a speed of 5, the 3-4-5
    // triangle.
    Call("action_set_motion", self, {90, 4});
    EXPECT_NEAR(self->speed, 5, 1e-5);
    EXPECT_NEAR(self->vspeed, -4, 1e-5);
}

TEST_F(ActionTest, ContactBounceAndRandomPlacement) {
    int wall = AddObject(true), soft = AddObject(), mover = AddObject();
    Add(wall, 2000, 0);
    CInstance *self = Add(mover, 0, 0);
    Call("action_move_contact", self, {0, 0, 0}); // a maximum of 0 means 1000
    EXPECT_EQ(self->x, 1000);
    // A negative maximum moves until the mover touches the wall's box at 2000, leaving it at 1984.
    Call("action_move_contact", self, {0, -5, 0});
    EXPECT_EQ(self->x, 1984);

    // Against equal to 1 exactly tests every instance; 0.999 only solid ones.
    m_room->DeleteAllInstances();
    Add(soft, 100, 0);
    CInstance *ball = Add(mover, 80, 0);
    ball->SetHSpeed(10);
    // The soft object is not solid, so 0.999 ignores it and the speed stays at 10; 1 counts it and
    // reverses the speed.
    Call("action_bounce", ball, {0, 0.999});
    EXPECT_EQ(ball->hspeed, 10);
    Call("action_bounce", ball, {0, 1});
    EXPECT_EQ(ball->hspeed, -10);

    // Each random placement is snapped to the 32 by 32 grid.
    for (int i = 0; i < 10; ++i) {
        Call("action_move_random", ball, {32, 32});
        EXPECT_EQ(std::fmod(ball->x, 32.0f), 0);
        EXPECT_EQ(std::fmod(ball->y, 32.0f), 0);
    }
    CInstance *big = Add(AddObject(false, kWhole), 0, 0); // its box fills the room: no span
    Call("action_move_random", big, {0, 0});
    EXPECT_EQ(big->x, 0);
    EXPECT_EQ(big->y, 0);
}

TEST_F(ActionTest, WrapAndReverse) {
    CInstance *self = Add(AddObject(), 650, -5);
    self->SetHSpeed(2);
    self->SetVSpeed(-2);
    // An x past 640 wraps horizontally with mode 0 and y is left alone; mode 2 also wraps the y of
    // -5 into the room.
    Call("action_wrap", self, {0});
    EXPECT_LT(self->x, 640);
    EXPECT_EQ(self->y, -5);
    Call("action_wrap", self, {2});
    EXPECT_GT(self->y, 0);
    Call("action_reverse_xdir", self);
    Call("action_reverse_ydir", self);
    EXPECT_EQ(self->hspeed, -2);
    EXPECT_EQ(self->vspeed, 2);
}

TEST_F(ActionTest, PathStartAndEnd) {
    int path = Path_Add();
    Path_Data(path)->AddPoint(0, 0, 100);
    Path_Data(path)->AddPoint(100, 0, 100);
    CInstance *self = Add(AddObject(), 10, 10);
    // A speed of -2 starts at the path's end (position 1), and end action 1 is stored.
    Call("action_path", self, {path, -2, 1, 1});
    EXPECT_EQ(self->Extra().pathIndex, path);
    EXPECT_EQ(self->Extra().pathPosition, 1); // a negative speed starts at the end
    EXPECT_EQ(self->Extra().pathEndAction, 1);
    Relative(true);
    // Relative adds to the position: 1 - 0.25 = 0.75, and 0.75 + 5 is clamped to 1.
    Call("action_path_position", self, {-0.25});
    EXPECT_EQ(self->Extra().pathPosition, 0.75f);
    Call("action_path_position", self, {5});
    EXPECT_EQ(self->Extra().pathPosition, 1);
    // Ending the path resets the index to -1, the speed to 0 and the scale to 1.
    Call("action_path_end", self);
    EXPECT_EQ(self->Extra().pathIndex, -1);
    EXPECT_EQ(self->Extra().pathSpeed, 0);
    EXPECT_EQ(self->Extra().pathScale, 1);
}

TEST_F(ActionTest, EmptyActionsAnswerZero) {
    for (const char *name :
         {"action_path_old", "action_draw_font", "action_draw_font_old", "action_fill_color",
          "action_fill_colour", "action_line_color", "action_line_colour", "action_highscore"}) {
        int id = -1;
        ASSERT_TRUE(Function_FindId(name, &id)) << name;
        // Each action is called directly through the table with zeroed values, as many as its
        // fixed argument count, and no instance.
        std::vector<ScriptValue> args(size_t(FunctionTable.entries[id].argCount));
        test::Value result;
        FunctionTable.entries[id].function(result.v, nullptr, nullptr, int(args.size()), args.data());
        EXPECT_EQ(result.v.kind, kKindReal) << name;
        EXPECT_EQ(result.Real(), 0) << name;
    }
}

TEST_F(ActionTest, SpriteStateOfTheInstance) {
    CInstance *self = Add(AddObject(), 0, 0);
    // One scale sets both axes; the later scale of 0 leaves y at 2.
    Call("action_set_sprite", self, {kPrecise16, 2});
    EXPECT_EQ(self->spriteIndex, kPrecise16);
    EXPECT_EQ(self->imageXScale, 2);
    Call("action_set_sprite", self, {kBox16, 0}); // a scale of 0 keeps the scales
    EXPECT_EQ(self->imageYScale, 2);
    self->imageIndex = 0.5f;
    // A subimage of -1 keeps the current image index of 0.5 and sets only the image speed.
    Call("action_sprite_set", self, {kBox16, -1, 0.5});
    EXPECT_EQ(self->imageIndex, 0.5f);
    EXPECT_EQ(self->imageSpeed, 0.5f);
    Call("action_sprite_set", self, {kBox16, 0, 1});
    EXPECT_EQ(self->imageIndex, 0);
    struct Case {
        double mirror;
        float xscale, yscale;
    } cases[] = {{0, 2, 3}, {1, -2, 3}, {2, 2, -3}, {3, -2, -3}, {1.5, 2, 3}};
    // Mirror 1 flips x, 2 flips y and 3 flips both; 1.5 matches none of them and flips nothing.
    for (const Case &c : cases) {
        Call("action_sprite_transform", self, {2, 3, 45, c.mirror});
        EXPECT_EQ(self->imageXScale, c.xscale) << c.mirror;
        EXPECT_EQ(self->imageYScale, c.yscale) << c.mirror;
        EXPECT_EQ(self->imageAngle, 45);
    }
    // The colour 255.6 is stored as 256.
    Call("action_sprite_colour", self, {255.6, 0.5});
    EXPECT_EQ(self->imageBlend, 256u);
    EXPECT_EQ(self->imageAlpha, 0.5f);
}

TEST_F(ActionTest, AlarmsAndTimelines) {
    CInstance *self = Add(AddObject(), 0, 0);
    Relative(true);
    self->SetAlarm(0, -1);
    // Relative on an alarm set to -1 gives 5, and the next call adds 5 to reach 10.
    Call("action_set_alarm", self, {5, 0}); // an alarm that is off is set, not added to
    EXPECT_EQ(self->GetAlarm(0), 5);
    Call("action_set_alarm", self, {5, 0});
    EXPECT_EQ(self->GetAlarm(0), 10);
    Relative(false);
    // An index of 0.6 picks alarm 1, and the value 2.5 is stored as 2.
    Call("action_set_alarm", self, {2.5, 0.6});
    EXPECT_EQ(self->GetAlarm(1), 2);

    // The position 3.6 becomes 4. A third argument of 0 starts the timeline and 1 leaves it
    // stopped, while the fourth sets looping.
    Call("action_timeline_set", self, {3, 3.6, 0, 1});
    EXPECT_EQ(self->Extra().timelineIndex, 3);
    EXPECT_EQ(self->Extra().timelinePosition, 4);
    EXPECT_EQ(self->Extra().timelineRunning, 1);
    EXPECT_EQ(self->Extra().timelineLoop, 1);
    Call("action_timeline_set", self, {3, 0, 1, 0});
    EXPECT_EQ(self->Extra().timelineRunning, 0);
    EXPECT_EQ(self->Extra().timelineLoop, 0);
    Relative(true);
    // The previous set left the position at 0, so relative 2.6 gives 3.
    Call("action_set_timeline_position", self, {2.6}); // rounded before it is added
    EXPECT_EQ(self->Extra().timelinePosition, 3);
    Call("action_timeline_start", self);
    EXPECT_EQ(self->Extra().timelineRunning, 1);
    Call("action_timeline_pause", self);
    EXPECT_EQ(self->Extra().timelineRunning, 0);
    // Stop also resets the position to 0, which `action_set_timeline` then sets to 7 and starts.
    Call("action_timeline_stop", self);
    EXPECT_EQ(self->Extra().timelinePosition, 0);
    Call("action_set_timeline", self, {1, 7.2});
    EXPECT_EQ(self->Extra().timelineIndex, 1);
    EXPECT_EQ(self->Extra().timelinePosition, 7);
    EXPECT_EQ(self->Extra().timelineRunning, 1);
}

TEST_F(ActionTest, PlaceTests) {
    // The wall is solid at (100, 0), the soft object sits at (0, 100), and the mover starts at (0,
    // 0).
    int wall = AddObject(true), soft = AddObject(), mover = AddObject();
    Add(wall, 100, 0);
    Add(soft, 0, 100);
    CInstance *self = Add(mover, 0, 0);
    struct Case {
        const char *action;
        std::vector<test::Arg> args;
        double expected;
    } cases[] = {
        {"action_if_empty", {95, 0, 0}, 0},     {"action_if_empty", {0, 95, 0}, 1},
        {"action_if_empty", {0, 95, 0.6}, 0},   {"action_if_collision", {95, 0, 0}, 1},
        {"action_if_collision", {0, 95, 0}, 0}, {"action_if_object", {soft, 0, 95}, 1},
        {"action_if_object", {wall, 0, 95}, 0}, {"action_if_number", {mover, 1, 0}, 1},
        {"action_if_number", {mover, 2, 1}, 1}, {"action_if_number", {mover, 0, 2}, 1},
        {"action_if_number", {mover, 1, 1}, 0}, {"action_if_aligned", {0, 0}, 1},
    };
    // With 0, `if_empty` counts only solid instances (0.6 counts all of them), and `if_collision`
    // answers the opposite. The `if_number` counts one mover: equal to 1, less than 2, greater
    // than 0, but not less than 1.
    for (const Case &c : cases)
        EXPECT_EQ(Real(c.action, self, c.args), c.expected) << test::Describe(c.action, c.args);
    // Position arguments are relative to the instance when the flag is set.
    self->SetPosition(90, 0);
    Relative(true);
    // From x 90, relative +5 reaches the wall at 95, while -50 gives 40, which is empty.
    EXPECT_EQ(Real("action_if_empty", self, {5, 0, 0}), 0);
    EXPECT_EQ(Real("action_if_empty", self, {-50, 0, 0}), 1);
    self->SetPosition(64.0005f, 33);
    // 64.0005 counts as on the 32 grid, and a cell of 0 ignores y. A y of 33 is off the 32 grid,
    // and 64.01 is off in x.
    EXPECT_EQ(Real("action_if_aligned", self, {32, 0}), 1);
    EXPECT_EQ(Real("action_if_aligned", self, {32, 32}), 0);
    self->SetPosition(64.01f, 32);
    EXPECT_EQ(Real("action_if_aligned", self, {32, 32}), 0);
}

TEST_F(ActionTest, ValueTests) {
    // Any die of at most one side answers 1. 0.1 + 0.2 is not exactly 0.3. Ops 1 and 2 are less
    // and greater, and texts compare by order.
    test::ExpectNumbers({
        {"action_if_dice", {1}, 1},
        {"action_if_dice", {0.5}, 1},
        {"action_if_dice", {-3}, 1},
        {"action_if_variable", {0.1 + 0.2, 0.3, 0}, 0},
        {"action_if_variable", {2, 3, 1}, 1},
        {"action_if_variable", {2, 3, 2}, 0},
        {"action_if_variable", {3, 3, 3}, 1},
        {"action_if_variable", {3, 3, 4}, 1},
        {"action_if_variable", {3, 3, 2.6}, 1}, // rounds to 3: less or equal
        {"action_if_variable", {"abc", "abd", 1}, 1},
        {"action_if_variable", {"abc", "abc", 0}, 1},
        {"action_if_variable", {"b", "abc", 2}, 1},
    });
    // `action_if` answers its argument, so a text comes back as the same text.
    test::Value copy = Call("action_if", nullptr, {"yes"});
    EXPECT_EQ(copy.Text(), "yes");
    // A text against a real cannot be compared: the answer is 0 with a non-fatal error.
    EXPECT_EQ(Real("action_if_variable", nullptr, {"1", 1, 0}), 0);
    EXPECT_TRUE(m_errors.Reported("Cannot compare arguments."));
    EXPECT_FALSE(m_errors.Fatal());

    // A die of 2 sides answers 1 for 1001 of its 2000 values.
    int ones = 0;
    // The bounds leave about 150 either side of the expected 1000 for randomness.
    for (int i = 0; i < 2000; ++i)
        ones += int(Real("action_if_dice", nullptr, {2}));
    EXPECT_GT(ones, 850);
    EXPECT_LT(ones, 1150);
}

TEST_F(ActionTest, ScoreLivesAndHealthTests) {
    Run_Variables.score = 10;
    Run_Variables.lives = 3;
    Run_Variables.health = 50.5;
    // Score 10 equals 10, is less than 11 and is not greater than 10. Health is compared exactly:
    // 50.5 matches and 50 does not.
    test::ExpectNumbers({
        {"action_if_score", {10, 0}, 1},
        {"action_if_score", {11, 1}, 1},
        {"action_if_score", {10, 2}, 0},
        {"action_if_life", {3, 7}, 1},
        {"action_if_life", {2, 2}, 1},
        {"action_if_health", {50.5, 0}, 1},
        {"action_if_health", {50, 0}, 0},
    });
    // 4.5 is stored as 4, and relative 2.5 adds 2 to reach 6.
    Call("action_set_score", nullptr, {4.5});
    EXPECT_EQ(Run_Variables.score, 4);
    Relative(true);
    Call("action_set_score", nullptr, {2.5});
    EXPECT_EQ(Run_Variables.score, 6);
}

TEST_F(ActionTest, CaptionSettings) {
    // From these arguments: 0.9 gives `showScore` 1, 2 gives `showLives` 0, and 1.4 gives
    // `showHealth` 1. The texts become the captions, and the health caption stays empty.
    Call("action_set_caption", nullptr, {0.9, "Points: ", 2, "Men: ", 1.4, 7});
    EXPECT_EQ(Run_Variables.captionSettings, 1);
    EXPECT_EQ(Run_Variables.showScore, 1);
    EXPECT_EQ(Run_Variables.showLives, 0);
    EXPECT_EQ(Run_Variables.showHealth, 1);
    EXPECT_EQ(Run_Variables.captionScore, "Points: ");
    EXPECT_EQ(Run_Variables.captionLives, "Men: ");
    EXPECT_EQ(Run_Variables.captionHealth, "");
}

TEST_F(ActionTest, TextsOfMessagesAndVariables) {
    struct Case {
        test::Arg value;
        const char *variable, *message;
    } cases[] = {
        {3, "3", "3.000000e+00"},
        {3.5, "      3.50", "3.500000e+00"},
        {12.5, "     12.50", "1.250000e+01"},
        {-0.001, "     -0.00", "-1.000000e-03"},
        {123456789.125, "123456789.12", "1.234568e+08"},
        {"a#b\\#c", "a#b\\#c", "a\rb#c"},
    };
    // A variable's text shows whole numbers plainly and other reals with two decimals in ten
    // columns, while a message uses exponent form. In a message '#' becomes '\r' and '\#' becomes
    // '#'; a variable keeps the text as it is.
    for (const Case &c : cases) {
        ScriptValue value = c.value.Make();
        EXPECT_EQ(Action_VariableText(value), c.variable);
        EXPECT_EQ(Action_MessageText(value), c.message);
        ScriptValue_Free(&value);
    }
    // A 2000-character text becomes 1023 characters as a variable's text.
    ScriptValue longText = test::Arg(std::string(2000, 'x').c_str()).Make();
    EXPECT_EQ(Action_VariableText(longText).size(), 1023u);
    ScriptValue_Free(&longText);
}

TEST_F(ActionTest, WebpageOpensOnlyWebAddresses) {
    // None of these addresses is a web address: the helper returns false and the builtin reports a
    // non-fatal error.
    for (const char *address :
         {"file:///etc/passwd", "--help", "", "javascript:alert(1)", "/bin/sh", "httpx://a"}) {
        EXPECT_FALSE(Action_OpenWebpage(address)) << address;
        m_errors.Clear();
        Call("action_webpage", nullptr, {address});
        EXPECT_TRUE(m_errors.Reported("Failed to open the webpage.")) << address;
        EXPECT_FALSE(m_errors.Fatal());
    }
}

TEST_F(ActionTest, ParticleSlots) {
    Particle_Init();
    // Registering again resets the particle slots.
    Function_Shutdown(); // registering again resets the state: system -1, every slot 0
    Motion_RegisterBuiltins();
    Action_RegisterBuiltins();
    // Before the first system creation the slots hold 0: emitter 0 of a new system.
    Call("action_partemit_burst", nullptr, {3, 3, 5});
    EXPECT_FALSE(m_errors.Any());
    int system = Action_Particles.system;
    EXPECT_TRUE(ParticleSystem_Exists(system));

    // Creating again keeps the same system, sets its depth to -10.6 rounded to -11, and empties
    // all 16 type and emitter slots to -1.
    Call("action_partsyst_create", nullptr, {-10.6});
    EXPECT_EQ(Action_Particles.system, system);
    EXPECT_EQ(ParticleSystem_Data(system)->depth, -11);
    for (int i = 0; i < kActionParticleSlots; ++i) {
        EXPECT_EQ(Action_Particles.types[i], -1);
        EXPECT_EQ(Action_Particles.emitters[i], -1);
    }
    // Slot 2 is now -1, so both burst and stream report that the emitter must be made first.
    Call("action_partemit_burst", nullptr, {2, 0, 5});
    EXPECT_TRUE(m_errors.Reported("The particle emitter must first be created."));
    m_errors.Clear();
    Call("action_partemit_stream", nullptr, {2, 0, 5});
    EXPECT_TRUE(m_errors.Reported("The particle emitter must first be created."));
    m_errors.Clear();

    // Setting a life in slot 4 makes that slot's type; creating emitter slot 2 then lets a burst
    // of 5 with type slot 4 add five particles.
    Call("action_parttype_life", nullptr, {4, 10, 20});
    int type = Action_Particles.types[4];
    ASSERT_TRUE(ParticleType_Exists(type));
    EXPECT_EQ(ParticleType_Data(type)->lifeMin, 10);
    Call("action_partemit_create", nullptr, {2, 0, 10, 20, 30, 40});
    int emitter = Action_Particles.emitters[2];
    ASSERT_TRUE(ParticleEmitter_Exists(system, emitter));
    Call("action_partemit_burst", nullptr, {2, 4, 5});
    EXPECT_FALSE(m_errors.Any());
    EXPECT_EQ(ParticleSystem_Count(system), 5);
    Call("action_partsyst_clear", nullptr);
    EXPECT_EQ(ParticleSystem_Count(system), 0);
    // Slots outside 0 to 15 address nothing.
    Call("action_parttype_life", nullptr, {16, 1, 2});
    // Slots 16 and -1 are ignored with no error.
    Call("action_partemit_create", nullptr, {-1, 0, 0, 1, 0, 1});
    EXPECT_FALSE(m_errors.Any());

    // Destroying keeps the slots; the next action makes a new system and finds them.
    Call("action_partsyst_destroy", nullptr);
    EXPECT_EQ(Action_Particles.system, -1);
    EXPECT_FALSE(ParticleSystem_Exists(system));
    EXPECT_EQ(Action_Particles.emitters[2], emitter);
    Call("action_partsyst_clear", nullptr);
    EXPECT_GE(Action_Particles.system, 0);
    Particle_FreeAll();
}

} // namespace
