/*
 * Tests Run_RestoreFlattenedFiles, which turns @-separated file names in a folder into nested
 * paths and returns how many files it moved. The fixture makes a randomly named folder under the
 * temp directory. At teardown it gives the read-only file back its owner permissions, then removes
 * the tree, ignoring errors.
 */
#include "Native/Run_Flatten.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

class Run_RestoreFlattenedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("flatten-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code error;
        // Errors are collected and ignored, since most tests never create this file.
        fs::permissions(m_folder / "ro@file.txt", fs::perms::owner_all, error);
        fs::remove_all(m_folder, error);
    }
    void Touch(const std::string &name) { std::ofstream(m_folder / name) << name; }
    fs::path m_folder;
};

TEST_F(Run_RestoreFlattenedFilesTest, MovesPlainNamesIntoTheirFolders) {
    Touch("sounds@music@theme.ogg");
    Touch("fonts@big.ttf");
    Touch("plain.txt");
    // Only the two names containing @ count, and plain.txt stays where it is.
    EXPECT_EQ(Run_RestoreFlattenedFiles(m_folder.string()), 2);
    EXPECT_TRUE(fs::is_regular_file(m_folder / "sounds" / "music" / "theme.ogg"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "fonts" / "big.ttf"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "plain.txt"));
    EXPECT_FALSE(fs::exists(m_folder / "fonts@big.ttf"));
}

TEST_F(Run_RestoreFlattenedFilesTest, RefusesNamesThatLeaveTheFolderOrAreNotPlain) {
    // These names would give an empty, dot, dot-dot or hidden part, start at the root, or contain
    // a backslash. All of them must stay where they are.
    const char *names[] = {"..@..@escape.txt", "@absolute.txt", "a@@b.txt",     "trail@",
                           "a@.@b.txt",        ".hidden@x.txt", "back\\slash@x"};
    for (const char *name : names)
        Touch(name);
    Touch("ro@file.txt");
    // A read-only flattened file is also left in place and not counted.
    fs::permissions(m_folder / "ro@file.txt", fs::perms::owner_read);
    EXPECT_EQ(Run_RestoreFlattenedFiles(m_folder.string()), 0);
    for (const char *name : names)
        EXPECT_TRUE(fs::exists(m_folder / name)) << name;
    EXPECT_TRUE(fs::exists(m_folder / "ro@file.txt"));
    EXPECT_FALSE(fs::exists(m_folder.parent_path() / "escape.txt"));
}

TEST_F(Run_RestoreFlattenedFilesTest, NeverReplacesAnExistingFile) {
    fs::create_directories(m_folder / "data");
    std::ofstream(m_folder / "data" / "level.txt") << "kept";
    Touch("data@level.txt");
    // An existing target makes the move refused and uncounted, and the old content stays.
    EXPECT_EQ(Run_RestoreFlattenedFiles(m_folder.string()), 0);
    std::ifstream kept(m_folder / "data" / "level.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
}

} // namespace
