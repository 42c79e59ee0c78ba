/*
 * Tests the file helpers: path splitting that treats "/" and "\" alike, folder creation with
 * missing parents, existence checks that tell plain files from folders and other entries,
 * whole-file writes, the private temporary folder, and tree deletion that does not follow symbolic
 * links.
 */
#include "Files/Support/Support_File.h"

#include "FilesSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The extension is taken from the last dot in the name part only, so a dot in the folder ("dir.d")
// does not count, and ".hidden" is entirely extension. "/top" gives an empty directory, and the
// drive is empty in every case.
TEST(File_GetDirectory, SplitsAtEitherSeparator) {
    struct Case {
        const char *name, *directory, *file, *extension;
    };
    const Case cases[] = {
        {"a\\b/c.txt", "a\\b", "c.txt", ".txt"},
        {"a/b\\c.tar.gz", "a/b", "c.tar.gz", ".gz"},
        {"file", "", "file", ""},
        {"/x/.hidden", "/x", ".hidden", ".hidden"},
        {"dir.d/file", "dir.d", "file", ""},
        {"a/", "a", "", ""},
        {"/top", "", "top", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(File_GetDirectory(c.name), c.directory) << c.name;
        EXPECT_EQ(File_GetName(c.name), c.file) << c.name;
        EXPECT_EQ(File_GetExtension(c.name), c.extension) << c.name;
        EXPECT_EQ(File_GetDrive(c.name), "");
    }
    EXPECT_EQ(File_GetDirectory(nullptr), "");

    // Exactly one trailing separator of either kind is removed ("a//" gives "a/"), but a lone "/"
    // is kept.
    for (auto [in, out] : {std::pair{"a\\", "a"}, {"a/", "a"}, {"a//", "a/"}, {"a", "a"}, {"/", "/"}}) {
        std::string path = in;
        File_StripTrailingBackslash(path);
        EXPECT_EQ(path, out);
    }
}

using Folders = FilesSandbox;

// A trailing separator and mixed separators are accepted, and an existing folder or "/" counts as
// success. An empty or null name fails, as does a file standing at the target or at a parent, and
// a name too long for the system.
TEST_F(Folders, DirectoryCreateMakesMissingParents) {
    EXPECT_TRUE(Directory_Create((root + "/a\\b/c/").c_str()));
    EXPECT_TRUE(Directory_Exists((root + "/a/b/c").c_str()));
    EXPECT_TRUE(Directory_Create((root + "/a/b").c_str()));
    EXPECT_TRUE(Directory_Create("/"));
    EXPECT_FALSE(Directory_Create(""));
    EXPECT_FALSE(Directory_Create(nullptr));
    Put(root + "/file", "x");
    EXPECT_FALSE(Directory_Create((root + "/file/sub").c_str()));
    EXPECT_FALSE(Directory_Create((root + "/file").c_str()));
    EXPECT_FALSE(Directory_Create((root + "/" + std::string(5000, 'x')).c_str()));

    // A relative name resolves against the current folder, which this fixture sets to the bundle.
    EXPECT_TRUE(Directory_Create("rel/two")); // against the current folder
    EXPECT_TRUE(Directory_Exists((bundle + "/rel/two").c_str()));
    // A name with no folder part needs nothing created and succeeds. Otherwise only the parent
    // folders are made, not the file.
    EXPECT_TRUE(File_CreateDirectoryForFile("plain-name"));
    EXPECT_TRUE(File_CreateDirectoryForFile((root + "/p/q/file.txt").c_str()));
    EXPECT_TRUE(Directory_Exists((root + "/p/q").c_str()));
    EXPECT_FALSE(Directory_Exists((root + "/p/q/file.txt").c_str()));
}

// A FIFO is neither a file nor a folder here.
TEST_F(Folders, ExistsTellsFilesFromFoldersAndDevices) {
    Put(root + "/file", "x");
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    EXPECT_TRUE(File_Exists((root + "/file").c_str()));
    EXPECT_FALSE(Directory_Exists((root + "/file").c_str()));
    EXPECT_TRUE(Directory_Exists(root.c_str()));
    EXPECT_FALSE(File_Exists(root.c_str()));
    EXPECT_FALSE(File_Exists((root + "/pipe").c_str()));
    EXPECT_FALSE(Directory_Exists((root + "/pipe").c_str()));
    EXPECT_FALSE(File_Exists((root + "/missing").c_str()));
    EXPECT_FALSE(File_Exists(nullptr));
    testing::internal::CaptureStderr();
    // Writing to a folder fails and prints a message starting "_WriteFile: " to stderr.
    EXPECT_FALSE(File_WriteWhole(root.c_str(), "x", 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("_WriteFile: ", 0), 0u);
    EXPECT_TRUE(File_WriteWhole((root + "/w").c_str(), "xyz", 3));
    EXPECT_EQ(Get(root + "/w"), "xyz");
}

// The temporary folder is created directly under Host_GetTempBase with the name prefix "vt_ttt_"
// and mode 0700. Removal must delete a folder whose entries cannot be unlinked as they stand and
// must not follow links into the outside folder or file. Afterwards the stored path reads as "".
TEST_F(Folders, TempDirectoryIsFreshAndRemovedWithoutFollowingLinks) {
    ASSERT_TRUE(File_InitTempDirectory());
    std::string temp = File_GetTempDirectory();
    EXPECT_EQ(File_GetDirectory(temp.c_str()), Host_GetTempBase());
    EXPECT_EQ(File_GetName(temp.c_str()).rfind("vt_ttt_", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u); // no other user can plant entries in it

    // Outside the tree: a folder and a file that links inside point at.
    Put(root + "/keep/precious.txt", "x");
    Put(temp + "/a/b/file.txt", "x");
    ASSERT_EQ(symlink((root + "/keep").c_str(), (temp + "/a/dirlink").c_str()), 0);
    ASSERT_EQ(symlink((root + "/keep/precious.txt").c_str(), (temp + "/filelink").c_str()), 0);
    ASSERT_EQ(chmod((temp + "/a/b").c_str(), 0500), 0); // read-only: entries cannot be unlinked as is

    File_RemoveTempDirectory();
    EXPECT_EQ(File_GetTempDirectory(), "");
    EXPECT_FALSE(Directory_Exists(temp.c_str()));
    EXPECT_EQ(Get(root + "/keep/precious.txt"), "x");
}

// Deleting a link to a folder fails and leaves the target intact. A real folder is removed, and a
// missing one reports failure.
TEST_F(Folders, DeleteTreeRefusesALinkToAFolder) {
    Put(root + "/real/file.txt", "x");
    ASSERT_EQ(symlink((root + "/real").c_str(), (root + "/link").c_str()), 0);
    EXPECT_FALSE(File_DeleteTree((root + "/link").c_str()));
    EXPECT_EQ(Get(root + "/real/file.txt"), "x");
    EXPECT_TRUE(File_DeleteTree((root + "/real").c_str()));
    EXPECT_FALSE(Directory_Exists((root + "/real").c_str()));
    EXPECT_FALSE(File_DeleteTree((root + "/missing").c_str()));
}

} // namespace
