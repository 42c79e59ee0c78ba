// Instances: motion, the bounding box and collisions, paths, the carry copy, object changes,
// physics bodies, the id table and the depth-ordered active list.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_ExecWith.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Variable/Variable_Main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

// Sprites by index; precise tests answer `preciseAnswer` and are recorded.
class FakeSprites : public ISpriteServices {
public:
    // Sprite entries keyed by sprite index; an index with no entry makes GetSprite fail, which the
    // collision tests use to give an instance a sprite that cannot be found.
    std::map<int, SpriteInfo> sprites;
    // Every precise collision method returns this value, whatever geometry it is given, so a test
    // can tell a box answer from a precise one.
    bool preciseAnswer = false;
    // Counts the precise calls, so a test can prove that a non-precise check never reaches the
    // sprite services.
    int preciseCalls = 0;
    // Keeps the placement of the latest precise call, so the frame, position and box the instance
    // passed along can be checked.
    PlacedSprite lastPlaced{};

    // Copies the stored entry into out; the caller gets false and an untouched out when the index
    // was never registered.
    bool GetSprite(int index, SpriteInfo &out) override {
        auto found = sprites.find(index);
        if (found == sprites.end())
            return false;
        out = found->second;
        return true;
    }
    // All five collision overrides ignore their coordinates and go through Precise, so only
    // preciseAnswer decides the result.
    bool CollidePoint(const PlacedSprite &placed, int, int) override { return Precise(placed); }
    bool CollideRectangle(const PlacedSprite &placed, int, int, int, int) override { return Precise(placed); }
    bool CollideEllipse(const PlacedSprite &placed, int, int, int, int) override { return Precise(placed); }
    bool CollideLine(const PlacedSprite &placed, float, float, float, float) override {
        return Precise(placed);
    }
    bool CollideSprite(const PlacedSprite &placed, const PlacedSprite &) override { return Precise(placed); }

private:
    // Records the call before it answers, so the count and the placement are updated even when the
    // answer is false.
    bool Precise(const PlacedSprite &placed) {
        ++preciseCalls;
        lastPlaced = placed;
        return preciseAnswer;
    }
};

// Records what the body builder asks for.
class FakePhysics : public IPhysicsServices {
public:
    // Shape and bind requests in the order they arrive, as the strings "polygon" and "bind".
    std::vector<std::string> calls;
    // Starts at -1 so a test can tell a circle radius that was set from one that never was.
    float radius = -1;
    // Polygon points in the order AddPoint received them; the mirrored-polygon test checks that
    // order.
    std::vector<std::pair<float, float>> points;
    FixtureSettings settings{};
    int deleted = 0;

    // A fixed world scale of 0.1: a shape coordinate of 20 becomes 2 in world units before the
    // image scale is applied.
    float WorldScale(CPhysicsWorld *) override { return 0.1f; }
    // Hands out the address of a private int as a distinct non-null handle; the fake itself never
    // reads through it.
    CPhysicsFixture *CreateFixture() override { return reinterpret_cast<CPhysicsFixture *>(&fixture); }
    void SetCircleShape(CPhysicsFixture *, float r) override { radius = r; }
    void SetPolygonShape(CPhysicsFixture *) override { calls.push_back("polygon"); }
    void AddPoint(CPhysicsFixture *, float x, float y) override { points.emplace_back(x, y); }
    void SetFixture(CPhysicsFixture *, const FixtureSettings &s) override { settings = s; }
    // Returns the address of the private body member, so after a bind the instance holds a
    // non-null physicsBody.
    CPhysicsObject *BindFixture(CPhysicsWorld *, CPhysicsFixture *, CInstance *, float, float) override {
        calls.push_back("bind");
        return reinterpret_cast<CPhysicsObject *>(&body);
    }
    // Counts deletions, so the removal check can see that a body was given back exactly once.
    void DeleteBody(CPhysicsObject *) override { ++deleted; }

private:
    int fixture = 0;
    int body = 0;
};

// A non-null world handle made from an integer; the fake physics services only receive it and
// never read through it.
CPhysicsWorld *const kWorld = reinterpret_cast<CPhysicsWorld *>(uintptr_t(64));

class InstanceTest : public ::testing::Test {
protected:
    // The Object, Path and Instance systems start before the fakes and the active list are handed
    // to the Instance globals, and every test sees the same starting state.
    void SetUp() override {
        Object_Init();
        Path_Init();
        Instance_Init();
        Instance_SetSpriteServices(&sprites);
        Instance_SetPhysicsServices(&physics);
        Instance_SetActiveList(&active);
        // With the last id at 100000, the first instance made in a test gets id 100001, as the
        // construction test checks.
        Instance_LastId = 100000;
        // Sprite 0: a 16 x 16 box from (0, 0), origin (0, 0).
        sprites.sprites[0] = {0, 0, 15, 15, 1, 16, 16, 0, 0, false};
    }
    // Puts back every global a test may change (slot count, last id, error display) and detaches
    // the services, so no global keeps pointing at this fixture's fakes after it ends.
    void TearDown() override {
        Instance_Shutdown();
        Instance_SetSpriteServices(nullptr);
        Instance_SetPhysicsServices(nullptr);
        Instance_SlotCount = 0;
        Instance_LastId = 0;
        Path_Free();
        Object_Free();
        Error_ShowErrors = 1;
    }

    // Copies only the visible, solid and persistent bits from flags; a caller that passes flags
    // without kObjectVisible gets an invisible object.
    int MakeObject(int depth, int sprite = -1, uint32_t flags = kObjectVisible) {
        int index = Object_Add();
        CObject *object = Object_Data(index);
        object->SetDepth(depth);
        object->SetSpriteIndex(sprite);
        object->SetFlag(kObjectVisible, (flags & kObjectVisible) != 0);
        object->SetFlag(kObjectSolid, (flags & kObjectSolid) != 0);
        object->SetFlag(kObjectPersistent, (flags & kObjectPersistent) != 0);
        return index;
    }
    // Goes through Instance_Add with the fixture's active list, so the instance joins the id table
    // and the depth-ordered list, and Instance_Find can find it.
    CInstance *Add(int object, float x = 0, float y = 0) {
        return Instance_Add(active, nullptr, x, y, object);
    }
    // A straight open path through the points, every speed factor 100.
    int MakePath(std::initializer_list<std::pair<float, float>> points) {
        int index = Path_Add();
        CPath *path = Path_Data(index);
        path->SetKind(kPathStraight);
        path->SetClosed(false);
        for (auto [px, py] : points)
            path->AddPoint(px, py, 100);
        return index;
    }
    // Walks the active list from head through next, giving the ids in list order, where lower
    // depth comes first.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (CInstance *i = active.head; i != nullptr; i = i->next)
            ids.push_back(i->id);
        return ids;
    }

    FakeSprites sprites;
    FakePhysics physics;
    // The list handed to Instance_SetActiveList in SetUp; Add and Instance_ApplyChanges both work
    // on it.
    CActiveList active;
};

// --- Construction

