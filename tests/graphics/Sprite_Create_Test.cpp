// Sprites made at run time from image files and downloads (no device: their textures are not
// made, their frames, boxes and masks are).
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/IO_Http.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"
#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// w x h opaque pixels, red = x, green = y.
Bytes Png(int w, int h) {
    // Colour type 6 is RGBA, four bytes a pixel. Red carries x and green carries y, so a pixel
    // shows where it came from: in Png(100, 20), (25, 2) reads back as ARGB 0xFF190280.
    PngLayout png;
    png.width = uint32_t(w);
    png.height = uint32_t(h);
    png.colourType = 6;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            png.rows.insert(png.rows.end(), {uint8_t(x), uint8_t(y), 0x80, 0xFF});
    return Fixture_WritePNG(png);
}

// `before` holds the bundle directory as it was when the fixture was built; SetUp points the
// loader at a per-test folder, and TearDown restores it and clears every sprite.
struct SpriteCreate : ::testing::Test {
    std::string before = LoadSave_GetBundleDirectory();
    LogCapture log;

    void SetUp() override {
        // One folder a test: ctest runs them side by side.
        const std::string bundle = ::testing::TempDir() + "sprite_bundle_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // create_directories does not fail on a folder left over from an earlier run, and both
        // files are rewritten each time.
        std::filesystem::create_directories(bundle);
        const Bytes strip = Png(100, 20);
        std::ofstream(bundle + "/strip.png", std::ios::binary)
            .write(reinterpret_cast<const char *>(strip.data()), std::streamsize(strip.size()));
        // bad.png holds text, so decoding it fails.
        std::ofstream(bundle + "/bad.png") << "not an image";
        LoadSave_SetBundleDirectory(bundle.c_str());
    }
    void TearDown() override {
        LoadSave_SetBundleDirectory(before.c_str());
        Sprite_Clear();
    }
};

