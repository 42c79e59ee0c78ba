// Sprites from an asset file drawn offscreen through the draw builtins and read back against a
// committed image (GRAPHICS_UPDATE_IMAGES=1 rewrites it); frame choice, culling and the reports.
#include "BatchVertices.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Sprite/Sprite_Builtins.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "FrameImage.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"
#include "Platform/MemoryManager.h"
#include "assetfile/Sprite.h"
#include "function/FunctionCall.h"

#include <gtest/gtest.h>

namespace {

constexpr int kSize = 32;

uint32_t Texel(int x, int y) {
    return 0xFF000000u | uint32_t(x * 0x20 + 0x10) << 16 | uint32_t(y * 0x20 + 0x10) << 8 | 0x80;
}

// One 8 x 8 page; pages: 0 the whole page, 1 a trimmed square, 2-5 four 2 x 2 frames, 6 a page
// without a texture. Sprites: 0 "whole" (origin 4, 4), 1 "trimmed", 2 "strip" (four frames),
// 3 "broken".
std::vector<uint8_t> SpriteFile() {
    using namespace assetfile;
    PngLayout png;
    png.width = png.height = 8;
    png.colourType = 6;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const uint32_t t = Texel(x, y);
            png.rows.insert(png.rows.end(), {uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t), 0xFF});
        }
    CAssetFile file;
    SpriteFields whole{"whole", 8, 8, 0, 0, 7, 7, 1, 0, 1, 1, 0, 4, 4, {0}, {}, {}};
    SpriteFields trimmed{"trimmed", 6, 6, 1, 1, 4, 4, 1, 0, 1, 0, 0, 0, 0, {1}, {}, {}};
    SpriteFields strip{"strip", 2, 2, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, {2, 3, 4, 5}, {}, {}};
    SpriteFields broken{"broken", 2, 2, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, {6}, {}, {}};
    WriteSprites(file.Chunk("SPRT"), {whole, trimmed, strip, broken});
    std::vector<std::optional<TexturePageFields>> pages = {
        TexturePageFields{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
        TexturePageFields{2, 2, 4, 4, 1, 1, 4, 4, 6, 6, 0}};
    for (int16_t i = 0; i < 4; i++)
        pages.push_back(TexturePageFields{int16_t(2 * i), 0, 2, 2, 0, 0, 2, 2, 2, 2, 0});
    pages.push_back(TexturePageFields{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 5});
    WriteTexturePages(file.Chunk("TPAG"), pages);
    WriteTextures(file.Chunk("TXTR"), {{0, Fixture_WritePNG(png)}});
    return file.Build();
}

struct SpriteDraw : ::testing::Test {
    OffscreenDevice screen;
    LogCapture log;
    std::vector<uint8_t> bytes = SpriteFile();
    std::string reported;

