// Shared by the compile, run and script tests: the real compiler over the real variable-name
// table and builtins, a self and an other instance, and what the code printed and reported.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CInstance;

class CodeCompileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A compiled code object; a compile error fails the test and gives null.
    std::unique_ptr<CCode> Compile(const char *text, bool expression = false, const char *name = "test");
    // Runs the code's bytecode for self and other (the result is real 0 without bytecode).
    ScriptValue Run(CCode &code);
    // A variable of self, as a number or a text.
    double SelfReal(const char *name);
    std::string SelfText(const char *name);

    static const std::string &Output();              // show_debug_message lines, each with "\n"
    static const std::vector<std::string> &Errors(); // the interpreter's runtime errors, captured

    CInstance *self = nullptr;
    CInstance *other = nullptr;
};

std::string ValueText(const ScriptValue &value); // "42", "\"text\""
