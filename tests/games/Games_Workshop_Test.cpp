// The workshop game end to end: what the manifest says beyond resources (header flags and
// options, option constants, a room's physics world and clear-display flag, an extension
// package) and how the built game names its sounds and registers its builtins, as the runner
// plays it (workshop/expected/output.log).
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