    void SetUp() override {
        screen.Start("sprites", kSize, kSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        OffscreenDevice::UseRunnerStates();
        g_DrawAlpha = 255;
        Sprite_RegisterChunk();
        TexturePage_InstallFormTextures();
        ASSERT_TRUE(Code_Load(bytes.data(), bytes.size()) && Form_ProcessChunks(bytes.data(), bytes.size()))
            << Form_LastError();
        int id;
        if (!Function_FindId("draw_sprite", &id))
            SpriteDraw_RegisterBuiltins();
        Error_ShowErrors = 0;
        g_SpriteDrawView = SpriteDrawView();
    }
    void TearDown() override {
        Error_ShowErrors = 1;
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Run_Room = nullptr;
        g_SpriteDrawView = SpriteDrawView();
        Sprite_Clear();
        Form_SetTextures(nullptr);
        Form_FreeTextures();
        Form_Release();
        screen.Stop();
    }

    void Call(const char *name, std::vector<double> args, CInstance *self = nullptr) {
        test::CallReporting(name, std::vector<test::Arg>(args.begin(), args.end()), reported, self);
    }
};

TEST_F(SpriteDraw, RoomOfSpritesMatchesTheCommittedImage) {
    CRoom room;
    room.width = room.height = kSize;
    Run_Room = &room;
    CInstance self(29, 10, 100001, -1, false);
    self.spriteIndex = 2;
    self.imageIndex = 5.7f; // frame 1

    Graphics_Clear(0xFF202020, 1, 0, 1);
    Call("draw_sprite_tiled", {1, 0, 0, 0}); // trimmed squares every 6 pixels over the room
    Call("draw_sprite", {0, 0, 4, 4});
    Call("draw_sprite_ext", {0, 0, 20, 4, 1, 1, 90, 0x00FFFF, 1});
    Call("draw_sprite_ext", {1, 0, 24, 0, 1, 1, 0, 0xFFFFFF, 1});
    CInstance third(0, 0, 100002, -1, false);
    third.imageIndex = 3.5f;
    Call("draw_sprite", {2.9, -1, 0, 10}, &third); // the caller's frame, 3
    Call("draw_sprite", {2, 9, 4, 10});            // frame 1
    Call("draw_sprite", {2, 2.7, 8, 10});          // frame 2
    Call("draw_sprite", {2, -0.5, 10, 12}, &self); // the caller's frame
    Call("draw_self", {}, &self);
    Call("draw_sprite_stretched", {0, 0, 12, 8, 16, 8});
    Call("draw_sprite_part", {0, 0, 2, 2, 4, 4, 0, 16});
    Call("draw_sprite_part_ext", {0, 0, 0, 0, 4, 4, 4, 16, 2, 2, 0xFFFFFF, 1});
    Call("draw_sprite_general",
         {0, 0, 0, 0, 8, 8, 12, 16, 1, 1, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 1});
    Call("draw_sprite_pos", {0, 0, 20, 16, 28, 16, 30, 24, 22, 24, 1});
    Call("draw_sprite_stretched_ext", {0, 0, 0, 24, 8, 8, 0x000000, 0.5});
    Call("draw_sprite_pos", {2, -1, 12, 24, 14, 24, 14, 26, 12, 26, 1}); // -1 is the last frame here
    Call("draw_sprite_tiled_ext", {2, 0, 0, 0, 1, 1, 0xFFFFFF, 0});      // alpha 0: draws nothing visible
    EXPECT_EQ(reported, "");
    Graphics_BatchFlush();

    std::vector<uint32_t> argb = Fixture_ReadTarget(kSize, kSize);
    Fixture_ExpectImage("sprites_drawn", kSize, kSize, argb);
    EXPECT_EQ(argb[0], Texel(0, 0));               // the whole sprite about its origin
    EXPECT_EQ(argb[10 * kSize + 0], Texel(6, 0));  // frame 3
    EXPECT_EQ(argb[10 * kSize + 4], Texel(2, 0));  // frame 1
    EXPECT_EQ(argb[10 * kSize + 8], Texel(4, 0));  // frame 2
    EXPECT_EQ(argb[12 * kSize + 10], Texel(2, 0)); // frame 1 again, from image_index
    EXPECT_EQ(argb[10 * kSize + 29], Texel(2, 0)); // draw_self
    EXPECT_EQ(argb[1 * kSize + 25], Texel(2, 2));  // trimmed, one pixel in
    EXPECT_EQ(argb[24 * kSize + 12], Texel(6, 0)); // draw_sprite_pos, frame 3
}

TEST_F(SpriteDraw, CullingSkipsSpritesOutsideTheView) {
    CSprite &whole = *Sprite_Data(0);
    g_SpriteDrawView = {100, 100, 200, 200};
    Graphics_BatchFlush();
    whole.Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    whole.DrawSimple(0, 0, 0);
    whole.DrawGeneral(0, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1);
    EXPECT_TRUE(Fixture_OpenBatch().empty());
    whole.DrawPart(0, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFF, 1);
    whole.DrawStretched(0, 0, 0, 8, 8, 0xFFFFFF, 1);
    EXPECT_EQ(Fixture_OpenBatch().size(), 12u);
    // Just touching: the radius (6) reaches the view's edge; a negative scale culls by its size.
    Graphics_BatchFlush();
    whole.Draw(0, 94, 150, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Fixture_OpenBatch().size(), 6u);
    whole.Draw(0, 80, 150, -2, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Fixture_OpenBatch().size(), 6u);
    whole.Draw(0, 88, 150, -2, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Fixture_OpenBatch().size(), 12u);
    // 3D mode never culls the general draw.
    Graphics_BatchFlush();
    Graphics_Set3DMode(true);
    whole.Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Fixture_OpenBatch().size(), 6u);
    Graphics_Set3DMode(false);
    // Nothing for a stretch to no width or a negative height.
    Graphics_BatchFlush();
    whole.DrawStretched(0, 0, 0, 0, 8, 0xFFFFFF, 1);
    whole.DrawStretched(0, 0, 0, 8, -1, 0xFFFFFF, 1);
    EXPECT_TRUE(Fixture_OpenBatch().empty());
}

