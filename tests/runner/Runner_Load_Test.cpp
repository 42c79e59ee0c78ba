/*
 * Checks RunnerLoadGame, which resolves the game path, reads options.ini from the game's folder,
 * reads the data.bvdebug companion, and then reads the game file, applying the options through
 * hook functions. Further tests cover a missing file, an empty name with and without an open-file
 * dialog, and an embedded game used in place. InitGraphics_DisplayMode is checked against a table
 * of option codes, and PrepareGame is shown to stop at its first failed step. The hooks only count
 * or record their calls in globals that SetUp resets, so each test can count them.
 */
#include "LoaderFixture.h"

#include "Files/Base/IniFile.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Runner_Load.h"
#include "Host/Host_Files.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using assetfile::CAssetFile;

namespace fs = std::filesystem;

namespace {

// Writes the bytes unchanged, replacing any file already at the path.
void WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const fs::path &path, const std::string &text) {
    WriteFile(path, {text.begin(), text.end()});
}

// The smallest game that loads fully: a GEN8 header with room order {0} and default OPTN options.
std::vector<uint8_t> SmallGame() {
    CAssetFile file;
    assetfile::HeaderFields header;
    header.roomOrder = {0};
    WriteHeader(file.Chunk("GEN8"), header);
    WriteOptions(file.Chunk("OPTN"), {});
    return file.Build();
}

// A DBGI chunk naming one table "t" with two values; the load logs this chunk as 16 bytes and
// counts one debug line table.
std::vector<uint8_t> SmallCompanion() {
    CAssetFile file;
    file.Chunk("DBGI").List({"t"}).Label("t").U32(1).U32(3);
    return file.Build();
}

// The flags of the last setAllowedOrientations call and how many calls were made.
struct Orientations {
    int calls = 0;
    bool landscape, portrait, landscapeFlipped, portraitFlipped;
} g_orientations;
int g_physicsHandlers;
int g_virtualKeyReads;

class RunnerLoadGameTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // A folder of its own: tests run in parallel processes that share $TMPDIR.
        root = Host_MakeTempDirectory(Host_GetTempBase(), "runner_load_");
        ASSERT_FALSE(root.empty());
        // The folder name holds a space, so every path in these tests contains one.
        folder = fs::path(root) / "My Game";
        fs::create_directories(folder);
        g_orientations = {};
        g_physicsHandlers = 0;
        g_virtualKeyReads = 0;
        // Each call records its four flags and bumps the count, so tests see both the values and
        // whether options were applied once.
        Options_Hooks.setAllowedOrientations = [](bool l, bool p, bool lf, bool pf) {
            g_orientations = {g_orientations.calls + 1, l, p, lf, pf};
        };
        Options_Hooks.installPhysicsAssertHandler = [] { g_physicsHandlers++; };
        // Resetting the hooks first drops any hook another test left set, such as the open-file
        // dialog.
        RunnerLoad_Hooks = RunnerLoadHooks();
        RunnerLoad_Hooks.loadVirtualKeys = [](IniFile &) { g_virtualKeyReads++; };
    }
    void TearDown() override {
        RunnerLoad_Hooks = RunnerLoadHooks();
        LoaderTest::TearDown();
        // Runs after the base teardown and removes the whole temporary tree.
        fs::remove_all(root);
    }

    std::string root;
    fs::path folder;
};

