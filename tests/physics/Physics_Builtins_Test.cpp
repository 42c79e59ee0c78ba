// The physics_* builtins and phy_* variables in a room of speed 30 with gravity (0, 100) and
// 0.1 metres per pixel: registration, conversions, targets and the messages of misuse.
#include "PhysicsFixture.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Physics/Physics_Builtins.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltinTable.h"

#include <gmock/gmock.h>

#include <cmath>
#include <iterator>

namespace {

using ::testing::HasSubstr;

// Shared messages, matched as substrings by the cases below.
constexpr const char *kNoWorld = "The current room does not have a physics world representation";
constexpr const char *kNoBody = "The instance does not have an associated physics representation";

// Replaces the base world with one built from room fields: gravity (0, 100), scale 0.1, and a room
// of speed 30. Unit conversions below follow from these numbers: pixels times 0.1 give metres, and
// per-step values times 30 give per-second values.
class PhysicsBuiltins : public PhysicsTest {
protected:
    // Registers the builtins and variables only when they are not already found, so a second suite
    // in the same process does not register them again and shift their ids.
    static void SetUpTestSuite() {
        int id = -1;
        if (!Function_FindId("physics_world_create", &id))
            Physics_RegisterBuiltins();
        if (Variable_FindBuiltin("phy_rotation") < 0)
            Variable_InitBuiltins();
    }
    void SetUp() override {
        PhysicsTest::SetUp();
        // Assigning to the unique_ptr destroys the world made by the base SetUp.
        world = std::make_unique<CPhysicsWorld>(PhysicsRoomFields{0, 100, 0.1f}, 30);
        room = new CRoom();
        room->speed = 30;
        room->world = world.get();
        Run_Room = room;
        // Repoints the hook at the room's list, so the physics code sees instances made by Add.
        activeList = &room->active;
        Instance_LastId = 100000;
        object = MakeObject();
        // Drops any message left by setup, so each test starts with LastError() == "".
        ClearError();
    }
    void TearDown() override {
        if (room->world != world.get())
            delete room->world; // made by physics_world_create
        // The room is deleted without a world attached; the fixture's own world is freed later by
        // world.reset in the base TearDown.
        room->world = nullptr;
        delete room; // its instances, and their bodies in the fixture's world
        Run_Room = nullptr;
        activeList = nullptr;
        Instance_LastId = 0;
        ClearError();
        // Runs last, so the world is reset only after the room and its instances are gone.
        PhysicsTest::TearDown();
    }

    // Unlike MakeInstance, the instance goes into the room's active list and is freed with the
    // room.
    CInstance *Add(float x, float y, int objectIndex) {
        return Instance_Add(room->active, nullptr, x, y, objectIndex);
    }
    // Looks the builtin up by name, checks that it takes exactly this many arguments, passes each
    // one as a real, and returns the real it leaves in the result.
    static double Call(const char *name, std::vector<double> args, CInstance *self = nullptr,
                       CInstance *other = nullptr) {
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id)) << name;
        // An unknown name has already failed the EXPECT above; entry 0 is used so the call does
        // not index with -1.
        const FunctionEntry &entry = FunctionTable.entries[id < 0 ? 0 : id];
        EXPECT_EQ(entry.argCount, int(args.size())) << name;
        std::vector<ScriptValue> values;
        for (double a : args)
            values.push_back(ScriptValue_MakeReal(a));
        ScriptValue result = ScriptValue_MakeReal(0);
        // The result starts as real 0, so a builtin that writes nothing yields 0.
        entry.function(result, self, other, int(values.size()), values.data());
        return result.real;
    }
    // A box of half size `half` pixels at density 1, bound to the instance: the bound id.
    int BindBox(CInstance *instance, double half = 16) {
        // Half size 16 pixels is 1.6 metres at scale 0.1, so the box is 3.2 by 3.2 metres.
        double f = Call("physics_fixture_create", {});
        Call("physics_fixture_set_box_shape", {f, half, half});
        Call("physics_fixture_set_density", {f, 1});
        // Target -1 binds to the instance passed as self.
        return int(Call("physics_fixture_bind", {f, -1}, instance));
    }
    // Returns the getter's own success flag; out takes value.real even when the getter fails.
    static bool Get(CInstance *self, const char *name, double &out, int index = -1) {
        const BuiltinVariableEntry *entry = Variable_BuiltinEntry(Variable_FindBuiltin(name));
        ScriptValue value;
        bool ok = entry->getter(self, index, value);
        out = value.real;
        return ok;
    }
    static double Read(CInstance *self, const char *name, int index = -1) {
        double value = 0;
        EXPECT_TRUE(Get(self, name, value, index)) << name;
        return value;
    }
    // False when the variable has no setter or the setter refuses the value.
    static bool Write(CInstance *self, const char *name, double value) {
        const BuiltinVariableEntry *entry = Variable_BuiltinEntry(Variable_FindBuiltin(name));
        return entry->setter != nullptr && entry->setter(self, -1, ScriptValue_MakeReal(value));
    }

    CRoom *room = nullptr;
    int object = -1;
};

