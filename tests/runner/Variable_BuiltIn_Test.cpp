// Built-in variables: the registered set read and written from scripts, the conversion rules of
// the setters, the array fallbacks and the setters with side effects.
#include "ScriptedRoomFixture.h"

#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_Disassemble.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_String.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Script/Script_Main.h"
#include "Files/Script/Script_Services.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// A body and a world that answer every question, for reading the physics variables.
class FakePhysics : public IPhysicsVariables {
public:
    // Copies the stored body state out and returns true, so with this fake set every body getter
    // sees a body.
    bool GetBody(CPhysicsObject *, PhysicsBodyState &state) override {
        state = body;
        return true;
    }
    // Stores the velocity in the body, so a later GetBody reads back what the phy_speed setters
    // wrote.
    void SetLinearVelocity(CPhysicsObject *, float vx, float vy) override {
        body.velocityX = vx;
        body.velocityY = vy;
    }
    // The point's x is the index asked for and y is 1, so phy_collision_x[3] reads 3.
    bool GetCollisionPoint(CPhysicsWorld *, CInstance *, int i, float &x, float &y) override {
        x = float(i);
        y = 1;
        return true;
    }
    bool GetCollisionNormal(CPhysicsWorld *, CInstance *, int, float &x, float &y) override {
        x = y = 0;
        return true;
    }
    PhysicsBodyState body;
};

// Only sprite 0 exists: 16 by 8 with origin (4, 2) and 8 frames. Any other index reports no
// sprite.
class FakeSprites : public ISpriteServices {
public:
    bool GetSprite(int index, SpriteInfo &out) override {
        if (index != 0)
            return false;
        out.width = 16;
        out.height = 8;
        out.xorigin = 4;
        out.yorigin = 2;
        out.frames = 8;
        return true;
    }
};

// Each test gets a loaded room holding one fresh instance, self, with scripts started. The helpers
// read and write self's built-in variables by name, going straight through Variable_SetValue and
// Variable_GetValue.
class BuiltinVariableTest : public ScriptedRoomTest {
protected:
    void SetUp() override {
        ScriptedRoomTest::SetUp();
        UseNativeCode();
        auto player = NamedObject("player");
        // The player's Other events 6 and 9 are the numbers the lives and health test expects to
        // see recorded in Calls().
        AddEvent(player, kEventOther, 6, 1);
        AddEvent(player, kEventOther, 9, 2);
        ASSERT_TRUE(Load({player}, {assetfile::RoomFields()})) << Form_LastError();
        ASSERT_TRUE(Object_Prepare());
        ObjectLists_Rebuild();
        // Room speed 30 is the value the room_speed test checks is kept, and the factor in the
        // phy_speed_x conversion (2 * 1 * 30 = 60).
        Enter(0)->speed = 30;
        self = Run_Room->AddInstance(10, 20, 0);

        StartScripts();
        // Drops the calls recorded during start-up, so tests see only what their own assignments
        // cause.
        Calls().clear();
    }
    void TearDown() override {
        // The fakes are locals of the tests and are gone by now. Clearing every pointer to them
        // comes before scripts and IO are shut down.
        self->physicsBody = nullptr;
        if (Run_Room != nullptr)
            Run_Room->world = nullptr;
        Variable_SetPhysicsVariables(nullptr);
        Instance_SetSpriteServices(nullptr);
        StopScripts();
        IO_End();
        IO_Clear();
        ObjectLists_Free();
        ScriptedRoomTest::TearDown();
    }

    // Index -1 is the plain, non-array access. The result is false when the setter refuses, as
    // room_speed does for values <= 0 and the physics setters do without a body or world.
    bool Set(const char *name, int index, const ScriptValue &value) {
        return Variable_SetValue(self, Variable_FindBuiltin(name), index, &value);
    }
    // Frees its temporary string once the set returns.
    bool SetText(const char *name, int index, const char *text) {
        ScriptValue value = ScriptValue_MakeString(text);
        bool set = Set(name, index, value);
        ScriptValue_Free(&value);
        return set;
    }
    bool Set(const char *name, int index, double value) {
        return Set(name, index, ScriptValue_MakeReal(value));
    }
    // A failed read fails the test with the variable's name but still returns the zero-initialised
    // value. The caller owns the result and must free it.
    ScriptValue Get(const char *name, int index = -1) {
        ScriptValue value{};
        EXPECT_TRUE(Variable_GetValue(self, Variable_FindBuiltin(name), index, &value)) << name;
        return value;
    }
    double GetReal(const char *name, int index = -1) {
        ScriptValue value = Get(name, index);
        double real = value.real;
        ScriptValue_Free(&value);
        return real;
    }
    // Copies the characters into a std::string before the value is freed.
    std::string GetText(const char *name) {
        ScriptValue value = Get(name);
        std::string text = ScriptValue_Chars(value);
        ScriptValue_Free(&value);
        return text;
    }
};