TEST_F(InstanceTest, CInstance_TakesTheObjectDefaults) {
    // The flags leave out kObjectVisible, so the instance below reads visible 0 while solid and
    // persistent read 1.
    int object = MakeObject(7, 0, kObjectSolid | kObjectPersistent);
    Object_Data(object)->SetMaskIndex(3);
    // The step stamp is set only around the Add, so stepMade shows the stamp at the moment of
    // creation; it is reset so that later tests start from zero.
    Run_StepStamp = 42;
    CInstance *i = Add(object, 5, 6);
    Run_StepStamp = 0;
    EXPECT_EQ(i->id, 100001);
    EXPECT_EQ(Instance_LastId, 100001);
    EXPECT_EQ(i->stepMade, 42u);
    EXPECT_EQ(i->depth, 7);
    EXPECT_EQ(i->spriteIndex, 0);
    EXPECT_EQ(i->maskIndex, 3);
    EXPECT_EQ(i->visible, 0);
    EXPECT_EQ(i->solid, 1);
    EXPECT_EQ(i->persistent, 1);
    EXPECT_EQ(i->xstart, 5);
    EXPECT_EQ(i->yprevious, 6);
    // A new instance gets a gravity direction of 270, straight down on a y-down screen.
    EXPECT_EQ(i->gravityDirection, 270);
    for (int a = 0; a < kAlarmCount; ++a)
        EXPECT_EQ(i->GetAlarm(a), -1);
    EXPECT_EQ(i->GetAlarm(12), -1);
    // With Instance_SlotCount at zero the instance keeps a variable list and no slot array; the
    // compiled-slots test shows the reverse.
    EXPECT_NE(i->variables, nullptr);
    EXPECT_EQ(i->slots, nullptr);
    // Made through an object, the instance is linked into that object's instance list and can be
    // found by id.
    EXPECT_EQ(Object_Data(object)->Instances().Count(), 1);
    EXPECT_EQ(Instance_Find(100001), i);
}

TEST_F(InstanceTest, CInstance_ObjectIndexMinusOneReadsZeroWithoutObject) {
    // Object 0 exists, so an object index of -1 that fell through to 0 would be caught by the list
    // count below.
    MakeObject(5); // object 0 exists, and must not be taken
    // An object index of -1 still leaves objectIndex at 0, but no object is attached and the depth
    // stays 0.
    CInstance instance(0, 0, 1, -1, true);
    EXPECT_EQ(instance.objectIndex, 0);
    EXPECT_EQ(instance.object, nullptr);
    EXPECT_EQ(instance.depth, 0);
    EXPECT_EQ(Object_Data(0)->Instances().Count(), 0);
}

TEST_F(InstanceTest, CInstance_CompiledSlotsAreZeroedAndFreedWithTheInstance) {
    // A nonzero slot count makes the constructor allocate that many slots in place of a variable
    // list.
    Instance_SlotCount = 29;
    auto *i = new CInstance(0, 0, 1, -1, false);
    ASSERT_NE(i->slots, nullptr);
    EXPECT_EQ(i->variables, nullptr);
    for (int s = 0; s < 29; ++s)
        EXPECT_TRUE(ScriptValue_Kind(i->slots[s]) == kKindReal && i->slots[s].real == 0);
    ScriptValue_SetString(i->slots[3], "kept until removal");
    delete i; // the sanitizer build sees a leaked string here
}

// --- Motion