// Each name must have the id of the first plus its row, so the builtins are registered in one
// consecutive block in exactly this order, each with the listed argument count.
TEST_F(PhysicsBuiltins, Physics_RegisterBuiltins_OrderAndCounts) {
    const std::pair<const char *, int> rows[] = {
        {"physics_world_create", 1},
        {"physics_world_gravity", 2},
        {"physics_world_update_speed", 1},
        {"physics_world_update_iterations", 1},
        {"physics_world_draw_debug", 1},
        {"physics_pause_enable", 1},
        {"physics_fixture_create", 0},
        {"physics_fixture_set_kinematic", 1},
        {"physics_fixture_set_awake", 2},
        {"physics_fixture_set_density", 2},
        {"physics_fixture_set_restitution", 2},
        {"physics_fixture_set_friction", 2},
        {"physics_fixture_set_collision_group", 2},
        {"physics_fixture_set_sensor", 2},
        {"physics_fixture_set_linear_damping", 2},
        {"physics_fixture_set_angular_damping", 2},
        {"physics_fixture_set_circle_shape", 2},
        {"physics_fixture_set_box_shape", 3},
        {"physics_fixture_set_polygon_shape", 1},
        {"physics_fixture_set_edge_shape", 5},
        {"physics_fixture_add_point", 3},
        {"physics_fixture_bind", 2},
        {"physics_fixture_bind_ext", 4},
        {"physics_fixture_delete", 1},
        {"physics_apply_force", 4},
        {"physics_apply_impulse", 4},
        {"physics_apply_local_force", 4},
        {"physics_apply_local_impulse", 4},
        {"physics_apply_torque", 1},
        {"physics_mass_properties", 4},
        {"physics_get_friction", 1},
        {"physics_get_density", 1},
        {"physics_get_restitution", 1},
        {"physics_set_friction", 2},
        {"physics_set_density", 2},
        {"physics_set_restitution", 2},
        {"physics_draw_debug", 0},
        {"physics_test_overlap", 4},
        {"physics_remove_fixture", 2},
        {"physics_joint_distance_create", 7},
        {"physics_joint_revolute_create", 11},
        {"physics_joint_prismatic_create", 13},
        {"physics_joint_pulley_create", 14},
        {"physics_joint_gear_create", 5},
        {"physics_joint_enable_motor", 2},
        {"physics_joint_get_value", 2},
        {"physics_joint_set_value", 3},
        {"physics_joint_delete", 1},
    };
    // Fails the build if a row is added or dropped without updating the count.
    static_assert(std::size(rows) == 48);
    int first = -1;
    ASSERT_TRUE(Function_FindId(rows[0].first, &first));
    for (size_t i = 0; i < std::size(rows); ++i) {
        int id = -1;
        ASSERT_TRUE(Function_FindId(rows[i].first, &id)) << rows[i].first;
        EXPECT_EQ(id, first + int(i)) << rows[i].first;
        EXPECT_EQ(Function_GetArgCount(id), rows[i].second) << rows[i].first;
    }
}