// One expected registration. readOnly must match a zero settable flag in the registry entry.
struct Registered {
    const char *name;
    bool readOnly;
    bool array = false; // read as name[0]
};

// Every built-in variable in registration order: its position is its index.
const Registered kRegistered[] = {
    {"x", false},
    {"y", false},
    {"xprevious", false},
    {"yprevious", false},
    {"xstart", false},
    {"ystart", false},
    {"hspeed", false},
    {"vspeed", false},
    {"direction", false},
    {"speed", false},
    {"friction", false},
    {"gravity", false},
    {"gravity_direction", false},
    {"object_index", true},
    {"id", true},
    {"alarm", false, true},
    {"solid", false},
    {"visible", false},
    {"persistent", false},
    {"depth", false},
    {"bbox_left", true},
    {"bbox_right", true},
    {"bbox_top", true},
    {"bbox_bottom", true},
    {"sprite_index", false},
    {"image_index", false},
    {"image_single", false},
    {"image_number", true},
    {"sprite_width", true},
    {"sprite_height", true},
    {"sprite_xoffset", true},
    {"sprite_yoffset", true},
    {"image_xscale", false},
    {"image_yscale", false},
    {"image_angle", false},
    {"image_alpha", false},
    {"image_blend", false},
    {"image_speed", false},
    {"mask_index", false},
    {"path_index", true},
    {"path_position", false},
    {"path_positionprevious", false},
    {"path_speed", false},
    {"path_scale", false},
    {"path_orientation", false},
    {"path_endaction", false},
    {"timeline_index", false},
    {"timeline_position", false},
    {"timeline_speed", false},
    {"timeline_running", false},
    {"timeline_loop", false},
    {"async_load", true},
    {"phy_rotation", false},
    {"phy_position_x", false},
    {"phy_position_y", false},
    {"phy_angular_velocity", false},
    {"phy_linear_velocity_x", false},
    {"phy_linear_velocity_y", false},
    {"phy_speed_x", false},
    {"phy_speed_y", false},
    {"phy_angular_damping", false},
    {"phy_linear_damping", false},
    {"phy_bullet", false},
    {"phy_fixed_rotation", false},
    {"phy_active", false},
    {"phy_mass", true},
    {"phy_inertia", true},
    {"phy_com_x", true},
    {"phy_com_y", true},
    {"phy_speed", true},
    {"phy_dynamic", true},
    {"phy_kinematic", true},
    {"phy_sleeping", true},
    {"phy_position_xprevious", true},
    {"phy_position_yprevious", true},
    {"phy_collision_points", true},
    {"phy_collision_x", true, true},
    {"phy_collision_y", true, true},
    {"phy_col_normal_x", true, true},
    {"phy_col_normal_y", true, true},
    {"display_aa", true},
    {"delta_time", true},
    {"webgl_enabled", true},
    // globals
    {"argument_relative", true},
    {"argument", false, true},
    {"argument0", false},
    {"argument1", false},
    {"argument2", false},
    {"argument3", false},
    {"argument4", false},
    {"argument5", false},
    {"argument6", false},
    {"argument7", false},
    {"argument8", false},
    {"argument9", false},
    {"argument10", false},
    {"argument11", false},
    {"argument12", false},
    {"argument13", false},
    {"argument14", false},
    {"argument15", false},
    {"argument_count", true},
    {"debug_mode", true},
    {"room", false},
    {"room_first", true},
    {"room_last", true},
    {"transition_kind", false},
    {"transition_steps", false},
    {"score", false},
    {"lives", false},
    {"health", false},
    {"game_id", true},
    {"game_guid", true},
    {"working_directory", true},
    {"temp_directory", true},
    {"program_directory", true},
    {"instance_count", true},
    {"instance_id", true, true},
    {"room_width", true},
    {"room_height", true},
    {"room_caption", false},
    {"room_speed", false},
    {"room_persistent", false},
    {"background_color", false},
    {"background_showcolor", false},
    {"background_visible", false, true},
    {"background_foreground", false, true},
    {"background_index", false, true},
    {"background_x", false, true},
    {"background_y", false, true},
    {"background_width", true, true},
    {"background_height", true, true},
    {"background_htiled", false, true},
    {"background_vtiled", false, true},
    {"background_xscale", false, true},
    {"background_yscale", false, true},
    {"background_hspeed", false, true},
    {"background_vspeed", false, true},
    {"background_blend", false, true},
    {"background_alpha", false, true},
    {"view_enabled", false},
    {"view_current", true},
    {"view_visible", false, true},
    {"view_xview", false, true},
    {"view_yview", false, true},
    {"view_wview", false, true},
    {"view_hview", false, true},
    {"view_xport", false, true},
    {"view_yport", false, true},
    {"view_wport", false, true},
    {"view_hport", false, true},
    {"view_angle", false, true},
    {"view_hborder", false, true},
    {"view_vborder", false, true},
    {"view_hspeed", false, true},
    {"view_vspeed", false, true},
    {"view_object", false, true},
    {"view_surface_id", false, true},
    {"mouse_x", true},
    {"mouse_y", true},
    {"mouse_button", false},
    {"mouse_lastbutton", false},
    {"keyboard_key", false},
    {"keyboard_lastkey", false},
    {"keyboard_lastchar", false},
    {"keyboard_string", false},
    {"cursor_sprite", false},
    {"show_score", false},
    {"show_lives", false},
    {"show_health", false},
    {"caption_score", false},
    {"caption_lives", false},
    {"caption_health", false},
    {"fps", true},
    {"fps_real", true},
    {"current_time", true},
    {"current_year", true},
    {"current_month", true},
    {"current_day", true},
    {"current_weekday", true},
    {"current_hour", true},
    {"current_minute", true},
    {"current_second", true},
    {"event_type", true},
    {"event_number", true},
    {"event_object", true},
    {"event_action", true},
    {"secure_mode", true},
    {"error_occurred", false},
    {"error_last", false},
    {"os_type", true},
    {"os_device", true},
    {"os_version", true},
    {"os_browser", true},
    {"browser_width", true},
    {"browser_height", true},
};

} // namespace

