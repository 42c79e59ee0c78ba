// A fresh bundle folder and save area for one test, both in a new folder under $TMPDIR.
#pragma once

#include "Files/Base/Console.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Support/Support_File.h"
#include "Host/Host_Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class FilesSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldCurrent = Host_GetCurrentDirectory();
        root = Host_MakeTempDirectory(Host_GetTempBase(), "files_test_");
        ASSERT_FALSE(root.empty());
        bundle = root + "/bundle";
        ASSERT_TRUE(Directory_Create(bundle.c_str()));
        // The save root moves into the sandbox as well, whatever the environment says.
        setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
        save = root + "/share/Test Game";
        LoadSave_SetBundleDirectory(bundle.c_str());
        LoadSave_SetWorkingDirectory(bundle.c_str());
        LoadSave_SetGameName("Test Game");
        ASSERT_EQ(chdir(bundle.c_str()), 0);
        Console_SetQuiet(true);
        Console_SetListener(Collect, &logged);
    }

    void TearDown() override {
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
        LoadSave_ClearDialogPaths();
        EXPECT_EQ(chdir(m_oldCurrent.c_str()), 0);
        File_DeleteTree(root.c_str());
    }

    static void Put(const std::string &path, const std::string &bytes) {
        ASSERT_TRUE(File_CreateDirectoryForFile(path.c_str()));
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string Get(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string root;   // the sandbox
    std::string bundle; // the asset file's folder, also the current and working folder
    std::string save;   // the save area
    std::string logged; // debug console lines

private:
    static void Collect(const tagIConsole *, const char *text, void *context) {
        static_cast<std::string *>(context)->append(text);
    }

    std::string m_oldCurrent;
};