// What each builtin answers and reports when the room, the world, the body, the fixture or the
// joint it needs is missing.
TEST_F(PhysicsBuiltins, MissingWorldBodyFixtureOrJoint) {
    CInstance *plain = Add(50, 50, object); // no body
    double fixture = Call("physics_fixture_create", {});
    // withWorld sets room->world for each case, so the same instance and fixture are tested both
    // with and without a world.
    struct Case {
        const char *name;
        std::vector<double> args;
        bool withWorld; // the room keeps its world
        double result;
        const char *message; // "" for none
    } cases[] = {
        {"physics_world_gravity", {0, 10}, false, 0, kNoWorld},
        {"physics_world_update_speed", {60}, false, 0, kNoWorld},
        {"physics_world_update_iterations", {8}, false, 0, kNoWorld},
        {"physics_world_draw_debug", {1}, false, 0, kNoWorld},
        {"physics_pause_enable",
         {1},
         false,
         0,
         "physics_pause_enable() The current room does not have a physics world representation"},
        {"physics_fixture_set_density", {999, 1}, true, 0, "The physics fixture does not exist"},
        {"physics_fixture_set_circle_shape", {fixture, 8}, false, 0, kNoWorld},
        {"physics_fixture_set_box_shape", {fixture, 8, 8}, false, 0, kNoWorld},
        {"physics_fixture_set_edge_shape", {fixture, 0, 0, 8, 8}, false, 0, kNoWorld},
        {"physics_fixture_add_point", {fixture, 0, 0}, false, 0, kNoWorld},
        {"physics_fixture_set_polygon_shape", {fixture}, false, 0, ""},
        {"physics_fixture_add_point", {fixture, 0, 0}, true, 0, ""},
        {"physics_fixture_bind",
         {fixture, -1},
         false,
         -1,
         "Cannot bind a fixture if no physics world exists for the current room"},
        {"physics_fixture_bind", {999, -1}, true, -1, "The physics fixture does not exist"},
        {"physics_fixture_delete", {999}, true, 0, ""},
        {"physics_remove_fixture",
         {-1, 0},
         false,
         -1,
         "Cannot bind a fixture if no physics world exists for the current room"},
        {"physics_apply_force", {0, 0, 1, 1}, true, 0, kNoBody},
        {"physics_apply_torque", {1}, true, 0, kNoBody},
        {"physics_get_friction", {0}, true, -1, kNoBody},
        {"physics_set_friction", {0, 1}, true, 0, kNoBody},
        {"physics_test_overlap", {0, 0, 0, -3}, true, 0, kNoBody},
        {"physics_draw_debug", {}, false, 0, kNoWorld},
        {"physics_draw_debug", {}, true, 0, ""}, // no body: nothing drawn, nothing said
        {"physics_joint_distance_create", {-1, -1, 0, 0, 1, 1, 0}, false, -1, kNoWorld},
        {"physics_joint_distance_create",
         {-1, -1, 0, 0, 1, 1, 0},
         true,
         -1,
         "physics_joint_distance_create: An instance does not have an associated physics representation"},
        {"physics_joint_revolute_create",
         {50000, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         true,
         -1,
         "Unable to find instance: 50000"},
        {"physics_joint_gear_create", {-1, -2, 1, 2, 1}, true, -1, "Unable to find instance: -2"},
        {"physics_joint_get_value", {999, 0}, true, 0, "A joint does not exist"},
        {"physics_joint_set_value", {999, 0, 1}, true, 0, "A joint does not exist"},
        {"physics_joint_enable_motor", {999, 1}, true, 0, "A joint does not exist"},
        {"physics_joint_delete", {999}, true, 0, "A joint does not exist"},
        {"physics_joint_delete", {999}, false, 0, kNoWorld},
    };
    for (const Case &c : cases) {
        // Set before every case, since an earlier case may have left the world on or off.
        room->world = c.withWorld ? world.get() : nullptr;
        ClearError();
        EXPECT_EQ(Call(c.name, c.args, plain), c.result) << c.name;
        // An empty message means the call must record no error at all.
        if (*c.message == 0)
            EXPECT_EQ(LastError(), "") << c.name;
        else
            EXPECT_THAT(LastError(), HasSubstr(c.message)) << c.name;
    }
    // Without a room at all.
    Run_Room = nullptr;
    for (const char *name : {"physics_world_create", "physics_world_gravity"}) {
        ClearError();
        // Index 14 is the first letter after "physics_world_": 'c' in "create", so it gets one
        // argument {0.1}; "gravity" has 'g', so it gets two {0, 1}.
        Call(name, name[14] == 'c' ? std::vector<double>{0.1} : std::vector<double>{0, 1});
        EXPECT_THAT(LastError(), HasSubstr("No room is available to create a physics world for")) << name;
    }
    // Restored so TearDown finds the room and its world.
    Run_Room = room;
    room->world = world.get();
}

TEST_F(PhysicsBuiltins, WorldCreateKeepsBodiesOrMakesOne) {
    CInstance *a = Add(100, 100, object);
    BindBox(a);
    // Set away from the room's speed so the next call can be seen resetting it to 30.
    world->SetUpdateSpeed(120);
    // With a world already present, the call keeps it and its body and only takes the new scale
    // and the room's speed.
    Call("physics_world_create", {0.05});
    EXPECT_EQ(room->world, world.get());
    EXPECT_FLOAT_EQ(world->Scale(), 0.05f);
    EXPECT_EQ(world->UpdateSpeed(), 30);
    EXPECT_NE(a->physicsBody, nullptr);
    EXPECT_EQ(world->World().GetBodyCount(), 1);
    // A scale that would divide positions by zero is refused.
    Call("physics_world_create", {0});
    EXPECT_THAT(LastError(), HasSubstr("Physics: invalid scale"));
    EXPECT_FLOAT_EQ(world->Scale(), 0.05f);

    // Without a world, the call makes a new one; TearDown deletes it because it differs from
    // world.get().
    room->world = nullptr;
    Call("physics_world_create", {0.2});
    ASSERT_NE(room->world, nullptr);
    EXPECT_FLOAT_EQ(room->world->Scale(), 0.2f);
    EXPECT_EQ(room->world->UpdateSpeed(), 30);
    Call("physics_world_gravity", {0, 100});
    EXPECT_EQ(room->world->World().GetGravity().y, 100.0f);
    // 59.5 and 7.5 round to 60 and 8; pause 0.6 rounds to on and 0.5 rounds to off, ties going to
    // the even value.
    Call("physics_world_update_speed", {59.5});
    EXPECT_EQ(room->world->UpdateSpeed(), 60);
    Call("physics_world_update_iterations", {7.5});
    EXPECT_EQ(room->world->Iterations(), 8);
    Call("physics_pause_enable", {0.6});
    EXPECT_TRUE(room->world->Paused());
    Call("physics_pause_enable", {0.5});
    EXPECT_FALSE(room->world->Paused());
}

// What the game does: a box bound to the caller, fixed rotation, velocities and positions set
// through the variables, speeds and rotation read back after a step.
TEST_F(PhysicsBuiltins, GameUsesInAGravityRoom) {
    CInstance *player = Add(200, 100, object);
    double f = Call("physics_fixture_create", {});
    EXPECT_GE(f, 1);
    // Half sizes 16 and 32 pixels become 1.6 and 3.2 metres; vertex 2 of a Box2D box is its (+x,
    // +y) corner.
    Call("physics_fixture_set_box_shape", {f, 16, 32});
    Call("physics_fixture_set_density", {f, 1});
    // The first fixture bound to a body gets id 0.
    EXPECT_EQ(Call("physics_fixture_bind", {f, -1}, player), 0);
    ASSERT_NE(player->physicsBody, nullptr);
    b2Body *body = player->physicsBody->Body();
    const b2PolygonShape *box = static_cast<const b2PolygonShape *>(body->GetFixtureList()->GetShape());
    EXPECT_FLOAT_EQ(box->m_vertices[2].x, 16 * 0.1f);
    EXPECT_FLOAT_EQ(box->m_vertices[2].y, 32 * 0.1f);
    // 200 pixels at scale 0.1 is 20 metres.
    EXPECT_FLOAT_EQ(body->GetPosition().x, 20);

    EXPECT_TRUE(Write(player, "phy_fixed_rotation", 1));
    EXPECT_EQ(Read(player, "phy_fixed_rotation"), 1);
    EXPECT_TRUE(body->IsFixedRotation());
    EXPECT_TRUE(Write(player, "phy_position_x", 300));
    EXPECT_TRUE(Write(player, "phy_position_y", 50));
    // 300 and 50 pixels become 30 and 5 metres.
    EXPECT_FLOAT_EQ(body->GetPosition().x, 30);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 5);
    EXPECT_TRUE(Write(player, "phy_linear_velocity_x", 60)); // pixels per second
    EXPECT_TRUE(Write(player, "phy_linear_velocity_y", 0));
    // 60 pixels per second is 6 metres per second; phy_speed_x is per step, so 60 / 30 = 2.
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6);
    EXPECT_NEAR(Read(player, "phy_speed_x"), 60.0 / 30, 1e-6);
    Call("physics_apply_torque", {1000}, player);

    world->Update(30, false);
    // One step of 1/30 s: gravity 100 m/s² adds 10/3 m/s, 100/3 pixels per second, downwards.
    EXPECT_NEAR(Read(player, "phy_linear_velocity_y"), 100.0 / 3, 1e-4);
    EXPECT_NEAR(Read(player, "phy_speed_y"), 100.0 / 3 / 30, 1e-5);
    // Moving 60 pixels per second for 1/30 s carries the body 2 pixels, from 300 to 302.
    EXPECT_NEAR(Read(player, "phy_speed_x"), 2, 1e-5);
    EXPECT_NEAR(player->x, 302, 1e-3);
    EXPECT_EQ(Read(player, "phy_rotation"), 0); // fixed: the torque turns nothing
    // Holds the position from before the step.
    EXPECT_NEAR(Read(player, "phy_position_xprevious"), 300, 1e-3);
    EXPECT_NEAR(Read(player, "phy_position_x"), 302, 1e-3);

    // Overlap: the box placed where a floor is.
    CInstance *floor = Add(300, 400, object);
    double g = Call("physics_fixture_create", {});
    Call("physics_fixture_set_box_shape", {g, 100, 10});
    // The floor spans y 390 to 410 pixels; the player box is 32 pixels tall on each side of its
    // centre.
    EXPECT_EQ(Call("physics_fixture_bind", {g, -1}, floor), 0);
    // At y 380 the player spans 348 to 412, which meets the floor; at 300 it spans 268 to 332,
    // which does not.
    EXPECT_EQ(Call("physics_test_overlap", {300, 380, 0, double(floor->objectIndex)}, player), 1);
    EXPECT_EQ(Call("physics_test_overlap", {300, 300, 0, double(floor->objectIndex)}, player), 0);
    EXPECT_EQ(Call("physics_test_overlap", {300, 60, 0, -1}, player), 1); // its own body
    // The target may also be an instance id.
    EXPECT_EQ(Call("physics_test_overlap", {300, 380, 0, double(floor->id)}, player), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(PhysicsBuiltins, VariablesConvertUnits) {
    CInstance *a = Add(100, 100, object);
    double missing = 0;
    // Without a body, the getter and the setter both fail.
    EXPECT_FALSE(Get(a, "phy_rotation", missing)); // no body yet
    EXPECT_FALSE(Write(a, "phy_speed_x", 1));
    BindBox(a);
    b2Body *body = a->physicsBody->Body();

    // 3 pixels per step right and 4 down is a speed of 5.
    EXPECT_TRUE(Write(a, "phy_speed_x", 3));
    // The velocity is 3 × 0.1 × 30 = 9 by 4 × 0.1 × 30 = 12 m/s, and the speed read back is
    // sqrt(9² + 12²) / 3 = 5 pixels per step.
    EXPECT_TRUE(Write(a, "phy_speed_y", 4));
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 3 * 0.1f * 30); // value x scale x room speed
    EXPECT_NEAR(Read(a, "phy_speed"), 5, 1e-5);
    EXPECT_TRUE(Write(a, "phy_rotation", 90));
    // Degrees become radians with no change of sign: 90 becomes π/2.
    EXPECT_FLOAT_EQ(body->GetAngle(), kPhysicsPi / 2);
    EXPECT_NEAR(Read(a, "phy_rotation"), 90, 1e-4);
    // 180 degrees per second is π radians per second.
    EXPECT_TRUE(Write(a, "phy_angular_velocity", 180));
    EXPECT_NEAR(body->GetAngularVelocity(), kPhysicsPi, 1e-6);
    EXPECT_NEAR(Read(a, "phy_angular_velocity"), 180, 1e-4);

    // A box of 3.2 m x 3.2 m at density 1: mass 10.24, centred on the body.
    EXPECT_NEAR(Read(a, "phy_mass"), 10.24, 1e-4);
    EXPECT_NEAR(Read(a, "phy_inertia"), body->GetInertia(), 1e-4);
    // The centre of mass sits on the body origin, so it reads back as the instance's 100 pixels.
    EXPECT_NEAR(Read(a, "phy_com_x"), 100, 1e-4);
    // Mass 4, centre (10, 0) pixels, which is (1, 0) metre, and inertia 2 about that centre.
    Call("physics_mass_properties", {4, 10, 0, 2}, a); // centre 10 pixels right
    EXPECT_NEAR(body->GetLocalCenter().x, 1, 1e-6);
    // The inertia is moved to the origin by the parallel axis rule: 2 + 4 × 1² = 6.
    EXPECT_NEAR(Read(a, "phy_inertia"), 2 + 4 * 1.0, 1e-4); // about the origin
    EXPECT_EQ(Read(a, "phy_dynamic"), 1);
    EXPECT_EQ(Read(a, "phy_kinematic"), 0);

    // 0.6 rounds to on.
    EXPECT_TRUE(Write(a, "phy_bullet", 0.6));
    EXPECT_TRUE(body->IsBullet());
    EXPECT_TRUE(Write(a, "phy_linear_damping", 0.5));
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);
    EXPECT_TRUE(Write(a, "phy_angular_damping", -1)); // refused: Box2D would divide by zero
    EXPECT_THAT(LastError(), HasSubstr("Physics: invalid damping"));
    // The setter still answers true; the refusal shows only in the message and in the damping
    // staying at 0.
    EXPECT_EQ(body->GetAngularDamping(), 0);
    EXPECT_TRUE(Write(a, "phy_active", 0));
    EXPECT_FALSE(body->IsEnabled());
    EXPECT_EQ(Read(a, "phy_active"), 0);
    EXPECT_EQ(Read(a, "phy_collision_points"), 0); // outside a collision event
    // Index 0 fails because there is no contact point to read.
    EXPECT_FALSE(Get(a, "phy_collision_x", missing, 0));

    // The variables that scale fail without a world; the others still answer.
    room->world = nullptr;
    EXPECT_FALSE(Get(a, "phy_position_x", missing));
    EXPECT_FALSE(Write(a, "phy_linear_velocity_x", 1));
    // Rotation needs no scale, so it still reads 90.
    EXPECT_NEAR(Read(a, "phy_rotation"), 90, 1e-4);
    room->world = world.get();
}

