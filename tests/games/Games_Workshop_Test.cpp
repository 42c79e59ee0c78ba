// The workshop game end to end: what the manifest says beyond resources (header flags and
// options, option constants, a room's physics world and clear-display flag, an extension
// package) and how the built game names its sounds and registers its builtins, as the runner
// plays it (workshop/expected/output.log).
#include "assetc/Project.h"
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace games;

const fs::path kGame = fs::path(GAMES_BUILD_DIR) / "workshop.win";
const fs::path kExpected = fs::path(TEST_SOURCE_DIR) / "workshop" / "expected";

using Games_WorkshopTest = CGameRun;

TEST_F(Games_WorkshopTest, PlaysItsSettingsToItsGoldenLog) {
    // The package's file lies beside the asset file, where the runner reads it.
    ASSERT_TRUE(fs::exists(kGame.parent_path() / "workshop_tools.vtl"));
    fs::create_directories(m_folder / "Workshop");
    ASSERT_EQ(Run(kGame, "ALSOFT_DRIVERS=null", "-unpaced -frames 12"), 0)
        << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(ReadFile(m_folder / "output.txt"), ReadFile(kExpected / "output.log"));
    EXPECT_EQ(ReadFile(m_folder / "stderr.txt"), "");

    // The room clears the display to the window colour (red) before its one view draws the room
    // (green) into a port in the window's middle. Probed, not compared whole: how the window
    // scales the frame is not this game's concern.
    std::string bytes = ReadFile(m_folder / "Workshop" / "screen.png");
    assetc::Image screen;
    std::string error;
    ASSERT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(bytes.begin(), bytes.end()), screen, error))
        << error;
    auto pixel = [&](int x, int y) {
        const uint8_t *p = &screen.pixels[(size_t(y) * size_t(screen.width) + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(screen.width - 1, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(screen.width / 2, screen.height / 2), (std::vector<int>{0, 255, 0}));
}

// A library package: assetc writes the library beside the asset file and the runner calls its
// exports with the argument and result types the manifest gives them, the start function at game
// start.
TEST_F(Games_WorkshopTest, CallsALibraryPackageBesideTheGame) {
    fs::path project = m_folder / "project", out = m_folder / "out";
    fs::create_directories(project);
    fs::create_directories(out);
    fs::copy_file(EXTENSION_FIXTURE, project / "fixture.so");
    std::ofstream(project / "manifest.json") << R"({"name": "Library",
  "extensions": [{"name": "fixture", "files": [{"file": "fixture.so", "init": "fx_start", "functions": [
    {"name": "fx_start", "external": "fixture_start"},
    {"name": "fx_started", "external": "fixture_started"},
    {"name": "fx_mix", "external": "fixture_mix4", "arguments": ["string", "real", "string", "real"],
     "result": "string"}]}]}],
  "objects": [{"name": "obj_a", "events": [{"type": "create", "file": "a.vtl"}]}],
  "rooms": [{"name": "rm_a", "instances": [{"object": "obj_a"}]}]})";
    std::ofstream(project / "a.vtl")
        << "show_debug_message(string(fx_started()) + \" \" + fx_mix(\"a\", 2, \"c\", 4));";
    std::vector<assetc::BundleFile> bundle;
    assetc::BuildOptions options;
    options.bundle = &bundle;
    std::vector<uint8_t> bytes = assetc::Project_Build(project.string(), options);
    std::ofstream(out / "library.win", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(bundle.size(), 1u);
    std::ofstream(out / bundle[0].name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bundle[0].bytes.data()),
               std::streamsize(bundle[0].bytes.size()));

    ASSERT_EQ(Run(out / "library.win", "ALSOFT_DRIVERS=null", "-noaudio -unpaced -frames 2"), 0)
        << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(ReadFile(m_folder / "output.txt"), "1 a|2|c|4\n") << ReadFile(m_folder / "stderr.txt");
}

} // namespace
