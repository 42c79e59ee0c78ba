// The file family's builtins called by name inside a fresh bundle and save area.
#pragma once

#include "FunctionCall.h"
#include "files/FilesSandbox.h"

#include "Files/Function/Function_File.h"

class FileBuiltins : public FilesSandbox {
protected:
    void SetUp() override {
        FilesSandbox::SetUp();
        int id;
        if (!Function_FindId("file_bin_open", &id))
            File_RegisterBuiltins();
    }

    void TearDown() override {
        File_CloseAll();
        FilesSandbox::TearDown();
    }

    // A file outside both the bundle and the save area, which no builtin may reach.
    std::string Outside(const std::string &name, const std::string &bytes) {
        std::string path = root + "/outside/" + name;
        Put(path, bytes);
        return path;
    }

    static bool Exists(const std::string &path) { return Host_GetPathKind(path) != HostPathKind::Missing; }

    test::ErrorWatch errors;
};