TEST_F(PhysicsBuiltins, BindTargets) {
    double f = Call("physics_fixture_create", {});
    Call("physics_fixture_set_circle_shape", {f, 10});
    // A radius of 10 pixels becomes 1 metre.
    EXPECT_FLOAT_EQ(Physics_FindFixture(int(f))->Definition().shape->m_radius, 1);
    EXPECT_EQ(Call("physics_fixture_bind", {f, -3}), -1); // an empty room

    int parent = object;
    int child = MakeObject(parent);
    // Run after the child is made, so lookups by the parent's index include the child's instances.
    Object_ResolveParents();
    CInstance *a = Add(0, 0, parent);
    CInstance *b = Add(50, 0, child);
    CInstance *asleep = Add(100, 0, child);
    // A deactivated instance is passed over by target -3, and it keeps no body.
    asleep->deactivated = 1;
    // Each instance gets its first fixture, so the call returns bound id 0.
    EXPECT_EQ(Call("physics_fixture_bind", {f, -3}), 0);
    EXPECT_NE(a->physicsBody, nullptr);
    EXPECT_NE(b->physicsBody, nullptr);
    EXPECT_EQ(asleep->physicsBody, nullptr);
    // The parent's index reaches the child's instance: each gets its second fixture.
    EXPECT_EQ(Call("physics_fixture_bind", {f, double(parent)}), 1);
    EXPECT_NE(b->physicsBody->FindFixture(1), nullptr);
    // Only b is targeted, and it gets its third fixture, id 2.
    EXPECT_EQ(Call("physics_fixture_bind", {f, double(b->id)}), 2);
    EXPECT_EQ(Call("physics_fixture_bind", {f, 999}), -1); // no such object
    EXPECT_EQ(LastError(), "");
    // An id that names no instance returns -1 and records a message, unlike an unknown object
    // index such as 999, which records none.
    EXPECT_EQ(Call("physics_fixture_bind", {f, 100999}), -1);
    EXPECT_THAT(LastError(), HasSubstr("  is not valid."));

    // bind_ext: offsets in room units, unscaled.
    CInstance *c = Add(200, 100, child);
    // The body is placed at the instance position minus the offset: (200 − 10) × 0.1 = 19 and (100
    // − 5) × 0.1 = 9.5.
    EXPECT_EQ(Call("physics_fixture_bind_ext", {f, -1, 10, 5}, c), 0);
    EXPECT_FLOAT_EQ(c->physicsBody->offsetX, 10);
    EXPECT_FLOAT_EQ(c->physicsBody->Body()->GetPosition().x, 19);
    EXPECT_FLOAT_EQ(c->physicsBody->Body()->GetPosition().y, 9.5f);

    // Materials by bound id; a deleted definition leaves the bodies made from it.
    Call("physics_set_friction", {0, 0.75}, c);
    EXPECT_FLOAT_EQ(float(Call("physics_get_friction", {0}, c)), 0.75f);
    // A bound id the body does not have reads as 0.
    EXPECT_EQ(Call("physics_get_friction", {7}, c), 0);
    Call("physics_set_density", {0, 2}, c);
    EXPECT_FLOAT_EQ(float(Call("physics_get_density", {0}, c)), 2);
    Call("physics_set_restitution", {0, 0.25}, c);
    EXPECT_FLOAT_EQ(float(Call("physics_get_restitution", {0}, c)), 0.25f);
    Call("physics_fixture_delete", {f});
    EXPECT_EQ(Physics_FindFixture(int(f)), nullptr);
    // The body keeps the fixture it already made from the deleted definition.
    EXPECT_NE(c->physicsBody->FindFixture(0), nullptr);
}