TEST_F(InstanceTest, CInstance_SetDirection) {
    // Each case pairs an input direction with the value it must wrap to in the range 0 up to but
    // not including 360.
    struct Case {
        float in;
        float out;
    };
    CInstance i(0, 0, 1, -1, false);
    // For example -90 + 360 gives 270 and 725 - 720 gives 5; 359.5 is already in range and stays
    // as it is.
    for (Case c : {Case{-90, 270}, {360, 0}, {720, 0}, {725, 5}, {-720, 0}, {359.5f, 359.5f}}) {
        i.SetDirection(c.in);
        EXPECT_EQ(i.direction, c.out) << c.in;
    }
    // Huge and infinite directions end, inside 0 .. 360.
    for (float huge : {1e30f, -1e30f, 3e9f, std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        // Even for infinity, where no whole number of turns can be taken off, the result must come
        // out inside the range.
        i.SetDirection(huge);
        EXPECT_TRUE(i.direction >= 0 && i.direction < 360) << huge << " gave " << i.direction;
    }
}

TEST_F(InstanceTest, CInstance_SpeedsAndDirectionStayInStep) {
    struct Case {
        float hspeed, vspeed;
        float direction, speed;
    };
    for (Case c :
         {Case{0, 3, 270, 3}, {0, -2, 90, 2}, {0, 0, 0, 0}, {-4, 0, 180, 4}, {3, -3, 45, 4.2426405f}}) {
        CInstance i(0, 0, 1, -1, false);
        i.SetHSpeed(c.hspeed);
        i.SetVSpeed(c.vspeed);
        EXPECT_FLOAT_EQ(i.direction, c.direction) << c.hspeed << "," << c.vspeed;
        EXPECT_FLOAT_EQ(i.speed, c.speed) << c.hspeed << "," << c.vspeed;
    }
    // The other way: whole results snap, so direction 90 gives exactly (0, -3).
    CInstance i(0, 0, 1, -1, false);
    // With speed set first, the direction change rebuilds hspeed and vspeed from the two of them.
    i.SetSpeed(3);
    i.SetDirection(90);
    EXPECT_EQ(i.hspeed, 0);
    // cos 90 in floating point is not exactly zero; the snap must give +0 and not -0, which
    // EXPECT_EQ alone would accept.
    EXPECT_FALSE(std::signbit(i.hspeed));
    EXPECT_EQ(i.vspeed, -3);
    // Adds the vector (-3, 0) to (0, -3), giving (-3, -3), which points up-left at 135.
    i.AddMotion(180, 3);
    EXPECT_EQ(i.hspeed, -3);
    EXPECT_FLOAT_EQ(i.direction, 135);
}

TEST_F(InstanceTest, CInstance_ApplyFrictionGravity) {
    struct Case {
        float speed, friction;
        float after;
    };
    // Friction brings the speed toward zero without crossing it: 0.5 and -0.5 both end at 0, 3
    // ends at 2 and -3 at -2. A negative friction of -0.5 raises speed 1 to 1.5.
    for (Case c : {Case{0.5f, 1, 0}, {-0.5f, 1, 0}, {3, 1, 2}, {-3, 1, -2}, {0, 1, 0}, {1, -0.5f, 1.5f}}) {
        CInstance i(0, 0, 1, -1, false);
        i.SetDirection(0);
        i.speed = c.speed;
        i.friction = c.friction;
        i.ApplyFrictionGravity();
        EXPECT_EQ(i.speed, c.after) << c.speed << " with friction " << c.friction;
        // The direction is 0, so hspeed has to follow the new speed exactly.
        EXPECT_EQ(i.hspeed, c.after);
    }
    CInstance i(0, 0, 1, -1, false);
    // Gravity 0.5 applied twice in the default direction of 270 adds up to vspeed 1, moving down.
    i.gravity = 0.5f;
    i.ApplyFrictionGravity();
    i.ApplyFrictionGravity();
    EXPECT_EQ(i.vspeed, 1);
    EXPECT_EQ(i.direction, 270);
}

// --- Bounding box and collisions

TEST_F(InstanceTest, CInstance_Compute_BoundingBox) {
    struct Case {
        // Each case gives a position, scales and angle, and the box that Compute_BoundingBox must
        // produce from sprite 0's 16 x 16 box with its origin at (0, 0).
        const char *name;
        float x, y, xscale, yscale, angle;
        InstanceBox box;
    };
    const Case cases[] = {
        {"plain", 10, 0, 1, 1, 0, {10, 0, 25, 15}},
        {"mirrored swaps left and right", 10, 0, -1, 1, 0, {-7, 0, 10, 15}},
        {"scaled", 10, 0, 2, 0.5f, 0, {10, 0, 41, 7}},
        {"turned 90", 10, 10, 1, 1, 90, {10, -5, 25, 10}},
    };
    for (const Case &c : cases) {
        // Each case makes a new object on sprite 0, so every instance starts from the same sprite
        // box.
        CInstance i(c.x, c.y, 1, MakeObject(0, 0), false);
        i.SetImageXScale(c.xscale);
        i.SetImageYScale(c.yscale);
        i.SetImageAngle(c.angle);
        // For the scaled case, the right edge is 10 + 16 x 2 - 1 = 41 and the bottom is 16 x 0.5 -
        // 1 = 7; the box is no longer dirty afterwards.
        i.Compute_BoundingBox();
        EXPECT_EQ(i.bboxLeft, c.box.left) << c.name;
        EXPECT_EQ(i.bboxTop, c.box.top) << c.name;
        EXPECT_EQ(i.bboxRight, c.box.right) << c.name;
        EXPECT_EQ(i.bboxBottom, c.box.bottom) << c.name;
        EXPECT_EQ(i.bboxDirty, 0);
    }
    // Without a sprite the box shrinks to the position, cut toward zero: 10.7 gives 10 and -3.7
    // gives -3, where rounding down would give -4.
    CInstance none(10.7f, -3.7f, 1, -1, false);
    none.Compute_BoundingBox();
    EXPECT_EQ(none.bboxLeft, 10);
    EXPECT_EQ(none.bboxRight, 10);
    EXPECT_EQ(none.bboxTop, -3);
}

TEST_F(InstanceTest, CInstance_CollisionTests) {
    // Box 10 .. 25 by 10 .. 25.
    CInstance i(10, 10, 1, MakeObject(0, 0), false);
    struct Case {
        const char *name;
        bool (*test)(CInstance &);
        bool hit;
    };
    const Case cases[] = {
        {"point at the left edge", [](CInstance &c) { return c.CollisionPoint(10, 10, false); }, true},
        {"point inside the right column", [](CInstance &c) { return c.CollisionPoint(25.9f, 20, false); },
         true},
        {"point past the right edge", [](CInstance &c) { return c.CollisionPoint(26, 20, false); }, false},
        {"point left of the box", [](CInstance &c) { return c.CollisionPoint(9.99f, 20, false); }, false},
        {"rectangle corners reversed",
         [](CInstance &c) { return c.CollisionRectangle(30, 30, 20, 20, false); }, true},
        {"rectangle beside", [](CInstance &c) { return c.CollisionRectangle(26, 0, 40, 40, false); }, false},
        {"ellipse around the box", [](CInstance &c) { return c.CollisionEllipse(0, 0, 40, 40, false); },
         true},
        {"ellipse whose box only touches a corner",
         [](CInstance &c) { return c.CollisionEllipse(-10, -10, 12, 12, false); }, false},
        {"ellipse holding a corner", [](CInstance &c) { return c.CollisionEllipse(-4, -4, 16, 16, false); },
         true},
        {"flat ellipse is a rectangle",
         [](CInstance &c) { return c.CollisionEllipse(0, 12, 40, 12.2f, false); }, true},
        {"line across", [](CInstance &c) { return c.CollisionLine(0, 0, 40, 40, false); }, true},
        {"line backwards across", [](CInstance &c) { return c.CollisionLine(40, 20, 0, 20, false); }, true},
        {"line passing above the box", [](CInstance &c) { return c.CollisionLine(0, 9, 40, -30, false); },
         false},
        {"line cutting past the corner", [](CInstance &c) { return c.CollisionLine(0, 12, 12, 0, false); },
         false},
        {"line clipped above then below",
         [](CInstance &c) { return c.CollisionLine(0, -100, 40, 200, false); }, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.test(i), c.hit) << c.name;

    // An instance marked for deletion collides with nothing, even where its box overlaps.
    i.markedForDeletion = 1;
    EXPECT_FALSE(i.CollisionPoint(15, 15, false));
    EXPECT_FALSE(i.CollisionLine(0, 0, 40, 40, false));
}

TEST_F(InstanceTest, CInstance_PreciseTestsGoToTheSpriteOnlyWhenAskedAndPrecise) {
    // Sprite 1 is precise and has two frames, so precise tests are sent on to the sprite services.
    sprites.sprites[1] = {0, 0, 15, 15, 2, 16, 16, 0, 0, true};
    CInstance i(10.4f, 10, 1, MakeObject(0, 1), false);
    // Image index 1.7 must be cut down to frame 1 when the placement is handed over; the x of 10.4
    // likewise reaches the services as 10.
    i.imageIndex = 1.7f;
    // A non-precise query answers from the box alone and leaves the call count at zero.
    EXPECT_TRUE(i.CollisionPoint(15, 15, false));
    EXPECT_EQ(sprites.preciseCalls, 0);
    EXPECT_FALSE(i.CollisionPoint(15, 15, true));
    EXPECT_FALSE(i.CollisionRectangle(0, 0, 15, 15, true));
    EXPECT_FALSE(i.CollisionLine(0, 0, 40, 40, true));
    // Each of the three precise queries reaches the fake once, and the fake's false wins even
    // though the boxes overlap.
    EXPECT_EQ(sprites.preciseCalls, 3);
    EXPECT_EQ(sprites.lastPlaced.frame, 1);
    EXPECT_EQ(sprites.lastPlaced.x, 10);
    EXPECT_EQ(sprites.lastPlaced.box.right, 25);
    // A sprite without frames collides with nothing; a missing one neither.
    sprites.sprites[2] = {0, 0, 15, 15, 0, 16, 16, 0, 0, false};
    // A sprite with zero frames gives no collision at all; sprite 9 has no entry and gives none
    // either.
    i.SetSprite(2);
    EXPECT_FALSE(i.CollisionPoint(15, 15, false));
    i.SetSprite(9);
    EXPECT_FALSE(i.CollisionPoint(10, 10, false));
}

TEST_F(InstanceTest, CInstance_CollisionInstance) {
    int object = MakeObject(0, 0);
    // Boxes: a covers 10 .. 25, b covers 25 .. 40 and c starts at 26, so a meets b in one shared
    // pixel and misses c by one column.
    CInstance a(10, 10, 1, object, false), b(25, 25, 2, object, false), c(26, 10, 3, object, false);
    EXPECT_TRUE(a.CollisionInstance(&b, false)); // corners share the pixel (25, 25)
    EXPECT_FALSE(a.CollisionInstance(&c, false));
    // An instance never collides with itself.
    EXPECT_FALSE(a.CollisionInstance(&a, false));
    b.markedForDeletion = 1;
    EXPECT_FALSE(a.CollisionInstance(&b, false));
    b.markedForDeletion = 0;
    sprites.sprites[1] = {0, 0, 15, 15, 1, 16, 16, 0, 0, true};
    // Only b's sprite is precise; a precise query still goes to the fake, while a box query still
    // finds the overlap.
    b.SetSprite(1);
    EXPECT_FALSE(a.CollisionInstance(&b, true)); // the fake's precise answer
    EXPECT_TRUE(a.CollisionInstance(&b, false));
}

// --- Paths

TEST_F(InstanceTest, CInstance_StartPath) {
    int path = MakePath({{100, 100}, {200, 100}});
    CInstance i(5, 5, 1, -1, false);
    // The arguments, in order, are path, speed, scale, orientation, absolute flag and end action;
    // a negative speed starts at position 1, so the instance is put on the path's end at (200,
    // 100).
    i.StartPath(path, -4, 1, 0, false, kPathEndStop);
    EXPECT_EQ(i.Extra().pathIndex, path);
    EXPECT_EQ(i.Extra().pathPosition, 1);
    EXPECT_EQ(i.x, 200); // absolute: placed on the path, at its end when run backwards
    EXPECT_EQ(i.Extra().pathStartX, 100);
    // Every step lands on the path as it lies, back to its start.
    const float expected[] = {196, 192, 188};
    for (float x : expected) {
        // The path is 100 long, so speed -4 moves the position back by 0.04 each step: 196, then
        // 192, then 188.
        i.AdvancePath();
        EXPECT_FLOAT_EQ(i.x, x);
        EXPECT_FLOAT_EQ(i.y, 100);
    }
    // Turned and scaled, a path run from its end still starts there.
    CInstance turned(5, 5, 1, -1, false);
    // With scale 2 and orientation 90 the path end still sits at x 200, and the first step of 4
    // pixels goes along the turned direction.
    turned.StartPath(path, -4, 2, 90, false, kPathEndStop);
    EXPECT_EQ(turned.x, 200);
    turned.AdvancePath();
    EXPECT_NEAR(turned.x, 200, 1e-3);
    EXPECT_NEAR(turned.y, 104, 1e-3); // four pixels towards a start that the turn put below

    // A path index past the last path, a negative scale and index -1 each leave the path
    // unstarted, with speed 0; scale 0 is accepted, as a later test shows.
    for (auto [index, scale] :
         std::initializer_list<std::pair<int, float>>{{path + 1, 1.0f}, {path, -1.0f}, {-1, 1.0f}}) {
        CInstance j(5, 5, 1, -1, false);
        j.StartPath(index, 4, scale, 0, true, 0);
        EXPECT_EQ(j.Extra().pathIndex, -1);
        EXPECT_EQ(j.Extra().pathSpeed, 0);
    }
    // A path with no points is refused in the same way.
    int empty = Path_Add();
    CInstance k(5, 5, 1, -1, false);
    k.StartPath(empty, 4, 1, 0, true, 0);
    EXPECT_EQ(k.Extra().pathIndex, -1);
}

TEST_F(InstanceTest, CInstance_AdvancePathEndActions) {
    int path = MakePath({{0, 0}, {100, 0}}); // length 100
    struct Case {
        const char *name;
        float speed;
        int endAction;
        float position;  // after the step that reaches the end
        int pathIndex;   // likewise
        float pathSpeed; // likewise
        float x;         // where the instance stands
    };
    // Path length 100 at speed 60: the position reaches 0.6 after the first step and 1.2 after the
    // second, past the end. Restart keeps the 0.2 overshoot from the start, continue moves on to x
    // 120, reverse folds it back to 0.8 and flips the speed, and an unknown action behaves like
    // stop.
    const Case cases[] = {
        {"stop forwards", 60, kPathEndStop, 1, -1, 60, 100},
        {"stop backwards ends at its start", -60, kPathEndStop, 0, -1, -60, 0},
        {"restart", 60, kPathEndRestart, 0.2f, 0, 60, 20},
        {"continue", 60, kPathEndContinue, 0.2f, 0, 60, 120},
        {"reverse", 60, kPathEndReverse, 0.8f, 0, -60, 80},
        {"reverse backwards", -60, kPathEndReverse, 0.2f, 0, 60, 20},
        {"unknown action", 60, 9, 1, -1, 60, 100},
    };
    for (const Case &c : cases) {
        CInstance i(0, 0, 1, -1, false);
        i.StartPath(path, c.speed, 1, 0, true, c.endAction);
        // Only the step that reaches the end reports true, and after it the instance's own speed
        // is 0 in every case.
        EXPECT_FALSE(i.AdvancePath()) << c.name;
        EXPECT_TRUE(i.AdvancePath()) << c.name;
        EXPECT_NEAR(i.Extra().pathPosition, c.position, 1e-5) << c.name;
        EXPECT_EQ(i.Extra().pathIndex, c.pathIndex < 0 ? -1 : path) << c.name;
        EXPECT_EQ(i.Extra().pathSpeed, c.pathSpeed) << c.name;
        EXPECT_NEAR(i.x, c.x, 1e-3) << c.name;
        EXPECT_EQ(i.speed, 0) << c.name;
    }
    // "stop" leaves path_index and the speed so that it reports once at the end.
    CInstance stopped(0, 0, 1, -1, false);
    stopped.StartPath(path, 60, 1, 0, true, kPathEndStop);
    stopped.AdvancePath();
    stopped.AdvancePath();
    EXPECT_EQ(stopped.Extra().pathIndex, -1);
    EXPECT_FALSE(stopped.AdvancePath());
}

TEST_F(InstanceTest, CInstance_AdvancePathTurnsAndScales) {
    int path = MakePath({{0, 0}, {100, 0}});
    CInstance i(10, 10, 1, -1, false);
    // Speed 50 over a length of 100 scaled by 2 gives a position change of 50 / 200 = 0.25; the 50
    // pixels along +x are turned to -y, so y goes from 10 to -40.
    i.StartPath(path, 50, 2, 90, true, kPathEndStop);
    i.AdvancePath();
    // Scale 2 halves the pace; orientation 90 turns +x to -y on screen.
    EXPECT_FLOAT_EQ(i.Extra().pathPosition, 0.25f);
    EXPECT_NEAR(i.x, 10, 1e-4);
    EXPECT_NEAR(i.y, -40, 1e-4);
    // The direction follows the turned motion, upward at 90.
    EXPECT_FLOAT_EQ(i.direction, 90);

    // Scale 0: no division by zero; the instance stays on its start point.
    CInstance z(10, 10, 1, -1, false);
    z.StartPath(path, 50, 0, 0, true, kPathEndRestart);
    for (int step = 0; step < 5; ++step) {
        z.AdvancePath();
        EXPECT_TRUE(std::isfinite(z.Extra().pathPosition));
        EXPECT_EQ(z.x, 10);
    }
}

// --- Copies and object changes

TEST_F(InstanceTest, CInstance_CopyFromTakesEveryCarriedField) {
    // Two slots, so the string in slot 1 can check that CopyFrom deep-copies slot values.
    Instance_SlotCount = 2;
    int object = MakeObject(3, 0);
    // Every carried field gets a distinct value below, so a field copied to the wrong place shows
    // up.
    CInstance s(1, 2, 77, object, true);
    s.imageIndex = 0.5f, s.imageSpeed = 2, s.imageXScale = 3, s.imageYScale = 4, s.imageAngle = 5;
    s.imageAlpha = 0.25f, s.imageBlend = 0x123456, s.maskIndex = 6, s.depth = -9, s.preciseMask = 1;
    s.xstart = 11, s.ystart = 12, s.xprevious = 13, s.yprevious = 14, s.direction = 15, s.speed = 16;
    s.friction = 17, s.gravityDirection = 18, s.gravity = 19, s.hspeed = 20, s.vspeed = 21, s.bboxDirty = 0;
    s.bboxLeft = 22, s.bboxTop = 23, s.bboxRight = 24, s.bboxBottom = 25, s.visible = 0, s.solid = 1;
    s.persistent = 1, s.markedForDeletion = 1, s.deactivated = 1;
    // EditExtra gives a writable extra block; Extra is what the checks read, and it does not
    // create one (see the plain-copy test).
    InstanceExtra &se = s.EditExtra();
    for (int a = 0; a < kAlarmCount; ++a)
        se.alarm[a] = 100 + a;
    se.pathIndex = 3, se.pathPosition = 0.3f, se.pathPositionPrevious = 0.2f, se.pathSpeed = 5,
    se.pathScale = 6;
    se.pathOrientation = 7, se.pathEndAction = 2, se.pathStartX = 8, se.pathStartY = 9;
    se.timelineIndex = 4, se.timelinePosition = 10, se.timelineSpeed = 2, se.timelineRunning = 1,
    se.timelineLoop = 1;
    // The creation code pointer is made from an integer and is only compared, never run.
    s.outsideReported = 1, se.creationCode = reinterpret_cast<CCode *>(uintptr_t(16));
    s.stepMade = 99, s.destroyDone = 1, s.creationDone = 1;
    ScriptValue_SetString(s.slots[1], "carried");

    CInstance d(0, 0, 1, -1, false);
    // The copy must clear skipCreation and take the source's id and object, which links it into
    // the object's list as a second instance.
    d.skipCreation = 1;
    d.CopyFrom(s, true);
    EXPECT_EQ(d.id, 77);
    EXPECT_EQ(d.skipCreation, 0);
    EXPECT_EQ(d.object, s.object);
    EXPECT_EQ(d.objectIndex, object);
    EXPECT_EQ(Object_Data(object)->Instances().Count(), 2);
    EXPECT_EQ(std::string(ScriptValue_Chars(d.slots[1])), "carried");
    // The destination holds its own string rather than sharing the source's, so freeing one leaves
    // the other intact.
    EXPECT_NE(d.slots[1].string, s.slots[1].string); // a copy, not shared
    for (int a = 0; a < kAlarmCount; ++a)
        EXPECT_EQ(d.Extra().alarm[a], 100 + a);
    // Float fields are compared pairwise, and each failure message names the index of its pair.
    const std::vector<std::pair<float, float>> floats = {
        {d.imageIndex, s.imageIndex},
        {d.imageSpeed, s.imageSpeed},
        {d.imageXScale, s.imageXScale},
        {d.imageYScale, s.imageYScale},
        {d.imageAngle, s.imageAngle},
        {d.imageAlpha, s.imageAlpha},
        {d.depth, s.depth},
        {d.x, s.x},
        {d.y, s.y},
        {d.xstart, s.xstart},
        {d.ystart, s.ystart},
        {d.xprevious, s.xprevious},
        {d.yprevious, s.yprevious},
        {d.direction, s.direction},
        {d.speed, s.speed},
        {d.friction, s.friction},
        {d.gravityDirection, s.gravityDirection},
        {d.gravity, s.gravity},
        {d.hspeed, s.hspeed},
        {d.vspeed, s.vspeed},
        {d.Extra().pathPosition, s.Extra().pathPosition},
        {d.Extra().pathPositionPrevious, s.Extra().pathPositionPrevious},
        {d.Extra().pathSpeed, s.Extra().pathSpeed},
        {d.Extra().pathScale, s.Extra().pathScale},
        {d.Extra().pathOrientation, s.Extra().pathOrientation},
        {d.Extra().timelinePosition, s.Extra().timelinePosition},
        {d.Extra().timelineSpeed, s.Extra().timelineSpeed}};
    for (size_t n = 0; n < floats.size(); ++n)
        EXPECT_EQ(floats[n].first, floats[n].second) << "float field " << n;
    const std::vector<std::pair<int64_t, int64_t>> ints = {
        {d.imageBlend, s.imageBlend},
        {d.maskIndex, s.maskIndex},
        {d.preciseMask, s.preciseMask},
        {d.bboxDirty, s.bboxDirty},
        {d.bboxLeft, s.bboxLeft},
        {d.bboxTop, s.bboxTop},
        {d.bboxRight, s.bboxRight},
        {d.bboxBottom, s.bboxBottom},
        {d.visible, s.visible},
        {d.solid, s.solid},
        {d.persistent, s.persistent},
        {d.markedForDeletion, s.markedForDeletion},
        {d.deactivated, s.deactivated},
        {d.Extra().pathIndex, s.Extra().pathIndex},
        {d.Extra().pathEndAction, s.Extra().pathEndAction},
        {d.Extra().timelineIndex, s.Extra().timelineIndex},
        {d.Extra().timelineRunning, s.Extra().timelineRunning},
        {d.Extra().timelineLoop, s.Extra().timelineLoop},
        {d.outsideReported, s.outsideReported}};
    for (size_t n = 0; n < ints.size(); ++n)
        EXPECT_EQ(ints[n].first, ints[n].second) << "whole field " << n;
    EXPECT_EQ(d.Extra().creationCode, s.Extra().creationCode);
    // Not carried.
    EXPECT_EQ(d.stepMade, 0u);
    EXPECT_EQ(d.destroyDone, 0);
    EXPECT_EQ(d.creationDone, 0);
    EXPECT_EQ(d.Extra().pathStartX, 0);
    EXPECT_EQ(d.Extra().pathStartY, 0);
    EXPECT_EQ(d.physicsBody, nullptr);
    EXPECT_EQ(d.Extra().pendingOldObject, nullptr);
}

// A source that never set an alarm, path or timeline still overwrites the copy's own.
TEST_F(InstanceTest, CInstance_CopyFromAPlainInstanceTakesItsDefaults) {
    CInstance s(0, 0, 1, -1, false), d(0, 0, 2, -1, false);
    // The destination's own alarm, path and timeline values must be overwritten by the plain
    // source's defaults of -1 and 0, except pathStartX.
    d.SetAlarm(4, 9);
    d.EditExtra().pathIndex = 2, d.EditExtra().pathSpeed = 3, d.EditExtra().pathStartX = 5;
    d.EditExtra().timelineIndex = 1, d.EditExtra().timelineRunning = 1;
    d.CopyFrom(s, false);
    // Reading a plain source through Extra does not make an extra block for it.
    EXPECT_EQ(s.extra, nullptr); // reading a plain instance makes nothing
    EXPECT_EQ(d.GetAlarm(4), -1);
    EXPECT_EQ(d.Extra().pathIndex, -1);
    EXPECT_EQ(d.Extra().pathSpeed, 0);
    EXPECT_EQ(d.Extra().pathStartX, 5); // the start stays the copy's own
    EXPECT_EQ(d.Extra().timelineIndex, -1);
    EXPECT_EQ(d.Extra().timelineRunning, 0);
}

TEST_F(InstanceTest, CInstance_CopyFromCopiesTheVariableList) {
    CInstance s(0, 0, 1, -1, false), d(0, 0, 2, -1, false);
    // Variable id 100003 with array index -1 holds 12 in the source; after CopyFrom the
    // destination must hold it too.
    ScriptValue v = ScriptValue_MakeReal(12);
    s.variables->SetVar(100003, -1, &v);
    d.CopyFrom(s, false);
    ScriptValue out;
    ASSERT_TRUE(d.variables->GetVar(100003, -1, &out));
    EXPECT_EQ(out.real, 12);
}

TEST_F(InstanceTest, CInstance_ChangeObjectWaitsForTheUpkeep) {
    int from = MakeObject(10, 0), to = MakeObject(-10, -1, kObjectSolid);
    CInstance *first = Add(from), *changed = Add(from), *last = Add(from);
    // The new object's depth, solid flag and sprite apply at once, while the move between object
    // lists and active-list positions is queued; calling twice queues once.
    changed->ChangeObject(to);
    changed->ChangeObject(to); // queued once
    EXPECT_EQ(changed->objectIndex, to);
    EXPECT_EQ(changed->depth, -10);
    EXPECT_EQ(changed->solid, 1);
    EXPECT_EQ(changed->spriteIndex, -1);
    EXPECT_EQ(Instance_ChangeList.size(), 1u);
    EXPECT_EQ(Object_Data(from)->Instances().Count(), 3);
    EXPECT_EQ(Object_Data(to)->Instances().Count(), 0);
    // Before the upkeep the active order is still creation order at depth 10.
    EXPECT_EQ(Ids(), (std::vector<int>{first->id, changed->id, last->id}));

    // The upkeep empties both queues, moves the instance to the new object's list, and files it
    // again at depth -10, ahead of the depth-10 instances.
    Instance_ApplyChanges(active);
    EXPECT_TRUE(Instance_ChangeList.empty());
    EXPECT_TRUE(Instance_DepthList.empty());
    EXPECT_EQ(changed->Extra().pendingOldObject, nullptr);
    EXPECT_EQ(Object_Data(from)->Instances().Count(), 2);
    EXPECT_EQ(Object_Data(to)->Instances().Count(), 1);
    EXPECT_EQ(Ids(), (std::vector<int>{changed->id, first->id, last->id}));
}

// Five generations: the instance joins six lists, more than an instance keeps links for in place.
TEST_F(InstanceTest, CInstance_ParentListsAreLeftOnRemoval) {
    // Builds five objects, each the parent of the next, so the last one has four ancestors.
    std::vector<int> chain{MakeObject(0)};
    for (int n = 0; n < 4; ++n) {
        chain.push_back(MakeObject(0));
        Object_Data(chain.back())->SetParent(Object_Data(chain[chain.size() - 2]));
    }
    int child = chain.back();
    CInstance *i = Add(child);
    CInstance *plain = Add(chain.front());
    // The instance of the last object heads every ancestor's all-instances list, including the
    // first object's.
    for (int object : chain)
        EXPECT_EQ(Object_Data(object)->AllInstances().Head()->value, i) << object;
    // Removing it through the id table with DeleteObject must unlink it from every one of those
    // lists and from the active list, leaving only the plain instance.
    EXPECT_TRUE(Instance_Hash.Delete(i->id, HashFree::DeleteObject));
    for (int object : chain)
        EXPECT_EQ(Object_Data(object)->AllInstances().Count(), object == chain.front() ? 1 : 0) << object;
    EXPECT_EQ(Object_Data(child)->Instances().Count(), 0);
    EXPECT_EQ(Object_Data(chain.front())->Instances().Head()->value, plain);
    EXPECT_EQ(active.count, 1);
}

// --- Physics bodies

TEST_F(InstanceTest, CInstance_CreatePhysicsBody) {
    int object = MakeObject(0, 0);
    ObjectPhysics shape;
    shape.usesPhysics = true;
    shape.shape = 0;
    // Shape 0 with the points (0, 0) and (20, 0) gives a circle whose radius is the distance 20.
    shape.points = {0, 0, 20, 0};
    shape.density = 0.6f;
    // Only the low 16 bits of the collision group survive: 0x12345 becomes 0x2345.
    shape.collisionGroup = 0x12345;
    Object_Data(object)->SetPhysics(shape);

    CInstance circle(0, 0, 1, object, false);
    circle.imageXScale = circle.imageYScale = -2;
    circle.CreatePhysicsBody(kWorld);
    EXPECT_FLOAT_EQ(physics.radius, 4); // 20 x 0.1 x |-2|
    EXPECT_NE(circle.physicsBody, nullptr);
    EXPECT_FLOAT_EQ(physics.settings.density, 0.6f);
    EXPECT_EQ(physics.settings.collisionGroup, 0x2345);

    // Errors are not shown but still recorded, so LastErrorText can be checked.
    Error_ShowErrors = 0;
    CInstance stretched(0, 0, 2, object, false);
    // Unequal axis scales (2 and 1) leave the circle unscaled at 20 x 0.1 = 2, and an error is
    // recorded.
    stretched.imageXScale = 2;
    stretched.CreatePhysicsBody(kWorld);
    EXPECT_FLOAT_EQ(physics.radius, 2); // unscaled
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_THAT(LastErrorText, HasSubstr("should not vary across axes"));

    shape.shape = 2;
    // The triangle (0, 0), (10, 0), (10, 10) scaled by 0.1 and mirrored in x becomes (0, 0), (-1,
    // 0), (-1, 1). The points arrive reversed, first (-1, 1) and last (0, 0), which restores the
    // winding that the mirror flipped.
    shape.points = {0, 0, 10, 0, 10, 10};
    Object_Data(object)->SetPhysics(shape);
    CInstance mirrored(0, 0, 3, object, false);
    mirrored.imageXScale = -1;
    mirrored.CreatePhysicsBody(kWorld);
    ASSERT_EQ(physics.points.size(), 3u);
    EXPECT_FLOAT_EQ(physics.points[0].first, -1); // reversed order
    EXPECT_FLOAT_EQ(physics.points[0].second, 1);
    EXPECT_FLOAT_EQ(physics.points[2].first, 0);

    CInstance noWorld(0, 0, 4, object, false);
    // Without a world no body is built.
    noWorld.CreatePhysicsBody(nullptr);
    EXPECT_EQ(noWorld.physicsBody, nullptr);
    int before = physics.deleted;
    // Remove hands the body to DeleteBody once and clears the pointer.
    circle.Remove();
    EXPECT_EQ(physics.deleted, before + 1);
    EXPECT_EQ(circle.physicsBody, nullptr);
}

// --- The id table and the active list

TEST_F(InstanceTest, CInstanceTable_MatchesAMapThroughGrowthAndRemoval) {
    // 5000 instances with ids 100000, 100003, 100006 and so on; the pool owns them, so the table
    // always deletes with Keep.
    std::vector<std::unique_ptr<CInstance>> pool;
    for (int n = 0; n < 5000; ++n)
        pool.push_back(std::make_unique<CInstance>(0, 0, 100000 + n * 3, -1, false));
    CInstanceTable table;
    std::map<int, CInstance *> model;
    // A fixed seed makes the toggling sequence the same on every run.
    std::mt19937 random(7);
    // Each round toggles one random instance in or out of both the table and the std::map model,
    // passing through growth and removal many times.
    for (int round = 0; round < 20000; ++round) {
        CInstance &i = *pool[random() % pool.size()];
        if (model.count(i.id) != 0) {
            EXPECT_TRUE(table.Delete(i.id, HashFree::Keep));
            model.erase(i.id);
        } else {
            table.Insert(i.id, &i);
            model[i.id] = &i;
        }
    }
    EXPECT_EQ(table.Count(), int32_t(model.size()));
    for (auto &i : pool)
        EXPECT_EQ(table.Find(i->id), model.count(i->id) ? i.get() : nullptr);
    // Deleting an id that was never inserted reports false.
    EXPECT_FALSE(table.Delete(1, HashFree::Keep));
    table.Clear(HashFree::Keep);
}

TEST_F(InstanceTest, CInstanceTable_EqualIdsAreFoundInInsertionOrder) {
    CInstance a(0, 0, 5, -1, false), b(0, 0, 5, -1, false);
    CInstanceTable table;
    table.Insert(5, &a);
    // Two instances share id 5; the loop then inserts about 3000 more ids to force several growths
    // before lookup.
    table.Insert(5, &b);
    for (int id = 6; id < 3000; ++id) // through several growths
        table.Insert(id, &b);
    // Find returns the earlier of two equal ids, and once it is deleted, the later one.
    EXPECT_EQ(table.Find(5), &a);
    table.Delete(5, HashFree::Keep);
    EXPECT_EQ(table.Find(5), &b);
    table.Clear(HashFree::Keep);
}

TEST_F(InstanceTest, ActiveList_Insert) {
    // Depth 10 is filed after depth -5, so c comes first, and a and b keep their creation order.
    int deep = MakeObject(10), shallow = MakeObject(-5);
    CInstance *a = Add(deep), *b = Add(deep);
    CInstance *c = Add(shallow);
    EXPECT_EQ(Ids(), (std::vector<int>{c->id, a->id, b->id}));
    EXPECT_EQ(active.count, 3);
    // A depth change files it again behind the others of its new depth.
    a->depth = -5;
    InstanceList_AddUnique(Instance_DepthList, a);
    Instance_ApplyChanges(active);
    EXPECT_EQ(Ids(), (std::vector<int>{c->id, a->id, b->id}));
    c->depth = 10;
    InstanceList_AddUnique(Instance_DepthList, c);
    Instance_ApplyChanges(active);
    // c at depth 10 goes behind b, which was already at depth 10.
    EXPECT_EQ(Ids(), (std::vector<int>{a->id, b->id, c->id}));
    ActiveList_Remove(active, b);
    ActiveList_Remove(active, b); // not in the list any more: nothing
    EXPECT_EQ(active.count, 2);
    EXPECT_EQ(active.tail, c);
    // b goes back in at depth 10 behind c, because c was filed at that depth earlier.
    ActiveList_Insert(active, b); // behind c, filed earlier at the same depth
    EXPECT_EQ(Ids(), (std::vector<int>{a->id, c->id, b->id}));
}

// The list against the plain rule: before the first instance of a greater filed depth.
TEST_F(InstanceTest, ActiveList_MatchesTheWalkingRule) {
    std::vector<std::unique_ptr<CInstance>> pool;
    for (int n = 0; n < 300; ++n)
        pool.push_back(std::make_unique<CInstance>(0, 0, n, -1, false));
    std::vector<CInstance *> model;
    std::mt19937 random(11);
    // The depths include a duplicate 0, -0.0 (equal to 0) and NaN; since NaN > x is always false,
    // a NaN-filed instance is never picked as a place to insert before.
    const float depths[] = {-1, 0, 0, 3, 7, -0.0f, std::numeric_limits<float>::quiet_NaN()};
    for (int round = 0; round < 4000; ++round) {
        CInstance *i = pool[random() % pool.size()].get();
        auto at = std::find(model.begin(), model.end(), i);
        if (at != model.end()) {
            model.erase(at);
            ActiveList_Remove(active, i);
            continue;
        }
        // The model inserts before the first instance whose filed depth is greater than the new
        // depth, which keeps equal depths in arrival order.
        i->depth = depths[random() % std::size(depths)];
        auto before =
            std::find_if(model.begin(), model.end(), [&](CInstance *o) { return o->filedDepth > i->depth; });
        model.insert(before, i);
        ActiveList_Insert(active, i);
        // The filed depth is set only after ActiveList_Insert, so the insert itself places the
        // instance by its depth.
        i->filedDepth = i->depth;
    }
    std::vector<CInstance *> listed;
    for (CInstance *i = active.head; i != nullptr; i = i->next)
        listed.push_back(i);
    EXPECT_EQ(listed, model);
    EXPECT_EQ(active.count, int32_t(model.size()));
    // After every instance is removed, the list has no head and no depth groups left.
    for (CInstance *i : model)
        ActiveList_Remove(active, i);
    EXPECT_EQ(active.head, nullptr);
    EXPECT_TRUE(active.groups.empty());
}

// --- Variable routing

TEST_F(InstanceTest, Instance_Init_RoutesVariableTargets) {
    int object = MakeObject(0);
    CInstance *a = Add(object), *b = Add(object);
    ScriptValue v = ScriptValue_MakeReal(5);
    // An object as target sets the variable on each of its instances, so b reads 5 as well.
    EXPECT_TRUE(Variable_SetByTarget(object, 100004, -1, &v));
    ScriptValue out;
    ASSERT_TRUE(b->variables->GetVar(100004, -1, &out));
    EXPECT_EQ(out.real, 5);
    v.real = 8;
    Variable_SetByTarget(a->id, 100004, -1, &v);
    // After a gets 8 through its id, reading through kTargetAll gives 8, the value on a.
    ASSERT_TRUE(Variable_GetByTarget(kTargetAll, 100004, -1, &out));
    EXPECT_EQ(out.real, 8);
    // Once a is marked for deletion, an object target reads 5 from b, and a's own id no longer
    // resolves.
    a->markedForDeletion = 1;
    ASSERT_TRUE(Variable_GetByTarget(object, 100004, -1, &out));
    EXPECT_EQ(out.real, 5);
    EXPECT_FALSE(Variable_GetByTarget(a->id, 100004, -1, &out));
}

// with chooses from the runner's lists: an object's own and descendants' instances, then the
// changed instances now of that object; never one marked for deletion or deactivated.
TEST_F(InstanceTest, VM_WithCollect_TakesTheRunnersLists) {
    int parent = MakeObject(0), child = MakeObject(0), elsewhere = MakeObject(0);
    Object_Data(child)->SetParent(Object_Data(parent));
    // Among these, dead is marked for deletion and off is deactivated, so with must skip both.
    CInstance *own = Add(parent), *first = Add(child), *dead = Add(child), *off = Add(parent);
    CInstance *second = Add(child), *changed = Add(elsewhere);
    dead->markedForDeletion = 1;
    off->deactivated = 1;
    // The instance changed to parent comes after the object's own and descendants' instances in
    // the collected order.
    changed->ChangeObject(parent);

    std::vector<CInstance *> found;
    VM_WithCollect(parent, true, found);
    EXPECT_EQ(found, (std::vector<CInstance *>{own, first, second, changed}));
    found.clear();
    VM_WithCollect(child, true, found);
    EXPECT_EQ(found, (std::vector<CInstance *>{first, second}));
    found.clear();
    // For -3 the result here equals every live instance, in the same order as for parent.
    VM_WithCollect(-3, true, found);
    EXPECT_EQ(found, (std::vector<CInstance *>{own, first, second, changed}));
    found.clear();
    // An object index with no object collects nothing.
    VM_WithCollect(99, true, found);
    EXPECT_TRUE(found.empty());

    // VM_WithFindInstance resolves ids through the same filter, turning away deleted, deactivated
    // and unknown ids.
    EXPECT_EQ(VM_WithFindInstance(first->id), first);
    EXPECT_EQ(VM_WithFindInstance(dead->id), nullptr);
    EXPECT_EQ(VM_WithFindInstance(off->id), nullptr);
    EXPECT_EQ(VM_WithFindInstance(999999), nullptr);
}

} // namespace

// --- Saved games

namespace {

// Adds the variable system for saved games; TearDown shuts it down after the base teardown has
// run.
class InstanceSaveTest : public InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Variable_Init();
    }
    void TearDown() override {
        InstanceTest::TearDown();
        Variable_Shutdown();
    }
};

