// Sprite changes reach the instances that show the sprite: their boxes are recomputed.
#include "MotionFixture.h"

#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Motion fixture whose two added sprites are the ones the tests use as kBox16 and kPrecise16; the
// sprite list is cleared again after each test.
class ResourceInstances : public MotionTest {
protected:
    void SetUp() override {
        MotionTest::SetUp();
        int id;
        // Builtins are registered once per run, since the lookup of sprite_name fails only until
        // then. The format level is set first because it picks which argument lists are
        // registered.
        if (!Function_FindId("sprite_name", &id)) {
            Form_SetFormatLevel(800);
            Resource_RegisterBuiltins();
        }
        Sprite_Clear();
        Sprite_AddNew(); // kBox16
        Sprite_AddNew(); // kPrecise16
    }
    void TearDown() override {
        Sprite_Clear();
        MotionTest::TearDown();
    }
};

TEST_F(ResourceInstances, SpriteSettersMarkTheBoxesOfItsInstances) {
    CInstance *a = Add(AddObject(false, kBox16), 10, 10);
    CInstance *b = Add(AddObject(false, kPrecise16), 40, 10);
    struct Setter {
        const char *name;
        std::vector<test::Arg> args;
    };
    for (const Setter &s : std::vector<Setter>{
             {"sprite_set_offset", {kBox16, 4, 4}},
             {"sprite_set_bbox_mode", {kBox16, 1}},
             {"sprite_set_bbox", {kBox16, 0, 0, 3, 3}},
             {"sprite_set_precise", {kBox16, 0}},
         }) {
        // Flags are cleared before each setter, so each setter's marking is seen on its own. b
        // shows the other sprite and must stay unmarked.
        a->bboxDirty = b->bboxDirty = 0;
        test::Call(s.name, s.args);
        EXPECT_EQ(a->bboxDirty, 1) << s.name;
        EXPECT_EQ(b->bboxDirty, 0) << s.name;
    }
    a->bboxDirty = 0;
    test::Call("sprite_set_offset", {7, 4, 4}); // no such sprite: nothing changes
    EXPECT_EQ(a->bboxDirty, 0);
}

} // namespace
