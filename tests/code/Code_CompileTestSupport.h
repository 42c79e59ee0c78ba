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
    // Runs on the road Code_UseVM chose when the code was compiled: the bytecode, or the tree
    // interpreter (whose error, if any, is added to Errors()).
    ScriptValue RunEither(CCode &code);
    // A variable of self, as a number or a text.
    double SelfReal(const char *name);
    std::string SelfText(const char *name);

public:
    // Instances for with: in the room's active list (in the order made), or only in the
    // runner's new-instance list. Ids follow self (100000) and other (100001).
    static CInstance *AddInstance(int object, bool toRoom = true);
    static int InstanceId(CInstance *instance);
    static void SetFlags(CInstance *instance, bool destroyed, bool deactivated);
    static double RealOf(CInstance *instance, const char *name); // a variable, 0 when unset
    static const std::vector<CInstance *> &Room();

protected:
    static const std::string &Output();              // show_debug_message lines, each with "\n"
    static const std::vector<std::string> &Errors(); // the interpreter's runtime errors, captured

    CInstance *self = nullptr;
    CInstance *other = nullptr;
};

std::string ValueText(const ScriptValue &value); // "42", "\"text\""
