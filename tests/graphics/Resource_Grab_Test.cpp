// Sprites and backgrounds made by the resource builtins from the screen and from surfaces.
#include "DeviceFixture.h"

#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Each test gets the device from DeviceFixture and registers the resource and surface builtins
// only when a lookup of one of their names fails, so later tests reuse the earlier registration.
// TearDown frees surfaces, sprites and backgrounds before DeviceFixture::TearDown runs.
struct ResourceGrab : DeviceFixture {
    void SetUp() override {
        DeviceFixture::SetUp();
        // When the base set-up skipped the test, nothing is registered.
        if (IsSkipped())
            return;
        int id = -1;
        // Format level 800 is set only together with the first registration of the resource
        // builtins.
        if (!Function_FindId("sprite_name", &id)) {
            Form_SetFormatLevel(800);
            Resource_RegisterBuiltins();
        }
        if (!Function_FindId("surface_create", &id))
            Surface_RegisterBuiltins();
    }
    void TearDown() override {
        // Resetting the target and freeing surfaces go through the device; without one, only the
        // surface table is cleared.
        if (g_GraphicsDevice) {
            Surface_ResetTarget();
            Surface_FreeAll();
        }
        Surface_ClearTable();
        Sprite_Clear();
        Background_Clear();
        DeviceFixture::TearDown();
    }
    // A surface of one opaque script colour (0xAABBGGRR).
    double FilledSurface(int size, uint32_t argb) {
        const double surface = Call("surface_create", {size, size});
        EXPECT_EQ(Call("surface_set_target", {surface}), 1);
        Graphics_Clear(argb, 1, 0, 1);
        EXPECT_EQ(Call("surface_reset_target", {}), 1);
        return surface;
    }
};

TEST_F(ResourceGrab, SpritesAndBackgroundsFromTheScreen) {
    // Script 0xFFFF0000 is blue, which the frame reads back as ARGB 0xFF0000FF.
    Graphics_Clear(0xFFFF0000, 1, 0, 1);
    // The grab is the 6 x 4 box at (2, 2); the checks show the last argument becoming the y offset
    // and preload answering 1.
    const int sprite = int(Call("sprite_create_from_screen", {2, 2, 6, 4, 0, 0, 1, 2}));
    ASSERT_TRUE(Sprite_Exists(sprite));
    EXPECT_EQ(Call("sprite_get_width", {sprite}), 6);
    EXPECT_EQ(Call("sprite_get_height", {sprite}), 4);
    EXPECT_EQ(Call("sprite_get_yoffset", {sprite}), 2);
    EXPECT_EQ(Call("sprite_get_preload", {sprite}), 1);
    ASSERT_EQ(Sprite_Data(sprite)->bitmaps.size(), 1u);
    // (5, 3) is the bottom-right pixel of the 6 x 4 frame, so the whole grab holds the cleared
    // colour.
    EXPECT_EQ(Sprite_Data(sprite)->bitmaps[0].GetPixel(5, 3), 0xFF0000FFu);

    // An empty grab still answers the new slot.
    const int empty = int(Call("sprite_create_from_screen", {0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(empty, sprite + 1);
    EXPECT_EQ(Call("sprite_exists", {empty}), 1);
    EXPECT_EQ(Call("sprite_get_number", {empty}), 0);

    // Re-clearing to red gives frame 1 a colour unlike frame 0, so the added frame can be told
    // apart.
    Graphics_Clear(0xFF0000FF, 1, 0, 1);
    Call("sprite_add_from_screen", {sprite, 0, 0, 6, 4, 0, 0});
    EXPECT_EQ(Call("sprite_get_number", {sprite}), 2);
    EXPECT_EQ(Sprite_Data(sprite)->bitmaps[1].GetPixel(0, 0), 0xFFFF0000u);

    // (4, 2) is the last pixel of the 5 x 3 grab; unlike the screen sprite, this answers preload
    // 0.
    const int background = int(Call("background_create_from_screen", {0, 0, 5, 3, 0, 0}));
    EXPECT_EQ(Call("background_get_width", {background}), 5);
    EXPECT_EQ(Call("background_get_preload", {background}), 0);
    ASSERT_NE(Background_Data(background)->GetBitmap(), nullptr);
    EXPECT_EQ(Background_Data(background)->GetBitmap()->GetPixel(4, 2), 0xFFFF0000u);
    // reported holds the errors the calls raised; empty means no grab reported one.
    EXPECT_EQ(reported, "");
}

TEST_F(ResourceGrab, SpritesAndBackgroundsFromSurfaces) {
    const double green = FilledSurface(8, 0xFF00FF00);
    // The whole 8 x 8 surface becomes frame 0, so (7, 7) is its last pixel.
    const int sprite = int(Call("sprite_create_from_surface", {green, 0, 0, 8, 8, 0, 0, 3, 3}));
    EXPECT_EQ(Call("sprite_get_width", {sprite}), 8);
    EXPECT_EQ(Call("sprite_get_preload", {sprite}), 0);
    EXPECT_EQ(Sprite_Data(sprite)->bitmaps[0].GetPixel(7, 7), 0xFF00FF00u);

    const double red = FilledSurface(8, 0xFF0000FF);
    Call("sprite_add_from_surface", {sprite, red, 0, 0, 8, 8, 0, 0});
    EXPECT_EQ(Call("sprite_get_number", {sprite}), 2);
    EXPECT_EQ(Sprite_Data(sprite)->bitmaps[1].GetPixel(0, 0), 0xFFFF0000u);
    // Index sprite + 5 has no sprite, so an error is reported instead of a frame being added.
    Call("sprite_add_from_surface", {sprite + 5, red, 0, 0, 8, 8, 0, 0});
    EXPECT_NE(reported.find("Trying to add to non-existing sprite."), std::string::npos);

    // A 4 x 4 part from (2, 2) lies inside the 8 x 8 red surface, so its last pixel (3, 3) is red.
    const int background = int(Call("background_create_from_surface", {red, 2, 2, 4, 4, 0, 0}));
    EXPECT_EQ(Call("background_get_height", {background}), 4);
    EXPECT_EQ(Background_Data(background)->GetBitmap()->GetPixel(3, 3), 0xFFFF0000u);
    // A surface that does not exist leaves the new slot empty.
    const int none = int(Call("background_create_from_surface", {red + 9, 0, 0, 4, 4, 0, 0}));
    EXPECT_EQ(Call("background_exists", {none}), 1);
    EXPECT_EQ(Background_Data(none)->GetBitmap(), nullptr);
}

} // namespace