// The fakes give the physics variables a body and a world, so every phy_ read succeeds. An
// argument count of 1 makes argument[0] and argument0 legal reads.
TEST_F(BuiltinVariableTest, EveryVariableReadsFromScriptsAndOnlyTheReadOnlyOnesRefuseAssignment) {
    FakePhysics physics;
    Variable_SetPhysicsVariables(&physics);
    self->physicsBody = reinterpret_cast<CPhysicsObject *>(&physics); // only passed back to the fake
    Run_Room->world = reinterpret_cast<CPhysicsWorld *>(&physics);
    VM_ArgumentCount = 1;

    // The table must list exactly as many names as are registered, so a new built-in needs a row
    // at its index.
    ASSERT_EQ(Variable_BuiltinCount(), int(std::size(kRegistered)));
    for (size_t i = 0; i < std::size(kRegistered); ++i) {
        const Registered &r = kRegistered[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Variable_FindBuiltin(r.name), int(i));
        const BuiltinVariableEntry *entry = Variable_BuiltinEntry(int(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->settable == 0, r.readOnly);

        // Array variables are reached through element 0, e.g. "alarm[0]".
        std::string access = std::string(r.name) + (r.array ? "[0]" : "");
        vmErrors.clear();
        // A read on its own must raise no VM error for any variable.
        ASSERT_TRUE(RunScript("var v; v = " + access + ";")) << Code_ErrorText;
        EXPECT_TRUE(vmErrors.empty()) << vmErrors[0];
        vmErrors.clear();
        // Writing back the value just read must be accepted by writable variables. A read-only one
        // must raise exactly one error, naming the read-only refusal.
        ASSERT_TRUE(RunScript("var v; v = " + access + "; " + access + " = v;")) << Code_ErrorText;
        if (r.readOnly) {
            ASSERT_EQ(vmErrors.size(), 1u);
            EXPECT_THAT(vmErrors[0], HasSubstr("read only variable?"));
        } else {
            EXPECT_TRUE(vmErrors.empty()) << vmErrors[0];
        }
    }
}

// Each case assigns name[index] and reads name[readIndex]. For example, direction -90 reads 270
// and 720.5 reads 0.5, background_blend 255.5 rounds to 256, and keyboard_key 256 reads 0.
TEST_F(BuiltinVariableTest, SettersConvertByTheirRule) {
    struct Case {
        const char *name;
        int index;
        double assigned;
        int readIndex;
        double expected;
    };
    const Case cases[] = {
        {"direction", -1, -90, -1, 270},
        {"direction", -1, 360, -1, 0},
        {"direction", -1, 720.5, -1, 0.5},
        {"x", -1, 0.1, -1, double(0.1f)}, // single precision
        {"alarm", 12, 5, 0, 5},           // outside 0..11 is alarm[0]
        {"alarm", 3, 2.5, 3, 2},          // ties to even
        {"alarm", 0, 7, -1, 7},
        {"alarm", 4, 9, -1, 7},
        {"solid", -1, -1, -1, 1}, // flag (nonzero)
        {"solid", -1, 0.4, -1, 0},
        {"timeline_running", -1, -1, -1, 0}, // flag (one or more)
        {"timeline_running", -1, 0.6, -1, 1},
        {"timeline_running", -1, 0.5, -1, 0},
        {"timeline_loop", -1, 1.5, -1, 1},
        {"path_position", -1, 1.5, -1, 1},
        {"path_positionprevious", -1, -2, -1, 0},
        {"path_endaction", -1, 2.5, -1, 2}, // ties to even
        {"mask_index", -1, 3.5, -1, 4},
        {"score", -1, 0.5, -1, 0},
        {"score", -1, 1.5, -1, 2},
        {"health", -1, 0.1, -1, 0.1}, // not rounded
        {"error_occurred", -1, 0.5, -1, 1},
        {"error_occurred", -1, 0.4, -1, 0},
        {"background_x", 9, 12.5, 0, 12.5}, // outside 0..7 is entry 0
        {"background_visible", 3, 0.6, 3, 1},
        {"background_blend", 2, 255.5, 2, 256},
        {"view_xview", -1, 7.5, 0, 8},
        {"view_angle", 8, 0.1, 0, double(0.1f)},
        {"room_persistent", -1, 0.6, -1, 1},
        {"background_color", -1, double(0xFFFFFFFFu), -1, double(0xFFFFFFFFu)}, // unsigned 32 bits
        {"mouse_button", -1, 2, -1, 2},
        {"mouse_button", -1, 0, -1, 2}, // out of range: unchanged
        {"mouse_button", -1, 4, -1, 2},
        {"keyboard_key", -1, 256, -1, 0},
        {"keyboard_lastkey", -1, 65, -1, 65},
        {"transition_kind", -1, 3, -1, 0},
        {"show_health", -1, 0.6, -1, 1},
        {"cursor_sprite", -1, 2.5, -1, 2},
        {"argument3", -1, 8, -1, 8},
    };
    // The cases share one instance and run in order, so some read what an earlier case wrote.
    // alarm[4] = 9 read without an index gives the 7 stored in alarm[0] just before. mouse_button
    // 0 leaves the 2 from the case before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "[" << c.index << "] = " << c.assigned);
        EXPECT_TRUE(Set(c.name, c.index, c.assigned));
        // An exact comparison, so single-precision variables are expected as double(0.1f), not
        // 0.1.
        EXPECT_EQ(GetReal(c.name, c.readIndex), c.expected);
    }
}

