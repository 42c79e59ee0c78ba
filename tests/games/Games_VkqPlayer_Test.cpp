// The game's player, played by the real runner from recordings written here: walking, jumping and
// firing in the tutorial room, seen in its frames; and a death by enemy shots, seen in the best
// score file and the game-over sign, then Space back to the title.
#include "Games_Run.h"

#include "assetc/Project.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#if defined(GAME_ASSET_FILE)

namespace {

using namespace games;

const fs::path kExpected = fs::path(TEST_SOURCE_DIR) / "vkq" / "expected";
constexpr int kSpace = 32, kW = 87, kA = 65, kD = 68;
constexpr int kLeft = 1, kRight = 2;
constexpr int kTutorialFrom = 61; // Space on step 60 leaves the title

// One step's input, in the layout of a recorded frame.
struct Step {
    std::set<int> held, pressed, released;
    std::set<int> buttonsHeld, buttonsPressed;
    int mouseX = 0, mouseY = 0;
};

std::vector<uint8_t> Encode(const Step &step) {
    std::vector<uint8_t> frame(2939, 0);
    size_t at = 2 + 1025 * 2 + 8; // the last character, the typed text, the last key and key
    for (int k : step.held)
        frame[at + size_t(k)] = 1;
    for (int k : step.released)
        frame[at + 256 + size_t(k)] = 1;
    for (int k : step.pressed)
        frame[at + 512 + size_t(k)] = 1;
    at += 768 + 40; // the last and current button of the five devices
    for (int b : step.buttonsHeld)
        frame[at + size_t(b - 1)] = 1;
    for (int b : step.buttonsPressed)
        frame[at + 30 + size_t(b - 1)] = 1;
    at += 45 + 10 + 8; // the three button flag sets, the wheels, the screen position
    std::memcpy(&frame[at], &step.mouseX, 4);
    std::memcpy(&frame[at + 4], &step.mouseY, 4);
    return frame;
}

assetc::Image ReadImage(const fs::path &png) {
    const std::string bytes = ReadFile(png);
    assetc::Image image;
    std::string error;
    EXPECT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(bytes.begin(), bytes.end()), image, error))
        << png << ": " << error;
    return image;
}

// The share of pixels that changed by more than a sixteenth in some channel between two frames.
double ChangedShare(const fs::path &before, const fs::path &after) {
    const assetc::Image a = ReadImage(before), b = ReadImage(after);
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return -1;
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 16) {
                ++changed;
                break;
            }
    return double(changed) / double(a.pixels.size() / 4);
}

class Games_VkqPlayerTest : public CGameRun {
protected:
    // `frames` steps: Space at step 60 into the tutorial, then what `input` gives for each step.
    fs::path WriteRecording(int frames, const std::function<void(int, Step &)> &input) {
        fs::path file = m_folder / "playback.rec";
        std::ofstream out(file, std::ios::binary);
        for (int n = 1; n <= frames; ++n) {
            Step step;
            if (n == kTutorialFrom - 1)
                step.held = step.pressed = {kSpace};
            if (n == kTutorialFrom)
                step.released = {kSpace};
            input(n, step);
            const std::vector<uint8_t> frame = Encode(step);
            out.write(reinterpret_cast<const char *>(frame.data()), std::streamsize(frame.size()));
        }
        return file;
    }

    void Play(const fs::path &game, int frames, const fs::path &recording, const std::vector<int> &shots) {
        std::string switches =
            "-noaudio -unpaced -frames " + std::to_string(frames) + " -playback '" + recording.string() + "'";
        for (int n : shots)
            switches += " -screenshot " + std::to_string(n) + " f" + std::to_string(n) + ".png";
        ASSERT_EQ(Run(game, "ALSOFT_DRIVERS=null", switches), 0) << ReadFile(m_folder / "stderr.txt");
        EXPECT_EQ(ReadFile(m_folder / "stderr.txt"), "");
        const std::string log = ReadFile(m_folder / "log.txt");
        for (const char *word : {"WARNING", "Error loading", "ERROR"})
            EXPECT_EQ(log.find(word), std::string::npos) << word << "\n" << log;
    }

    // A copy of the game whose tutorial room gets a floor to stand on (a plain static box under
    // the room's bottom strip, a kind of wall) and the given further instances after the player's.
    fs::path TutorialWithFloor(const std::string &instances) {
        const fs::path project = m_folder / "project";
        fs::remove_all(project);
        fs::copy(GAME_PROJECT_DIR, project, fs::copy_options::recursive);
        std::string manifest = ReadFile(project / "manifest.json");
        const size_t objectsEnd = manifest.rfind(']', manifest.find(R"("rooms")"));
        EXPECT_NE(objectsEnd, std::string::npos);
        manifest.insert(
            objectsEnd,
            R"(, {"name": "oTestFloor", "sprite": "sWallMain", "parent": "oWall", "visible": false,
                           "physics": {"points": [[-1100, -32], [1100, -32], [1100, 32], [-1100, 32]],
                                       "density": 0, "friction": 0.6}})");
        const std::string player = R"({"object": "oVess", "x": 128, "y": 470})";
        const size_t at = manifest.find(player, manifest.find(R"("name": "l0")"));
        EXPECT_NE(at, std::string::npos) << "the tutorial's player";
        manifest.insert(at + player.size(), R"(, {"object": "oTestFloor", "x": 1024, "y": 608})" + instances);
        std::ofstream(project / "manifest.json", std::ios::binary) << manifest;
        const std::vector<uint8_t> bytes = assetc::Project_Build(project.string());
        const fs::path game = m_folder / "tutorial.win";
        std::ofstream(game, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return game;
    }

    fs::path Shot(int n) const { return m_folder / "Vess" / ("f" + std::to_string(n) + ".png"); }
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
        ExpectSameImage(Shot(n), kExpected / name);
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
    ExpectSameImage(Shot(120), kExpected / "player_firing.png");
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
        ExpectSameImage(Shot(149), kExpected / "player_dead.png");
        ExpectSameImage(Shot(200), kExpected / "title_after_death.png");
    }
}

} // namespace

#endif
