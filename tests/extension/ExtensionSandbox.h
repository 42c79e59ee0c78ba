// A bundle folder (and save area) for one test, holding a copy of the fixture library under a
// plain name.
#pragma once

#include "Files/IO/IO_LoadSave.h"
#include "Files/Support/Support_File.h"
#include "Host/Host_Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

// Gives one test its own temporary bundle folder and save area and points the load/save layer at
// them. Copying is refused because the destructor deletes the whole tree.
class ExtensionSandbox {
public:
    static constexpr const char *kLibrary = "fixture.so";

    ExtensionSandbox() {
        root = Host_MakeTempDirectory(Host_GetTempBase(), "extension_test_");
        EXPECT_FALSE(root.empty());
        bundle = root + "/bundle";
        save = root + "/share/Test Game";
        EXPECT_TRUE(Directory_Create(bundle.c_str()));
        // XDG_DATA_HOME points into root, and the game name is set below, which puts the save area
        // at root + "/share/Test Game". The last argument 1 replaces any value taken from the
        // environment.
        setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
        LoadSave_SetBundleDirectory(bundle.c_str());
        LoadSave_SetGameName("Test Game");
        std::ifstream in(EXTENSION_FIXTURE, std::ios::binary);
        EXPECT_TRUE(in) << EXTENSION_FIXTURE;
        // The fixture library is copied in under the plain name kLibrary, so the tests can refer
        // to it by that name in the bundle.
        std::ofstream(bundle + "/" + kLibrary, std::ios::binary) << in.rdbuf();
    }
    ~ExtensionSandbox() {
        // The bundle setting is cleared before the tree is deleted, so it does not keep pointing
        // into a removed folder.
        LoadSave_SetBundleDirectory("");
        File_DeleteTree(root.c_str());
    }
    ExtensionSandbox(const ExtensionSandbox &) = delete;
    ExtensionSandbox &operator=(const ExtensionSandbox &) = delete;

    static void Put(const std::string &path, const std::string &bytes) {
        ASSERT_TRUE(File_CreateDirectoryForFile(path.c_str()));
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string root;
    std::string bundle; // the asset file's folder
    std::string save;   // the save area
};