TEST_F(InstanceSaveTest, CInstance_WriteSavedReadsBackWithSlots) {
    // Three slots, so slot 2 can carry a string through the save.
    Instance_SlotCount = 3;
    int object = MakeObject(4, 0);
    CInstance source(12.5f, 7, 100009, object, true);
    source.SetImageXScale(-1);
    source.SetSpeed(2);
    source.SetDirection(45);
    source.EditExtra().alarm[11] = 9;
    source.EditExtra().pathStartX = 3;
    source.EditExtra().timelineLoop = 1;
    ScriptValue_SetString(source.slots[2], "kept");
    // A growing buffer that starts at 16 bytes, so writing has to extend it.
    IBuffer buffer(16, kBufferGrow, 1);
    ASSERT_TRUE(source.WriteSaved(buffer));
    // Word 28 on is the box, as left, right, top, bottom.
    buffer.Seek(kSeekStart, 4 * 27);
    ScriptValue word;
    buffer.Read(kBufferS32, word);
    EXPECT_EQ(word.real, source.bboxLeft);
    buffer.Read(kBufferS32, word);
    EXPECT_EQ(word.real, source.bboxRight);

    buffer.Seek(kSeekStart, 0);
    CInstance read(0, 0, 0, 0, false);
    // Reading back links the instance to its object, giving that object two instances.
    ASSERT_TRUE(read.ReadSaved(buffer));
    EXPECT_EQ(read.id, 100009);
    EXPECT_EQ(read.object, Object_Data(object));
    EXPECT_EQ(Object_Data(object)->Instances().Count(), 2); // linked: not deactivated
    EXPECT_EQ(read.x, 12.5f);
    EXPECT_EQ(read.imageXScale, -1);
    EXPECT_EQ(read.direction, 45);
    EXPECT_EQ(read.hspeed, source.hspeed);
    EXPECT_EQ(read.bboxLeft, source.bboxLeft);
    EXPECT_EQ(read.Extra().alarm[11], 9);
    EXPECT_EQ(read.Extra().pathStartX, 3);
    EXPECT_EQ(read.Extra().timelineLoop, 1);
    EXPECT_EQ(std::string(ScriptValue_Chars(read.slots[2])), "kept");

    // Cut anywhere, the read fails instead of running past the end.
    int32_t whole = 0;
    {
        IBuffer again(16, kBufferGrow, 1);
        source.WriteSaved(again);
        whole = again.Position();
    }
    // Every cut, from an empty buffer to one byte short, must make ReadSaved fail.
    for (int32_t cut : {0, 5, 40, whole - 1}) {
        IBuffer again(16, kBufferGrow, 1);
        source.WriteSaved(again);
        again.Resize(cut);
        again.Seek(kSeekStart, 0);
        CInstance partial(0, 0, 0, 0, false);
        EXPECT_FALSE(partial.ReadSaved(again)) << cut;
    }
}