// The 100-pixel strip is cut into equal frames: count 4 gives 100 / 4 = 25, count 3 gives 33 with
// the remainder dropped, and count 0 gives one frame of the full 100.
TEST_F(SpriteCreate, FilesAreCutIntoStrips) {
    struct Case {
        int count, frames, width;
    } cases[] = {{4, 4, 25}, {3, 3, 33}, {0, 1, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        const int index = Sprite_Add("strip.png", c.count, false, false, false, true, 3, 4);
        ASSERT_GE(index, 0);
        const CSprite &s = *Sprite_Data(index);
        EXPECT_EQ(s.frames, c.frames);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, 20);
        EXPECT_EQ(s.xorigin, 3);
        // A sprite added from a file is named "__newsprite" followed by its index.
        EXPECT_STREQ(s.name, ("__newsprite" + std::to_string(index)).c_str());
        ASSERT_EQ(s.bitmaps.size(), size_t(c.frames));
        // Frame 1 starts one frame width into the image.
        if (c.frames > 1) {
            // Frame 1's pixel (0, 2) comes from source x = width. For width 25 it is 0xFF000000 |
            // 25 << 16 | 2 << 8 | 0x80 = 0xFF190280.
            EXPECT_EQ(s.bitmaps[1].GetPixel(0, 2), 0xFF000000u | uint32_t(c.width) << 16 | 2u << 8 | 0x80u);
        }
        // Every pixel is opaque, so the box spans the whole frame: 0 to width - 1 across and 0 to
        // 19 down.
        EXPECT_EQ((std::array{s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}),
                  (std::array{0, 0, c.width - 1, 19}));
    }
    // Missing or undecodable: -1 and no slot left behind.
    const int count = Sprite_Count();
    EXPECT_EQ(Sprite_Add("missing.png", 1, false, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add("bad.png", 1, false, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, true, false, true, 0, 0), -1);
    // A missing file, an undecodable file and a null name each return -1 without adding to
    // Sprite_Count.
    EXPECT_EQ(Sprite_Count(), count);
}

TEST_F(SpriteCreate, AFailedReplaceLeavesTheSlotAsItWas) {
    const int index = Sprite_Add("strip.png", 2, false, false, false, true, 0, 0);
    // The failed replace keeps the sprite's two frames. A replace on index + 5, which holds no
    // sprite, fails as well.
    EXPECT_FALSE(Sprite_Replace(index, "bad.png", 1, false, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Data(index)->frames, 2);
    EXPECT_FALSE(Sprite_Replace(index + 5, "strip.png", 1, false, false, false, true, 0, 0));

    // A deleted slot stays deleted after a failed Sprite_Replace. Sprite_ReplaceAlpha fills it
    // again with five frames and the usual generated name.
    const int empty = Sprite_AddNew();
    ASSERT_TRUE(Sprite_Delete(empty));
    EXPECT_FALSE(Sprite_Replace(empty, "bad.png", 1, false, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Exists(empty));
    EXPECT_TRUE(Sprite_ReplaceAlpha(empty, "strip.png", 5, true, true, 0, 0));
    EXPECT_EQ(Sprite_Data(empty)->frames, 5);
    EXPECT_STREQ(Sprite_GetName(empty), ("__newsprite" + std::to_string(empty)).c_str());
    EXPECT_TRUE(Sprite_Data(empty)->masksPresent); // precise, transparent, with frames
}

TEST_F(SpriteCreate, CopiesAndMerges) {
    const int a = Sprite_Add("strip.png", 4, false, false, false, true, 0, 0);
    // The copy's frames hold the same pixels; frame 3 is sampled.
    const int copy = Sprite_Duplicate(a);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Sprite_Data(copy)->frames, 4);
    EXPECT_EQ(Sprite_Data(copy)->bitmaps[3].GetPixel(1, 1), Sprite_Data(a)->bitmaps[3].GetPixel(1, 1));
    EXPECT_EQ(Sprite_Duplicate(copy + 1), -1);

    // Merge appends the source's frames: 4 + 4 = 8. Merging with itself gives 16, not an endless
    // loop, so only the frames present before the call are appended.
    Sprite_Data(copy)->Merge(*Sprite_Data(a));
    EXPECT_EQ(Sprite_Data(copy)->frames, 8);
    Sprite_Data(copy)->Merge(*Sprite_Data(copy)); // itself: its own frames again
    EXPECT_EQ(Sprite_Data(copy)->frames, 16);

    // Assign takes the frames of `copy` but keeps a's own name. Assigning a to itself answers true
    // and changes nothing; a missing source answers false.
    EXPECT_TRUE(Sprite_Assign(a, copy));
    EXPECT_EQ(Sprite_Data(a)->frames, 16);
    EXPECT_STREQ(Sprite_Data(a)->name, ("__newsprite" + std::to_string(a)).c_str());
    EXPECT_TRUE(Sprite_Assign(a, a));
    EXPECT_EQ(Sprite_Data(a)->frames, 16);
    EXPECT_FALSE(Sprite_Assign(a, copy + 1));
}

// Frames from grabbed images (the screen and surfaces hand these over).
TEST_F(SpriteCreate, FramesFromImages) {
    // Builds a w x h bitmap with the bytes x, y, 0x40 and alpha in each pixel, writing each row
    // through Lock.
    auto grab = [](int w, int h, uint8_t alpha) {
        std::unique_ptr<TBitmap> bitmap = TBitmap::Create();
        bitmap->SetWidth(w);
        bitmap->SetHeight(h);
        for (int y = 0; y < h; y++) {
            uint8_t *row = nullptr;
            int32_t stride = 0;
            bitmap->Lock(y, &row, &stride);
            for (int x = 0; x < w; x++) {
                const uint8_t pixel[4] = {uint8_t(x), uint8_t(y), 0x40, alpha};
                std::memcpy(row + 4 * x, pixel, 4);
            }
        }
        return bitmap;
    };
    const int index = Sprite_AddNew();
    CSprite &s = *Sprite_Data(index);
    // The log shows the order of the build: texture, local page entry, bounding box, then mask.
    s.BuildFromImage(*grab(6, 4, 0xFF), true, true, false, true, 2, 1, true);
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(s.width, 6);
    EXPECT_EQ(s.xorigin, 2);
    EXPECT_TRUE(s.masksPresent);
    EXPECT_TRUE(log.Contains("Init Texture\nInit local TPE\nCompute Bounding Box\nCreate Mask\n"));
    // A larger grab is resized to the sprite's size; a clear one empties the box of its frame.
    s.AddFrameFromImage(*grab(12, 8, 0), false, false, true);
    EXPECT_EQ(s.frames, 2);
    ASSERT_EQ(s.bitmaps.size(), 2u);
    EXPECT_EQ(s.bitmaps[1].GetWidth(), 6);
    EXPECT_EQ(s.bitmaps[1].GetPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(s.masks.size(), 2u);
    EXPECT_EQ(s.masks[1], SpriteMask(24, 0));
}

// A download's completion: the event map, then the bytes decoded into the sprite.
TEST_F(SpriteCreate, DownloadsCompleteIntoTheSprite) {
    const Bytes png = Png(8, 4);
    struct Case {
        int status;
        bool body;
        int frames;
    } cases[] = {{200, true, 2}, {404, true, 0}, {200, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const int index = Sprite_AddNew();
        // The record asks for 2 frames of the 8 x 4 image for slot `index`. Its address travels to
        // the request as the user value.
        auto *record = new SpriteDownload{index, 2, 0, 0, SpriteDownload::Transparent};
        auto *request =
            new HTTP_REQ_CONTEXT("http://example.invalid/a.png", int32_t(png.size()), Sprite_AddAsyncDone,
                                 Sprite_AddAsyncFree, reinterpret_cast<uintptr_t>(record));
        request->httpStatus = c.status;
        if (c.body) {
            std::memcpy(request->buffer, png.data(), png.size());
            request->received = int32_t(png.size());
        }
        int32_t map = -1;
        // The completion answers 60 and writes the id of a new ds_map holding http_status, status
        // and id. The test destroys that map itself.
        EXPECT_EQ(request->completion(request, request->user, &map), 60);
        const CDS_Map *m = DS_GetMapTable().Get(map);
        ASSERT_NE(m, nullptr);
        ScriptValue key = ScriptValue_MakeString("http_status");
        EXPECT_EQ(m->Find(key)->value.real, c.status);
        ScriptValue_SetString(key, "status");
        // status is 0 when a body arrived and -1 when none did.
        EXPECT_EQ(m->Find(key)->value.real, c.body ? 0 : -1);
        ScriptValue_SetString(key, "id");
        EXPECT_EQ(m->Find(key)->value.real, index);
        ScriptValue_Free(&key);
        DS_Destroy(DS_Kind::Map, map);
        EXPECT_EQ(Sprite_Data(index)->frames, c.frames);
        EXPECT_STREQ(Sprite_Data(index)->name, ("__newsprite" + std::to_string(index)).c_str());
        // The request is released through its own cleanup and then Http_Fail, as in the loop
        // above.
        request->cleanup(request);
        Http_Fail(request);
    }
    // Bytes that are no image are logged.
    const int index = Sprite_AddNew();
    auto *record = new SpriteDownload{index, 1, 0, 0, 0};
    auto *request = new HTTP_REQ_CONTEXT("http://example.invalid/b", 4, Sprite_AddAsyncDone,
                                         Sprite_AddAsyncFree, reinterpret_cast<uintptr_t>(record));
    // Four bytes the decoder rejects: the completion still answers 60, and the failure is logged
    // with the URL.
    std::memcpy(request->buffer, "GIF8", 4);
    request->received = 4;
    int32_t map = -1;
    EXPECT_EQ(request->completion(request, request->user, &map), 60);
    DS_Destroy(DS_Kind::Map, map);
    EXPECT_TRUE(log.Contains("Failed to decode data in Sprite_Add http://example.invalid/b\n"));
    EXPECT_EQ(Sprite_Data(index)->frames, 0);
    request->cleanup(request);
    Http_Fail(request);
}

} // namespace
