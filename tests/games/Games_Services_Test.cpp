// The services game end to end: what a game asks of Steam and the platform services, played
// without a Steam client library and with the tests' fake one on the library path
// (services/expected/absent.log and present.log).
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace games;

const fs::path kGame = fs::path(GAMES_BUILD_DIR) / "services.win";
const fs::path kExpected = fs::path(TEST_SOURCE_DIR) / "services" / "expected";

using Games_ServicesTest = CGameRun;

TEST_F(Games_ServicesTest, AnswersNotAvailableWithoutSteam) {
    ASSERT_EQ(
        Run(kGame, "ALSOFT_DRIVERS=null LD_LIBRARY_PATH='" + m_folder.string() + "'", "-unpaced -frames 3"),
        0)
        << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(ReadFile(m_folder / "output.txt"), ReadFile(kExpected / "absent.log"));
    EXPECT_NE(ReadFile(m_folder / "log.txt").find("SteamInit failed: Error loading libsteam_api.so\n"),
              std::string::npos);
}

#if defined(FAKE_STEAM_LIBRARY)
TEST_F(Games_ServicesTest, DeliversTheLeaderboardEventWithSteam) {
    fs::create_symlink(FAKE_STEAM_LIBRARY, m_folder / "libsteam_api.so");
    ASSERT_EQ(
        Run(kGame, "ALSOFT_DRIVERS=null LD_LIBRARY_PATH='" + m_folder.string() + "'", "-unpaced -frames 3"),
        0)
        << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(ReadFile(m_folder / "output.txt"), ReadFile(kExpected / "present.log"));
}
#endif

} // namespace
