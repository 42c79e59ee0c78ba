// Playing the game's own project through the real runner: a copy of the project edited for a test,
// built by assetc, played headless from a recording written step by step, its frames saved.
#pragma once

#include "Games_Run.h"

#include "assetc/Project.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace games {

const fs::path kVkqExpected = fs::path(TEST_SOURCE_DIR) / "vkq" / "expected";
constexpr int kSpace = 32, kW = 87, kA = 65, kD = 68;
constexpr int kLeft = 1, kRight = 2;
constexpr int kTutorialFrom = 61; // Space on step 60 leaves the title

// One step's input, in the layout of a recorded frame.
struct Step {
    std::set<int> held, pressed, released;
    std::set<int> buttonsHeld, buttonsPressed;
    int mouseX = 0, mouseY = 0;
};

inline std::vector<uint8_t> Encode(const Step &step) {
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

inline assetc::Image ReadImage(const fs::path &png) {
    const std::string bytes = ReadFile(png);
    assetc::Image image;
    std::string error;
    EXPECT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(bytes.begin(), bytes.end()), image, error))
        << png << ": " << error;
    return image;
}

// The share of pixels that changed by more than a sixteenth in some channel between two frames.
inline double ChangedShare(const fs::path &before, const fs::path &after) {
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

class CVkqRun : public CGameRun {
protected:
    // `frames` steps: Space at step 60 into the tutorial, then what `input` gives for each step.
    fs::path WriteRecording(int frames, const std::function<void(int, Step &)> &input = {}) {
        fs::path file = m_folder / "playback.rec";
        std::ofstream out(file, std::ios::binary);
        for (int n = 1; n <= frames; ++n) {
            Step step;
            if (n == kTutorialFrom - 1)
                step.held = step.pressed = {kSpace};
            if (n == kTutorialFrom)
                step.released = {kSpace};
            if (input)
                input(n, step);
            const std::vector<uint8_t> frame = Encode(step);
            out.write(reinterpret_cast<const char *>(frame.data()), std::streamsize(frame.size()));
        }
        return file;
    }

    // Replaces the first `from` after the room's name in a manifest.
    static void Edit(std::string &manifest, const std::string &room, const std::string &from,
                     const std::string &to) {
        const size_t start = manifest.find("\"name\": \"" + room + "\"");
        ASSERT_NE(start, std::string::npos) << room;
        const size_t at = manifest.find(from, start);
        ASSERT_NE(at, std::string::npos) << room << ": " << from;
        manifest.replace(at, from.size(), to);
    }

    // A shot's Create sets its Alarm 0 to 1, which for a shot laid in a room fires before the
    // room's first physics step. Run as the shot's End Step instead, it sets the alarm after that
    // step: a laid shot then takes part in the room's first physics step, once, as a fired one does.
    static void LaidShotsLastAStep(std::string &manifest, const std::string &shot) {
        Edit(manifest, shot, R"({"type": "create", "native")", R"({"type": "step", "number": 2, "native")");
    }

    // Builds a copy of the game's project with its manifest edited; the game file.
    fs::path BuildEdited(const std::function<void(std::string &)> &edit) {
        const fs::path project = m_folder / "project";
        fs::remove_all(project);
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

    // Plays `frames` steps of the recording, saving frame N as fN.png for each N of `shots`;
    // nothing may go to standard error and no error or warning to the logs.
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
        EXPECT_EQ(ReadFile(m_folder / "output.txt").find("ERROR"), std::string::npos);
    }

    fs::path Shot(int n) const { return m_folder / "Vess" / ("f" + std::to_string(n) + ".png"); }

    // Plays as Play does with the audio on (a null device): each sound started, as "STEP NAME" in
    // the order they started (the runner's sound log, RUNNER_SOUND_LOG).
    std::vector<std::string> PlayHearing(const fs::path &game, int frames, const fs::path &recording,
                                         const std::vector<int> &shots = {}) {
        const fs::path log = m_folder / "sounds.txt";
        fs::remove(log);
        std::string switches =
            "-unpaced -frames " + std::to_string(frames) + " -playback '" + recording.string() + "'";
        for (int n : shots)
            switches += " -screenshot " + std::to_string(n) + " f" + std::to_string(n) + ".png";
        EXPECT_EQ(Run(game, "ALSOFT_DRIVERS=null RUNNER_SOUND_LOG='" + log.string() + "'", switches), 0)
            << ReadFile(m_folder / "stderr.txt");
        EXPECT_EQ(ReadFile(m_folder / "stderr.txt"), "");
        for (const char *word : {"WARNING", "Error loading", "ERROR"})
            EXPECT_EQ(ReadFile(m_folder / "log.txt").find(word), std::string::npos) << word;
        EXPECT_EQ(ReadFile(m_folder / "output.txt").find("ERROR"), std::string::npos);
        std::vector<std::string> started;
        std::istringstream lines(ReadFile(log));
        for (std::string line; std::getline(lines, line);)
            started.push_back(line);
        return started;
    }
};

} // namespace games
