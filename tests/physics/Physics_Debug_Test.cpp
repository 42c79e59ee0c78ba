// The debug views drawn on the offscreen device, read back and compared with committed images
// (GRAPHICS_UPDATE_IMAGES=1 rewrites them; look at them before committing).
#include "PhysicsFixture.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Physics/Physics_Debug.h"
#include "Files/Physics/Physics_Joint.h"
#include "Host/Host_Window.h"
#include "graphics/FrameImage.h"
#include "graphics/OffscreenDevice.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr uint32_t kBackground = 0xFF000000;

class PhysicsDebugDraw : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        screen.Start("physics", kWidth, kHeight);
        if (IsSkipped() || HasFatalFailure())
            return;
        Draw_SetColour(0xFFFFFF);
        object = MakeObject();
    }
    void TearDown() override {
        screen.Stop();
        Draw_SetColour(0xFFFFFF);
        ClearError();
        PhysicsTest::TearDown();
    }

    // An instance at (x, y) pixels with the fixture bound.
    CInstance *Body(float x, float y, CPhysicsFixture *fixture) {
        CInstance *instance = MakeInstance(x, y, object);
        EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), 0);
        return instance;
    }
    CPhysicsFixture *Fixture(float density) {
        CPhysicsFixture *fixture = Physics_CreateFixture();
        fixture->SetDensity(density);
        return fixture;
    }
    std::vector<uint32_t> Draw(const std::function<void()> &draw) {
        Graphics_Clear(kBackground, 1, 0, 1);
        draw();
        Graphics_BatchFlush();
        return Fixture_ReadTarget(kWidth, kHeight);
    }
    static int Count(const std::vector<uint32_t> &argb, uint32_t colour) {
        int n = 0;
        for (uint32_t c : argb)
            n += c == colour ? 1 : 0;
        return n;
    }

    // Every shape kind and every joint kind, at 0.1 metres per pixel.
    void Scene() {
        CPhysicsFixture *circle = Fixture(1);
        circle->SetCircleShape(0.6f);
        CPhysicsFixture *triangle = Fixture(1);
        triangle->SetPolygonShape();
        triangle->AddPoint(-0.6f, 0.5f);
        triangle->AddPoint(0, -0.6f);
        triangle->AddPoint(0.6f, 0.5f);
        CPhysicsFixture *box = Fixture(0);
        box->SetBoxShape(0.5f, 0.4f);
        box->kinematic = true;
        CPhysicsFixture *ground = Fixture(0);
        ground->SetBoxShape(4.0f, 0.3f);
        CPhysicsFixture *edge = Fixture(0);
        edge->SetEdgeShape(-2, 0, 2, 0);

        a = Body(14, 16, circle);
        b = Body(40, 16, triangle);
        c = Body(70, 16, box);
        floor = Body(48, 56, ground);
        line = Body(48, 42, edge);
        CPhysicsObject *pa = a->physicsBody, *pb = b->physicsBody, *pc = c->physicsBody,
                       *pf = floor->physicsBody;
        ASSERT_GT(world->CreateDistanceJoint(pa, pb, b2Vec2(1.4f, 1.6f), b2Vec2(4, 1.6f), false), 0);
        int revolute =
            world->CreateRevoluteJoint(pc, pb, b2Vec2(5.5f, 2.4f), 0, 0, false, 0, 0, false, false);
        int prismatic =
            world->CreatePrismaticJoint(pf, pa, b2Vec2(2, 3), b2Vec2(0, 1), 0, 0, false, 0, 0, false, false);
        ASSERT_GT(world->CreatePulleyJoint(pa, pf, b2Vec2(1.4f, 0.4f), b2Vec2(8.8f, 0.4f), b2Vec2(0, 0),
                                           b2Vec2(4, -0.3f), 1, 0, 0, false),
                  0);
        ASSERT_GT(
            world->CreateGearJoint(pb, pa, Physics_FindJoint(revolute), Physics_FindJoint(prismatic), 1), 0);
    }

    OffscreenDevice screen;
    int object = -1;
    CInstance *a = nullptr, *b = nullptr, *c = nullptr, *floor = nullptr, *line = nullptr;
};

TEST_F(PhysicsDebugDraw, CPhysicsWorld_DrawDebug_EveryShapeAndJoint) {
    Scene();
    // shapes | joints | centres of mass | bounding boxes | obb | core shapes | pairs
    std::vector<uint32_t> all = Draw([this] { world->DrawDebug(0x7F); });
    Fixture_ExpectImage("debug_world", kWidth, kHeight, all);
    // Bounding boxes are the Box2D colour (0.9, 0.3, 0.9).
    EXPECT_GT(Count(all, 0xFFE64CE6), 0);
    // The centre-of-mass frames: the x axis red, the y axis blue; blue is the colour left set.
    EXPECT_GT(Count(all, 0xFFFF0000), 0);
    EXPECT_GT(Count(all, 0xFF0000FF), 0);
    EXPECT_EQ(g_DrawColour, 0xFF0000FFu);

    std::vector<uint32_t> shapes = Draw([this] { world->DrawDebug(1 | 4); });
    EXPECT_EQ(Count(shapes, 0xFFE64CE6), 0); // no bounding boxes
    EXPECT_GT(Count(shapes, 0xFFFF0000), 0);
    // Only the flags Box2D has a meaning for draw anything.
    std::vector<uint32_t> none = Draw([this] { world->DrawDebug(16 | 32); });
    EXPECT_EQ(Count(none, kBackground), kWidth * kHeight);
    EXPECT_EQ(g_DrawColour, 0xFF0000FFu); // untouched
}

TEST_F(PhysicsDebugDraw, CPhysicsObject_DrawDebug_OwnFixturesAndJoints) {
    Scene();
    Draw_SetColour(0x00FFFF); // yellow
    std::vector<uint32_t> own = Draw([this] {
        for (CInstance *instance : {a, b, c, floor, line})
            instance->physicsBody->DrawDebug(10);
    });
    Fixture_ExpectImage("debug_instances", kWidth, kHeight, own);
    for (uint32_t pixel : own)
        ASSERT_TRUE(pixel == kBackground || pixel == 0xFFFFFF00u) << std::hex << pixel;
    // The edge, which the world view leaves out, is drawn here.
    EXPECT_EQ(own[size_t(42 * kWidth + 48 + 1)], 0xFFFFFF00u);
}

TEST_F(PhysicsDebugDraw, Physics_DebugColour_FullComponentsAre255) {
    EXPECT_EQ(Physics_DebugColour(b2Color(1, 0, 0)), 0x0000FFu);
    EXPECT_EQ(Physics_DebugColour(b2Color(0.9f, 0.7f, 0.7f)), 0xB3B3E6u); // x 256, truncated
    EXPECT_EQ(Physics_DebugColour(b2Color(0.5f, 1.5f, -1)), 0x00FF80u);
    CPhysicsDebugRender render(world.get());
    b2Vec2 two[2] = {b2Vec2(0, 0), b2Vec2(1, 1)};
    std::vector<uint32_t> target = Draw([&] { render.DrawSolidPolygon(two, 2, b2Color(1, 1, 1)); });
    EXPECT_EQ(Count(target, kBackground), kWidth * kHeight); // fewer than 3 points: nothing
    EXPECT_EQ(g_DrawColour, 0xFFFFFFFFu);                    // but the colour is set
}

} // namespace
