// The sprite list and the SPRT reader: entries, empty slots, boxes, masks, radii, names, and
// malformed entries that fail the walk.
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "assetfile/Sprite.h"

#include <gtest/gtest.h>

namespace {

using assetfile::SpriteFields;
using assetfile::TexturePageFields;

struct SpriteLoad : ::testing::Test {
    void SetUp() override {
        Console_SetQuiet(true);
        Sprite_RegisterChunk();
    }
    void TearDown() override {
        Sprite_Clear();
        Form_FreeTextures();
        Form_Release();
        Console_SetQuiet(false);
    }
    static bool Load(const std::vector<uint8_t> &bytes) {
        return Code_Load(bytes.data(), bytes.size()) && Form_ProcessChunks(bytes.data(), bytes.size());
    }
    // A diagonal mask of a square sprite.
    static std::vector<uint8_t> Diagonal(int size) {
        std::vector<uint8_t> mask(size_t(size * size), 0);
        for (int i = 0; i < size; i++)
            mask[size_t(i * size + i)] = 1;
        return mask;
    }
};

TEST_F(SpriteLoad, ReadsEntriesSlotsBoxesMasksAndRadii) {
    assetfile::CAssetFile file;
    SpriteFields ball;
    ball.name = "ball";
    ball.width = ball.height = 10; // rows of two mask bytes
    ball.left = 1, ball.top = 2, ball.right = 8, ball.bottom = 9;
    ball.precise = 1;
    ball.xorigin = ball.yorigin = 5;
    ball.frames = {0, 1};
    ball.masks = {Diagonal(10)}; // one mask for two frames
    SpriteFields dot;
    dot.name = "ball"; // a second sprite of the same name
    dot.frames = {2};
    SpriteFields big;
    big.name = "big";
    big.width = big.height = 32;
    big.xorigin = big.yorigin = 16;
    big.frames = {0, 1, 2};
    big.masks = {Diagonal(32), Diagonal(32), std::vector<uint8_t>(32 * 32, 1)};
    assetfile::WriteSprites(file.Chunk("SPRT"), {ball, std::nullopt, dot, big});
    assetfile::WriteTexturePages(file.Chunk("TPAG"),
                                 {TexturePageFields{}, TexturePageFields{}, TexturePageFields{}});
    ASSERT_TRUE(Load(file.Build()));

    ASSERT_EQ(Sprite_Count(), 4);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_EQ(Sprite_Find("ball"), 0);
    EXPECT_EQ(Sprite_Find("big"), 3);
    EXPECT_EQ(Sprite_Find("nothing"), -1);

    const CSprite &s = *Sprite_Data(0);
    EXPECT_EQ(s.index, 0);
    EXPECT_STREQ(s.name, "ball");
    EXPECT_EQ((std::array{s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}), (std::array{1, 2, 8, 9}));
    EXPECT_EQ(s.frames, 2);
    EXPECT_TRUE(s.masksPresent);
    EXPECT_TRUE(s.maskCountDiffers);
    ASSERT_EQ(s.masks.size(), 1u);
    EXPECT_EQ(s.masks[0], Diagonal(10));
    EXPECT_EQ(s.Mask(1), s.Mask(0)); // one mask serves every frame
    EXPECT_EQ(s.radius, 8);          // ceil(sqrt(50))
    EXPECT_EQ(Sprite_Data(2)->radius, 2);
    EXPECT_FALSE(Sprite_Data(2)->masksPresent);
    const CSprite &b = *Sprite_Data(3);
    EXPECT_EQ(b.radius, 23);
    EXPECT_FALSE(b.maskCountDiffers);
    EXPECT_EQ(b.Mask(-1), &b.masks[2]);

    // Frames name their page entries, handed out as handles; -1 is the last frame.
    EXPECT_EQ(s.GetTexture(1), kTexturePageHandleBase + 1);
    EXPECT_EQ(b.GetTexture(-1), kTexturePageHandleBase + 2);
    EXPECT_EQ(TexturePage_FromHandle(s.GetTexture(0)), &Form_TexturePageEntries()[0]);

    // Deleting empties the slot; a new sprite takes a new index.
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_FALSE(Sprite_Delete(0));
    EXPECT_STREQ(Sprite_GetName(0), "<undefined>");
    EXPECT_EQ(Sprite_Find("ball"), 2);
    EXPECT_EQ(Sprite_AddNew(), 4);
    EXPECT_STREQ(Sprite_GetName(4), "__newsprite4");
    EXPECT_STREQ(Sprite_Data(4)->name, "__newsprite4");
}

TEST_F(SpriteLoad, MalformedEntriesFailTheWalk) {
    struct Case {
        const char *what;
        int32_t frames;        // frame entries written
        int32_t declared;      // frame count written over them
        int32_t maskCount;     // written as the mask count
        int32_t width, height; // of the sprite
    } cases[] = {
        {"frame count past the file", 1, 0x3FFFFFFF, 0, 4, 4},
        {"negative frame count", 1, -1, 0, 4, 4},
        {"masks past the file", 1, 1, 1000, 64, 64},
        {"mask count near the limit", 1, 1, 0x7FFFFFFF, 8, 8},
        {"mask bytes beyond 64 bits", 1, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        assetfile::CAssetFile file;
        SpriteFields s;
        s.name = "bad";
        s.width = c.width;
        s.height = c.height;
        s.frames.assign(size_t(c.frames), -1);
        s.maskCount = c.maskCount;
        auto &chunk = file.Chunk("SPRT");
        assetfile::WriteSprites(chunk, {s});
        chunk.At(8 + 56).I32(c.declared); // the entry follows the one-slot list
        EXPECT_FALSE(Load(file.Build()));
        EXPECT_NE(Form_LastError().find("SPRT"), std::string::npos) << Form_LastError();
    }
    // A sprite without pixels keeps no masks, whatever it declares; far-off origins give the
    // largest radius.
    assetfile::CAssetFile file;
    SpriteFields empty;
    empty.width = 0;
    empty.maskCount = 0x7FFFFFFF;
    SpriteFields far;
    far.width = far.height = 0x7FFFFFFF;
    far.xorigin = far.yorigin = INT32_MIN;
    assetfile::WriteSprites(file.Chunk("SPRT"), {empty, far});
    ASSERT_TRUE(Load(file.Build()));
    EXPECT_FALSE(Sprite_Data(0)->masksPresent);
    EXPECT_EQ(Sprite_Data(1)->radius, INT32_MAX);
}

} // namespace
