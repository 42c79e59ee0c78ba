// Playing a game that assetc built with the build: the real runner, headless, in a folder of its
// own that is also its home and save root; what it wrote is read back.
#pragma once

#include "assetc/Image.h"
#include "assetc/Project.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace games {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CGameRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("game-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    // Runs the game file with the given environment and switches; the exit status. The consoles
    // go to output.txt and log.txt, standard error to stderr.txt.
    int Run(const fs::path &game, const std::string &environment, const std::string &switches) {
        std::string command = "cd '" + m_folder.string() + "' && HOME='" + m_folder.string() +
                              "' XDG_DATA_HOME='" + m_folder.string() + "' " + environment + " '" +
                              RUNNER_BINARY + "' -game '" + game.string() + "' -headless -output '" +
                              (m_folder / "output.txt").string() + "' -debugoutput '" +
                              (m_folder / "log.txt").string() + "' " + switches + " > /dev/null 2> '" +
                              (m_folder / "stderr.txt").string() + "'";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Builds the project folder into the game file, each problem a test failure; false if the
    // build failed.
    static bool BuildGame(const fs::path &project, const fs::path &game,
                          const assetc::BuildOptions &options = {}) {
        std::vector<uint8_t> bytes;
        try {
            bytes = assetc::Project_Build(project.string(), options);
        } catch (const assetc::BuildFailed &failed) {
            for (const assetc::Diagnostic &problem : failed.Problems())
                ADD_FAILURE() << assetc::Diagnostic_Text(problem);
            return false;
        }
        std::ofstream(game, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return true;
    }

    // A screen shot against the committed one, each channel within one step; with
    // GRAPHICS_UPDATE_IMAGES set, the shot replaces the committed one (look at it before committing).
    static void ExpectSameImage(const fs::path &got, const fs::path &want) {
        SCOPED_TRACE(got.filename().string());
        if (std::getenv("GRAPHICS_UPDATE_IMAGES")) {
            fs::copy_file(got, want, fs::copy_options::overwrite_existing);
            return;
        }
        std::string gotBytes = ReadFile(got), wantBytes = ReadFile(want);
        assetc::Image gotImage, wantImage;
        std::string error;
        ASSERT_TRUE(
            assetc::Image_ReadPng(std::vector<uint8_t>(gotBytes.begin(), gotBytes.end()), gotImage, error))
            << error;
        ASSERT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(wantBytes.begin(), wantBytes.end()), wantImage,
                                          error));
        ASSERT_EQ(gotImage.width, wantImage.width);
        ASSERT_EQ(gotImage.height, wantImage.height);
        size_t differing = 0;
        for (size_t i = 0; i < gotImage.pixels.size(); ++i)
            differing += std::abs(int(gotImage.pixels[i]) - int(wantImage.pixels[i])) > 1;
        EXPECT_EQ(differing, 0u);
    }

    fs::path m_folder;
};

} // namespace games
