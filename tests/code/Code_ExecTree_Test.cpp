// The tree interpreter: its conditions, loops, switch and messages, and where it differs from the
// bytecode road.
#include "Code_CompileTestSupport.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Node.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Setting Code_UseVM to 0 after the base setup selects the tree interpreter. TearDown clears
// Variable_UnsetIsError because tests set this global.
class CodeExecTreeTest : public CodeCompileTest {
protected:
    void SetUp() override {
        CodeCompileTest::SetUp();
        Code_UseVM = 0;
    }
    void TearDown() override {
        Variable_UnsetIsError = 0;
        CodeCompileTest::TearDown();
    }
    // Compiles the text as a statement list, or as an expression when asked. It runs the result on
    // whichever road Code_UseVM selects, then frees the value after turning it into text. A failed
    // compile gives "<compile error>" instead.
    std::string RunText(const char *text, bool expression = false) {
        std::unique_ptr<CCode> code = Compile(text, expression);
        if (!code)
            return "<compile error>";
        ScriptValue result = RunEither(*code);
        std::string shown = ValueText(result);
        ScriptValue_Free(&result);
        return shown;
    }
};

// Expected results are matched against this marker by pointer, so only this constant means "an
// error is expected".
constexpr const char *kError = "<error>";

// Each program leaves r (shown as text); the bytecode road gives the same except where noted.
TEST_F(CodeExecTreeTest, StatementsRunAsTheTreeSays) {
    // Traces: 0.5 runs the else branch while 0.5000001 runs the then branch, so a condition must
    // exceed 0.5. A repeat count of 2.5 gives 2 and 3.5 gives 4 on the tree. In the switch on 2,
    // case 2 falls through into case 3 until the break: 2 + 3 = 5. The compound chain computes 6 -
    // 1 = 5, 5 * 4 = 20, 20 / 2 = 10, 10 | 1 = 11, 11 & 7 = 3 and 3 ^ 2 = 1.
    const struct {
        const char *text;
        const char *tree;
        const char *bytecode; // null: as the tree
    } cases[] = {
        {"if (0.5) r = 1 else r = 2;", "2", nullptr},
        {"if (0.5000001) r = 1 else r = 2;", "1", nullptr},
        // The tree tests a loop's condition as a float, and rounds a repeat count to the nearest.
        {"r = 0; t = 0.4999999999; while (t) { r += 1; if (r == 3) break; }", "3", "0"},
        {"r = 0; repeat (2.5) r += 1;", "2", nullptr},
        {"r = 0; repeat (3.5) r += 1;", "4", "3"},
        {"r = 0; repeat (-1) r += 1;", "0", nullptr},
        {"r = 0; repeat (4) { r += 1; continue; r += 100; }", "4", nullptr},
        {"r = 0; do r += 1; until (r >= 3);", "3", nullptr},
        {"r = 0; for (i = 0; i < 5; i += 1) { if (i == 1) continue; if (i == 3) break; r += 10; }", "20",
         nullptr},
        // The tree lets values of different kinds differ; the bytecode's comparison refuses them.
        {"r = 0; switch (\"a\") { case 1: r = 1; }", "0", kError},
        {"r = 0; switch (2) { case 1: r = 1; case 2: r += 2; case 3: r += 3; break; case 4: r = 9; }", "5",
         nullptr},
        {"switch (2) { default: r = \"d\"; break; case 2: r = \"c\"; }", "d", nullptr},
        {"r = 0; for (i = 0; i < 3; i += 1) switch (i) { case 1: continue; default: r += 1; }", "2", nullptr},
        {"r = 0; with (self) { r = 5; exit; } r = 6;", "5", nullptr},
        {"globalvar gv; gv = 7; r = global.gv;", "7", nullptr},
        {"var l; l = 4; r = l * 2;", "8", nullptr},
        {"r = 6; r -= 1; r *= 4; r /= 2; r |= 1; r &= 7; r ^= 2;", "1", nullptr},
        {"r = \"ab\"; r += \"c\";", "abc", nullptr},
        {"a[1, 2] = 5; r = a[1, 2];", "5", nullptr},
        {"other.r = 3; r = other.r + 1;", "4", nullptr},
    };
    for (const auto &c : cases) {
        // Each case runs on both roads, with TearDown and SetUp between runs so that variables and
        // errors from one run do not carry into the next.
        for (const uint8_t useVM : {0, 1}) {
            SCOPED_TRACE(std::string(useVM ? "bytecode: " : "tree: ") + c.text);
            TearDown();
            SetUp();
            Code_UseVM = useVM;
            RunText(c.text);
            const char *expected = useVM && c.bytecode != nullptr ? c.bytecode : c.tree;
            if (expected == kError) {
                EXPECT_EQ(Errors().size(), 1u);
                continue;
            }
            // The streamed message is built only when the expectation fails, and then Errors() is
            // non-empty, so front() has an entry to read.
            EXPECT_TRUE(Errors().empty()) << Errors().front();
            EXPECT_EQ(SelfText("r"), expected);
        }
    }
}

