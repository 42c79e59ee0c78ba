// The game's player, played by the real runner from recordings written here: walking, jumping,
// firing and the sabre in the tutorial room, seen in its frames and heard in the sounds it starts
// (step by step); and a death by enemy shots, seen in the best score file and the game-over sign,
// then Space back to the title.
#include "Games_Vkq.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#if defined(GAME_ASSET_FILE)

namespace {

using namespace games;

class Games_VkqPlayerTest : public CVkqRun {
protected:
    // A copy of the game with the given instances added to the tutorial room after the player's,
    // and the further edit.
    fs::path TutorialWith(const std::string &instances, const std::function<void(std::string &)> &also = {}) {
        return BuildEdited([&](std::string &manifest) {
            if (also)
                also(manifest);
            const std::string player = R"({"object": "oVess", "x": 128, "y": 470})";
            Edit(manifest, "l0", player, player + instances);
        });
    }

    static std::vector<std::string> Sounds(std::initializer_list<const char *> lines) {
        return std::vector<std::string>(lines.begin(), lines.end());
    }
};

// Standing with the mouse ahead, walking right on D, back left on A and a jump on W: each frame as
// committed, and the jump heard on its step. (The arrows' map to the letters works on the keys as
// they arrive, before a recording holds them, so a recording has only the letters.)
TEST_F(Games_VkqPlayerTest, WalksBothWaysAndJumps) {
    const fs::path recording = WriteRecording(200, [](int n, Step &step) {
        step.mouseX = 800, step.mouseY = 300;
        if (n >= 101 && n <= 125)
            step.held = {kD};
        if (n >= 126 && n <= 170)
            step.held = {kA};
        if (n == 185)
            step.held = step.pressed = {kW};
    });
    // The title's and the tutorial's music, then the jump's sound on the step W goes down.
    EXPECT_EQ(PlayHearing(GAME_ASSET_FILE, 200, recording, {100, 125, 170, 192}),
              Sounds({"1 mTitle", "60 mMusic", "185 xJump"}));
    const std::map<int, const char *> expected = {{100, "player_standing.png"},
                                                  {125, "player_right.png"},
                                                  {170, "player_left.png"},
                                                  {192, "player_jump.png"}};
    for (const auto &[n, name] : expected)
        ExpectSameImage(Shot(n), kVkqExpected / name);
}

// W held pushes up and sounds on every step the player stands: at the press, then on each landing,
// a flight apart (10 pixels a step up against the room's 1000 pixels a second squared: about 72
// steps). A landing push can first only cancel the fall, so the player, still standing, pushes again
// on the next step.
TEST_F(Games_VkqPlayerTest, HeldJumpRepeatsOnEachLanding) {
    const fs::path recording = WriteRecording(320, [](int n, Step &step) {
        if (n >= 100 && n <= 260)
            step.held = {kW};
        if (n == 100)
            step.pressed = {kW};
    });
    EXPECT_EQ(PlayHearing(GAME_ASSET_FILE, 320, recording),
              Sounds({"1 mTitle", "60 mMusic", "100 xJump", "170 xJump", "246 xJump", "247 xJump"}));
}

// With the right button held, each left click fires unless the gun cools down (30 steps after a
// shot) or reloads (90 steps after the sixth); without the right button nothing fires. A shot
// flashes the whole view, which fades with it in 20 steps.
TEST_F(Games_VkqPlayerTest, FiresOnlyWhenCockedCooledAndLoaded) {
    // click step -> whether it fires
    // (after the tutorial's opening fade, which changes every frame)
    const std::map<int, bool> clicks = {
        {115, false},                                         // right button not held before
        {120, true},  {149, false}, {150, true},              // a step early, then on time
        {180, true},  {210, true},  {240, true}, {270, true}, // the clip's sixth shot
        {300, false}, {359, false}, {360, true},              // reloading, then loaded
    };
    const fs::path recording = WriteRecording(365, [&](int n, Step &step) {
        step.mouseX = 800, step.mouseY = 400;
        if (n >= 116)
            step.buttonsHeld = {kRight};
        if (clicks.count(n) != 0) {
            step.buttonsHeld.insert(kLeft);
            step.buttonsPressed = {kLeft};
        }
    });
    std::vector<int> shots;
    for (const auto &[n, fires] : clicks)
        shots.insert(shots.end(), {n - 1, n});
    // Each shot is heard on its step, and the sixth starts the reload there too.
    std::vector<std::string> sounds = {"1 mTitle", "60 mMusic"};
    for (const auto &[n, fires] : clicks)
        if (fires)
            sounds.push_back(std::to_string(n) + " xFireShotgun");
    sounds.insert(std::find(sounds.begin(), sounds.end(), "270 xFireShotgun") + 1, "270 xReloadShotgun");
    EXPECT_EQ(PlayHearing(GAME_ASSET_FILE, 365, recording, shots), sounds);

    // A shot brightens the whole view for a step, which the palette turns into a different picture.
    for (const auto &[n, fires] : clicks) {
        const double share = ChangedShare(Shot(n - 1), Shot(n));
        if (fires)
            EXPECT_GT(share, 0.2) << "no shot at step " << n;
        else
            EXPECT_LT(share, 0.02) << "a shot at step " << n;
    }
    ExpectSameImage(Shot(120), kVkqExpected / "player_firing.png");
}

// The sabre's hit-box follows the mouse from the shoulder. An enemy beside the player, held where it
// stands by a heavy damping (its shots made sensors, so they hurt without pushing the player): it is
// hit when the sabre turns to it with the gun down, then rests 60 steps, and dies on the fifth hit.
TEST_F(Games_VkqPlayerTest, SabreHitsAnEnemyThenRests) {
    const fs::path game = BuildEdited([](std::string &manifest) {
        Edit(manifest, "oEnemy", R"("friction": 0.6)", R"("friction": 0.6, "linearDamping": 100000)");
        Edit(manifest, "oEnemyGunFlash", R"("friction": 100)", R"("friction": 100, "sensor": true)");
        const std::string player = R"({"object": "oVess", "x": 128, "y": 470})";
        Edit(manifest, "l0", player, player + R"(, {"object": "oEnemy", "x": 230, "y": 487})");
    });
    const fs::path recording = WriteRecording(380, [](int n, Step &step) {
        const bool atEnemy = (n >= 100 && n <= 160) || n >= 171; // else up and behind the player
        step.mouseX = atEnemy ? 800 : 0;
        step.mouseY = atEnemy ? 300 : 0;
        if (n >= 90 && n <= 129)
            step.buttonsHeld = {kRight};
    });
    const std::vector<std::string> heard = PlayHearing(game, 380, recording, {371, 380});

    // What the sabre does, step by step: turned to the enemy from 100 with the gun up, nothing (the
    // drawing before a step decides, so at 130 too); on the next step a hit (50 hp less 10); turned
    // away at 161 and back at 171, inside the rest, nothing; from the rest's end, still turned to it,
    // a hit every 60 steps until 0 hp: the enemy dies on its next step, paid $0 at level 0.
    const std::vector<std::string> expected = {
        "131 xSwordSwing", "131 xEnemyPain", "191 xSwordSwing", "191 xEnemyPain",
        "251 xSwordSwing", "251 xEnemyPain", "311 xSwordSwing", "311 xEnemyPain",
        "371 xSwordSwing", "371 xEnemyPain", "372 xMoney",      "372 xEnemyDie",
    };
    std::vector<std::string> sabre; // the enemy's own shots and the player's pain left out
    for (const std::string &line : heard) {
        const std::string name = line.substr(line.find(' ') + 1);
        if (name == "xSwordSwing" || name == "xEnemyPain" || name == "xMoney" || name == "xEnemyDie")
            sabre.push_back(line);
    }
    EXPECT_EQ(sabre, expected);
    ExpectSameImage(Shot(371), kVkqExpected / "sabre_hit.png");
    ExpectSameImage(Shot(380), kVkqExpected / "sabre_kill.png");
}

// A shot lives for one physics step, so each one hurts once: the player's shot at an enemy beside
// it (held where it stands by a heavy damping) is heard with one cry of pain on its step, and so
// is each of the enemy's shots at the player; nobody cries on the step after a shot.
TEST_F(Games_VkqPlayerTest, EachShotHurtsOnce) {
    const fs::path game = BuildEdited([](std::string &manifest) {
        Edit(manifest, "oEnemy", R"("friction": 0.6)", R"("friction": 0.6, "linearDamping": 100000)");
        const std::string player = R"({"object": "oVess", "x": 128, "y": 470})";
        Edit(manifest, "l0", player, player + R"(, {"object": "oEnemy", "x": 230, "y": 487})");
    });
    const std::vector<int> clicks = {120, 150, 180};
    const fs::path recording = WriteRecording(200, [&](int n, Step &step) {
        step.mouseX = 800, step.mouseY = 300;
        if (n >= 90)
            step.buttonsHeld = {kRight};
        if (std::find(clicks.begin(), clicks.end(), n) != clicks.end()) {
            step.buttonsHeld.insert(kLeft);
            step.buttonsPressed = {kLeft};
        }
    });
    // The sabre's touch as the tutorial opens (the gun still down); the enemy's shots, of which
    // only the first reaches the player, hurting it once; the player's three shots, one cry each.
    EXPECT_EQ(
        PlayHearing(game, 200, recording),
        Sounds({"1 mTitle", "60 mMusic", "61 xSwordSwing", "61 xEnemyPain", "64 xFireShotgun", "64 xVessPain",
                "120 xFireShotgun", "120 xEnemyPain", "150 xFireShotgun", "150 xEnemyPain",
                "154 xFireShotgun", "180 xFireShotgun", "180 xEnemyPain", "197 xFireShotgun"}));
}

// Enemy shots laid across the player in a copy of the tutorial: it dies on entering, once, writing
// the best score (never lowered) to the score file and dropping one game-over sign; Space goes back
// to the title.
TEST_F(Games_VkqPlayerTest, DeathKeepsTheBestScoreAndSpaceGoesToTheTitle) {
    // Fifty, each lasting the room's first step: more hits than any health survives.
    std::string shots;
    for (int k = 0; k < 50; ++k)
        shots += R"(, {"object": "oEnemyGunFlash", "x": -72, "y": 500})";
    const fs::path game =
        TutorialWith(shots, [](std::string &manifest) { LaidShotsLastAStep(manifest, "oEnemyGunFlash"); });

    struct Case {
        const char *before; // the score file at start, or null for none
        const char *after;
    };
    for (const Case &c : {Case{nullptr, "[high]\r\nscore=0.000000\r\n"},
                          Case{"[high]\r\nscore=25.000000\r\n", "[high]\r\nscore=25.000000\r\n"},
                          // a damaged best score, not a finite number, is taken as 0
                          Case{"[high]\r\nscore=nan\r\n", "[high]\r\nscore=0.000000\r\n"},
                          Case{"[high]\r\nscore=inf\r\n", "[high]\r\nscore=0.000000\r\n"}}) {
        SCOPED_TRACE(c.before != nullptr ? c.before : "without a score file");
        fs::remove_all(m_folder / "Vess");
        fs::create_directories(m_folder / "Vess");
        if (c.before != nullptr)
            std::ofstream(m_folder / "Vess" / "vkq.zim", std::ios::binary) << c.before;
        const fs::path recording = WriteRecording(200, [](int n, Step &step) {
            if (n == 150)
                step.held = step.pressed = {kSpace};
        });
        Play(game, 200, recording, {149, 200});
        EXPECT_EQ(ReadFile(m_folder / "Vess" / "vkq.zim"), c.after);
        ExpectSameImage(Shot(149), kVkqExpected / "player_dead.png");
        ExpectSameImage(Shot(200), kVkqExpected / "title_after_death.png");
    }
}

} // namespace

#endif
