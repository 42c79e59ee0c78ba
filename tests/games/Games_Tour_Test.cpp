// The tour game end to end: built from tests/games/tour by assetc with the build, run headless by
// the real runner for a fixed number of frames, its log and screenshots checked against the
// committed ones (tour/expected).
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace games;

const fs::path kGame = fs::path(GAMES_BUILD_DIR) / "tour.win";
const fs::path kExpected = fs::path(TEST_SOURCE_DIR) / "tour" / "expected";

class Games_TourTest : public CGameRun {
protected:
    void SetUp() override {
        CGameRun::SetUp();
        // The game's save area ("$XDG_DATA_HOME/<game name>"); game_save does not make it.
        fs::create_directories(m_folder / "Tour");
    }
    int Run(const std::string &environment, const std::string &switches) {
        return CGameRun::Run(kGame, environment, switches);
    }
};

TEST_F(Games_TourTest, PlaysEightyFramesToItsGoldenLogAndScreens) {
    ASSERT_EQ(Run("ALSOFT_DRIVERS=null", "-noaudio -unpaced -frames 80"), 0)
        << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(ReadFile(m_folder / "output.txt"), ReadFile(kExpected / "output.log"));
    EXPECT_EQ(ReadFile(m_folder / "stderr.txt"), "");
    // Loaded as built: nothing in the start-up log warns or reports an error.
    std::string log = ReadFile(m_folder / "log.txt");
    for (const char *word : {"WARNING", "Warning", "warning", "Error loading", "ERROR"})
        EXPECT_EQ(log.find(word), std::string::npos) << word << "\n" << log;
    // The level's timeline saved the game.
    EXPECT_GT(fs::file_size(m_folder / "Tour" / "tour.sav"), 0u);

    // The title (shader and TrueType text) and the level (view scrolled after the player, tiles,
    // sprites), each within one step of the committed pixels.
    for (const char *name : {"screen3.png", "screen20.png"})
        ExpectSameImage(m_folder / "Tour" / name, kExpected / name);
}

// The loader reads nothing of a container that its length word says is longer than the file.
TEST_F(Games_TourTest, AFileCutShortSaysSo) {
    std::string bytes = ReadFile(kGame);
    fs::path cut = m_folder / "cut.win";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 1);
    EXPECT_EQ(CGameRun::Run(cut, "ALSOFT_DRIVERS=null", "-noaudio -frames 1"), 1);
    std::string error = ReadFile(m_folder / "stderr.txt");
    EXPECT_NE(error.find("is malformed: the file is cut short (" + std::to_string(bytes.size() - 1) + " of " +
                         std::to_string(bytes.size()) + " bytes)"),
              std::string::npos)
        << error;
}

// OpenAL Soft's wave back-end writes what the device mixed; the blip plays at step 9, so a paced
// run of 30 frames (half a second at the level's speed) holds it.
TEST_F(Games_TourTest, MixesTheSoundItPlays) {
    fs::path wav = m_folder / "mixed.wav", conf = m_folder / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nfrequency=22050\n"
                           "[wave]\nfile="
                        << wav.string() << "\n";
    ASSERT_EQ(Run("ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf.string() + "'", "-frames 30"), 0)
        << ReadFile(m_folder / "stderr.txt");
    std::string bytes = ReadFile(wav);
    size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos) << "no wave file written";
    int loud = 0;
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
        int16_t sample = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        loud += std::abs(sample) > 1000;
    }
    EXPECT_GT(loud, 100) << "the device mixed silence";
}

} // namespace
