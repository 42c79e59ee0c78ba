/*
 * Exercises the option record: the defaults Options_Reset sets, the OPTN reader's word-by-word
 * copy and the words it leaves alone, and how data version 4 stops short. It also checks the
 * in-a-window override, the hooks the reader hands values to, and constants with an absent name or
 * value. Each loading test builds a file of a GEN8 header followed by an OPTN chunk and runs both
 * loader passes on it. LoaderTest clears the record before and after each test.
 */
#include "LoaderFixture.h"

#include "Files/Code/Code_Error.h"
#include "Files/Runner/Form_Header.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"

#include <gmock/gmock.h>

using assetfile::CAssetFile;
using assetfile::HeaderFields;
using assetfile::OptionsFields;

namespace {

// A header of the given data version, then the options chunk.
std::vector<uint8_t> OptionsFile(const OptionsFields &options, uint8_t dataVersion = 13) {
    CAssetFile file;
    HeaderFields header;
    header.dataVersion = dataVersion;
    WriteHeader(file.Chunk("GEN8"), header);
    WriteOptions(file.Chunk("OPTN"), options);
    return file.Build();
}

using Options_ResetTest = LoaderTest;

TEST_F(Options_ResetTest, SetsDefaultsAndLeavesWords2_26And34) {
    // Every word starts at 7, so a 7 left after Options_Reset marks a word the reset leaves
    // untouched: words 2, 24 to 26, 30 and 34.
    for (uint32_t &word : OptionsRecord)
        word = 7;
    Error_ShowErrors = 0;
    Options_Reset();
    const uint32_t expected[OPTION_WORD_COUNT] = {
        0, 0, 7, 0, 1, 100, 0, 0, 0xffffff, 0, 0,   0, 0, 0, 0, 1, 1, 1,
        1, 1, 1, 0, 0, 1,   7, 7, 7,        0, 255, 1, 7, 0, 0, 0, 7, 0,
    };
    for (int word = 0; word < OPTION_WORD_COUNT; word++)
        EXPECT_EQ(OptionsRecord[word], expected[word]) << "word " << word;
    // Options_Reset also sets error display back to 1.
    EXPECT_EQ(Error_ShowErrors, 1);
}

using Options_LoadChunkTest = LoaderTest;

TEST_F(Options_LoadChunkTest, ReadsWordsExceptTheUnreadOnes) {
    OptionsFields options;
    // Each word holds 1000 plus its index, so a word that was read shows where it came from.
    for (uint32_t i = 0; i < 35; i++)
        options.words[i] = 1000 + i;
    std::vector<uint8_t> bytes = OptionsFile(options);
    ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();
    EXPECT_EQ(OptionsRecord[OPTION_COLOUR_DEPTH], 1010u);
    EXPECT_EQ(OptionsRecord[OPTION_FILE_OFFSET], 1026u); // kept as the offset
    EXPECT_EQ(OptionsRecord[OPTION_DATA_VERSION_5], 1034u);
    // Words 24, 25 and 30 are not copied from the chunk and keep the 0 the fixture left in them.
    EXPECT_EQ(OptionsRecord[24], 0u);
    EXPECT_EQ(OptionsRecord[25], 0u);
    EXPECT_EQ(OptionsRecord[30], 0u);
}

TEST_F(Options_LoadChunkTest, DataVersion4LeavesWord34) {
    OptionsFields options;
    options.words[OPTION_DATA_VERSION_5] = 1;
    std::vector<uint8_t> bytes = OptionsFile(options, 4);
    ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();
    // A version 4 file stops before word 34, which keeps its 0.
    EXPECT_EQ(OptionsRecord[OPTION_DATA_VERSION_5], 0u);
}

TEST_F(Options_LoadChunkTest, InAWindowWinsAndCursorAndColourAreHandedOn) {
    // Static, so the lambda can write to it without capturing.
    static uint32_t colour;
    colour = 0;
    Options_Hooks.setWindowColour = [](uint32_t value) { colour = value; };
    Run_InAWindow = true;
    OptionsFields options;
    options.words[OPTION_FULLSCREEN] = 1;
    options.words[OPTION_SHOW_CURSOR] = 0;
    options.words[OPTION_WINDOW_COLOUR] = 0x123456;
    std::vector<uint8_t> bytes = OptionsFile(options);
    Run_CursorShown = true;
    ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();
    // Run_InAWindow overrides the file's fullscreen word.
    EXPECT_EQ(OptionsRecord[OPTION_FULLSCREEN], 0u);
    EXPECT_FALSE(Run_CursorShown);
    EXPECT_EQ(colour, 0x123456u);
}

TEST_F(Options_LoadChunkTest, AbsentStringsLeaveEmptySlots) {
    OptionsFields options;
    options.constants = {{"Flavour", std::nullopt}, {std::nullopt, "x"}, {"VersionMajor", "12abc"}};
    std::vector<uint8_t> bytes = OptionsFile(options);
    ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();
    const std::vector<OptionConstant> &constants = Options_Constants();
    ASSERT_EQ(constants.size(), 3u);
    EXPECT_EQ(constants[0].name, "Flavour");
    EXPECT_FALSE(constants[0].value.has_value());
    EXPECT_FALSE(constants[1].name.has_value());
    EXPECT_EQ(constants[1].value, "x");
    // The leading digits of 12abc set the major version to 12.
    EXPECT_EQ(Options_VersionMajor, 12);
}

} // namespace
