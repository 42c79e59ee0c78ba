// The game's world through the real runner: the game itself played from a committed recording of a
// whole playthrough, and copies of its project with the player and a treasure chest moved where a
// test needs them, built by assetc and played from idle recordings (Space on the title); frames
// compared to committed ones.
#include "Games_Vkq.h"

#include <vector>

#if defined(GAME_ASSET_FILE)

namespace {

using namespace games;

const std::string kPlayer = R"({"object": "oVess", "x": 128, "y": 470})";

class Games_VkqWorldTest : public CVkqRun {
protected:
    // Idle steps with Space on step 60: the title, then the tutorial room; frame N of `shots`
    // saved as fN.png.
    void Play(const fs::path &game, int frames, const std::vector<int> &shots) {
        CVkqRun::Play(game, frames, WriteRecording(frames), shots);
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
    Play(game, 100, {100});
    ExpectSameImage(Shot(100), kVkqExpected / "chest0.png");
}

// A hundred and fifty blood splats laid over the tutorial's view each stamp their glyph onto the blood
// overlay on the tutorial's first frame, and the room goes on drawing into the game's screen.
TEST_F(Games_VkqWorldTest, ManySplatsStainTheOverlay) {
    const fs::path game = BuildEdited([](std::string &manifest) {
        std::string splats;
        for (int k = 0; k < 150; ++k)
            splats += R"(, {"object": "oBloodSplat", "x": )" + std::to_string(20 + k * 37 % 900) +
                      R"(, "y": )" + std::to_string(60 + k * 53 % 420) + "}";
        Edit(manifest, "l0", kPlayer, kPlayer + splats);
    });
    Play(game, 110, {110});
    ExpectSameImage(Shot(110), kVkqExpected / "splats.png");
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
    Play(game, 550, {100, 550});
    ExpectSameImage(Shot(100), kVkqExpected / "levelchest.png");
    ExpectSameImage(Shot(550), kVkqExpected / "levelenemy.png");
}

// When an enemy dies before a level has brought all its own, the next one falls in at the end of
// the room away from the player. Shots laid where each level's first enemy drops in kill it at
// once, in a copy of the game whose player stands past every room's exit: the tutorial and the
// level 1 that follows are left at once, and in level 2 a second enemy falls in at the left end,
// which the view shows with the mouse far left. Each kill paid its level's bounty: $26 at level 1
// and $22 (twice 11) at level 2, $48 on the HUD.
TEST_F(Games_VkqWorldTest, ASecondEnemyFallsInWhenTheFirstDiesAtLevelTwo) {
    const fs::path game = BuildEdited([](std::string &manifest) {
        LaidShotsLastAStep(manifest, "oVessGunFlash");
        const std::string past = R"({"object": "oVess", "x": 2000, "y": 470})";
        Edit(manifest, "l0", kPlayer, past);
        std::string shots;
        for (int k = 0; k < 10; ++k)
            shots += R"(, {"object": "oVessGunFlash", "x": 1784, "y": 0})";
        for (const char *level : {"l1", "l2", "l3", "l4", "l5"})
            Edit(manifest, level, kPlayer, past + shots);
    });
    const fs::path recording =
        WriteRecording(110, [](int, Step &step) { step.mouseX = -3000, step.mouseY = 300; });
    CVkqRun::Play(game, 110, recording, {110});
    ExpectSameImage(Shot(110), kVkqExpected / "second_enemy.png");
}

// The game as built, played from the committed recording that vkq/make_playthrough.py writes: Space
// on the title; the tutorial crossed, over its crate and chest, and left past its end; in the level
// that follows, its enemy falls in at the far end, comes over, is cut with the sabre and shot with
// the gun, bleeding onto the walls, leads the player to the room's left end and dies there into a
// corpse that pays its bounty; with the kill
// counted the go-on arrow shows and the level is left past its exit into the next one, whose own
// enemy falls in. Every random choice (the rooms, the enemy's moves, wounds and bounty) follows
// from the engine's fixed seed, so each run plays the same.
TEST_F(Games_VkqWorldTest, APlaythroughFromTheTitleThroughTheTutorialAndALevel) {
    const fs::path recording = fs::path(TEST_SOURCE_DIR) / "vkq" / "playthrough.rec";
    CVkqRun::Play(GAME_ASSET_FILE, 1440, recording, {115, 345, 541, 601, 987, 1440});
    const std::pair<int, const char *> expected[] = {
        {115, "play_scrolling.png"},      // the view halfway along the tutorial, easing right
        {345, "play_enemy_falls_in.png"}, // level 1, seen from its far end: the enemy drops in
        {541, "play_shot.png"},           // a shot: the flash, and the wound's blood
        {601, "play_blood.png"},          // the fight at close quarters, blood on the wall
        {987, "play_kill.png"},           // the corpse at the left end, "$12" rising, the arrow; splats
        {1440, "play_next_level.png"},    // the next level, $12 on the HUD, the stains kept, its enemy
    };
    for (const auto &[n, name] : expected)
        ExpectSameImage(Shot(n), kVkqExpected / name);
    // The player never died, so no best score was written.
    EXPECT_FALSE(fs::exists(m_folder / "Vess" / "vkq.zim"));
}

} // namespace

#endif