TEST_F(RunnerLoadGameTest, ReadsOptionsIniTheDebugCompanionAndTheFile) {
    std::vector<uint8_t> game = SmallGame();
    WriteFile(folder / "data.win", game);
    WriteFile(folder / "data.bvdebug", SmallCompanion());
    // Debug=1 gives debug mode, overlay 2 and one physics assert handler; OrientPortrait=0 clears
    // only portrait, while the other three orientations stay allowed.
    WriteText(folder / "options.ini", "[DEFAULT]\nDebug=1\nTrace=1\nOrientPortrait=0\n");
    // The "." in the path is resolved, and the name is rewritten in place to the full path.
    std::string name = (folder / "." / "data.win").string();
    std::string full = (folder / "data.win").string();

    ASSERT_EQ(RunnerLoadGame(name), RunnerLoadResult::Loaded);
    EXPECT_EQ(name, full);
    std::string ini = (folder / "options.ini").string();
    // The order shows the options and the companion being read before the game file itself.
    EXPECT_TRUE(log.HasInOrder({
        "RunnerLoadGame: " + (folder / "." / "data.win").string() + "\n",
        "RunnerLoadGame() - " + full + "\n",
        "Checking if INIFile " + ini + " Exists\n",
        ini + " file contents: [DEFAULT]\n",
        "Process Chunk: DBGI   16\n",
        "Reading File " + full + "\nLoaded File " + full + "\nIFF wad found\n",
    })) << log.Text();
    EXPECT_TRUE(Run_DebugMode);
    EXPECT_EQ(Run_DebugOverlay, 2);
    EXPECT_EQ(g_physicsHandlers, 1);
    EXPECT_TRUE(Run_Trace);
    EXPECT_EQ(g_orientations.calls, 1);
    EXPECT_TRUE(g_orientations.landscape);
    EXPECT_FALSE(g_orientations.portrait);
    EXPECT_TRUE(g_orientations.landscapeFlipped);
    EXPECT_TRUE(g_orientations.portraitFlipped);
    EXPECT_EQ(g_virtualKeyReads, 1);
    ASSERT_NE(RunnerLoad_OptionsIni(), nullptr);
    EXPECT_EQ(Form_DebugLineTables().Count(), 1u);

    // Form_File holds the whole game, and the code and game data then load from it.
    ASSERT_EQ(Form_File().Size(), game.size());
    EXPECT_TRUE(Code_Load(Form_File().Base(), Form_File().Size()));
    EXPECT_TRUE(LoadGameData());
    EXPECT_THAT(Form_Header.roomOrder, ::testing::ElementsAre(0));
}

TEST_F(RunnerLoadGameTest, DebugZeroTurnsDebugModeOff) {
    WriteFile(folder / "data.win", SmallGame());
    WriteText(folder / "options.ini", "[DEFAULT]\nDebug=0\n");
    // Set beforehand so the test shows Debug=0 turning debug mode off, with overlay 0 and no
    // physics handler.
    Run_DebugMode = true;
    std::string name = (folder / "data.win").string();
    ASSERT_EQ(RunnerLoadGame(name), RunnerLoadResult::Loaded);
    EXPECT_FALSE(Run_DebugMode);
    EXPECT_EQ(Run_DebugOverlay, 0);
    EXPECT_EQ(g_physicsHandlers, 0);
}

TEST_F(RunnerLoadGameTest, AMissingFileGivesNoData) {
    std::string name = (folder / "absent.win").string();
    EXPECT_EQ(RunnerLoadGame(name), RunnerLoadResult::NoData);
    // The missing options.ini is only logged; the failure comes from the game file.
    EXPECT_TRUE(log.Has("!!!!No INI File " + (folder / "options.ini").string() + "\n"));
    EXPECT_TRUE(log.Has("FAILED to load File " + name + "\n"));
    EXPECT_FALSE(log.Has("IFF wad found"));
    // No orientation call is made when the game file is missing.
    EXPECT_EQ(g_orientations.calls, 0);
}

TEST_F(RunnerLoadGameTest, WithoutANameTheDialogChoosesOrTheLoadIsCancelled) {
    std::string name;
    // An empty name with no dialog hook is a cancelled load.
    EXPECT_EQ(RunnerLoadGame(name), RunnerLoadResult::Cancelled);

    // Static so the capture-less dialog lambda below can reach it.
    static std::string chosen;
    chosen = (folder / "picked.win").string();
    WriteFile(chosen, SmallGame());
    RunnerLoad_Hooks.openFileDialog = [](std::string &path) {
        path = chosen;
        return true;
    };
    EXPECT_EQ(RunnerLoadGame(name), RunnerLoadResult::Loaded);
    // The path the dialog chose is written back into the name.
    EXPECT_EQ(name, chosen);
    EXPECT_TRUE(log.Has("RunnerLoadGame() - " + chosen + "\n"));
}

