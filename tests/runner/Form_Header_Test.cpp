/*
 * Tests how the first pass reads a GEN header chunk and an OPTN chunk, written by WriteHeader and
 * WriteOptions, into Form_Header, the options record and the option constants. HeaderFile builds a
 * file holding one header chunk under a chosen tag. The tests check a full version 13 round trip,
 * which fields each data version from 7 to 14 reads or reinterprets, the errors that follow from
 * those layouts, and the Steam info flag that forbids external calls.
 */
#include "LoaderFixture.h"

#include "Files/Runner/Form_Header.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"

#include <gmock/gmock.h>

using assetfile::CAssetFile;
using assetfile::HeaderFields;
using assetfile::OptionsFields;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The tag defaults to GEN8; GEN7 is passed for version 7 files.
std::vector<uint8_t> HeaderFile(const HeaderFields &header, const char *tag = "GEN8") {
    CAssetFile file;
    WriteHeader(file.Chunk(tag), header);
    return file.Build();
}

using Form_ReadHeaderTest = LoaderTest;

TEST_F(Form_ReadHeaderTest, Version13HeaderOptionsAndStringsReadBack) {
    HeaderFields header;
    header.debuggerDisabled = 0;
    header.fileName = "vkq";
    header.configName = "Release";
    header.lastInstanceId = 100123;
    header.lastTileId = 10000456;
    header.gameId = 77;
    header.keptWords = {1, 2, 3, 4};
    header.gameName = "Blade Run";
    header.windowWidth = 1024;
    header.windowHeight = 768;
    header.infoFlags = HEADER_INFO_SHOW_CURSOR | HEADER_INFO_SIZEABLE;
    header.systemBytes[0] = 9;
    header.systemBytes[23] = 8;
    header.displayName = "Blade Run!";
    header.keptValue = 0x1122334455667788;
    header.optionBits = 4;
    header.steamAppId = 480;
    header.roomOrder = {2, 0, 1};
    OptionsFields options;
    options.words[OPTION_NEW_AUDIO] = 1;
    options.words[OPTION_FREEZE_INACTIVE] = 1;
    options.words[OPTION_ABORT_ON_ERROR] = 1;
    options.constants = {{"VersionMajor", "3"}, {"VersionMinor", "14"}, {"Channel", "beta"}};

    CAssetFile file;
    WriteHeader(file.Chunk("GEN8"), header);
    WriteOptions(file.Chunk("OPTN"), options);
    file.StringTable();
    std::vector<uint8_t> bytes = file.Build();
    // Static so the captureless lambda below can count calls into it.
    static int registered;
    registered = 0;
    Form_Hooks.registerBuiltins = [] { registered++; };

    ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();
    const GameHeader &read = Form_Header;
    EXPECT_EQ(read.debuggerDisabled, 0);
    EXPECT_EQ(read.dataVersion, 13);
    EXPECT_STREQ(read.fileName, "vkq");
    EXPECT_STREQ(read.configName, "Release");
    EXPECT_EQ(read.lastInstanceId, 100123u);
    EXPECT_EQ(read.lastTileId, 10000456u);
    EXPECT_EQ(read.gameId, 77u);
    EXPECT_THAT(read.keptWords, ElementsAre(1u, 2u, 3u, 4u));
    EXPECT_EQ(read.gameName, "Blade Run");
    EXPECT_EQ(read.windowWidth, 1024);
    EXPECT_EQ(read.windowHeight, 768);
    EXPECT_EQ(read.infoFlags, HEADER_INFO_SHOW_CURSOR | HEADER_INFO_SIZEABLE);
    EXPECT_EQ(read.systemBytes[0], 9);
    EXPECT_EQ(read.systemBytes[23], 8);
    EXPECT_STREQ(read.displayName, "Blade Run!");
    EXPECT_EQ(read.keptValue, 0x1122334455667788u);
    EXPECT_EQ(read.optionBits, 4u);
    EXPECT_EQ(read.steamAppId, 480);
    EXPECT_THAT(read.roomOrder, ElementsAre(2, 0, 1));
    // Version 13 under GEN8 gives format level 800.
    EXPECT_EQ(Form_FormatLevel(), 800);
    EXPECT_FALSE(Run_ExternalCallsForbidden);
    // The builtins hook runs once for this load.
    EXPECT_EQ(registered, 1);
    EXPECT_TRUE(log.Has("Get Header Information\nInitVTLFunctions\n"));

    EXPECT_TRUE(Options_IsOn(OPTION_NEW_AUDIO));
    EXPECT_TRUE(Options_IsOn(OPTION_FREEZE_INACTIVE));
    EXPECT_TRUE(Options_IsOn(OPTION_ABORT_ON_ERROR));
    EXPECT_FALSE(Options_IsOn(OPTION_SHOW_CURSOR));
    // Three constants give a count of 3 in the options record. VersionMajor and VersionMinor are
    // parsed from their string values into 3 and 14.
    EXPECT_EQ(OptionsRecord[OPTION_CONSTANT_COUNT], 3u);
    EXPECT_EQ(Options_VersionMajor, 3);
    EXPECT_EQ(Options_VersionMinor, 14);
    ASSERT_EQ(Options_Constants().size(), 3u);
    EXPECT_EQ(Options_Constants()[2].name, "Channel");
    EXPECT_EQ(Options_Constants()[2].value, "beta");
}

