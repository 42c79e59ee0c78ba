// The draw_background and surface builtins: registration, argument conversion, missing
// resources, pixels, copies and saves.
#include "DeviceFixture.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

#include <cstring>

namespace {

// Messages that the tests look for in reported.
constexpr const char *kNoSurface = "Trying to use non-existing surface.";
constexpr const char *kNoBackground = "Trying to draw non-existing background.";

struct BuiltinFixture : DeviceFixture {
    void SetUp() override {
        DeviceFixture::SetUp();
        // When the base fixture skips the test, nothing is registered or configured.
        if (IsSkipped())
            return;
        int id = -1;
        // Each family is registered only if its first name is not yet known, so later tests in the
        // same process do not register it twice.
        if (!Function_FindId("draw_background", &id))
            Background_RegisterBuiltins();
        if (!Function_FindId("surface_create", &id))
            Surface_RegisterBuiltins();
        LoadSave_SetGameName("Image Builtins Test");
    }
    void TearDown() override {
        // Targets and surfaces are released only while a graphics device exists. The surface
        // table, backgrounds and room pointer are cleared either way.
        if (g_GraphicsDevice) {
            Surface_ResetTarget();
            Surface_FreeAll();
        }
        Surface_ClearTable();
        Background_Finalise();
        // One test points Run_Room at a CRoom on its own stack, so it must be cleared before that
        // object is gone.
        Run_Room = nullptr;
        DeviceFixture::TearDown();
    }
    // A surface cleared to a colour (0xAABBGGRR), the frame's target back afterwards.
    double Filled(int width, int height, uint32_t colour) {
        const double id = Call("surface_create", {width, height});
        EXPECT_EQ(Call("surface_set_target", {id}), 1);
        // Clears the surface rather than the frame, because the surface is the current target at
        // this point.
        Graphics_Clear(colour, 1, 0, 1);
        EXPECT_EQ(Call("surface_reset_target", {}), 1);
        return id;
    }
};

using Image_Builtins = BuiltinFixture;

TEST_F(Image_Builtins, RegisterInTheFamilysOrderWithTheirCounts) {
    const std::pair<const char *, int> surfaces[] = {
        {"surface_create", 2},
        {"surface_free", 1},
        {"surface_exists", 1},
        {"surface_get_width", 1},
        {"surface_get_height", 1},
        {"surface_get_texture", 1},
        {"surface_set_target", 1},
        {"surface_set_target_ext", 2},
        {"surface_reset_target", 0},
        {"draw_surface", 3},
        {"draw_surface_ext", 8},
        {"draw_surface_stretched", 5},
        {"draw_surface_stretched_ext", 7},
        {"draw_surface_part", 7},
        {"draw_surface_part_ext", 11},
        {"draw_surface_general", 15},
        {"draw_surface_tiled", 3},
        {"draw_surface_tiled_ext", 7},
        {"surface_save", 2},
        {"surface_save_part", 6},
        {"surface_getpixel", 3},
        {"surface_getpixel_ext", 3},
        {"surface_copy", 4},
        {"surface_copy_part", 8},
    };
    const std::pair<const char *, int> backgrounds[] = {
        {"draw_background", 3},           {"draw_background_ext", 8},
        {"draw_background_stretched", 5}, {"draw_background_stretched_ext", 7},
        {"draw_background_part", 7},      {"draw_background_part_ext", 11},
        {"draw_background_general", 15},  {"draw_background_tiled", 3},
        {"draw_background_tiled_ext", 7},
    };
    // Checks that each family's ids run consecutively from its first name in the listed order, and
    // that each builtin has the stated argument count.
    for (const auto &family : {std::span<const std::pair<const char *, int>>(surfaces),
                               std::span<const std::pair<const char *, int>>(backgrounds)}) {
        int first = -1;
        ASSERT_TRUE(Function_FindId(family[0].first, &first));
        for (size_t i = 0; i < family.size(); i++) {
            int id = -1;
            ASSERT_TRUE(Function_FindId(family[i].first, &id)) << family[i].first;
            EXPECT_EQ(id, first + int(i)) << family[i].first;
            EXPECT_EQ(Function_GetArgCount(id), family[i].second) << family[i].first;
        }
    }
}

TEST_F(Image_Builtins, BackgroundIndicesRoundToEvenAndMissingOnesAreReported) {
    // Creates backgrounds 0, 1 and 2, each 2 x 2 and white.
    for (int i = 0; i < 3; i++)
        Background_Data(Background_AddNew())->CreateColour(2, 2, 0xFFFFFF, false);
    struct Case {
        double index;
        bool reported;
    } cases[] = {{2.5, false}, {3.5, true}, {-0.5, false}, {-0.6, true}, {2.4, false}};
    for (const Case &c : cases) {
        Call("draw_background", {c.index, 0, 0});
        EXPECT_EQ(reported.find(kNoBackground) != std::string::npos, c.reported) << c.index;
    }
    Call("draw_background", {"0", 0, 0}); // a string counts as its real part, 0
    EXPECT_EQ(reported, "");
    // Deleting 1 leaves a gap, and the deleted index is then reported as missing even though index
    // 2 still exists.
    Background_Delete(1);
    Call("draw_background_tiled_ext", {1, 0, 0, 1, 1, 0xFFFFFF, 1});
    EXPECT_NE(reported.find(kNoBackground), std::string::npos);
}

TEST_F(Image_Builtins, SurfaceCreateNeverAnswersAValidIdOnFailure) {
    // A zero or negative side, or a size the device refuses, answers -1.
    EXPECT_EQ(Call("surface_create", {0, 10}), -1);
    EXPECT_NE(reported.find("Invalid surface dimensions"), std::string::npos);
    EXPECT_EQ(Call("surface_create", {4, -1}), -1);
    EXPECT_EQ(Call("surface_create", {100000, 4}), -1); // the device refuses it
    EXPECT_EQ(Call("surface_exists", {0}), 0);
    // The first success gets id 0, so none of the failed creates took a slot. The fractional id
    // 0.4 then reads as surface 0.
    EXPECT_EQ(Call("surface_create", {4, 2}), 0);
    EXPECT_EQ(Call("surface_get_width", {0}), 4);
    EXPECT_EQ(Call("surface_get_height", {0.4}), 2);
    EXPECT_EQ(Call("surface_exists", {0}), 1);
}

TEST_F(Image_Builtins, MissingSurfacesAreReportedByEveryBuiltinButTheTest) {
    // Surface 3 is never created, so every one of these calls should report it as missing.
    const std::vector<std::pair<const char *, std::vector<Arg>>> calls = {
        {"surface_free", {3}},
        {"surface_get_width", {3}},
        {"surface_get_texture", {3}},
        {"surface_set_target", {3}},
        {"surface_set_target_ext", {1, 3}},
        {"draw_surface", {3, 0, 0}},
        {"draw_surface_general", {3, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"draw_surface_tiled", {3, 0, 0}},
        {"surface_save", {3, "x.png"}},
        {"surface_getpixel", {3, 0, 0}},
        {"surface_copy", {3, 0, 0, 3}},
    };
    for (const auto &[name, args] : calls) {
        Call(name, args);
        EXPECT_NE(reported.find(kNoSurface), std::string::npos) << name;
    }
    // surface_exists answers for a missing id without reporting anything.
    Call("surface_exists", {3});
    EXPECT_EQ(reported, "");
    EXPECT_EQ(Call("surface_reset_target", {}), 0); // nothing to reset
}

TEST_F(Image_Builtins, TargetsStretchesAndTheRoomsTiles) {
    // The colour is given as 0xAABBGGRR, so this is opaque red.
    const double id = Filled(4, 4, 0xFF0000FF); // red
    // Index 4 answers 0, and the following clear is expected to land on the frame, which is then
    // all black.
    EXPECT_EQ(Call("surface_set_target_ext", {4, id}), 0);
    Graphics_Clear(0xFF000000, 1, 0, 1);
    Call("draw_surface_stretched", {id, 0, 0, 0, 8}); // width 0: nothing
    // Height -1 is expected to draw nothing, just like width 0 above.
    Call("draw_surface_stretched_ext", {id, 0, 0, 8, -1, 0xFFFFFF, 1});
    for (uint32_t c : Frame())
        ASSERT_EQ(c, 0xFF000000u);
    // The tiled forms cover the room, from the given offset in both directions.
    CRoom room;
    room.width = 20;
    room.height = 12;
    Run_Room = &room;
    Call("draw_surface_tiled", {id, 1, 1});
    const std::vector<uint32_t> frame = Frame();
    // Frame pixels read back with red in bits 16–23, so red is 0xFFFF0000 here.
    EXPECT_EQ(frame[0], 0xFFFF0000u);
    // Tiles every 4 pixels from -3: the last ones reaching into the room end at 20 and 12.
    EXPECT_EQ(frame[12 * kFrame + 20], 0xFFFF0000u);
    // Column 21 and row 13 would need tiles starting past the room's 20 x 12, so they stay black.
    EXPECT_EQ(frame[0 * kFrame + 21], 0xFF000000u);
    EXPECT_EQ(frame[13 * kFrame + 0], 0xFF000000u);
}

TEST_F(Image_Builtins, PixelsCopiesAndSaves) {
    // a is 4 x 4 with alpha 0x80 and b is 6 x 3, opaque black.
    const double a = Filled(4, 4, 0x80336699), b = Filled(6, 3, 0xFF000000);
    // surface_getpixel drops alpha and surface_getpixel_ext keeps it. A point outside the surface
    // reads 0.
    EXPECT_EQ(Call("surface_getpixel", {a, 1, 2}), double(0x336699));
    EXPECT_EQ(Call("surface_getpixel_ext", {a, 1, 2}), double(0x80336699u));
    EXPECT_EQ(Call("surface_getpixel", {a, 9, 9}), 0);
    // The 4 x 4 source at (4, 1) on the 6 x 3 b covers only columns 4–5 and rows 1–2, so (5, 2)
    // takes a's colour and (3, 2) keeps black.
    Call("surface_copy_part", {b, 4, 1, a, 0, 0, 4, 4}); // cut to 2 x 2
    EXPECT_EQ(Call("surface_getpixel_ext", {b, 5, 2}), double(0x80336699u));
    EXPECT_EQ(Call("surface_getpixel_ext", {b, 3, 2}), double(0xFF000000u));
    // Covers b's columns 0–3, all three rows, and leaves column 4 black.
    Call("surface_copy", {b, 0, 0, a});
    EXPECT_EQ(Call("surface_getpixel", {b, 0, 0}), double(0x336699));

    Call("surface_save", {a, ""});
    EXPECT_NE(reported.find("Trying to save surface to empty image file name."), std::string::npos);
    // A number instead of a name gets the same empty-name message as "".
    Call("surface_save", {a, 7});
    EXPECT_NE(reported.find("Trying to save surface to empty image file name."), std::string::npos);
    // Saves b's columns 4–6 and rows 0–1. Column 4, row 0 was not touched by either copy and stays
    // black, while column 6 lies past b's 6 columns.
    Call("surface_save_part", {b, "shots/part.png", 4, 0, 3, 2});
    EXPECT_EQ(reported, "");
    int32_t size = 0;
    uint8_t *png = LoadSave_LoadSaveFile("shots/part.png", &size);
    ASSERT_NE(png, nullptr);
    DecodedImage image = Image_ReadPNG(png, size_t(size));
    MemoryManager::Free(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Width(), 3); // not clipped: the column past the surface reads zero
    EXPECT_EQ(image.Height(), 2);
    uint32_t first = 0, last = 0;
    std::memcpy(&first, image.Pixels(), 4);
    std::memcpy(&last, image.Pixels() + 8, 4);
    EXPECT_EQ(first, 0xFF000000u);
    EXPECT_EQ(last, 0u);
    Call("surface_save", {a, "whole.png"});
    png = LoadSave_LoadSaveFile("whole.png", &size);
    ASSERT_NE(png, nullptr);
    image = Image_ReadPNG(png, size_t(size));
    MemoryManager::Free(png);
    ASSERT_TRUE(image);
    std::memcpy(&first, image.Pixels(), 4);
    EXPECT_EQ(first, 0x80996633u); // B, G, R, A as read: the script colour's channels in place
}

} // namespace
