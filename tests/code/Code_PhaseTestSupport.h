// Shared by the compiler front-end tests: a fixture with a small builtin set and a variable-name
// table double, a driver for the four phases, and text dumps of tokens and trees.
#pragma once

#include "Files/Code/Code_Phase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Builtins the tests and the corpus call, with their argument counts.
struct TestBuiltin {
    const char *name;
    int argCount;
};
const std::vector<TestBuiltin> &TestBuiltins();

// User variable names as the variable-name table would give them: ids from 100000 up, a new
// name appended on first sight; built-in names answer with their index.
int TestVariables_Find(const char *name);
std::string TestVariables_Name(int id);

// "kind/text@position" per token, separated by blanks; without positions when asked.
std::string DumpTokens(const SourceTokenList &tokens, bool positions);
std::string DumpTree(const CodeNode &node);

// One compile through the phases up to `lastPhase` (1 to 4); frees what it made.
struct CompileResult {
    bool ok = false;
    std::string error; // Code_ErrorText, or empty
    std::string tree;  // DumpTree of the root, after phase 3 or 4
    std::string tokens;
};
CompileResult CompileText(const char *text, bool expression = false, int lastPhase = 4);
// The tail of a compile error: "position N: message", N counted from 1.
std::string ErrorTail(const std::string &error);

class CodePhaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
