// The input game end to end: built from tests/games/input by assetc with the build, played by the
// real runner from a committed recording (input/playback.rec, written by make_recording.py), its
// log of every keyboard, mouse and wheel event with the input variables checked against the
// committed one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(TEST_SOURCE_DIR) / "input";

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Games_Input, PlaysTheRecordingToItsGoldenLog) {
    fs::path folder = fs::temp_directory_path() / ("input-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    std::string command = "cd '" + folder.string() + "' && HOME='" + folder.string() + "' XDG_DATA_HOME='" +
                          folder.string() + "' '" + RUNNER_BINARY + "' -game '" + GAMES_BUILD_DIR +
                          "/input.win' -headless -unpaced -noaudio -frames 14 -playback '" +
                          (kSource / "playback.rec").string() + "' -output '" +
                          (folder / "output.txt").string() + "' > /dev/null 2> '" +
                          (folder / "stderr.txt").string() + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(folder / "stderr.txt");
    EXPECT_EQ(ReadFile(folder / "output.txt"), ReadFile(kSource / "expected" / "output.log"));
    EXPECT_EQ(ReadFile(folder / "stderr.txt"), "");
    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace
