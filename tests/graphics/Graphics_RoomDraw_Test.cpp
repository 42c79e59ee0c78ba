// Room drawing per view on the offscreen device, read back and compared with committed images
// (GRAPHICS_UPDATE_IMAGES=1 rewrites them), and the order in which tiles, instances and particle
// systems are drawn. Sprites are drawn by a stand-in that fills the sprite's 8 x 8 square with
// one colour through the batcher.
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "FrameImage.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 32;
constexpr uint32_t kSpriteColours[] = {0xFFE02020, 0xFF20E020, 0xFF2020E0, 0xFFE0E020};

struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};

void FillSquare(int sprite, int, float x, float y) {
    auto *v = static_cast<Vertex16 *>(Graphics_AllocVerts(4, nullptr, 16, 6));
    if (!v)
        return;
    uint32_t c = kSpriteColours[sprite & 3];
    float x1 = x + 8, y1 = y + 8;
    v[0] = {x, y, 0, c};
    v[1] = {x1, y, 0, c};
    v[2] = {x, y1, 0, c};
    v[3] = v[1];
    v[4] = {x1, y1, 0, c};
    v[5] = v[2];
}

// A room of the given size with empty objects 0..3 whose sprite is their index.
struct RoomFixture {
    std::unique_ptr<CRoom> room = std::make_unique<CRoom>();
    RoomDrawHooks savedHooks = RoomDraw_Hooks;

    RoomFixture(int width, int height) {
        Object_Init();
        Instance_Init();
        for (int i = 0; i < 4; i++) {
            Object_Add();
            Object_Data(i)->SetSpriteIndex(i);
        }
        room->width = width;
        room->height = height;
        room->colour = 0x402010; // script colour: dark blue
        Run_Room = room.get();
        Instance_SetActiveList(&room->active);
        Window_Reset();
        RoomDraw_Hooks = RoomDrawHooks();
        RoomDraw_Hooks.spriteExists = [](int sprite) { return sprite >= 0 && sprite < 4; };
        RoomDraw_Hooks.drawSpriteSimple = FillSquare;
    }
    ~RoomFixture() {
        Instance_SetActiveList(nullptr);
        Run_Room = nullptr;
        room.reset();
        Instance_Shutdown();
        Object_Free();
        RoomDraw_Hooks = savedHooks;
        Window_Reset();
    }
    CInstance *Add(float x, float y, int object, float depth = 0) {
        Object_Data(object)->SetDepth(static_cast<int>(depth));
        return room->AddInstance(x, y, object);
    }
    void SetView(int index, int vx, int vy, int vw, int vh, int px, int py, int pw, int ph) {
        RoomView &v = room->views[index];
        v.visible = true;
        v.xview = vx, v.yview = vy, v.wview = vw, v.hview = vh;
        v.xport = px, v.yport = py, v.wport = pw, v.hport = ph;
    }
};

struct DeviceFixture : ::testing::Test {
    OffscreenDevice screen;
    LogCapture log;