TEST_F(BuiltinVariableTest, ImageAndSpriteVariables) {
    FakeSprites sprites;
    Instance_SetSpriteServices(&sprites);
    EXPECT_EQ(GetReal("sprite_width"), 0); // no sprite

    self->imageIndex = 7;
    Set("sprite_index", -1, 0); // 8 frames keep frame 7
    EXPECT_EQ(GetReal("image_index"), 7);
    Set("image_xscale", -1, -1);
    // The width is scaled by image_xscale, 16 * -1 = -16, while the y offset of 2 is unaffected.
    EXPECT_EQ(GetReal("sprite_width"), -16);
    EXPECT_EQ(GetReal("sprite_yoffset"), 2);
    Set("sprite_index", -1, 5); // no such sprite: frame 0
    EXPECT_EQ(GetReal("image_index"), 0);

    Set("image_single", -1, 2); // freezes on frame 2
    EXPECT_EQ(self->imageIndex, 2);
    EXPECT_EQ(self->imageSpeed, 0);
    EXPECT_EQ(GetReal("image_single"), 2);
    Set("image_single", -1, -1); // restarts at speed 1 without moving
    EXPECT_EQ(self->imageIndex, 2);
    EXPECT_EQ(self->imageSpeed, 1);
    EXPECT_EQ(GetReal("image_single"), -1);

    // A blend with its top bit set reads back as the unsigned value, not a negative number.
    self->imageBlend = 0xFF000080;
    EXPECT_EQ(GetReal("image_blend"), double(0xFF000080u));
}

