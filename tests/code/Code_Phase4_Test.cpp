/*
 * Tests the fourth phase, which checks a parsed tree and rewrites it. Operators on constants are
 * folded, variables become target variables shown as name@target, and constant case labels are
 * marked. Check runs all four phases through CompileText and returns the tree, or the error tail
 * on failure. One test compares the memory manager's counts across repeated compiles to show that
 * strings in folded or partly built trees are freed.
 */
#include "Code_PhaseTestSupport.h"

#include "Files/Code/Code_Constant.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct TreeCase {
    const char *text;
    const char *tree;
};

using Code_Phase4_Check_Test = CodePhaseTest;

// The folding cases ask for expression mode, so the whole text is read as one expression.
std::string Check(const char *text, bool expression = false) {
    CompileResult result = CompileText(text, expression, 4);
    return result.ok ? result.tree : ErrorTail(result.error);
}

// An object lookup that knows only obj_player, at index 3.
int FindObject(const char *name) {
    return std::strcmp(name, "obj_player") == 0 ? 3 : -1;
}

} // namespace

TEST_F(Code_Phase4_Check_Test, FoldsOperatorsOnConstants) {
    // Worked folds: 'a' + 'b' joins the strings, and 3 * 'ab' repeats the string three times. 7
    // div 2 + 7 mod 2 is 3 + 1 = 4, and 1 << 4 | 1 is 17. A call is not folded; only its argument
    // is.
    const TreeCase cases[] = {
        {"3 + 4", "7"},
        {"-5", "-5"},
        {"!0", "1"},
        {"~0", "-1"},
        {"'a' + 'b'", "\"ab\""},
        {"3 * 'ab'", "\"ababab\""},
        {"2 * 3 + a", "(6 + a@-6)"},
        {"a + 2 * 3", "(a@-6 + 6)"},
        {"1 < 2 && 'x' == 'x'", "1"},
        {"7 div 2 + 7 mod 2", "4"},
        {"1 << 4 | 1", "17"},
        {"-(2 + 3)", "-5"},
        {"string(1 + 1)", "string(2)"},
    };
    for (const TreeCase &c : cases)
        EXPECT_EQ(Check(c.text, true), c.tree) << c.text;
}

// Strings in folded, moved, outgrown and half-built trees: each is freed once with its tree.
TEST_F(Code_Phase4_Check_Test, ReleasesEveryStringOnceWhateverTheTreeBecame) {
    const struct {
        const char *text;
        bool expression;
    } cases[] = {
        {"a = 'x' + 'y' + 'z'", false},                        // folded below the root
        {"a = max('a', 'b', 'c', 'd', 'e', 'f', 'g')", false}, // children arrays outgrown
        {"b.c = 'r'; b = 'q' + d", false},                     // nodes moved under a target
        {"a = 'x'; b = 'y' +", false},                         // a parse stopped half way
        {"a = 'x' * 'y'", false},                              // a fold that fails
        {"'abc'", true},                                       // a string at the root
        {"'a' + 'b'", true},                                   // the root folded
    };
    for (const auto &c : cases) {
        CompileText(c.text, c.expression, 4); // error texts and new names stay between runs
        // Counts are taken after a first run, so only the second compile's own allocations are
        // compared.
        uint32_t blocks = MemoryManager::BlocksInUse();
        uint32_t bytes = MemoryManager::BytesInUse();
        CompileText(c.text, c.expression, 4);
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << c.text;
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes) << c.text;
    }
}

TEST_F(Code_Phase4_Check_Test, ReportsOperatorErrorsAtTheOperand) {
    // Each error points at the second operand. The 0 is at 9, the a is at 10 with its quote at 9,
    // and the s is at 7.
    EXPECT_EQ(Check("r = 1 / 0"), "position 9: Division by 0.");
    EXPECT_EQ(Check("r = 1 + 'a'"), "position 10: Wrong type of arguments to +.");
    EXPECT_EQ(Check("r = -'s'"), "position 7: Wrong type of arguments to unary operator.");
}

TEST_F(Code_Phase4_Check_Test, MakesVarNamesLocalFromTheirDeclarationOn) {
    // Names declared with var print @-7 from the declaration on. The same name before the
    // declaration, or one declared with globalvar, prints @-6. A var inside an if block still
    // covers a later use outside it. An indexed name keeps the dotted form with its target.
    EXPECT_EQ(Check("var a; a = 1"), "{var a; a@-7 = 1}");
    EXPECT_EQ(Check("a = 1; var a"), "{a@-6 = 1; var a}");
    EXPECT_EQ(Check("if b { var a } c = a"), "{if b@-6 then {var a}; c@-6 = a@-7}");
    EXPECT_EQ(Check("var a; a[2] = a"), "{var a; -7.a[2] = a@-7}");
    EXPECT_EQ(Check("globalvar g; g = 1"), "{globalvar g; g@-6 = 1}");
}

TEST_F(Code_Phase4_Check_Test, GivesConstantTargetsTheCompactForm) {
    // Constant targets fold into the name: obj_player gives 3, global gives -5 and other gives -2.
    // A real target is rounded, with 2.5 going to 2 and 3.5 to 4. A variable target stays dotted,
    // and a string target is an error at its first character.
    Code_Constant_SetResourceFinder(ConstantResource::Object, FindObject);
    EXPECT_EQ(Check("obj_player.hp = 1"), "{hp@3 = 1}");
    Code_Constant_SetResourceFinder(ConstantResource::Object, nullptr);
    EXPECT_EQ(Check("global.score = other.hp"), "{score@-5 = hp@-2}");
    EXPECT_EQ(Check("(100000).hp = 1"), "{hp@100000 = 1}");
    EXPECT_EQ(Check("(2.5).hp = 1; (3.5).hp = 1"), "{hp@2 = 1; hp@4 = 1}");
    EXPECT_EQ(Check("a.hp = 1"), "{a@-6.hp = 1}");
    EXPECT_EQ(Check("'str'.hp = 1"), "position 2: Left hand side must be a real value.");
}

TEST_F(Code_Phase4_Check_Test, MarksConstantCaseLabels) {
    // 1 + 1 folds to 2 and its label is marked case*, as is a string label. A call label or a
    // variable label stays unmarked.
    EXPECT_EQ(Check("switch a { case 1 + 1: b = 1; case power(2, 2): b = 2; default: b = 3 }"),
              "{switch a@-6 {case* 2:; b@-6 = 1; case power(2, 2):; b@-6 = 2; default:; b@-6 = 3}}");
    EXPECT_EQ(Check("switch a { case 'x': case c: }"), "{switch a@-6 {case* \"x\":; case c@-6:}}");
}
