// gamegen, the program that draws the game's pictures, synthesises its sounds and writes its
// splatter font: the same bytes on every run, and a font whose letters are all splats.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The suite runs gamegen twice, once into "first" and once into "second", under a temp folder with
// a random suffix; the tests then compare or inspect those outputs.
class Gamegen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = fs::temp_directory_path() / ("gamegen-" + std::to_string(std::random_device()()));
        for (const char *run : {"first", "second"}) {
            std::string command = std::string(GAMEGEN_BINARY) + " " + GAME_SOURCE_DIR + " " +
                                  (s_folder / run).string() + " " + GAME_DISPLAY_FONT;
            // s_status keeps the first nonzero exit status; once a run fails, std::system is not
            // called again, so the second run is skipped.
            s_status = s_status != 0 ? s_status : std::system(command.c_str());
        }
    }
    static void TearDownTestSuite() {
        std::error_code error;
        // The error_code overload keeps teardown from throwing when the folder is missing or
        // cannot be removed.
        fs::remove_all(s_folder, error);
    }
    // Each test stops at once if either run failed, rather than reading folders that may be empty.
    void SetUp() override { ASSERT_EQ(s_status, 0) << "gamegen failed"; }

    // Files maps each regular file's path, relative to folder, to its full contents, read in
    // binary so no bytes are altered.
    static std::map<std::string, std::string> Files(const fs::path &folder) {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                std::stringstream bytes;
                bytes << in.rdbuf();
                files[fs::relative(entry.path(), folder).string()] = bytes.str();
            }
        return files;
    }

    static inline fs::path s_folder;
    static inline int s_status = 0;
};

TEST_F(Gamegen, WritesTheSameBytesOnEveryRun) {
    std::map<std::string, std::string> first = Files(s_folder / "first"), second = Files(s_folder / "second");
    for (const char *made : {"manifest.json", "sprites/sVess_0.png", "sprites/sPainting_5.png",
                             "sounds/mMusic.wav", "fonts/splats.ttf", "shaders/shaderGB.fsh"})
        EXPECT_EQ(first.count(made), 1u) << made;
    // Equal sizes plus every name of first found in second with the same bytes means both runs
    // wrote exactly the same set of files.
    ASSERT_EQ(first.size(), second.size());
    for (const auto &[name, bytes] : first)
        EXPECT_TRUE(second.count(name) && second[name] == bytes) << name << " differs between runs";
}

// The space and the 52 letters, each a different splat of several blobs; nothing else has a glyph.
TEST_F(Gamegen, SplatFontHasASplatForEachLetterOnly) {
    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, (s_folder / "first" / "fonts" / "splats.ttf").c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 96), 0);
    std::set<std::string> shapes;
    // Codes 32 to 122 run from space to 'z'; any code that is neither a letter nor space must map
    // to glyph 0, that is, no glyph.
    for (int c = 32; c <= 122; ++c) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(c));
        if (!letter && c != ' ') {
            EXPECT_EQ(glyph, 0u) << char(c);
            continue;
        }
        ASSERT_NE(glyph, 0u) << char(c);
        ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_RENDER), 0) << char(c);
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        if (c == ' ') {
            // The space has a glyph but must render an empty bitmap.
            EXPECT_EQ(bitmap.width * bitmap.rows, 0u);
            continue;
        }
        EXPECT_GE(face->glyph->outline.n_contours, 7) << char(c); // a blob, streaks and drops
        EXPECT_GT(bitmap.width, 40u) << char(c);
        EXPECT_GT(bitmap.rows, 40u) << char(c);
        // The key joins width, height and pitch times rows bytes of pixels, so two letters count
        // as one shape only when their bitmaps are identical; 52 keys means every letter differs.
        std::string pixels(reinterpret_cast<const char *>(bitmap.buffer), size_t(bitmap.pitch) * bitmap.rows);
        shapes.insert(std::to_string(bitmap.width) + "x" + std::to_string(bitmap.rows) + pixels);
    }
    EXPECT_EQ(shapes.size(), 52u);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace
