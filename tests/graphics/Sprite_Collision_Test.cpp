// Masks built from frames and the precise tests, on sprites made from pixels (no device: their
// textures are simply not made).
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Object/Object_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rows of '#' (opaque) and '.' (clear) as blue, green, red, alpha bytes.
std::vector<uint8_t> Pixels(const std::vector<std::string> &rows) {
    std::vector<uint8_t> out;
    for (const std::string &row : rows)
        for (char c : row)
            out.insert(out.end(), {0x20, 0x40, 0x60, uint8_t(c == '#' ? 0xFF : 0)});
    return out;
}

std::unique_ptr<CSprite> Make(const std::vector<std::string> &rows, int frames = 1, int xorigin = 0,
                              int yorigin = 0) {
    auto sprite = std::make_unique<CSprite>();
    std::vector<uint8_t> pixels = Pixels(rows);
    sprite->LoadFromPixels(pixels.data(), int(rows[0].size()), int(rows.size()), frames, true, true, false,
                           xorigin, yorigin, true);
    return sprite;
}

CSprite::Placement At(const CSprite &s, int x, int y, float xscale = 1, float yscale = 1, float angle = 0,
                      int frame = 0) {
    // The box as the instance code would make it for an unturned placement.
    const int left = x + int((s.bboxLeft - s.xorigin) * xscale),
              right = x + int((s.bboxRight + 1 - s.xorigin) * xscale) - 1;
    const int top = y + int((s.bboxTop - s.yorigin) * yscale),
              bottom = y + int((s.bboxBottom + 1 - s.yorigin) * yscale) - 1;
    return {frame, {left, top, right, bottom}, x, y, xscale, yscale, angle};
}

struct SpriteCollision : ::testing::Test {
    void SetUp() override { Console_SetQuiet(true); }
    void TearDown() override { Console_SetQuiet(false); }
};

TEST_F(SpriteCollision, MasksComeFromAlphaAndTheBoxFromTheOpaqueExtent) {
    auto s = Make({"....", ".##.", ".#..", "...."});
    EXPECT_EQ(s->frames, 1);
    EXPECT_EQ((std::array{s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom}), (std::array{1, 1, 2, 2}));
    ASSERT_TRUE(s->masksPresent);
    EXPECT_EQ(s->masks[0], (SpriteMask{0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    // Not precise: no masks.
    s->SetPrecise(false);
    EXPECT_FALSE(s->masksPresent);
}

TEST_F(SpriteCollision, SpritesMeetOnlyWhereBothMasksAreSolid) {
    auto a = Make({"##..", "##..", "....", "...."});
    auto b = Make({"....", "....", "..##", "..##"});
    // Boxes set to the whole frame so they overlap in empty pixels too.
    a->SetBBoxMode(1);
    b->SetBBoxMode(1);
    EXPECT_FALSE(a->CollideSprite(At(*a, 10, 10), *b, At(*b, 11, 11)));
    EXPECT_TRUE(a->CollideSprite(At(*a, 10, 10), *b, At(*b, 9, 9)));
    // Without masks, sprite 2 counts as solid wherever it lies.
    b->SetPrecise(false);
    EXPECT_TRUE(a->CollideSprite(At(*a, 10, 10), *b, At(*b, 11, 11)));
}

TEST_F(SpriteCollision, ScaledPlacementsTruncateForSpritesAndFloorForPoints) {
    // Solid only in column 1 (the origin is column 0).
    auto s = Make({".#..", ".#..", ".#..", ".#.."});
    s->SetBBoxMode(1);
    auto dot = Make({"#"});
    dot->SetBBoxMode(1);
    // Two to the right at x scale 2 maps to column trunc(1.0) = 1: solid.
    CSprite::Placement placed = At(*s, 0, 0, 2, 1);
    EXPECT_TRUE(s->CollideSprite(placed, *dot, At(*dot, 2, 1)));
    // One to the right maps to column trunc(0.5) = 0: clear.
    EXPECT_FALSE(s->CollideSprite(placed, *dot, At(*dot, 1, 1)));
    // A point three to the right maps to floor(1.5) = 1; one to the right to floor(0.5) = 0.
    EXPECT_TRUE(s->CollidePoint(placed, 3, 1));
    EXPECT_FALSE(s->CollidePoint(placed, 1, 1));
    EXPECT_FALSE(s->CollidePoint(placed, 100, 1)); // outside the frame
    // Turned 45 degrees: (2, 0) maps to (1, 1) and (3, 1) to (1, 2); (1, 0) to (0, 0).
    const CSprite::Placement turned{0, {-10, -10, 10, 10}, 0, 0, 1, 1, 45};
    EXPECT_TRUE(s->CollidePoint(turned, 2, 0));
    EXPECT_TRUE(s->CollidePoint(turned, 3, 1));
    EXPECT_FALSE(s->CollidePoint(turned, 1, 0));
    EXPECT_FALSE(s->CollidePoint(turned, 0, 2));
}

TEST_F(SpriteCollision, ShapesAndLines) {
    auto s = Make({"....", ".##.", ".##.", "...."});
    s->SetBBoxMode(1);
    const CSprite::Placement p = At(*s, 0, 0);
    EXPECT_TRUE(s->CollideRectangle(p, 2, 2, 5, 5));
    EXPECT_FALSE(s->CollideRectangle(p, 3, 0, 5, 5));
    EXPECT_TRUE(s->CollideEllipse(p, 0, 0, 4, 4));
    EXPECT_FALSE(s->CollideEllipse(p, 2, -2, 6, 0)); // its box meets the frame only in clear pixels
    // A horizontal line either way round, a diagonal, and a steep line beside the solid block.
    EXPECT_TRUE(s->CollideLine(p, 0, 1, 3, 1));
    EXPECT_TRUE(s->CollideLine(p, 3, 1, 0, 1));
    EXPECT_FALSE(s->CollideLine(p, 0, 0, 3, 0));
    EXPECT_TRUE(s->CollideLine(p, 0, 0, 3, 3));
    EXPECT_FALSE(s->CollideLine(p, 3, 0, 3.5f, 3));
    // A sprite without masks answers true for any shape; one without frames false.
    s->SetPrecise(false);
    EXPECT_TRUE(s->CollidePoint(p, 0, 0));
    CSprite none;
    EXPECT_FALSE(none.CollidePoint(p, 0, 0));
}

TEST_F(SpriteCollision, CollisionMaskKinds) {
    auto s = Make({"#....", ".....", ".....", "....#", "....."}, 1);
    // Rectangle over a manual box.
    s->SetCollisionMask(true, 2, 1, 1, 2, 3, 1, 0);
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxMode, 0); // the sprite's own mode is kept
    EXPECT_EQ(s->masks[0][1 * 5 + 1], 1);
    EXPECT_EQ(s->masks[0][3 * 5 + 2], 1);
    EXPECT_EQ(s->masks[0][0], 0);
    // Ellipse over a one-pixel-wide box: rx = 0.5, its column solid where |dy / ry| < 1.
    s->SetCollisionMask(true, 2, 2, 0, 2, 4, 2, 0);
    for (int y = 0; y < 5; y++)
        EXPECT_EQ(s->masks[0][size_t(y * 5 + 2)], 1) << y;
    EXPECT_EQ(s->masks[0][2 * 5 + 1], 0);
    // Diamond over the whole frame: the centre and its four neighbours, not the corners.
    s->SetCollisionMask(true, 1, 0, 0, 0, 0, 3, 0);
    EXPECT_EQ(s->masks[0][2 * 5 + 2], 1);
    EXPECT_EQ(s->masks[0][0], 0);
    // Precise: alpha above the tolerance.
    s->SetCollisionMask(true, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(s->masks[0][0], 1);
    EXPECT_EQ(s->masks[0][1], 0);
    s->SetCollisionMask(true, 0, 0, 0, 0, 0, 0, -1); // compared unsigned: above every alpha
    EXPECT_EQ(s->masks[0][0], 0);
}

TEST_F(SpriteCollision, SharedMasksAddFrameZero) {
    // Two frames side by side: a dot top-left, then a dot bottom-right.
    auto s = Make({"#...", "....", "....", "...#"}, 2);
    ASSERT_EQ(s->frames, 2);
    ASSERT_EQ(s->width, 2);
    s->SetCollisionMask(false, 1, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(s->masks.size(), 2u);
    EXPECT_EQ(s->masks[0], (SpriteMask{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s->masks[1], (SpriteMask{1, 0, 0, 0, 0, 0, 0, 1}));
}

// The instance side sees sprites through the services.
TEST_F(SpriteCollision, ServicesAnswerForTheList) {
    Sprite_InstallServices();
    const int index = Sprite_AddNew();
    std::vector<uint8_t> pixels = Pixels({"##", "#."});
    Sprite_Data(index)->LoadFromPixels(pixels.data(), 2, 2, 1, true, true, false, 1, 0, true);
    SpriteInfo info;
    ASSERT_TRUE(Instance_Sprites().GetSprite(index, info));
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.xorigin, 1);
    EXPECT_TRUE(info.precise);
    EXPECT_FALSE(Instance_Sprites().GetSprite(index + 1, info));
    const PlacedSprite placed{index, 0, {-1, 0, 0, 1}, 0, 0, 1, 1, 0};
    EXPECT_TRUE(Instance_Sprites().CollidePoint(placed, -1, 1));
    EXPECT_FALSE(Instance_Sprites().CollidePoint(placed, 0, 1));
    Instance_SetSpriteServices(nullptr);
    Sprite_Clear();
}

// Instances collide through their sprites' masks once the services are installed.
TEST_F(SpriteCollision, InstancesCollideThroughTheirMasks) {
    Object_Init();
    Instance_Init();
    Sprite_InstallServices();
    const int ring = Sprite_AddNew();
    std::vector<uint8_t> pixels = Pixels({"####", "#..#", "#..#", "####"});
    Sprite_Data(ring)->LoadFromPixels(pixels.data(), 4, 4, 1, true, true, false, 0, 0, true);
    const int dot = Sprite_AddNew();
    pixels = Pixels({"#"});
    Sprite_Data(dot)->LoadFromPixels(pixels.data(), 1, 1, 1, true, true, false, 0, 0, true);
    {
        CInstance a(10, 10, 100001, -1, false);
        a.SetSprite(ring);
        CInstance b(11, 11, 100002, -1, false);
        b.SetSprite(dot);
        EXPECT_TRUE(a.CollisionPoint(10, 10, true));
        EXPECT_FALSE(a.CollisionPoint(11, 11, true)); // the hole
        EXPECT_TRUE(a.CollisionPoint(11, 11, false)); // the box alone
        EXPECT_FALSE(a.CollisionInstance(&b, true));
        EXPECT_TRUE(a.CollisionInstance(&b, false));
        b.SetPosition(13, 12);
        EXPECT_TRUE(a.CollisionInstance(&b, true));
        EXPECT_TRUE(a.CollisionLine(9, 11, 20, 11, true));
        EXPECT_FALSE(a.CollisionRectangle(11, 11, 12, 12, true));
    }
    Instance_SetSpriteServices(nullptr);
    Instance_Shutdown();
    Object_Free();
    Sprite_Clear();
}

} // namespace
