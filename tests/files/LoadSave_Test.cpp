/*
 * Tests how LoadSave turns names given to the game into real paths: reads resolve inside the
 * bundle folder, writes inside the save area, and any name that folds to somewhere outside is
 * refused as "". FilesSandbox supplies the sandbox paths root, bundle and save, the Put and Get
 * file helpers and the captured log text. The tests also cover letter-case lookup in the bundle,
 * paths granted by open and save dialogs, how the save folder is named from the game name and the
 * environment, whole-file writes and loads, and the refusal of anything that is not a plain file.
 */
#include "Files/IO/IO_LoadSave.h"

#include "FilesSandbox.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

using LoadSave = FilesSandbox;

// One name handed to the resolver and the result expected for it, both in the "B/", "S/", "R/"
// shorthand.
struct PathCase {
    std::string name;
    std::string expected;
};

// Names and results are written with "B/" for the bundle, "S/" for the save area and "R/" for
// the sandbox around both; "" means the name resolves to nothing.
class LoadSavePaths : public LoadSave {
protected:
    // rfind(prefix, 0) == 0 is a prefix test, and substr(1) keeps the slash, so "B/data.txt"
    // becomes bundle + "/data.txt". Text with none of the three prefixes, including "", comes back
    // unchanged, so an empty expectation stays empty.
    std::string Expand(const std::string &text) const {
        if (text.rfind("B/", 0) == 0)
            return bundle + text.substr(1);
        if (text.rfind("S/", 0) == 0)
            return save + text.substr(1);
        if (text.rfind("R/", 0) == 0)
            return root + text.substr(1);
        return text;
    }
};

// Backslashes become slashes and "." and ".." segments fold before the check, so
// "./sub/../data.txt" is accepted. Absolute paths are kept only while they stay under the bundle;
// the save area and a sibling folder under the sandbox root are both refused.
TEST_F(LoadSavePaths, BundlePathStaysInsideTheBundle) {
    const PathCase cases[] = {
        {"data.txt", "B/data.txt"},
        {"sub\\data.txt", "B/sub/data.txt"},
        {"./sub/../data.txt", "B/data.txt"},
        {"B/abs.txt", "B/abs.txt"},
        {"../secret.txt", ""},
        {"sub/../../secret.txt", ""},
        {"..\\..\\..\\etc\\passwd", ""},
        {"/etc/passwd", ""},
        {"B/../secret.txt", ""},
        {"S/saved.txt", ""},
        {"R/bundle-other/x", ""},
    };
    // The name is streamed into each check so a failure says which case broke.
    for (const PathCase &c : cases)
        EXPECT_EQ(LoadSave_BundlePath(Expand(c.name).c_str()), Expand(c.expected)) << c.name;
    EXPECT_EQ(LoadSave_BundlePath(nullptr), "");
}