    void SetUp() override {
        screen.Start("room", kWidth, kHeight, OffscreenDevice::Frame);
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    void TearDown() override { screen.Stop(); }
    static std::vector<uint32_t> Target() { return Fixture_ReadTarget(kWidth, kHeight); }
};

constexpr uint32_t kRoomColour = 0xFF102040; // the room's colour as ARGB

using Room_Draw_Views = DeviceFixture;

// Two views side by side, each showing its own part of the room; a sprite that crosses the
// edge of the left port is cut there and does not spill into the right one.
TEST_F(Room_Draw_Views, SplitScreenDrawsEachViewIntoItsPort) {
    RoomFixture f(128, 32);
    f.room->viewsEnabled = true;
    f.SetView(0, 0, 0, 32, 32, 0, 0, 32, 32);
    f.SetView(1, 64, 0, 32, 32, 32, 0, 32, 32);
    f.Add(4, 4, 0);   // left view only
    f.Add(70, 10, 1); // right view only, at window x 38
    f.Add(28, 20, 2); // straddles the left port's right edge
    Room_Draw();
    Graphics_BatchFlush();
    std::vector<uint32_t> target = Target();
    Fixture_ExpectImage("room_split_screen", kWidth, kHeight, target);
    auto at = [&](int x, int y) { return target[static_cast<size_t>(y) * kWidth + x]; };
    EXPECT_EQ(at(5, 5), kSpriteColours[0]);
    EXPECT_EQ(at(39, 11), kSpriteColours[1]);
    EXPECT_EQ(at(30, 21), kSpriteColours[2]);
    EXPECT_EQ(at(33, 21), kRoomColour); // the cut-off part of the blue square
    EXPECT_EQ(at(60, 2), kRoomColour);
    EXPECT_EQ(RoomDraw_ViewCurrent(), 0);
    EXPECT_EQ(Window_State().activeViews, 2);
}

// A view following an instance across a room four times the window's width: it keeps the
// instance inside its borders, then stops at the room's edge.
TEST_F(Room_Draw_Views, ViewFollowsAnInstanceAcrossALargerRoom) {
    RoomFixture f(256, 64);
    f.room->viewsEnabled = true;
    f.SetView(0, 0, 0, 64, 32, 0, 0, 64, 32);
    RoomView &v = f.room->views[0];
    v.hborder = 16;
    v.vborder = 8;
    v.objectFollowed = 1;
    f.Add(20, 20, 0);
    CInstance *player = f.Add(150, 40, 1);
    Room_Draw();
    Graphics_BatchFlush();
    EXPECT_EQ(v.xview, 102); // 150 + 16 - 64
    EXPECT_EQ(v.yview, 16);  // 40 + 8 - 32
    std::vector<uint32_t> target = Target();
    Fixture_ExpectImage("room_view_follow", kWidth, kHeight, target);
    EXPECT_EQ(target[static_cast<size_t>(24 + 1) * kWidth + 48 + 1], kSpriteColours[1]);

    player->SetPosition(250, 60);
    Room_Draw();
    EXPECT_EQ(v.xview, 192); // clamped to the room
    EXPECT_EQ(v.yview, 32);
}

struct FollowCase {
    const char *name;
    int viewX, viewWidth, border, speed, roomWidth, target, expected;
};

class Room_UpdateViews_Follow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(Room_UpdateViews_Follow, MovesTheViewAsTheBordersAndSpeedSay) {
    const FollowCase &k = GetParam();
    RoomFixture f(k.roomWidth, 100);
    f.room->viewsEnabled = true;
    f.SetView(0, k.viewX, 0, k.viewWidth, 100, 0, 0, 64, 32);
    RoomView &v = f.room->views[0];
    v.hborder = k.border;
    v.vborder = 0;
    v.hspeed = k.speed;
    v.objectFollowed = 0;
    f.Add(static_cast<float>(k.target), 50, 0);
    Room_UpdateViews();
    EXPECT_EQ(v.xview, k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Room_UpdateViews_Follow,
    ::testing::Values(FollowCase{"InsideTheBorders", 100, 100, 20, -1, 1000, 150, 100},
                      FollowCase{"PastTheLeftBorder", 100, 100, 20, -1, 1000, 110, 90},
                      FollowCase{"BorderOfHalfTheWidthCentres", 100, 100, 50, -1, 1000, 300, 250},
                      FollowCase{"ClampedAtZero", 100, 100, 20, -1, 1000, 5, 0},
                      FollowCase{"ViewWiderThanTheRoomGoesNegative", 0, 300, 20, -1, 200, 100, -100},
                      FollowCase{"SpeedLimited", 100, 100, 20, 7, 1000, 400, 107},
                      FollowCase{"SpeedZeroHolds", 100, 100, 20, 0, 1000, 400, 100}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Room_UpdateViews, AFollowedObjectWithOnlyDeactivatedInstancesDoesNotMove) {
    RoomFixture f(1000, 100);
    f.room->viewsEnabled = true;
    f.SetView(0, 100, 0, 100, 100, 0, 0, 64, 32);
    f.room->views[0].objectFollowed = 0;
    f.Add(900, 50, 0)->deactivated = 1;
    Room_UpdateViews();
    EXPECT_EQ(f.room->views[0].xview, 100);
}

// The draw order is recorded by the stand-in drawers.
std::string g_order;

TEST(Room_DrawTilesInstances, MergesByDepthInstancesThenParticlesThenTiles) {
    RoomFixture f(64, 64);
    g_order.clear();
    RoomDraw_Hooks.drawSpriteSimple = [](int sprite, int, float, float) {
        g_order += "I" + std::to_string(sprite);
    };
    RoomDraw_Hooks.backgroundExists = [](int) { return true; };
    RoomDraw_Hooks.drawBackgroundPart = [](int background, int, int, int, int, float, float, float, float,
                                           uint32_t, float) { g_order += "T" + std::to_string(background); };
    // Particle systems at depths 10 and 0.
    RoomDraw_Hooks.particleTopDepth = [] { return 10.0f; };
    RoomDraw_Hooks.particleNextDepth = [](float d) { return d > 5 ? 0.0f : -1e9f; };
    RoomDraw_Hooks.particleDrawAtDepth = [](float d) {
        g_order += "P" + std::to_string(static_cast<int>(d));
    };
    f.Add(0, 0, 0, 0);
    f.Add(0, 0, 1, 0);  // same depth, later in the list: drawn first
    f.Add(0, 0, 2, 20); // deepest instance
    RoomTile tile;
    tile.depth = 20; // after the instance of equal depth
    tile.background = 7;
    f.room->tiles.push_back(tile);
    tile.depth = 0;
    tile.background = 8;
    f.room->tiles.push_back(tile);
    tile.visible = false;
    tile.background = 9;
    f.room->tiles.push_back(tile);
    Room_DrawTilesInstances({0, 0, 64, 64});
    EXPECT_EQ(g_order, "I2T7P10I1I0P0T8");
}

TEST(Room_DrawInstancesParticles, DrawsSystemsBetweenInstancesAndAfterTheLast) {
    RoomFixture f(64, 64);
    g_order.clear();
    RoomDraw_Hooks.drawSpriteSimple = [](int sprite, int, float, float) {
        g_order += "I" + std::to_string(sprite);
    };
    RoomDraw_Hooks.particleTopDepth = [] { return 10.0f; };
    RoomDraw_Hooks.particleNextDepth = [](float d) { return d > 5 ? -50.0f : -1e9f; };
    RoomDraw_Hooks.particleDrawAtDepth = [](float d) {
        g_order += "P" + std::to_string(static_cast<int>(d));
    };
    f.Add(0, 0, 0, 10);
    f.Add(0, 0, 1, 0);
    Room_DrawRect({0, 0, 64, 64}); // no tiles, instances and systems: the instance-and-particle drawer
    EXPECT_EQ(g_order, "I0P10I1P-50");
}

TEST(Room_DrawTilesInstances, WithoutInstancesOrTilesStillDrawsParticleSystems) {
    RoomFixture f(64, 64);
    g_order.clear();
    RoomDraw_Hooks.particleTopDepth = [] { return 3.0f; };
    RoomDraw_Hooks.particleNextDepth = [](float) { return -1e9f; };
    RoomDraw_Hooks.particleDrawAtDepth = [](float d) {
        g_order += "P" + std::to_string(static_cast<int>(d));
    };
    Room_DrawRect({0, 0, 64, 64});
    EXPECT_EQ(g_order, "P3");
}

TEST(Room_DrawInstances, SkipsInvisibleDeletedAndDeactivatedAndRoundsNothing) {
    RoomFixture f(64, 64);
    g_order.clear();
    RoomDraw_Hooks.drawSpriteSimple = [](int sprite, int frame, float, float) {
        g_order += "I" + std::to_string(sprite) + "f" + std::to_string(frame);
    };
    RoomDraw_Hooks.drawSprite = [](int sprite, int, float, float, float, float, float, uint32_t, float) {
        g_order += "X" + std::to_string(sprite);
    };
    f.Add(0, 0, 0)->imageIndex = 2.75f; // the plain drawer takes the whole part
    f.Add(0, 0, 1)->visible = 0;
    f.Add(0, 0, 2)->markedForDeletion = 1;
    f.Add(0, 0, 3)->imageXScale = 2; // the full drawer
    Room_DrawInstances();
    EXPECT_EQ(g_order, "X3I0f2");
}

} // namespace
