// A bundle folder holding a copy of the fixture library under a plain name.
#pragma once

#include "files/FilesSandbox.h"

#include <fstream>
#include <string>

class ExtensionSandbox : public FilesSandbox {
protected:
    static constexpr const char *kLibrary = "fixture.so";

    void SetUp() override {
        FilesSandbox::SetUp();
        std::ifstream in(EXTENSION_FIXTURE, std::ios::binary);
        ASSERT_TRUE(in) << EXTENSION_FIXTURE;
        std::ofstream(bundle + "/" + kLibrary, std::ios::binary) << in.rdbuf();
    }
};
