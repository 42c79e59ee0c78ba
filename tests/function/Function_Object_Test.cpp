// The object builtins, called from compiled scripts of a small game, and deleting an object
// whose instances are in a room.
#include "MotionFixture.h"
#include "ScriptedGameFixture.h"

#include "Files/Object/Object_Class.h"

namespace {

using Function_ObjectTest = ScriptedGameTest;

assetfile::ObjectFields Object(const char *name, int32_t parent = -100) {
    assetfile::ObjectFields object;
    object.name = name;
    object.parent = parent;
    return object;
}

// Three objects: a (sprite 4, solid, depth -7, mask 2, physics), b child of a, c child of b.
Objects Family() {
    assetfile::ObjectFields a = Object("a");
    a.sprite = 4;
    a.solid = true;
    a.visible = false;
    a.persistent = true;
    a.depth = -7;
    a.mask = 2;
    a.usesPhysics = true;
    a.events[3] = {assetfile::EventFields{0, {assetfile::ActionFields{0, "x = 1;"}}}}; // Step
    return {a, Object("b", 0), Object("c", 1)};
}

// An object without a parent answers the word its record holds (-100 in the file).
TEST_F(Function_ObjectTest, GettersAnswerTheFieldsAndMinusOneForAMissingObject) {
    ASSERT_TRUE(Load({}, Family()));
    test::ExpectNumbers({
        {"object_get_sprite", {0}, 4},      {"object_get_solid", {0}, 1},
        {"object_get_visible", {0}, 0},     {"object_get_persistent", {0}, 1},
        {"object_get_depth", {0}, -7},      {"object_get_mask", {0}, 2},
        {"object_get_parent", {0}, -100},   {"object_get_physics", {0}, 1},
        {"object_get_parent", {2}, 1},      {"object_get_solid", {1}, 0},
        {"object_get_visible", {1}, 1},     {"object_get_physics", {1}, 0},
        {"object_get_sprite", {3}, -1},     {"object_get_solid", {3}, -1},
        {"object_get_visible", {-1}, -1},   {"object_get_persistent", {3}, -1},
        {"object_get_depth", {3}, -1},      {"object_get_mask", {3}, -1},
        {"object_get_parent", {3}, -1},     {"object_get_physics", {3}, -1},
        {"object_is_ancestor", {2, 0}, 1},  {"object_is_ancestor", {2, 1}, 1},
        {"object_is_ancestor", {0, 2}, 0},  {"object_is_ancestor", {2, 2}, 0},
        {"object_is_ancestor", {3, 0}, -1}, {"object_exists", {1.5}, 1}, // 1.5 rounds to 2
        {"object_exists", {3}, 0},
    });
    EXPECT_EQ(Run("return object_get_name(1) + object_name(7);"), "\"b<undefined>\"");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
}

TEST_F(Function_ObjectTest, SettersChangeTheObjectAndIgnoreAMissingOne) {
    ASSERT_TRUE(Load({}, Family()));
    Run("object_set_sprite(1, 99); object_set_mask(1, 12); object_set_depth(1, 3.9); object_set_depth(2, "
        "-3.9);"
        "object_set_solid(1, 0.5); object_set_visible(1, 0.49); object_set_persistent(1, 1);"
        "object_set_solid(0, 0); object_set_sprite(5, 1); object_set_depth(5, 1); object_set_solid(5, 1);");
    const CObject &b = *Object_Data(1);
    EXPECT_EQ(b.SpriteIndex(), 99); // not checked against the sprites
    EXPECT_EQ(b.MaskIndex(), 12);
    EXPECT_EQ(b.Depth(), 3);
    EXPECT_EQ(Object_Data(2)->Depth(), -3);
    EXPECT_TRUE(b.IsSolid());
    EXPECT_FALSE(b.IsVisible());
    EXPECT_TRUE(b.IsPersistent());
    EXPECT_FALSE(Object_Data(0)->IsSolid());
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
}

TEST_F(Function_ObjectTest, SetParentRefusesCyclesAndMissingParentsAndRebuildsTheLists) {
    ASSERT_TRUE(Load({}, Family()));
    EXPECT_EQ(ObjectLists_Get(3, 0), (std::vector<int32_t>{0, 1, 2})); // the Step of a, inherited

    struct Case {
        const char *call;
        const char *message; // null: none
        int parentOfA;
    };
    const Case cases[] = {
        {"object_set_parent(0, 2);", "Creating a cycle in the parent relation.", -100},   // c descends from a
        {"object_set_parent(0, 0.9);", "Creating a cycle in the parent relation.", -100}, // truncated: itself
        {"object_set_parent(0, 9);", "Setting a non-existing parent.", -100},
        {"object_set_parent(9, 0);", nullptr, -100}, // no object: nothing
    };
    for (const Case &c : cases) {
        m_errors.Clear();
        Run(c.call);
        if (c.message != nullptr)
            EXPECT_TRUE(m_errors.Reported(c.message)) << c.call << ": " << m_errors.Text();
        else
            EXPECT_FALSE(m_errors.Any()) << c.call;
        EXPECT_FALSE(m_errors.Fatal());
        EXPECT_EQ(Object_Data(0)->ParentIndex(), c.parentOfA) << c.call;
    }

    // c leaves the family: the lists no longer hold it; a negative parent clears.
    Run("object_set_parent(2, -5);");
    EXPECT_EQ(Object_Data(2)->ParentIndex(), -1);
    EXPECT_EQ(ObjectLists_Get(3, 0), (std::vector<int32_t>{0, 1}));
    Run("object_set_parent(2.9, 1.9);"); // both truncated: c under b again
    EXPECT_EQ(Object_Data(2)->ParentIndex(), 1);
    EXPECT_EQ(Object_Data(2)->Parent(), Object_Data(1));
    EXPECT_EQ(ObjectLists_Get(3, 0), (std::vector<int32_t>{0, 1, 2}));
    // Now a may take c as parent only once the chain no longer leads back.
    Run("object_set_parent(1, -1); object_set_parent(0, 2);");
    EXPECT_EQ(Object_Data(0)->ParentIndex(), 2);
    EXPECT_EQ(ObjectLists_Get(3, 0), (std::vector<int32_t>{0}));
}

TEST_F(Function_ObjectTest, AddDeleteAndEventClear) {
    ASSERT_TRUE(Load({}, Family()));
    EXPECT_EQ(Run("return object_add();"), "3");
    EXPECT_EQ(Run("return object_get_name(3);"), "\"__newobject3\"");
    EXPECT_EQ(Run("return object_get_visible(3);"), "1");

    // Clearing keeps the event: its clear operation is empty.
    Run("object_event_clear(0, 3, 0); object_event_clear(0, 11, 0); object_event_clear(9, 3, 0);");
    EXPECT_NE(Object_Data(0)->GetEvent(3, 0), nullptr);
    EXPECT_EQ(ObjectLists_Get(3, 0), (std::vector<int32_t>{0, 1, 2}));

    EXPECT_EQ(Run("return object_delete(0);"), "1");
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_EQ(ObjectLists_Get(3, 0), (std::vector<int32_t>{})); // nobody inherits the Step now
    // The parent index is compared before the walk asks whether it names an object.
    EXPECT_EQ(Run("return object_is_ancestor(2, 0);"), "1");
    EXPECT_EQ(Run("return object_is_ancestor(1, 0);"), "1");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
    EXPECT_EQ(Run("return object_delete(0);"), "0");
    EXPECT_TRUE(m_errors.Reported("Trying to delete non-existing object."));
}

// Instances of a deleted object (and of its children) must not keep nodes of its freed lists.
TEST_F(MotionTest, ObjectDeleteLeavesItsInstancesSound) {
    int id;
    if (!Function_FindId("object_delete", &id)) {
        ResourceObject_SetRows();
        Resource_RegisterBuiltins();
    }
    const int parent = AddObject();
    const int child = AddObject(false, kBox16, parent);
    CInstance *own = Add(parent, 0, 0);
    CInstance *young = Add(child, 10, 0);
    EXPECT_EQ(Real("object_delete", nullptr, {parent}), 1);
    EXPECT_EQ(own->object, nullptr);
    EXPECT_EQ(young->object, Object_Data(child));
    EXPECT_EQ(Object_Data(child)->AllInstances().Count(), 1);
    own->UnlinkFromObject();
    young->UnlinkFromObject();
    EXPECT_EQ(Object_Data(child)->AllInstances().Count(), 0);
}

} // namespace
