// The game's world through the real runner: a copy of the game's project with the player and a
// treasure chest moved where a test needs them, built by assetc, played headless from a recording
// (idle steps and Space on the title), with its frames compared to committed ones.
#include "Games_Run.h"

#include "assetc/Project.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#if defined(GAME_ASSET_FILE)

namespace {

using namespace games;

const fs::path kExpected = fs::path(TEST_SOURCE_DIR) / "vkq" / "expected";
constexpr int kSpace = 32;
const std::string kPlayer = R"({"object": "oVess", "x": 128, "y": 470})";

class Games_VkqWorldTest : public CGameRun {
protected:
    // Idle steps with Space down on step 60 and up on 61: the title, then the tutorial room.
    fs::path WriteRecording(int frames) {
        fs::path file = m_folder / "playback.rec";
        std::ofstream out(file, std::ios::binary);
        for (int step = 1; step <= frames; ++step) {
            std::vector<uint8_t> frame(2939, 0);
            size_t at = 2 + 1025 * 2; // the last character and the typed text
            const int last = step >= 60 ? kSpace : 0, held = step == 60 ? kSpace : 0;
            std::memcpy(&frame[at], &last, 4);
            std::memcpy(&frame[at + 4], &held, 4);
            at += 8;
            if (step == 60)
                frame[at + kSpace] = frame[at + 512 + kSpace] = 1; // held and pressed
            if (step == 61)
                frame[at + 256 + kSpace] = 1; // released
            out.write(reinterpret_cast<const char *>(frame.data()), std::streamsize(frame.size()));
        }
        return file;
    }

    // Replaces the first `from` after the room's name in the manifest copy.
    static void Edit(std::string &manifest, const std::string &room, const std::string &from,
                     const std::string &to) {
        const size_t start = manifest.find("\"name\": \"" + room + "\"");
        ASSERT_NE(start, std::string::npos) << room;
        const size_t at = manifest.find(from, start);
        ASSERT_NE(at, std::string::npos) << room << ": " << from;
        manifest.replace(at, from.size(), to);
    }

    // Builds the game's project with the manifest edited; the game file.
    fs::path BuildEdited(const std::function<void(std::string &)> &edit) {
        const fs::path project = m_folder / "project";
        fs::copy(GAME_PROJECT_DIR, project, fs::copy_options::recursive);
        std::string manifest = ReadFile(project / "manifest.json");
        edit(manifest);
        std::ofstream(project / "manifest.json", std::ios::binary) << manifest;
        const std::vector<uint8_t> bytes = assetc::Project_Build(project.string());
        const fs::path game = m_folder / "edited.win";
        std::ofstream(game, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return game;
    }

    void Play(const fs::path &game, int frames, const std::string &shots) {
        const fs::path recording = WriteRecording(frames);
        ASSERT_EQ(Run(game, "ALSOFT_DRIVERS=null",
                      "-noaudio -unpaced -frames " + std::to_string(frames) + " -playback '" +
                          recording.string() + "' " + shots),
                  0)
            << ReadFile(m_folder / "stderr.txt");
        EXPECT_EQ(ReadFile(m_folder / "stderr.txt"), "");
        const std::string log = ReadFile(m_folder / "log.txt");
        for (const char *word : {"WARNING", "Error loading", "ERROR"})
            EXPECT_EQ(log.find(word), std::string::npos) << word << "\n" << log;
        EXPECT_EQ(ReadFile(m_folder / "output.txt").find("ERROR"), std::string::npos);
    }
};

// The tutorial is played at level 0, so its chest, set on the player, opens at the player's
// touch and pays nothing: the pickup shows "$0" and the score stays $0. A wall editor 4 wide,
// turned by 90 degrees, becomes an upright wall turned about its top-left corner: 32 wide and
// 128 tall, standing on (680, 520).
TEST_F(Games_VkqWorldTest, TheTutorialWithATurnedWallAndAChestOnThePlayer) {
    const fs::path game = BuildEdited([](std::string &manifest) {
        Edit(manifest, "l0", R"({"object": "oTreasureChest", "x": 1500, "y": 520})",
             R"({"object": "oTreasureChest", "x": 128, "y": 510})");
        Edit(manifest, "l0", kPlayer,
             R"({"object": "oWallEditor", "x": 680, "y": 520, "xscale": 4, "rotation": 90}, )" + kPlayer);
    });
    Play(game, 100, "-screenshot 100 chest0.png");
    ExpectSameImage(m_folder / "Vess" / "chest0.png", kExpected / "chest0.png");
}

// Past the tutorial's end the next room is a level, entered with Level 1. Its player stands on a
// chest, which pays a level-1 sum shown as a swelling "$" text; the enemy that falls in at the far
// end walks over, bleeding as it goes, and raises its gun once within reach.
TEST_F(Games_VkqWorldTest, ALevelPaysForItsChestAndItsEnemyComesToFight) {
    const fs::path game = BuildEdited([](std::string &manifest) {
        Edit(manifest, "l0", kPlayer, R"({"object": "oVess", "x": 2000, "y": 470})");
        for (const char *level : {"l1", "l2", "l3", "l4", "l5"})
            Edit(
                manifest, level, kPlayer,
                R"({"object": "oTreasureChest", "x": 600, "y": 510}, {"object": "oVess", "x": 600, "y": 470})");
    });
    Play(game, 550, "-screenshot 100 levelchest.png -screenshot 550 levelenemy.png");
    for (const char *name : {"levelchest.png", "levelenemy.png"})
        ExpectSameImage(m_folder / "Vess" / name, kExpected / name);
}

} // namespace

#endif