// What each data version gates, from a header written with every field set.
struct VersionCase {
    uint8_t version;
    int32_t windowWidth;
    const char *displayName;
    uint64_t keptValue;
    uint64_t optionBits;
    int32_t steamAppId;
};

TEST_F(Form_ReadHeaderTest, DataVersionGatesTheLaterFields) {
    // Each row shows the first version that reads a field: displayName from 10, keptValue from 11,
    // optionBits from 12 (all bits set before that) and steamAppId from 13. The window width reads
    // 640 at every version.
    const VersionCase cases[] = {
        {8, 640, nullptr, 0, ~uint64_t(0), 0},
        {9, 640, nullptr, 0, ~uint64_t(0), 0},
        {10, 640, "Caption", 0, ~uint64_t(0), 0},
        {11, 640, "Caption", 5, ~uint64_t(0), 0},
        {12, 640, "Caption", 5, 6, 0},
        {13, 640, "Caption", 5, 6, 7},
    };
    for (const VersionCase &expected : cases) {
        SCOPED_TRACE(int(expected.version));
        // Cleared for each row so values read at one version cannot carry into the next.
        ResetLoader();
        HeaderFields header;
        header.dataVersion = expected.version;
        header.displayName = "Caption";
        header.keptValue = 5;
        header.optionBits = 6;
        header.steamAppId = 7;
        header.roomOrder = {4, 5};
        std::vector<uint8_t> bytes = HeaderFile(header);
        ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();
        EXPECT_EQ(Form_Header.windowWidth, expected.windowWidth);
        if (expected.displayName)
            EXPECT_STREQ(Form_Header.displayName, expected.displayName);
        else
            EXPECT_EQ(Form_Header.displayName, nullptr);
        EXPECT_EQ(Form_Header.keptValue, expected.keptValue);
        EXPECT_EQ(Form_Header.optionBits, expected.optionBits);
        EXPECT_EQ(Form_Header.steamAppId, expected.steamAppId);
        // The room order is read at every version.
        EXPECT_THAT(Form_Header.roomOrder, ElementsAre(4, 5));
    }
}

TEST_F(Form_ReadHeaderTest, Version7KeepsWindowDefaultsAndItsRoomOrderOverlapsTheGameName) {
    HeaderFields header;
    header.dataVersion = 7;
    header.keptWords = {1, 2, 3, 4};
    header.roomOrder = {0};
    std::vector<uint8_t> bytes = HeaderFile(header, "GEN7");

    ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();
    // Version 7 keeps the defaults of 800 by 480 and info flags 2.
    EXPECT_EQ(Form_Header.windowWidth, 800);
    EXPECT_EQ(Form_Header.windowHeight, 480);
    EXPECT_EQ(Form_Header.infoFlags, 2u);
    EXPECT_THAT(Form_Header.roomOrder, ElementsAre(0));
    // The count is the last kept word and the first room is read as the game name's reference.
    EXPECT_EQ(Form_Header.keptWords[3], 1u);
    EXPECT_EQ(Form_Header.gameName, "");
    // GEN7 with version 7 gives format level 700.
    EXPECT_EQ(Form_FormatLevel(), 700);

    header.roomOrder = {2}; // a reference that no string can have
    bytes = HeaderFile(header, "GEN7");
    EXPECT_FALSE(Code_Load(bytes.data(), bytes.size()));
    // The failure comes in the first pass, which reads the game name.
    EXPECT_THAT(Form_LastError(), HasSubstr("chunk GEN7 at offset 2: string reference 2 has no length word"));
}

TEST_F(Form_ReadHeaderTest, Version14ReadsTheRoomCountWhereTheDisplayNameIs) {
    HeaderFields header;
    header.dataVersion = 14;
    header.optionBits = 6;
    std::vector<uint8_t> bytes = HeaderFile(header);
    ASSERT_TRUE(LoadBoth(bytes)) << Form_LastError();
    EXPECT_EQ(Form_Header.displayName, nullptr); // the count 0 of an empty room order
    EXPECT_TRUE(Form_Header.roomOrder.empty());

    // A display name makes its string offset the room count, far past the chunk.
    CAssetFile file;
    // Writing the caption at body offset 100 places a nonzero string offset in the word read as
    // the room count.
    WriteHeader(file.Chunk("GEN8"), header).At(100).Str("Caption");
    bytes = file.Build();
    EXPECT_TRUE(Code_Load(bytes.data(), bytes.size()));
    EXPECT_STREQ(Form_Header.displayName, "Caption");
    // Only the second pass reads the room order, so Code_Load succeeded above.
    EXPECT_FALSE(Form_ProcessChunks(bytes.data(), bytes.size()));
    // The room order starts at 16 + 104 = 120, just after the count word at body offset 100, and
    // that count is far too large for the chunk.
    EXPECT_THAT(Form_LastError(), HasSubstr("chunk GEN8 at offset 120: room order"));
}

TEST_F(Form_ReadHeaderTest, SteamInfoFlagForbidsExternalCalls) {
    HeaderFields header;
    header.infoFlags = HEADER_INFO_STEAM;
    std::vector<uint8_t> bytes = HeaderFile(header);
    ASSERT_TRUE(Code_Load(bytes.data(), bytes.size()));
    // The Steam info flag alone is enough to set it after the first pass.
    EXPECT_TRUE(Run_ExternalCallsForbidden);
}

} // namespace