// Unlike bundle reads, an absolute bundle path is rebased into the save area ("B/abs.sav" gives
// "S/abs.sav"). Climbing out of the save area is refused even when it would land in a neighbouring
// game's folder.
TEST_F(LoadSavePaths, SavePathStaysInsideTheSaveArea) {
    const PathCase cases[] = {
        {"x.sav", "S/x.sav"},
        {"a\\b.sav", "S/a/b.sav"},
        {"B/abs.sav", "S/abs.sav"},
        {"S/own.sav", "S/own.sav"},
        {"S/deep/../own.sav", "S/own.sav"},
        {"../x.sav", ""},
        {"a/../../x.sav", ""},
        {"/etc/x.sav", ""},
        {"S/../escape.sav", ""},
        {"S/../Test Game2/x.sav", ""},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(LoadSave_SavePath(Expand(c.name).c_str()), Expand(c.expected)) << c.name;
    EXPECT_EQ(LoadSave_SavePath(nullptr), "");
}

TEST_F(LoadSavePaths, SavePathLogsTheRedirection) {
    // The log accumulates across calls, so it is cleared before each step whose output is compared
    // exactly.
    logged.clear();
    // The fixture starts in the bundle folder, so a bare name is reported as a current-directory
    // redirect.
    LoadSave_SavePath("x.sav");
    EXPECT_EQ(logged, "Invalid Save location(currdir) - redirected to: '" + save + "/x.sav'\n");

    // Away from the bundle, names under the working directory are redirected as well.
    ASSERT_TRUE(Directory_Create((root + "/elsewhere").c_str()));
    ASSERT_EQ(chdir((root + "/elsewhere").c_str()), 0);
    logged.clear();
    EXPECT_EQ(LoadSave_SavePath((bundle + "/w.sav").c_str()), save + "/w.sav");
    EXPECT_EQ(logged, "Invalid Save location(workdir) - redirected to: '" + save + "/w.sav'\n");
    logged.clear();
    // A path that already lies in the save area is returned as it is and logs nothing.
    EXPECT_EQ(LoadSave_SavePath((save + "/w.sav").c_str()), save + "/w.sav");
    EXPECT_EQ(logged, "");
}

// After chdir, relative names still resolve against the bundle, not the new current folder. Once a
// working directory is set, paths under it are rebased onto the bundle. "/workshop" shares the
// letters of "/work" but not a whole folder name, so it is refused.
TEST_F(LoadSavePaths, BundlePathRebasesTheCurrentAndWorkingFolders) {
    ASSERT_TRUE(Directory_Create((root + "/elsewhere").c_str()));
    ASSERT_EQ(chdir((root + "/elsewhere").c_str()), 0);
    EXPECT_EQ(LoadSave_BundlePath("rel.txt"), bundle + "/rel.txt");
    LoadSave_SetWorkingDirectory((root + "/work").c_str());
    EXPECT_EQ(LoadSave_BundlePath((root + "/work/w.txt").c_str()), bundle + "/w.txt");
    EXPECT_EQ(LoadSave_BundlePath((root + "/workshop/w.txt").c_str()), "");
}

TEST_F(LoadSavePaths, BundleReadsMatchCaseOnlyInsideTheBundle) {
    Put(bundle + "/Sub/Data.TXT", "x");
    Put(bundle + "/Sub/data.txt.bak", "x");
    // Lookup ignores letter case and separators and returns the spelling on disk; "data.txt.bak"
    // is not taken as a match for "data.txt".
    EXPECT_EQ(LoadSave_BundlePath("sub/data.txt"), bundle + "/Sub/Data.TXT");
    EXPECT_EQ(LoadSave_BundlePath("SUB\\DATA.TXT"), bundle + "/Sub/Data.TXT");
    // With no match, the name is kept as given under the bundle, so a missing file still gets a
    // path.
    EXPECT_EQ(LoadSave_BundlePath("sub/other.txt"), bundle + "/sub/other.txt");
    EXPECT_TRUE(LoadSave_BundleFileExists("sub/DATA.txt"));
    // The bundle's own folder name is not matched loosely.
    EXPECT_EQ(LoadSave_BundlePath((root + "/BUNDLE/Sub/Data.TXT").c_str()), "");
    // Nor does the save area fall back.
    Put(save + "/Saved.dat", "x");
    // Only the exact spelling "Saved.dat" exists, so this shows that save-area lookups match
    // letter case exactly.
    EXPECT_FALSE(LoadSave_SaveFileExists("saved.dat"));
}

// A file outside the bundle becomes readable only after it is granted through the open dialog. The
// grant matches in any letter case and returns the spelling that was granted, but a longer name is
// not matched. An open grant does not allow writing; only a save-dialog grant does.
TEST_F(LoadSavePaths, DialogChoicesOpenWhereTheyLie) {
    std::string picked = root + "/outside/pick.txt";
    EXPECT_EQ(LoadSave_BundlePath(picked.c_str()), "");
    LoadSave_AddOpenDialogPath(picked.c_str());
    EXPECT_EQ(LoadSave_BundlePath(picked.c_str()), picked);
    // Any letter case names the choice; it gives the file that was chosen.
    EXPECT_EQ(LoadSave_BundlePath((root + "/OUTSIDE/PICK.txt").c_str()), picked);
    EXPECT_EQ(LoadSave_BundlePath((root + "/outside/pick.txt2").c_str()), "");
    EXPECT_EQ(LoadSave_SavePath(picked.c_str()), ""); // chosen for reading only
    LoadSave_AddSaveDialogPath(picked.c_str());
    EXPECT_EQ(LoadSave_SavePath(picked.c_str()), picked);
    EXPECT_EQ(LoadSave_SavePath((root + "/outside/Pick.TXT").c_str()), picked);
}

// With the fixture's environment, the game name becomes a single folder under root + "/share/".
// Slashes, backslashes and tabs become underscores, "." and ".." are replaced character by
// character, and an empty name becomes "_", so no name can climb out.
TEST_F(LoadSave, SaveAreaIsOneSafeFolderUnderTheDataRoot) {
    const std::pair<const char *, const char *> names[] = {
        {"My Game", "My Game"},    {"../evil\\name", ".._evil_name"}, {"..", "__"}, {".", "_"}, {"", "_"},
        {"tab\there", "tab_here"},
    };
    for (const auto &[name, folder] : names) {
        LoadSave_SetGameName(name);
        EXPECT_EQ(LoadSave_GetSaveDirectory(), root + "/share/" + folder + "/") << name;
    }
}

// With XDG_DATA_HOME unset, the root is HOME plus ".local/share", and the trailing slash on HOME
// does not double. A relative XDG_DATA_HOME is ignored. Without HOME nothing resolves, so save
// paths are empty and writes fail. Only EXPECT checks come before the final setenv, so HOME is
// always restored.
TEST_F(LoadSave, SaveRootFollowsXdgThenHome) {
    std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", (root + "/home/").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(LoadSave_GetSaveDirectory(), root + "/home/.local/share/Test Game/");
    setenv("XDG_DATA_HOME", "relative/share", 1); // not absolute: ignored
    EXPECT_EQ(LoadSave_GetSaveDirectory(), root + "/home/.local/share/Test Game/");
    unsetenv("HOME");
    EXPECT_EQ(LoadSave_GetSaveDirectory(), "");
    EXPECT_EQ(LoadSave_SavePath("x.sav"), "");
    EXPECT_FALSE(LoadSave_WriteFile("x.sav", "x", 1));
    setenv("HOME", oldHome.c_str(), 1);
}

// A mixed-separator name creates the nested folders. The bytes, including an embedded zero,
// round-trip exactly, and the file is seen in the save area but not the bundle.
TEST_F(LoadSave, WholeFilesGoToTheSaveAreaAndComeBack) {
    const char bytes[] = {'a', 0, 'b', '\n'};
    EXPECT_TRUE(LoadSave_WriteFile("d\\e/f.bin", bytes, sizeof bytes));
    EXPECT_EQ(Get(save + "/d/e/f.bin"), std::string(bytes, sizeof bytes));
    EXPECT_TRUE(LoadSave_SaveFileExists("d/e/f.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("d/e/f.bin"));

    int32_t size = -1;
    uint8_t *data = LoadSave_LoadSaveFile("d/e/f.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
    // The loaded buffer holds one more byte than size, set to zero, and the caller frees it with
    // MemoryManager::Free.
    EXPECT_EQ(data[4], 0); // terminated for text parsers
    MemoryManager::Free(data);

    // Null data with size 0 is a valid empty write and loads back as a non-null, zero-size buffer.
    EXPECT_TRUE(LoadSave_WriteFile("empty.bin", nullptr, 0));
    data = LoadSave_LoadSaveFile("empty.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0);
    MemoryManager::Free(data);

    EXPECT_FALSE(LoadSave_WriteFile("../escape.bin", bytes, sizeof bytes));
    testing::internal::CaptureStderr();
    // LoadSave_WriteFile fails silently when a folder stands at the target, unlike
    // File_WriteWhole, which prints to stderr.
    EXPECT_FALSE(LoadSave_WriteFile("d", bytes, sizeof bytes)); // a folder stands there
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");      // the caller reports, not this layer
    // Null data with a non-zero size is refused.
    EXPECT_FALSE(LoadSave_WriteFile("x.bin", nullptr, 4));
    EXPECT_EQ(LoadSave_LoadBundleFile("missing.bin", &size), nullptr);
    // A failed load still resets the size output to 0.
    EXPECT_EQ(size, 0);
}

// A folder and a FIFO are both rejected by the existence check and by the loader. Opening a FIFO
// for reading would otherwise wait for a writer.
TEST_F(LoadSave, OnlyPlainFilesAreRead) {
    ASSERT_TRUE(Directory_Create((bundle + "/folder").c_str()));
    ASSERT_EQ(mkfifo((bundle + "/pipe").c_str(), 0600), 0);
    int32_t size = 0;
    for (const char *name : {"folder", "pipe"}) {
        EXPECT_FALSE(LoadSave_BundleFileExists(name)) << name;
        EXPECT_EQ(LoadSave_LoadBundleFile(name, &size), nullptr) << name;
    }
}

} // namespace