// Writing the current depth lists nothing. Two real changes still leave self in the depth list
// once, and the list is cleared again so no other test sees it.
TEST_F(BuiltinVariableTest, DepthChangesListTheInstanceOnce) {
    Instance_DepthList.clear();
    Set("depth", -1, self->depth);
    EXPECT_TRUE(Instance_DepthList.empty());
    Set("depth", -1, 5);
    Set("depth", -1, -3);
    EXPECT_EQ(Instance_DepthList, std::vector<CInstance *>{self});
    EXPECT_EQ(GetReal("depth"), -3);
    Instance_DepthList.clear();
}

TEST_F(BuiltinVariableTest, LivesAndHealthRunTheirEventsOnTheWayDown) {
    // Returns the event numbers recorded since the last call and clears the record.
    auto otherEvents = [] {
        std::vector<int> numbers;
        for (const NativeCall &call : Calls())
            numbers.push_back(call.number);
        Calls().clear();
        return numbers;
    };
    Set("lives", -1, -5); // from -1: nothing
    EXPECT_TRUE(otherEvents().empty());
    // Going from 1 to 0 fires Other event 6 once. A second 0 fires nothing.
    Set("lives", -1, 1);
    Set("lives", -1, 0);
    EXPECT_EQ(otherEvents(), std::vector<int>{6});
    Set("lives", -1, 0);
    EXPECT_TRUE(otherEvents().empty());

    // Health 0.1 is still above zero, so nothing fires until it reaches 0, which fires event 9.
    // Going on from 0 to -1 fires nothing again.
    Set("health", -1, 0.1);
    EXPECT_TRUE(otherEvents().empty());
    Set("health", -1, 0);
    EXPECT_EQ(otherEvents(), std::vector<int>{9});
    Set("health", -1, -1);
    EXPECT_TRUE(otherEvents().empty());
}

TEST_F(BuiltinVariableTest, RoomSpeedRefusesZeroOrLess) {
    // Even 0.4 is refused, the room keeps the speed 30 from SetUp, and the refusal leaves its
    // error text.
    EXPECT_FALSE(Set("room_speed", -1, 0.4));
    EXPECT_EQ(Run_Room->speed, 30);
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_THAT(LastErrorText, HasSubstr("Trying to set the room speed to a value <= 0."));
    EXPECT_TRUE(Set("room_speed", -1, 60));
    EXPECT_EQ(GetReal("room_speed"), 60);

    // From a script the access path reports the refusal.
    vmErrors.clear();
    // The script itself still runs. The refusal shows up as exactly one VM error and the speed
    // stays at the 60 set above.
    ASSERT_TRUE(RunScript("room_speed = -1;"));
    ASSERT_EQ(vmErrors.size(), 1u);
    EXPECT_EQ(Run_Room->speed, 60);
}

