// The tour game end to end: built from tests/games/tour by assetc with the build, run headless by
// the real runner for a fixed number of frames, its log and screenshots checked against the
// committed ones (tour/expected).
#include "assetc/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

const fs::path kGame = fs::path(GAMES_BUILD_DIR) / "tour.win";
const fs::path kExpected = fs::path(TEST_SOURCE_DIR) / "tour" / "expected";

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Games_TourTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("tour-" + std::to_string(std::random_device()()));
        // The game's save area ("$XDG_DATA_HOME/<game name>"); game_save does not make it.
        fs::create_directories(m_folder / "Tour");
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    // Runs the game with the given environment and switches; the exit status.
    int Run(const std::string &environment, const std::string &switches) {
        std::string command = "cd '" + m_folder.string() + "' && HOME='" + m_folder.string() +
                              "' XDG_DATA_HOME='" + m_folder.string() + "' " + environment + " '" +
                              RUNNER_BINARY + "' -game '" + kGame.string() + "' -headless -output '" +
                              (m_folder / "output.txt").string() + "' -debugoutput '" +
                              (m_folder / "log.txt").string() + "' " + switches + " > /dev/null 2> '" +
                              (m_folder / "stderr.txt").string() + "'";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path m_folder;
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
    for (const char *name : {"screen3.png", "screen20.png"}) {
        SCOPED_TRACE(name);
        std::string got = ReadFile(m_folder / "Tour" / name), want = ReadFile(kExpected / name);
        assetc::Image gotImage, wantImage;
        std::string error;
        ASSERT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(got.begin(), got.end()), gotImage, error))
            << error;
        ASSERT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(want.begin(), want.end()), wantImage, error));
        ASSERT_EQ(gotImage.width, wantImage.width);
        ASSERT_EQ(gotImage.height, wantImage.height);
        size_t differing = 0;
        for (size_t i = 0; i < gotImage.pixels.size(); ++i)
            differing += std::abs(int(gotImage.pixels[i]) - int(wantImage.pixels[i])) > 1;
        EXPECT_EQ(differing, 0u);
    }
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