TEST_F(PhysicsBuiltins, FixtureDefinitionsTakeConvertedValues) {
    double f = Call("physics_fixture_create", {});
    Call("physics_fixture_set_kinematic", {f});
    // 0.4 rounds to 0, so the fixture starts asleep.
    Call("physics_fixture_set_awake", {f, 0.4});
    Call("physics_fixture_set_restitution", {f, 0.5});
    Call("physics_fixture_set_friction", {f, 0.3});
    Call("physics_fixture_set_collision_group", {f, -2.5});
    Call("physics_fixture_set_sensor", {f, 1});
    Call("physics_fixture_set_linear_damping", {f, 0.1});
    Call("physics_fixture_set_angular_damping", {f, 0.2});
    // The edge runs from (0, 0) to (100, 50) pixels, so its second point is (10, 5) metres.
    Call("physics_fixture_set_edge_shape", {f, 0, 0, 100, 50});
    CPhysicsFixture *fixture = Physics_FindFixture(int(f));
    EXPECT_TRUE(fixture->kinematic);
    EXPECT_FALSE(fixture->awake);
    EXPECT_FLOAT_EQ(fixture->Definition().restitution, 0.5f);
    EXPECT_FLOAT_EQ(fixture->Definition().friction, 0.3f);
    EXPECT_EQ(fixture->CollisionGroup(), -2); // ties to even
    EXPECT_TRUE(fixture->Definition().isSensor);
    EXPECT_FLOAT_EQ(fixture->LinearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(fixture->AngularDamping(), 0.2f);
    EXPECT_EQ(fixture->Shape(), FixtureShape::Edge);
    EXPECT_FLOAT_EQ(fixture->Point(1).x, 10);
    EXPECT_FLOAT_EQ(fixture->Point(1).y, 5);

    // Points in pixels, clockwise on screen; a ninth or a concave point gets the message.
    Call("physics_fixture_set_polygon_shape", {f});
    // With y pointing down on screen, (0,0) → (10,0) → (10,10) turns clockwise.
    const double points[][2] = {{0, 0}, {10, 0}, {10, 10}};
    for (const auto &p : points)
        Call("physics_fixture_add_point", {f, p[0], p[1]});
    EXPECT_EQ(LastError(), "");
    // 10 pixels becomes 1 metre.
    EXPECT_FLOAT_EQ(fixture->Point(2).y, 1);
    Call("physics_fixture_add_point", {f, 5, 5}); // inside: concave
    EXPECT_THAT(LastError(),
                HasSubstr("The fixture must be a polygon shape, convex, ordered clockwise and have "
                          "no more than 8 points"));
}

TEST_F(PhysicsBuiltins, BodyOperationsScalePoints) {
    CInstance *a = Add(100, 100, object);
    BindBox(a);
    b2Body *body = a->physicsBody->Body();
    // An impulse of 10.24 at the centre, (100, 100) pixels = (10, 10) m, on a mass of 10.24 gives
    // 1 m/s.
    Call("physics_apply_impulse", {100, 100, 10.24, 0}, a); // at the centre: 1 m/s
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 1);
    EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 0);
    // Local point (0, 10) pixels is 1 m below the centre: the velocity rises to 2 m/s, and the
    // off-centre push adds a negative spin.
    Call("physics_apply_local_impulse", {0, 10, 10.24, 0}, a); // 1 m below the centre
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 2);
    EXPECT_LT(body->GetAngularVelocity(), 0);
    body->SetAngularVelocity(0);
    // Spin and angle are cleared so the forces below act along the world axes.
    body->SetTransform(body->GetPosition(), 0);
    // Half the weight up at the centre, half through the body frame: the body floats.
    Call("physics_apply_force", {100, 100, 0, -512}, a);
    Call("physics_apply_local_force", {0, 0, 0, -512}, a);
    world->Update(30, false);
    EXPECT_NEAR(body->GetLinearVelocity().y, 0, 1e-4);
    EXPECT_NEAR(body->GetAngularVelocity(), 0, 1e-5);
}