// The input variables are the input state: what the window handlers feed reaches them at the
// poll, and what a script assigns is what the input builtins and the next step see.
TEST_F(BuiltinVariableTest, InputVariablesAreTheInputState) {
    IO_Init(nullptr, nullptr);
    IO_Win32_Poll(); // the first poll only makes the pending state equal the current one
    IO_Win32_KeyDown('A', false);
    IO_Win32_Char('a');
    IO_Win32_MouseDown(2);
    IO_Win32_Poll();
    EXPECT_EQ(GetReal("keyboard_key"), 'A');
    EXPECT_EQ(GetReal("keyboard_lastkey"), 'A');
    EXPECT_EQ(GetText("keyboard_lastchar"), "a");
    EXPECT_EQ(GetText("keyboard_string"), "a");
    EXPECT_EQ(GetReal("mouse_button"), 2);
    EXPECT_EQ(GetReal("mouse_lastbutton"), 2);

    // Each assignment reaches the IO state at once, as the three IO reads below show before any
    // poll.
    Set("keyboard_lastkey", -1, 'B');
    Set("mouse_lastbutton", -1, 3);
    SetText("keyboard_string", -1, "typed");
    SetText("keyboard_lastchar", -1, "z");
    EXPECT_EQ(IO_GetLastKey(), 'B');
    EXPECT_EQ(IO_Mouse_LastButton(0), 3);
    EXPECT_STREQ(IO_GetString(), "typed");
    IO_Win32_Poll();
    EXPECT_EQ(GetReal("keyboard_key"), 0) << "assigning the last key lets go of the pending key";
    EXPECT_EQ(GetReal("keyboard_lastkey"), 'B');
    EXPECT_EQ(GetText("keyboard_string"), "typed") << "the typed text was handed to the pending state";
    EXPECT_EQ(GetText("keyboard_lastchar"), "z");
    EXPECT_EQ(GetReal("mouse_lastbutton"), 2) << "device 0's last button comes from the window again";
}

TEST_F(BuiltinVariableTest, TextVariables) {
    // 2 bytes for é and 1999 for k, 2001 bytes in all.
    std::string typed = "\xC3\xA9" + std::string(1999, 'k'); // é then 1999 more: 2000 characters
    SetText("keyboard_string", -1, typed.c_str());
    std::string kept = GetText("keyboard_string");
    EXPECT_EQ(IO_TextLength(), kIOTextCapacity);
    // 1025 bytes hold é and 1023 k, 1024 characters, and that length is what the text capacity
    // check above expects.
    EXPECT_EQ(kept, typed.substr(0, 1025)); // é is two bytes
    SetText("keyboard_lastchar", -1, "AB");
    // Assigning an empty string leaves the "A" kept from "AB" in place.
    SetText("keyboard_lastchar", -1, "");
    EXPECT_EQ(GetText("keyboard_lastchar"), "A");

    SetText("room_caption", -1, "Level 1");
    EXPECT_EQ(GetText("room_caption"), "Level 1");
    Set("room_caption", -1, 3); // not a text: cleared
    EXPECT_EQ(GetText("room_caption"), "");

    SetText("error_last", -1, "oops");
    EXPECT_EQ(GetText("error_last"), "oops");
    SetText("caption_score", -1, "Score: ");
    EXPECT_EQ(GetText("caption_score"), "Score: ");
    Set("show_score", -1, 0);
    // After show_score is assigned 0, captionSettings reads 1.
    EXPECT_EQ(Run_Variables.captionSettings, 1);
}

TEST_F(BuiltinVariableTest, TransitionKindLogsItsLineOnEveryAssignment) {
    CLogCapture log;
    const std::string line = "BUG: Room transitions don't function well - setting to 0 - look at "
                             "Variable_BuiltIn SV_TransitionKind() .\n";
    // The same value twice still logs the line twice, and whatever is assigned reads back 0.
    Set("transition_kind", -1, 5);
    Set("transition_kind", -1, 5);
    EXPECT_EQ(log.Text(), line + line);
    EXPECT_EQ(GetReal("transition_kind"), 0);
}

