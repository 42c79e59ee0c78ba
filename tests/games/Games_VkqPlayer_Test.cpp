// The game's player, played by the real runner from recordings written here: walking, jumping and
// firing in the tutorial room, seen in its frames; and a death by enemy shots, seen in the best
// score file and the game-over sign, then Space back to the title.
#include "Games_Vkq.h"

#include <map>
#include <vector>

#if defined(GAME_ASSET_FILE)

namespace {

using namespace games;

class Games_VkqPlayerTest : public CVkqRun {
protected:
    // A copy of the game whose tutorial room gets a floor to stand on (a plain static box under
    // the room's bottom strip, a kind of wall) and the given further instances after the player's.
    fs::path TutorialWithFloor(const std::string &instances) {
        return BuildEdited([&](std::string &manifest) {
            const size_t objectsEnd = manifest.rfind(']', manifest.find(R"("rooms")"));
            ASSERT_NE(objectsEnd, std::string::npos);
            manifest.insert(
                objectsEnd,
                R"(, {"name": "oTestFloor", "sprite": "sWallMain", "parent": "oWall", "visible": false,
                           "physics": {"points": [[-1100, -32], [1100, -32], [1100, 32], [-1100, 32]],
                                       "density": 0, "friction": 0.6}})");
            const std::string player = R"({"object": "oVess", "x": 128, "y": 470})";
            Edit(manifest, "l0", player,
                 player + R"(, {"object": "oTestFloor", "x": 1024, "y": 608})" + instances);
        });
    }
};

// Standing with the mouse ahead, walking right on D, back left on A (the arrows stand in for the
// letters), and a jump on W: each frame as committed.
TEST_F(Games_VkqPlayerTest, WalksBothWaysAndJumps) {
    const fs::path recording = WriteRecording(200, [](int n, Step &step) {
        step.mouseX = 800, step.mouseY = 300;
        if (n >= 101 && n <= 125)
            step.held = {kD};
        if (n >= 126 && n <= 150)
            step.held = {37}; // the left arrow, mapped to A
        if (n >= 151 && n <= 170)
            step.held = {kA};
        if (n == 185)
            step.held = step.pressed = {kW};
    });
    Play(TutorialWithFloor(""), 200, recording, {100, 125, 170, 192});
    const std::map<int, const char *> expected = {{100, "player_standing.png"},
                                                  {125, "player_right.png"},
                                                  {170, "player_left.png"},
                                                  {192, "player_jump.png"}};
    for (const auto &[n, name] : expected)
        ExpectSameImage(Shot(n), kVkqExpected / name);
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
    Play(TutorialWithFloor(""), 365, recording, shots);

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

// Enemy shots laid across the player in a copy of the tutorial: it dies on entering, writing the
// best score (never lowered) to the score file and dropping the game-over sign; Space goes back to
// the title.
TEST_F(Games_VkqPlayerTest, DeathKeepsTheBestScoreAndSpaceGoesToTheTitle) {
    // Fifty, each lasting at least the step it touches in: more hits than any health survives.
    std::string shots;
    for (int k = 0; k < 50; ++k)
        shots += R"(, {"object": "oEnemyGunFlash", "x": -72, "y": 500})";
    const fs::path game = TutorialWithFloor(shots);

    struct Case {
        const char *before; // the score file at start, or null for none
        const char *after;
    };
    for (const Case &c : {Case{nullptr, "[high]\r\nscore=0.000000\r\n"},
                          Case{"[high]\r\nscore=25.000000\r\n", "[high]\r\nscore=25.000000\r\n"}}) {
        SCOPED_TRACE(c.before != nullptr ? "with a best score" : "without a score file");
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