TEST_F(PhysicsBuiltins, OverlapAndRemovalTargets) {
    CInstance *a = Add(100, 100, object);
    CInstance *b = Add(300, 100, object);
    CInstance *bodiless = Add(100, 100, object);
    BindBox(a);
    BindBox(b);
    // -3 includes the caller: its own shape where its body is overlaps.
    EXPECT_EQ(Call("physics_test_overlap", {100, 100, 0, -3}, a), 1);
    // At x 200 the shape spans 184 to 216, between a (84 to 116) and b (284 to 316).
    EXPECT_EQ(Call("physics_test_overlap", {200, 100, 0, -3}, a), 0);
    // Turned 45 degrees at x 290, the shape reaches b.
    EXPECT_EQ(Call("physics_test_overlap", {290, 100, 45, -3}, a), 1);
    // A target instance that has no body never overlaps.
    EXPECT_EQ(Call("physics_test_overlap", {100, 100, 0, double(bodiless->id)}, a), 0);
    EXPECT_EQ(Call("physics_test_overlap", {100, 100, 0, 500}, a), 0); // no such object
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Call("physics_test_overlap", {100, 100, 0, 100999}, a), 0);
    EXPECT_THAT(LastError(), HasSubstr("physics_test_overlap:   is not valid."));

    ClearError();
    // The target instance has no body: the call returns -1.
    EXPECT_EQ(Call("physics_remove_fixture", {double(bodiless->id), 0}), -1);
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 0}, a), 1);
    // The bound id is already gone, so a second removal returns 0.
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 0}, a), 0);
    // In list order: a has none left (0), b loses its own (1), the bodiless one is skipped.
    EXPECT_EQ(Call("physics_remove_fixture", {double(object), 0}), 1);
    EXPECT_EQ(b->physicsBody->FindFixture(0), nullptr);
    EXPECT_EQ(LastError(), "");
    // An id that names no instance returns -1 and records a message.
    EXPECT_EQ(Call("physics_remove_fixture", {100999, 0}), -1);
    EXPECT_THAT(LastError(), HasSubstr("  is not valid."));
}