TEST_F(InstanceSaveTest, CInstance_ReadSavedWithAnotherSlotCountWarnsAndKeepsInStep) {
    Instance_SlotCount = 3;
    CInstance three(0, 0, 1, -1, false);
    three.slots[2] = ScriptValue_MakeReal(5);
    IBuffer buffer(16, kBufferGrow, 1);
    three.WriteSaved(buffer);
    // Two records back to back, so the second read shows whether the first one left the buffer in
    // the right place.
    three.WriteSaved(buffer);
    buffer.Seek(kSeekStart, 0);
    // Reading with two slots where three were written must skip the extra value and still succeed.
    Instance_SlotCount = 2;
    CInstance two(0, 0, 0, 0, false), next(0, 0, 0, 0, false);
    EXPECT_TRUE(two.ReadSaved(buffer));
    EXPECT_TRUE(next.ReadSaved(buffer)); // the third value was read past, not left in the way
    // The second record reads id 1, which is only possible if the third slot value was consumed.
    EXPECT_EQ(next.id, 1);
}

TEST_F(InstanceSaveTest, CInstance_WriteSavedCarriesTheVariableList) {
    CInstance source(0, 0, 5, -1, false);
    // A named user variable, so the variable list and not the slots carries the value through the
    // save.
    int id = Variable_FindOrAddUser("hp");
    ScriptValue v = ScriptValue_MakeReal(42);
    source.variables->SetVar(id, -1, &v);
    // The deactivated flag is saved and restored along with the variable list.
    source.deactivated = 1;
    IBuffer buffer(16, kBufferGrow, 1);
    ASSERT_TRUE(source.WriteSaved(buffer));
    buffer.Seek(kSeekStart, 0);
    CInstance read(0, 0, 0, 0, false);
    ASSERT_TRUE(read.ReadSaved(buffer));
    EXPECT_EQ(read.deactivated, 1);
    ScriptValue out;
    ASSERT_TRUE(read.variables->GetVar(id, -1, &out));
    EXPECT_EQ(out.real, 42);
}

} // namespace