TEST_F(BuiltinVariableTest, ArgumentsAndInstanceIds) {
    VM_ArgumentCount = 2;
    Set("argument", 20, 1); // outside 0..15 writes slot 0
    EXPECT_EQ(GetReal("argument0"), 1);
    // An index inside 0..15 writes that slot, here slot 1 with a string.
    SetText("argument", 1, "two");
    EXPECT_EQ(ScriptValue_Text(ArgumentSlots[1]), "two");

    ScriptValue out{};
    // Index 2 equals the argument count of 2, so the read is refused with an error text.
    Variable_GetValue(self, Variable_FindBuiltin("argument"), 2, &out); // argument[argument_count]
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_THAT(LastErrorText, HasSubstr("illegal access of argument, argument is not provided to script"));
    ScriptValue_Free(&out);

    // Two instances now. Their order in instance_id is not fixed, so the sum of the two ids is
    // compared.
    CInstance *second = Run_Room->AddInstance(0, 0, 0);
    EXPECT_EQ(GetReal("instance_count"), 2);
    EXPECT_EQ(GetReal("instance_id", 0) + GetReal("instance_id", 1), self->id + second->id);
    // Past the last instance and at -1, instance_id reads -4.
    EXPECT_EQ(GetReal("instance_id", 2), -4);
    EXPECT_EQ(GetReal("instance_id", -1), -4);
}

TEST_F(BuiltinVariableTest, PhysicsVariablesNeedABodyAndConvertUnits) {
    ScriptValue out{};
    // Without a body the getter fails and the setter refuses.
    EXPECT_FALSE(Variable_GetValue(self, Variable_FindBuiltin("phy_rotation"), -1, &out)); // no body
    EXPECT_FALSE(Set("phy_speed_x", -1, 1));

    FakePhysics physics;
    Variable_SetPhysicsVariables(&physics);
    self->physicsBody = reinterpret_cast<CPhysicsObject *>(&physics);
    physics.body.angle = 3.14159265358979323846 / 2;
    physics.body.mass = 2;
    physics.body.inertia = 1;
    physics.body.localComX = 3;
    physics.body.localComY = 4;
    // An angle of pi/2 radians reads as 90 degrees.
    EXPECT_DOUBLE_EQ(GetReal("phy_rotation"), 90);
    // The 25 is 3*3 + 4*4 from the local centre of mass (3, 4).
    EXPECT_EQ(GetReal("phy_inertia"), 51); // 1 + 2 * 25
    // Without a world the unit conversions have no scale.
    EXPECT_FALSE(Variable_GetValue(self, Variable_FindBuiltin("phy_speed_x"), -1, &out));
    EXPECT_FALSE(Set("phy_speed_x", -1, 1));

    Run_Room->world = reinterpret_cast<CPhysicsWorld *>(&physics);
    EXPECT_TRUE(Set("phy_speed_x", -1, 2)); // times the scale (1) and the room speed (30)
    EXPECT_EQ(physics.body.velocityX, 60);
    Set("phy_speed_y", -1, 1);
    // The stored velocity (60, 30) is read back divided by the same factors, giving (2, 1), so the
    // speed is their hypotenuse.
    EXPECT_EQ(GetReal("phy_speed"), std::hypot(2.0, 1.0));
    // The fake answers collision point 3 with x = 3.
    EXPECT_EQ(GetReal("phy_collision_x", 3), 3);
}

TEST(Variable_SetWorkingDirectory, KeepsTheFirstFolderAndLogsIt) {
    // Run_Variables is global, so it is saved here and restored at the end of the test.
    RunVariables saved = Run_Variables;
    Run_Variables = RunVariables();
    {
        CLogCapture log;
        // Only the first call sets the folder, keeping the path up to its last separator, and only
        // that call logs. The second path is ignored.
        Variable_SetWorkingDirectory("C:\\games\\data.win");
        Variable_SetWorkingDirectory("/other/game.win");
        const std::string rule =
            "#########################################################################\n";
        EXPECT_EQ(log.Text(), rule + "####!!!!$$$$$$ pwd - C:\\games\\\n" + rule);
    }
    EXPECT_EQ(Run_Variables.workingDirectory, "C:\\games\\");
    // With the variables reset, a path with forward slashes is taken the same way. The quiet
    // capture keeps its log line out of the output.
    Run_Variables = RunVariables();
    CLogCapture quiet;
    Variable_SetWorkingDirectory("/srv/game/data.win");
    EXPECT_EQ(Run_Variables.workingDirectory, "/srv/game/");
    Run_Variables = saved;
}
