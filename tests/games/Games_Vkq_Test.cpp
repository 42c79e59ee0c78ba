// The game itself, linked from game/ and built by assetc with the build: the real runner plays it
// headless from a recording written here (one 2939-byte input frame per step, the layout of
// tests/games/input), from start-up through the title, Space, and the tutorial room, with its
// frames compared to committed ones.
#include "Games_Run.h"

#include "assetc/Project.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(GAME_ASSET_FILE)

namespace {

using namespace games;

const fs::path kExpected = fs::path(TEST_SOURCE_DIR) / "vkq" / "expected";
constexpr int kSpace = 32;

// One step's input: the keys held, pressed and released, everything else still.
std::vector<uint8_t> InputFrame(std::initializer_list<int> held, std::initializer_list<int> pressed,
                                std::initializer_list<int> released, int lastKey) {
    std::vector<uint8_t> frame(2939, 0);
    size_t at = 2 + 1025 * 2; // the last character and the typed text
    std::memcpy(&frame[at], &lastKey, 4);
    const int key = held.size() > 0 ? *held.begin() : 0;
    std::memcpy(&frame[at + 4], &key, 4);
    at += 8;
    for (int k : held)
        frame[at + size_t(k)] = 1;
    for (int k : released)
        frame[at + 256 + size_t(k)] = 1;
    for (int k : pressed)
        frame[at + 512 + size_t(k)] = 1;
    return frame;
}

class Games_VkqTest : public CGameRun {
protected:
    // Idle steps, Space down on step `spaceAt` and up on the next.
    fs::path WriteRecording(int frames, int spaceAt) {
        fs::path file = m_folder / "playback.rec";
        std::ofstream out(file, std::ios::binary);
        for (int step = 1; step <= frames; ++step) {
            const int last = step >= spaceAt ? kSpace : 0;
            std::vector<uint8_t> frame = step == spaceAt       ? InputFrame({kSpace}, {kSpace}, {}, last)
                                         : step == spaceAt + 1 ? InputFrame({}, {}, {kSpace}, last)
                                                               : InputFrame({}, {}, {}, last);
            out.write(reinterpret_cast<const char *>(frame.data()), std::streamsize(frame.size()));
        }
        return file;
    }
};

TEST_F(Games_VkqTest, TitleThenSpaceIntoTheTutorial) {
    const fs::path recording = WriteRecording(110, 60);
    ASSERT_EQ(Run(GAME_ASSET_FILE, "ALSOFT_DRIVERS=null",
                  "-noaudio -unpaced -frames 110 -playback '" + recording.string() +
                      "' -screenshot 50 title.png -screenshot 60 title60.png -screenshot 61 tutorial61.png "
                      "-screenshot 110 tutorial.png"),
              0)
        << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(ReadFile(m_folder / "stderr.txt"), "");
    std::string log = ReadFile(m_folder / "log.txt");
    for (const char *word : {"WARNING", "Error loading", "ERROR"})
        EXPECT_EQ(log.find(word), std::string::npos) << word << "\n" << log;
    EXPECT_EQ(ReadFile(m_folder / "output.txt").find("ERROR"), std::string::npos);
    // The title reads the best score but writes nothing: no file until the first death.
    for (const auto &entry : fs::recursive_directory_iterator(m_folder))
        EXPECT_NE(entry.path().filename(), "vkq.zim");

    // The title settled; its last frame before Space; the tutorial's first, under the white fade;
    // the tutorial with its HUD once the fade is gone.
    for (const char *name : {"title.png", "title60.png", "tutorial61.png", "tutorial.png"})
        ExpectSameImage(m_folder / "Vess" / name, kExpected / name);
}

// A player standing past the tutorial's end (moved there in a copy of the project, as no player
// code moves it yet) clears it at once: the next room is a level, entered with Level 1, where the
// go-on arrow is gone until its enemy is killed.
TEST_F(Games_VkqTest, LeavingTheTutorialPastItsEndEntersALevel) {
    const fs::path project = m_folder / "project";
    fs::copy(GAME_PROJECT_DIR, project, fs::copy_options::recursive);
    std::string manifest = ReadFile(project / "manifest.json");
    const std::string player = R"({"object": "oVess", "x": 128, "y": 470})";
    const size_t l0 = manifest.find(R"("name": "l0")");
    const size_t at = manifest.find(player, l0);
    ASSERT_NE(at, std::string::npos) << "the tutorial's player";
    manifest.replace(at, player.size(), R"({"object": "oVess", "x": 2000, "y": 470})");
    std::ofstream(project / "manifest.json", std::ios::binary) << manifest;
    const std::vector<uint8_t> bytes = assetc::Project_Build(project.string());
    const fs::path game = m_folder / "moved.win";
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));

    const fs::path recording = WriteRecording(110, 60);
    ASSERT_EQ(
        Run(game, "ALSOFT_DRIVERS=null",
            "-noaudio -unpaced -frames 110 -playback '" + recording.string() + "' -screenshot 110 level.png"),
        0)
        << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(ReadFile(m_folder / "stderr.txt"), "");
    ExpectSameImage(m_folder / "Vess" / "level.png", kExpected / "level.png");
}

} // namespace

#endif
