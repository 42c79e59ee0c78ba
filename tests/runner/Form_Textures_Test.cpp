/*
 * Checks that loading a game file passes each texture's bytes to the installed textures object and
 * links each texture page entry to the slot that object returned. CTexturesDouble records every
 * request and answers with slots counting up from 10. The fixture installs it with
 * Form_SetTextures after the base setup and removes it before the base teardown. The test builds
 * five page references, one of them empty, and two textures. It then checks the requests, the
 * slots, the page fields and the log lines for indices that name no texture.
 */
#include "LoaderFixture.h"

#include "Files/Runner/Form_Textures.h"
#include "assetfile/AssetWriter.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {

// Records what the loader asked of the textures and hands out slots from 10 up.
class CTexturesDouble : public IFormTextures {
public:
    int AddFromMemory(const uint8_t *data, size_t size, uint32_t flags) override {
        // Keeps at most the first four bytes of the data plus the flags, as in "PNGa 1".
        made.push_back(std::string(reinterpret_cast<const char *>(data), std::min<size_t>(size, 4)) + " " +
                       std::to_string(flags));
        // The slot is 10 plus the new record's index, so the first call gives 10 and the second
        // 11.
        return 10 + int(made.size()) - 1;
    }
    std::vector<std::string> made;
};

class Form_Textures : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Form_SetTextures(&textures);
    }
    void TearDown() override {
        Form_SetTextures(nullptr);
        LoaderTest::TearDown();
    }
    CTexturesDouble textures;
};

TEST_F(Form_Textures, PagesGetTheSlotsOfTheirTexturesAndABadIndexNone) {
    assetfile::CAssetFile file;
    // The empty label leaves entry 1 with no data, and the loader marks it not present.
    auto &pages = file.Chunk("TPAG").List({"p0", "", "p1", "p2", "p3"});
    const int16_t indices[] = {1, 0, 2, -1};
    const char *labels[] = {"p0", "p1", "p2", "p3"};
    for (int i = 0; i < 4; i++) {
        pages.Label(labels[i]);
        // Ten fields of field * 10 + page number: page 0 holds 10 to 100, which come back as its
        // sourceX and boundingHeight.
        for (int16_t field = 1; field <= 10; field++)
            pages.I16(int16_t(field * 10 + i));
        // Page 0 names texture 1 (slot 11) and page 1 texture 0 (slot 10); 2 is past the two
        // textures and -1 is below 0.
        pages.I16(indices[i]);
    }
    file.Chunk("TXTR")
        .List({"t0", "t1"})
        .Label("t0")
        .U32(3) // only bit 0 is passed on
        .Ref("png0")
        .Label("t1")
        .U32(0)
        .Ref("png1")
        .Label("png0")
        .Bytes("PNGa", 4)
        .Label("png1")
        .Bytes("PNGb", 4);
    const std::vector<uint8_t> bytes = file.Build();
    ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();

    EXPECT_THAT(textures.made, ::testing::ElementsAre("PNGa 1", "PNGb 0"));
    EXPECT_THAT(Form_TextureSlots(), ::testing::ElementsAre(10, 11));
    const std::vector<TexturePageEntry> &entries = Form_TexturePageEntries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].texture, 11);
    EXPECT_EQ(entries[0].sourceX, 10);
    EXPECT_EQ(entries[0].boundingHeight, 100);
    EXPECT_FALSE(entries[1].present);
    EXPECT_EQ(entries[2].texture, 10);
    // Past the textures and below 0: logged, and no slot.
    EXPECT_EQ(entries[3].textureIndex, 2);
    EXPECT_EQ(entries[3].texture, -1);
    EXPECT_EQ(entries[4].texture, -1);
    const std::string &text = log.Text();
    size_t logged = 0;
    // Each search resumes one past the last hit, so every line is counted, one per bad index.
    for (size_t at = text.find("what!!!!\n"); at != std::string::npos; at = text.find("what!!!!\n", at + 1))
        ++logged;
    EXPECT_EQ(logged, 2u);
}

} // namespace