TEST_F(PhysicsBuiltins, JointsFromScripts) {
    int other = MakeObject();
    CInstance *a = Add(100, 100, object);
    CInstance *b = Add(200, 100, other);
    BindBox(a, 8);
    BindBox(b, 8);
    // The second instance by its object: the first instance of that object.
    double distance = Call("physics_joint_distance_create", {-1, double(other), 100, 100, 200, 100, 0}, a);
    ASSERT_GE(distance, 1);
    // The anchors are 100 pixels apart, so the length reads back as 10 metres.
    EXPECT_NEAR(Call("physics_joint_get_value", {distance, kJointLength1}), 10, 1e-5); // metres
    EXPECT_EQ(Call("physics_joint_get_value", {distance, kJointAngle}), 0);

    // Limits in degrees; flags round first, so 0.5 is off and 0.6 on.
    double revolute =
        Call("physics_joint_revolute_create", {-1, -2, 150, 100, -30, 45, 0.6, 10, 2, 0.5, 0}, a, b);
    ASSERT_GE(revolute, 1);
    auto *r = static_cast<b2RevoluteJoint *>(Physics_FindJoint(int(revolute))->Joint());
    EXPECT_TRUE(r->IsLimitEnabled());
    EXPECT_FALSE(r->IsMotorEnabled());
    EXPECT_FLOAT_EQ(r->GetLowerLimit(), -30 * kPhysicsPi / 180);
    EXPECT_NEAR(Call("physics_joint_get_value", {revolute, 20}), 45, 1e-4);
    // 150 pixels becomes 15 metres.
    EXPECT_FLOAT_EQ(r->GetAnchorA().x, 15);
    Call("physics_joint_enable_motor", {revolute, 1});
    EXPECT_TRUE(r->IsMotorEnabled());
    Call("physics_joint_set_value", {revolute, kJointMotorSpeed, 3});
    EXPECT_FLOAT_EQ(r->GetMotorSpeed(), 3);

    double prismatic =
        Call("physics_joint_prismatic_create", {-1, -2, 100, 100, 1, 0, -10, 20, 1, 5, 1, 1, 0}, a, b);
    ASSERT_GE(prismatic, 1);
    auto *p = static_cast<b2PrismaticJoint *>(Physics_FindJoint(int(prismatic))->Joint());
    EXPECT_FLOAT_EQ(p->GetLowerLimit(), -1);
    EXPECT_FLOAT_EQ(p->GetUpperLimit(), 2);
    double pulley =
        Call("physics_joint_pulley_create", {-1, -2, 100, 0, 200, 0, 0, 0, 0, 0, 1, 500, 500, 0}, a, b);
    ASSERT_GE(pulley, 1);
    EXPECT_NEAR(Call("physics_joint_get_value", {pulley, kJointLength1}), 10, 1e-4);

    // An unknown joint id fails with the message and returns -1.
    EXPECT_EQ(Call("physics_joint_gear_create", {-1, -2, revolute, 99999, 1}, a, b), -1);
    EXPECT_THAT(LastError(), HasSubstr("A joint does not exist"));
    ClearError();
    EXPECT_EQ(Call("physics_joint_gear_create", {-1, -2, revolute, distance, 1}, a, b), -1); // not gearable
    EXPECT_EQ(LastError(), "");
    // Gearing a revolute joint to a prismatic joint with ratio 2 succeeds.
    double gear = Call("physics_joint_gear_create", {-1, -2, revolute, prismatic, 2}, a, b);
    EXPECT_GE(gear, 1);
    // Box2D cannot gear a joint whose second body is not dynamic (it would abort).
    CInstance *wall = Add(300, 100, other);
    double still = Call("physics_fixture_create", {});
    Call("physics_fixture_set_box_shape", {still, 8, 8});
    Call("physics_fixture_bind", {still, -1}, wall);
    double pinned = Call("physics_joint_revolute_create", {-1, -2, 300, 100, 0, 0, 0, 0, 0, 0, 0}, a, wall);
    ASSERT_GE(pinned, 1);
    EXPECT_EQ(Call("physics_joint_gear_create", {-1, -2, pinned, revolute, 1}, a, b), -1);
    EXPECT_THAT(LastError(), HasSubstr("Physics: invalid gear joint body"));
    ClearError();

    Call("physics_joint_delete", {distance});
    EXPECT_EQ(LastError(), "");
    // Deleting an id that is already gone records the message.
    Call("physics_joint_delete", {distance});
    EXPECT_THAT(LastError(), HasSubstr("A joint does not exist"));
}

