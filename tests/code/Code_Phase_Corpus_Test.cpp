// Every program of the corpus passes the front end. The code generator's tests run the same
// corpus, so the programs are whole little programs rather than fragments.
#include "Code_PhaseTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Code_Phase_Corpus = CodePhaseTest;

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(TEST_SOURCE_DIR "/corpus")) {
        if (entry.path().extension() == ".vtl")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(Code_Phase_Corpus, EveryProgramCompilesThroughTheFrontEnd) {
    std::vector<std::filesystem::path> files = CorpusFiles();
    ASSERT_FALSE(files.empty()) << "no corpus in " TEST_SOURCE_DIR "/corpus";
    for (const auto &path : files) {
        std::string text = ReadFile(path);
        CompileResult result = CompileText(text.c_str());
        EXPECT_TRUE(result.ok) << path.filename() << ":\n" << result.error;
        EXPECT_EQ(result.tree.rfind("{", 0), 0u) << path.filename() << " is not a statement list";
    }
}