TEST_F(CodeExecTreeTest, ReturnAndExpressionsGiveTheResult) {
    // Return stops the program: a keeps 1 and the result is a + 1 = 2.
    EXPECT_EQ(RunText("a = 1; return a + 1; a = 5;"), "2");
    EXPECT_EQ(SelfReal("a"), 1);
    EXPECT_EQ(RunText("3 + 4", true), "7"); // folded to a constant
    // String results are shown in quotes.
    EXPECT_EQ(RunText("string(4) + \"x\"", true), "\"4x\"");
    // No short cut: both sides of && run.
    RunText("n = 0; b = (n == 1) && (string(n) == \"0\");");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CodeExecTreeTest, ReportsItsMessages) {
    const struct {
        const char *text;
        const char *message;
        bool unsetIsError;
    } cases[] = {
        {";", "Statement expected.", false},
        {"if (\"a\") q = 1;", "Expression expected", false},
        {"for (i = 0; \"a\"; i += 1) q = 1;", "Expression expected", false},
        {"while (\"a\") q = 1;", "bool expression expected", false},
        {"do q = 1; until (\"a\");", "bool expression expected", false},
        {"repeat (\"a\") q = 1;", "Repeat count must be a number", false},
        {"noone.q = 1;", "Cannot assign to the variable", false},
        {"i = -1; a[i] = 1;", "Negative array index", false},
        {"i = 32000; a[i] = 1;", "Array index >= 32000", false},
        {"i = \"x\"; a[i] = 1;", "Wrong type of array index", false},
        {"t = \"x\"; t.a = 1;", "Wrong type of variable index", false},
        {"a = b;", "Unknown variable b", true},
        {"a[0] = 1; c = a[3];", "Unknown variable a or array index out of bounds", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        // Only the last two cases set this option, so that reading an unset variable or an array
        // element past the end counts as an error.
        Variable_UnsetIsError = c.unsetIsError;
        // Each text is followed by "r = 1;". r staying 0 shows that execution stops at the first
        // error.
        RunText((std::string(c.text) + " r = 1;").c_str());
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(c.message), std::string::npos) << Errors()[0];
        Variable_UnsetIsError = 0;
        EXPECT_EQ(SelfReal("r"), 0) << "nothing after the error runs";
    }
    // With the option clear an unset variable reads as 0.
    TearDown();
    SetUp();
    // With the option clear, b reads as 0, so a becomes 0 + 1 = 1.
    RunText("a = b + 1;");
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(SelfReal("a"), 1);
}

// Trees the parser never makes still end in a message, not a crash.
TEST_F(CodeExecTreeTest, StrayLabelsAndNodesAreRefused) {
    // The compiled code only supplies the context; the nodes below are built by hand.
    std::unique_ptr<CCode> code = Compile("r = 1;");
    ASSERT_TRUE(code);
    CodeExecContext context{self, other, nullptr, code.get()};
    ScriptValue result{};
    const struct {
        int32_t kind;
        bool statement;
        const char *message;
    } cases[] = {
        {Node_Case, true, "Case statement only allowed inside switch statement."},
        {Node_Default, true, "Default statement only allowed inside switch statement."},
        {Node_Empty, true, "Statement expected."},
        {Node_If, false, "(Sub-)expression expected."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared before each node, because only the first error's text is kept while the flag is
        // set.
        Code_ErrorFlag = 0;
        CodeNode node;
        node.kind = c.kind;
        // Case, default and empty nodes go through the statement path, while an if node is handed
        // to the expression path.
        const int status = c.statement ? Code_ExecuteStatement(context, node, &result)
                                       : Code_Evaluate(context, node, &result);
        EXPECT_EQ(status, kCodeError);
        ASSERT_NE(Code_ErrorText, nullptr);
        EXPECT_NE(std::string(Code_ErrorText).find(c.message), std::string::npos) << Code_ErrorText;
    }
    Code_ErrorFlag = 0;
    CodeNode notAList;
    // Code_ExecuteProgram takes a statement list; a lone exit node is refused.
    notAList.kind = Node_Exit;
    EXPECT_EQ(Code_ExecuteProgram(context, &notAList, &result), kCodeError);
    EXPECT_NE(std::string(Code_ErrorText).find("This is not a program."), std::string::npos);
    Code_ErrorFlag = 0;
}

TEST_F(CodeExecTreeTest, RefusesNilInstancesAndUncompiledCode) {
    std::unique_ptr<CCode> code = Compile("r = 1;");
    ASSERT_TRUE(code);
    ScriptValue result{};
    // A null self instance is refused before anything runs. The CCode built directly below is
    // never compiled, so both entry points refuse it.
    EXPECT_FALSE(Code_ExecuteCode(nullptr, other, code.get(), &result));
    EXPECT_NE(std::string(Code_ErrorText).find("Internal Error: Executing code for nil instance."),
              std::string::npos);
    CCode raw("r = 1;", false);
    EXPECT_FALSE(Code_ExecuteCode(self, other, &raw, &result));
    EXPECT_NE(std::string(Code_ErrorText).find("Internal Error: Executing non-compiled code->"),
              std::string::npos);
    EXPECT_FALSE(Code_ExecuteWithResult(self, other, &raw, &result));
    // On failure the result is left holding the string "ERROR", which is then freed.
    EXPECT_EQ(ValueText(result), "\"ERROR\"");
    ScriptValue_Free(&result);
    // The flag is cleared so later runs in the fixture can record their own first error.
    Code_ErrorFlag = 0;
}

} // namespace