// Inside a Collision event the contact variables answer in room units; outside they are empty.
TEST_F(PhysicsBuiltins, CollisionVariablesInsideTheEvent) {
    int ground = MakeObject();
    // This pair lets contacts between the two objects raise events through the performEvent hook.
    pairs.emplace_back(object, ground);
    CInstance *floor = Add(100, 100, ground);
    double f = Call("physics_fixture_create", {});
    // The floor at y 100 is 10 pixels tall on each side of its centre, so its top is at 90.
    Call("physics_fixture_set_box_shape", {f, 100, 10});
    Call("physics_fixture_bind", {f, -1}, floor);
    CInstance *box = Add(100, 80, object); // resting on the floor's top at y = 90
    BindBox(box, 10);
    struct Seen {
        double points = -1, x = 0, y = 0, normalY = 0;
    } seen;
    // Captures locals by reference; the base TearDown clears it before they go out of scope. Only
    // events where the box is self are recorded.
    duringEvent = [&](CInstance *self) {
        if (self != box)
            return;
        seen.points = Read(self, "phy_collision_points");
        seen.x = Read(self, "phy_collision_x", 0);
        seen.y = Read(self, "phy_collision_y", 0);
        seen.normalY = std::fabs(Read(self, "phy_col_normal_y", 0));
    };
    // A single step, during which the contact event fires.
    world->Update(30, false);
    ASSERT_GT(seen.points, 0);
    EXPECT_NEAR(seen.y, 90, 1);
    // The contact lies under the box, which spans x 90 to 110, with a margin of 1 pixel.
    EXPECT_GE(seen.x, 89);
    EXPECT_LE(seen.x, 111);
    // Taken as an absolute value, since only a vertical normal is required, not its sign.
    EXPECT_NEAR(seen.normalY, 1, 1e-5);
    // After the event, the contact variables answer empty again.
    EXPECT_EQ(Read(box, "phy_collision_points"), 0);
}

// A saved game cannot hold a physics room: writing one stops with the error and ends the game.
// A room that got its world from physics_world_create (no physics flag in its record) is written
// without its world or bodies, which are not part of a saved game.
TEST_F(PhysicsBuiltins, Game_WriteSaved_RefusesPhysicsRooms) {
    room->physicsEnabled = true;
    // The room is the only stored room that the writer walks.
    Run_StoredRooms.assign(1, room);
    IBuffer buffer(1024, kBufferGrow, 1);
    EXPECT_FALSE(Game_WriteSaved(buffer));
    EXPECT_EQ(LastError(), "ERROR: game_save unavailable for rooms using physics");
    // The refusal also sets GameQuitting; ClearError below resets it.
    EXPECT_EQ(GameQuitting, 1);
    ClearError();

    room->physicsEnabled = false;
    EXPECT_TRUE(Game_WriteSaved(buffer));
    EXPECT_EQ(GameQuitting, 0);
    // Cleared so the global list does not keep a pointer to the room that TearDown deletes.
    Run_StoredRooms.clear();
}

} // namespace