TEST_F(SpriteDraw, MissingSpritesAndBrokenPagesAreReported) {
    Call("draw_sprite", {99, 0, 0, 0});
    EXPECT_NE(reported.find("Trying to draw non-existing sprite."), std::string::npos) << reported;
    Call("draw_sprite_ext", {-1, 0, 0, 0, 1, 1, 0, 0, 1});
    EXPECT_NE(reported.find("Trying to draw non-existing sprite."), std::string::npos) << reported;
    Call("draw_self", {}); // no instance: nothing
    Call("draw_sprite", {3, 0, 0, 0});
    EXPECT_EQ(reported, "");
    EXPECT_TRUE(log.Contains("Error attempting to draw sprite broken\n"));
}

// A copy of a file sprite reads its frames out of the page: its own bitmaps, textures and
// entries, and no masks; merging into a page sprite is refused.
TEST_F(SpriteDraw, DuplicatesOfFileSpritesOwnTheirFrames) {
    const int copy = Sprite_Duplicate(1); // trimmed: 4 x 4 texels one pixel into a 6 x 6 image
    ASSERT_GE(copy, 0);
    const CSprite &s = *Sprite_Data(copy);
    ASSERT_EQ(s.bitmaps.size(), 1u);
    EXPECT_EQ(s.bitmaps[0].GetWidth(), 6);
    EXPECT_EQ(s.bitmaps[0].GetPixel(0, 0), 0u); // transparent black around the trimmed part
    EXPECT_EQ(s.bitmaps[0].GetPixel(1, 1), Texel(2, 2));
    EXPECT_EQ(s.bitmaps[0].GetPixel(4, 4), Texel(5, 5));
    EXPECT_FALSE(s.masksPresent);
    EXPECT_TRUE(s.HasEntries());
    EXPECT_FALSE(s.FileEntries());
    const int texture = s.GetTexture(0);
    EXPECT_TRUE(Texture_Exists(texture));
    EXPECT_LT(texture, kTexturePageHandleBase);

    // The copy draws like the original.
    Graphics_Clear(0xFF202020, 1, 0, 1);
    Call("draw_sprite", {double(copy), 0, 10, 10});
    Graphics_BatchFlush();
    std::vector<uint32_t> argb = Fixture_ReadTarget(kSize, kSize);
    EXPECT_EQ(argb[11 * kSize + 11], Texel(2, 2));
    EXPECT_EQ(argb[10 * kSize + 10], 0xFF202020u);

    const int frames = Sprite_Data(0)->frames;
    Sprite_Data(0)->Merge(s);
    EXPECT_EQ(Sprite_Data(0)->frames, frames);
    EXPECT_NE(std::string(LastErrorText ? LastErrorText : "")
                  .find("sprite_merge() requires the destination sprite to have been duplicated"),
              std::string::npos);
    Sprite_Data(copy)->Merge(*Sprite_Data(0));
    EXPECT_NE(std::string(LastErrorText ? LastErrorText : "")
                  .find("sprite_merge() requires the source sprite to have been duplicated"),
              std::string::npos);
    EXPECT_EQ(Sprite_Data(copy)->frames, 1);
}

} // namespace
