// The game itself, linked from game/ and built by assetc with the build: the real runner plays it
// headless from a recording written here (one 2939-byte input frame per step, the layout of
// tests/games/input), from start-up through the title, Space, and the tutorial room, with its
// frames compared to committed ones.
#include "Games_Vkq.h"

#if defined(GAME_ASSET_FILE)

namespace {

using namespace games;

using Games_VkqTest = CVkqRun;

TEST_F(Games_VkqTest, TitleThenSpaceIntoTheTutorial) {
    Play(GAME_ASSET_FILE, 110, WriteRecording(110), {50, 60, 61, 110});
    // The title reads the best score but writes nothing: no file until the first death.
    for (const auto &entry : fs::recursive_directory_iterator(m_folder))
        EXPECT_NE(entry.path().filename(), "vkq.zim");

    // The title settled; its last frame before Space; the tutorial's first, under the white fade;
    // the tutorial with its HUD once the fade is gone.
    const std::pair<int, const char *> expected[] = {
        {50, "title.png"}, {60, "title60.png"}, {61, "tutorial61.png"}, {110, "tutorial.png"}};
    for (const auto &[n, name] : expected)
        ExpectSameImage(Shot(n), kVkqExpected / name);
}

// A player standing past the tutorial's end (moved there in a copy of the project) clears it at
// once: the next room is a level, entered with Level 1, where the
// go-on arrow is gone until its enemy is killed.
TEST_F(Games_VkqTest, LeavingTheTutorialPastItsEndEntersALevel) {
    const fs::path game = BuildEdited([](std::string &manifest) {
        Edit(manifest, "l0", R"({"object": "oVess", "x": 128, "y": 470})",
             R"({"object": "oVess", "x": 2000, "y": 470})");
    });
    Play(game, 110, WriteRecording(110), {110});
    ExpectSameImage(Shot(110), kVkqExpected / "level.png");
}

} // namespace

#endif
