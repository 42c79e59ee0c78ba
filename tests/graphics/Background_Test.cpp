// Backgrounds: the BGND reader, backgrounds made at run time, and drawing both kinds on the
// offscreen device against committed images.
#include "DeviceFixture.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_Textures.h"
#include "FrameImage.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"
#include "assetfile/Background.h"

namespace {

using namespace assetfile;

// An 8 x 8 page whose texel (x, y) is its own opaque colour.
uint32_t Texel(int x, int y) {
    return 0xFF000000u | uint32_t(x * 0x20 + 0x10) << 16 | uint32_t(y * 0x20 + 0x10) << 8 | 0x80;
}

Bytes PagePNG() {
    PngLayout png;
    png.width = png.height = 8;
    png.colourType = 6; // RGBA
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const uint32_t c = Texel(x, y);
            png.rows.insert(png.rows.end(),
                            {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
        }
    return Fixture_WritePNG(png);
}

// "sky": the whole page; an empty slot; "tiles": a 4 x 4 part trimmed inside 6 x 6.
std::vector<uint8_t> SampleFile() {
    CAssetFile file;
    WriteBackgrounds(file.Chunk("BGND"), {BackgroundFields{"sky", 0, 0, 1, TexturePageLabel(0)}, std::nullopt,
                                          BackgroundFields{"tiles", 1, 1, 0, TexturePageLabel(1)}});
    WriteTexturePages(file.Chunk("TPAG"), {TexturePageFields{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
                                           TexturePageFields{2, 2, 4, 4, 1, 1, 4, 4, 6, 6, 0}});
    WriteTextures(file.Chunk("TXTR"), {PagePNG()});
    return file.Build();
}

struct BackgroundFixture : DeviceFixture {
    TableTextures textures;
    std::vector<uint8_t> file;

    void SetUp() override {
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        Background_RegisterChunk();
        int id = -1;
        if (!Function_FindId("draw_background", &id))
            Background_RegisterBuiltins();
        if (!Function_FindId("surface_create", &id))
            Surface_RegisterBuiltins();
        Form_SetTextures(&textures);
        LoadSave_SetGameName("Background Test");
    }
    void TearDown() override {
        if (g_GraphicsDevice) {
            Surface_ResetTarget();
            Surface_FreeAll();
        }
        Surface_ClearTable();
        Background_Finalise();
        Form_FreeTextures();
        Form_Release();
        Form_SetTextures(nullptr);
        DeviceFixture::TearDown();
    }
    bool Load(std::vector<uint8_t> bytes) {
        file = std::move(bytes);
        return Code_Load(file.data(), file.size()) && Form_ProcessChunks(file.data(), file.size());
    }
};

using Background_Load = BackgroundFixture;
using Background_Runtime = BackgroundFixture;
using Background_Drawing = BackgroundFixture;

TEST_F(Background_Load, ReadsEntriesAndFindsTheirPagesLater) {
    ASSERT_TRUE(Load(SampleFile()));
    ASSERT_EQ(Background_Count(), 3);
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_STREQ(Background_GetName(0), "sky");
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(9), "<undefined>");
    EXPECT_EQ(Background_Find("tiles"), 2);
    EXPECT_EQ(Background_Find("nothing"), -1);
    const CBackground *tiles = Background_Data(2);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->GetWidth(), 6); // the untrimmed size
    EXPECT_EQ(tiles->GetHeight(), 6);
    EXPECT_TRUE(tiles->GetTransparent());
    EXPECT_TRUE(tiles->GetSmooth());
    EXPECT_FALSE(tiles->GetPreload());
    EXPECT_TRUE(Background_Data(0)->GetPreload());
    ASSERT_NE(tiles->GetEntry(), nullptr);
    EXPECT_EQ(tiles->GetEntry()->sourceX, 2);
    EXPECT_GE(tiles->GetEntry()->texture, 0);
    EXPECT_EQ(tiles->GetBitmap(), nullptr);
    int width = 0, height = 0;
    Background_InstallHooks();
    ASSERT_TRUE(Room_Hooks.backgroundSize(0, width, height));
    EXPECT_EQ(width, 8);
    EXPECT_FALSE(Room_Hooks.backgroundSize(1, width, height));
    Room_Hooks.backgroundSize = nullptr;
}

TEST_F(Background_Load, RefusesEntriesThatLeaveTheFile) {
    CAssetFile broken;
    CChunkWriter &chunk = broken.Chunk("BGND");
    chunk.U32(1).Ref("entry").Label("entry").U32(0).U32(0).U32(0).U32(0).U32(0x7FFFFFF0); // page far off
    EXPECT_FALSE(Load(broken.Build()));
    EXPECT_NE(Form_LastError().find("BGND"), std::string::npos);

    CAssetFile cut;
    cut.Chunk("BGND").U32(1).Ref("entry").Label("entry").U32(0).U32(0); // entry cut short
    EXPECT_FALSE(Load(cut.Build()));
}

TEST_F(Background_Runtime, ColoursGradientsAndOversizedImages) {
    const int32_t index = Background_AddNew();
    EXPECT_STREQ(Background_GetName(index), ("__newbackground" + std::to_string(index)).c_str());
    CBackground &b = *Background_Data(index);
    b.CreateColour(32, 16, 0x0000FF, false);
    EXPECT_EQ(b.GetWidth(), 32);
    EXPECT_EQ(b.GetHeight(), 16);
    EXPECT_FALSE(b.GetTransparent());
    ASSERT_NE(b.GetBitmap(), nullptr);
    EXPECT_EQ(b.GetBitmap()->GetPixel(31, 15), 0xFFFF0000u);
    EXPECT_GE(b.GetOwnTexture(), 0);

    b.CreateGradient(2, 1, 0x000000, 0xFFFFFF, kGradientHorizontal, true);
    EXPECT_EQ(b.GetBitmap()->GetPixel(1, 0), 0xFF808080u);

    LogCapture log;
    std::vector<uint32_t> wide(size_t(5000) * 100, 0xFF00FF00u);
    b.CreateFromImage(wide.data(), 5000, 100, false, false, false, true);
    EXPECT_TRUE(log.Contains(
        "Error creating background: image width or height exceeds maximum texture size of 4096"));
    EXPECT_EQ(b.GetWidth(), 4096);
    EXPECT_EQ(b.GetHeight(), 100);
    EXPECT_EQ(b.GetBitmap()->GetPixel(4095, 99), 0xFFFF0000u);

    CBackground other;
    other.SetAlphaFromBackground(b);
    EXPECT_TRUE(log.Contains("Both bitmaps need to be duplicated first"));
}

TEST_F(Background_Runtime, AddingFromFiles) {
    const std::vector<uint8_t> png = PagePNG();
    ASSERT_TRUE(LoadSave_WriteFile("page.png", png.data(), png.size()));
    ASSERT_TRUE(LoadSave_WriteFile("notes.txt", "not an image", 12));
    const int32_t added = Background_Add("page.png", false, false, false);
    ASSERT_GE(added, 0);
    EXPECT_EQ(Background_Data(added)->GetWidth(), 8);
    // Not transparent keeps the image's alpha; transparent takes the corner colour away.
    EXPECT_EQ(Background_Data(added)->GetBitmap()->GetPixel(3, 5), Texel(3, 5));
    ASSERT_TRUE(Background_Replace(added, "page.png", true, false, false));
    EXPECT_EQ(Background_Data(added)->GetBitmap()->GetPixel(0, 7) >> 24, 0u);

    const int32_t text = Background_Add("notes.txt", false, false, false);
    ASSERT_GE(text, 0); // exists, draws nothing
    EXPECT_EQ(Background_Data(text)->GetBitmap(), nullptr);
    EXPECT_EQ(Background_Data(text)->GetOwnTexture(), -1);
    EXPECT_EQ(Background_Add("missing.png", false, false, false), -1);
    EXPECT_EQ(Background_Count(), text + 1); // nothing appended for a missing file
    EXPECT_FALSE(Background_Replace(99, "page.png", false, false, false));
    const int32_t replaced = Background_Add("page.png", false, false, false);
    EXPECT_TRUE(Background_Replace(replaced, "notes.txt", false, false, false));
    EXPECT_EQ(Background_Data(replaced)->GetBitmap(), nullptr);

    EXPECT_TRUE(Background_Delete(text));
    EXPECT_FALSE(Background_Delete(text));
    EXPECT_TRUE(Background_Assign(text, added)); // an emptied slot takes a copy
    EXPECT_EQ(Background_Data(text)->GetBitmap()->GetPixel(3, 5),
              Background_Data(added)->GetBitmap()->GetPixel(3, 5));
    EXPECT_FALSE(Background_Assign(text, 99));
}

TEST_F(Background_Drawing, TiledFileAndRuntimeBackgrounds) {
    ASSERT_TRUE(Load(SampleFile()));
    Graphics_Clear(0xFF202020, 1, 0, 1);
    // The trimmed file background tiled over the top half, every 6 pixels from 2.
    Background_Data(2)->DrawTiled(2, 0, 1, 1, true, true, 0, 0, kFrame, 16, 0xFFFFFF, 1);
    // A copy of the whole page owns its pixels and outlives the original.
    const int32_t copy = Background_Duplicate(0);
    ASSERT_GE(copy, 0);
    ASSERT_NE(Background_Data(copy)->GetBitmap(), nullptr);
    EXPECT_EQ(Background_Data(copy)->GetBitmap()->GetPixel(6, 1), Texel(6, 1));
    // A room's background slot: the copy stretched twice as wide along the bottom, tiled across only.
    CRoom room;
    room.backgrounds[0] = RoomBackground{true, false, copy, 3, 20, true, false, 0, 0, 2, 1, 0xFFFFFF, 1};
    room.backgrounds[1] =
        RoomBackground{true, true, 0, 0, 0, true, true, 0, 0, 1, 1, 0xFFFFFF, 1}; // foreground
    Background_DrawRoomSlots(room, false, 0, 16, kFrame, 16);
    std::vector<uint32_t> frame = Frame();
    Fixture_ExpectImage("background_tiled", kFrame, kFrame, frame);
    // Tiles of the trimmed background start one pixel into each 6-pixel cell: texel (2, 2) at
    // (2 + 1 - 6 + 6k, 1).
    EXPECT_EQ(frame[1 * kFrame + 3], Texel(2, 2));
    EXPECT_EQ(frame[1 * kFrame + 9], Texel(2, 2));
    EXPECT_EQ(frame[0], 0xFF202020u); // the trimmed border
    EXPECT_EQ(frame[20 * kFrame + 3], Texel(0, 0));
    EXPECT_EQ(frame[27 * kFrame + 5], Texel(1, 7));
    EXPECT_EQ(frame[28 * kFrame + 5], 0xFF202020u);
}

TEST_F(Background_Drawing, SurfaceDrawnIntoThenScaledAndPartsWithColourAndAlpha) {
    ASSERT_TRUE(Load(SampleFile()));
    Graphics_Clear(0xFF000000, 1, 0, 1);
    const double surface = Call("surface_create", {8, 8});
    ASSERT_GE(surface, 0);
    ASSERT_EQ(Call("surface_set_target", {surface}), 1);
    Graphics_Clear(0xFF00FF00, 1, 0, 1); // green
    Call("draw_background", {2, 0, 0});  // the trimmed part, one pixel in
    ASSERT_EQ(Call("surface_reset_target", {}), 1);
    Call("draw_surface_ext", {surface, 0, 0, 2, 2, 0, 0xFFFFFF, 1}); // 16 x 16 at the top left
    Call("draw_surface_stretched", {surface, 16, 0, 16, 8});
    // Parts with a blend colour and half alpha over the black.
    Call("draw_background_part_ext", {0, 2, 2, 4, 4, 16, 16, 2, 2, 0x0000FF, 0.5});
    Call("draw_surface_part_ext", {surface, 0, 0, 4, 4, 0, 20, 1, 1, 0xFFFFFF, 0.5});
    std::vector<uint32_t> frame = Frame();
    Fixture_ExpectImage("surface_scaled", kFrame, kFrame, frame);
    EXPECT_EQ(frame[0], 0xFF00FF00u);
    EXPECT_EQ(frame[2 * kFrame + 2], Texel(2, 2)); // surface pixel (1, 1) at (2, 2), scaled twice
    EXPECT_EQ(frame[3 * kFrame + 3], Texel(2, 2));
    // Half the green over black; the target's alpha blends too: 0.5 x 0.5 + 1 x 0.5.
    EXPECT_EQ(frame[20 * kFrame + 0], 0xBF007F00u);
    // Red blend of texel (2, 2), then half of it over black.
    const uint32_t red = (Texel(2, 2) >> 16 & 0xFF) * 127 / 255;
    EXPECT_NEAR(double(frame[16 * kFrame + 16] >> 16 & 0xFF), double(red), 1.0);
    EXPECT_EQ(frame[16 * kFrame + 16] & 0xFFFF, 0u);
}

} // namespace