TEST_F(RunnerLoadGameTest, AnEmbeddedGameIsUsedInPlace) {
    // Static so the bytes that Form_File points into stay alive beyond the test body.
    static const std::vector<uint8_t> game = SmallGame();
    EmbeddedGame embedded{game.data(), game.size(), "runner"};
    std::string name = "ignored.win";
    ASSERT_EQ(RunnerLoadGame(name, &embedded), RunnerLoadResult::Loaded);
    EXPECT_EQ(name, "runner");
    // The embedded bytes are used where they lie, and the name becomes the embedded game's name.
    EXPECT_EQ(Form_File().Base(), game.data());
    EXPECT_FALSE(log.Has("INIFile")); // a path without a folder has no options.ini to look for
    EXPECT_TRUE(log.Has("IFF wad found\n"));
}

using InitGraphicsTest = LoaderTest;

TEST_F(InitGraphicsTest, MapsTheOptionCodesToADisplayMode) {
    const struct {
        uint32_t depth, resolution, frequency;
        DisplayMode mode;
    } cases[] = {
        {0, 0, 0, {-1, -1, -1, -1}},      {1, 1, 1, {320, 240, 60, 16}}, {2, 4, 3, {1024, 768, 85, 32}},
        {3, 6, 5, {1600, 1200, 120, -1}}, {2, 7, 6, {-1, -1, -1, 32}},
    };
    for (const auto &c : cases) {
        OptionsRecord[OPTION_COLOUR_DEPTH] = c.depth;
        OptionsRecord[OPTION_RESOLUTION] = c.resolution;
        OptionsRecord[OPTION_FREQUENCY] = c.frequency;
        DisplayMode mode = InitGraphics_DisplayMode();
        EXPECT_EQ(mode.width, c.mode.width);
        EXPECT_EQ(mode.height, c.mode.height);
        EXPECT_EQ(mode.frequency, c.mode.frequency);
        EXPECT_EQ(mode.colourDepth, c.mode.colourDepth);
    }
}

TEST(PrepareGame, StopsAtTheFirstFailedStepWithItsMessage) {
    CLogCapture log;
    // Static so the capture-less showMessage lambda can write to it.
    static std::string shown;
    shown.clear();
    Prepare_Hooks.prepareScripts = [] { return true; };
    // Rooms fail, so sounds must not run; the message and the log stop after Room_Prepare.
    Prepare_Hooks.prepareRooms = [] { return false; };
    Prepare_Hooks.prepareSounds = [] {
        ADD_FAILURE() << "a step after the failed one ran";
        return true;
    };
    Prepare_Hooks.showMessage = [](const char *text) { shown = text; };
    EXPECT_FALSE(PrepareGame());
    EXPECT_EQ(shown, "Failed to compile the actions in the objects.");
    EXPECT_THAT(log.Text(), ::testing::EndsWith("Object_Prepare() \nRoom_Prepare() \n"));

    // With these two hooks cleared, PrepareGame runs through sounds and graphics to the end.
    Prepare_Hooks.prepareRooms = nullptr;
    Prepare_Hooks.prepareSounds = nullptr;
    EXPECT_TRUE(PrepareGame());
    EXPECT_THAT(log.Text(),
                ::testing::EndsWith("Sound_Prepare() \nInitGraphics() \nFinished PrepareGame() \n"));
    // Puts the default hooks back so later tests see none of these.
    Prepare_Hooks = PrepareHooks();
}

} // namespace
