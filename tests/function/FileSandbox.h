// The file family's builtins called by name inside a fresh bundle and save area.
#pragma once

#include "FunctionCall.h"
#include "files/FilesSandbox.h"

#include "Files/Function/Function_File.h"

// A builtin's result as a real or as text.
inline double Real(const char *name, const std::vector<test::Arg> &args = {}) {
    return test::Call(name, args).Real();
}

inline std::string Text(const char *name, const std::vector<test::Arg> &args = {}) {
    return test::Call(name, args).Text();
}

// One call and what it must answer: its text, or its real when there is no text.
struct ResultCase {
    const char *name;
    std::vector<test::Arg> args;
    const char *text;
    double real;
};

inline void ExpectResults(const std::vector<ResultCase> &cases) {
    for (const ResultCase &c : cases) {
        test::Value r = test::Call(c.name, c.args);
        if (c.text != nullptr)
            EXPECT_EQ(r.Text(), c.text) << test::Describe(c.name, c.args);
        else
            EXPECT_EQ(r.Real(), c.real) << test::Describe(c.name, c.args);
    }
}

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
