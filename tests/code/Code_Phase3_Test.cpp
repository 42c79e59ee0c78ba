/*
 * Tests the third phase, which builds a tree of nodes from the resolved tokens, either as a whole
 * program or as a single expression. Every case goes through CompileText with 3 as the last phase,
 * so names and constants appear as parsed, before any checking or folding. Error cases keep only
 * the tail from "position" on, where positions count from 1. Further tests push nesting against
 * kParseNestingLimit and feed the parser random token sequences.
 */
#include "Code_PhaseTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TreeCase {
    const char *text;
    const char *tree;
};

struct ErrorCase {
    const char *text;
    const char *tail; // "position N: message", N counted from 1
};

using Code_Phase3_ParseProgram_Test = CodePhaseTest;
using Code_Phase3_ParseExpression_Test = CodePhaseTest;

// A failed parse returns the whole error text with a prefix, so a mismatch shows the full message.
std::string Parse(const char *text) {
    CompileResult result = CompileText(text, false, 3);
    return result.ok ? result.tree : "failed: " + result.error;
}

// Gives the error's tail on failure, or the tree with a prefix if the text parsed when it was
// expected not to.
std::string ParseError(const std::string &text) {
    CompileResult result = CompileText(text.c_str(), false, 3);
    return result.ok ? "parsed: " + result.tree : ErrorTail(result.error);
}

} // namespace

TEST_F(Code_Phase3_ParseProgram_Test, GroupsOperatorsByPrecedence) {
    // Each expected tree brackets every operator. & binds tighter than ==, << tighter than <, and
    // + tighter than >>. The logical operators share one level and group left to right. A = inside
    // an expression is a comparison. % and <> print as mod and !=, and a.b is taken before the
    // unary minus.
    const TreeCase cases[] = {
        {"r = 1 + 2 * 3", "{r = (1 + (2 * 3))}"},
        {"r = 1 - 2 - 3", "{r = ((1 - 2) - 3)}"},
        {"r = a & b == c", "{r = ((a & b) == c)}"},
        {"r = a < b << 1", "{r = (a < (b << 1))}"},
        {"r = a && b || c ^^ d", "{r = (((a && b) || c) ^^ d)}"},
        {"r = a and b or not c", "{r = ((a && b) || (!c))}"},
        {"r = a = b", "{r = (a = b)}"},
        {"r = a | b ^ c & d", "{r = (((a | b) ^ c) & d)}"},
        {"r = a >> 1 + b", "{r = (a >> (1 + b))}"},
        {"r = a * b div c mod d % e / f", "{r = (((((a * b) div c) mod d) mod e) / f)}"},
        {"r = -a.b", "{r = (-a.b)}"},
        {"r = !a == b", "{r = ((!a) == b)}"},
        {"r = ~-+a", "{r = (~(-(+a)))}"},
        {"r = (1 + 2) * 3", "{r = ((1 + 2) * 3)}"},
        {"r = a <> b != c", "{r = ((a != b) != c)}"},
    };
    for (const TreeCase &c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(Code_Phase3_ParseProgram_Test, BuildsEveryStatement) {
    // Three empty statements give a single ;. with (all), other and self become the constants -3,
    // -2 and -1. a[] drops its empty index, and a string case label is shown in double quotes. A
    // statement may follow another without a separator, as in a = 1 b = 2.
    const TreeCase cases[] = {
        {"", "<empty>"},
        {"{ }", "{}"},
        {"begin a = 1 end", "{a = 1}"},
        {"a = 1 b = 2", "{a = 1; b = 2}"},
        {";;;", "{;}"},
        {"a := 1; b += 2; c -= 3; d *= 4; e /= 5; f |= 6; g &= 7; h ^= 8",
         "{a = 1; b += 2; c -= 3; d *= 4; e /= 5; f |= 6; g &= 7; h ^= 8}"},
        {"if a = 1 b = 2", "{if (a = 1) then b = 2}"},
        {"if a then b = 1; else { b = 2 }", "{if a then b = 1 else {b = 2}}"},
        {"while a < 3 do a += 1", "{while (a < 3) do a += 1}"},
        {"do a += 1 until a > 3", "{do a += 1 until (a > 3)}"},
        {"for (i = 0; i < 3; i += 1) s += i", "{for (i = 0; (i < 3); i += 1) s += i}"},
        {"repeat 3 { n += 1; continue; break }", "{repeat 3 {n += 1; continue; break}}"},
        {"with (all) do speed = 0", "{with -3 do speed = 0}"},
        {"exit", "{exit}"},
        {"return a * 2", "{return (a * 2)}"},
        {"switch a { case 1: case 'b': c = 1; break; default: c = 2 }",
         "{switch a {case 1:; case \"b\":; c = 1; break; default:; c = 2}}"},
        {"var a, b c; globalvar g", "{var a, b, c; globalvar g}"},
        {"var; a = 1", "{var; a = 1}"},
        {"show_debug_message('hi')", "{show_debug_message(\"hi\")}"},
        {"r = max(1, min(2, 3), power(2, 8))", "{r = max(1, min(2, 3), power(2, 8))}"},
        {"a.b.c = 1", "{a.b.c = 1}"},
        {"(a).b = 1", "{a.b = 1}"},
        {"a[] = 1; a[i] = 2; a[i, j + 1] = 3", "{a = 1; a[i] = 2; a[i, (j + 1)] = 3}"},
        {"other.a[1] = self.b", "{-2.a[1] = -1.b}"},
        {"r = ds_list_create()", "{r = ds_list_create()}"},
    };
    for (const TreeCase &c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(Code_Phase3_ParseProgram_Test, ReportsEachMessageWhereItArises) {
    // Positions count from 1. At the end of the text they point one past the last character, as in
    // if a at 5. A stray }, an empty for condition and a bare return all report Unexpected symbol
    // in expression at that token.
    const ErrorCase cases[] = {
        {"if a", "position 5: Unexpected end of code reached."},
        {"{ a = 1 } b = 2", "position 11: Program ends before end of the code."},
        {"{ a = 1 };", "position 10: Program ends before end of the code."},
        {"{ a = 1", "position 8: Symbol  } expected."},
        {"switch a case 1: b = 2", "position 10: Symbol {  expected."},
        {"for a = 0", "position 5: Symbol ( expected."},
        {"a = (1 + 2", "position 11: Symbol ) expected."},
        {"string(", "position 8: Symbol ) expected."},
        {"string(1,", "position 10: Symbol ) expected."},
        {"for (a = 0; a < 1; a += 1 b = 2", "position 27: Symbol ) expected."},
        {"show_debug_message(1 2)", "position 22: Symbol , or ) expected."},
        {"a[1 2] = 0", "position 5: Symbol , or ] expected."},
        {"a[1,", "position 5: Symbol ] expected."},
        {"a[1", "position 4: Symbol ] expected."},
        {"a = string(1", "position 13: Symbol ) expected."},
        {"switch a { case 1 b = 2 }", "position 19: Symbol : expected."},
        {"switch a { default b = 2 }", "position 20: Symbol : expected."},
        {"do a = 1 while a", "position 10: Keyword until expected."},
        {"1 = 2", "position 3: Variable name expected."},
        {"a.(b) = 1", "position 3: Variable name expected."},
        {"a 1", "position 3: Assignment operator expected."},
        {"a == 1", "position 3: Assignment operator expected."},
        {"var a, x", "position 8: Cannot redeclare a builtin variable."},
        {"for (;;) {}", "position 8: Unexpected symbol in expression."},
        {"return;", "position 7: Unexpected symbol in expression."},
        {"a = 1 }", "position 7: Unexpected symbol in expression."},
        {"a[1,2,3] = 0", "position 10: Only 1- and 2-dimensional arrays are supported."},
        {"a = power(1)", "position 12: Wrong number of arguments to function or script."},
        {"a = ds_list_create(1)", "position 21: Wrong number of arguments to function or script."},
        {"a = max(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)",
         "position 50: Wrong number of arguments to function or script."},
    };
    for (const ErrorCase &c : cases)
        EXPECT_EQ(ParseError(c.text), c.tail) << c.text;
    // Sixteen arguments are the most a function of any count takes.
    EXPECT_EQ(Parse("a = max(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)"),
              "{a = max(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)}");
}

TEST_F(Code_Phase3_ParseProgram_Test, CapsNestingWithACompileError) {
    // Twice the limit is far past it for every construct, so each of these nestings must fail:
    // brackets, unary minus, a + chain, dotted names, nested ifs and nested blocks.
    const int deep = 2 * kParseNestingLimit;
    const std::string tooDeep = "Code is nested too deeply.";
    // Cuts "position N: " off the tail by skipping the first colon and its space. A text that
    // parsed leaves a remainder that cannot match.
    auto tail = [](const std::string &text) {
        std::string error = ParseError(text);
        return error.substr(error.find(':') + 2);
    };
    EXPECT_EQ(tail("a = " + std::string(deep, '(') + "1" + std::string(deep, ')')), tooDeep);
    EXPECT_EQ(tail("a = " + std::string(deep, '-') + "1"), tooDeep);
    std::string sum = "a = 1";
    for (int i = 0; i < deep; ++i)
        sum += " + 1";
    EXPECT_EQ(tail(sum), tooDeep);
    std::string dots = "a";
    for (int i = 0; i < deep; ++i)
        dots += ".a";
    EXPECT_EQ(tail(dots + " = 1"), tooDeep);
    std::string ifs;
    for (int i = 0; i < deep; ++i)
        ifs += "if a ";
    EXPECT_EQ(tail(ifs + "b = 1"), tooDeep);
    EXPECT_EQ(tail(std::string(deep, '{') + std::string(deep, '}')), tooDeep);
    // Ordinary depths stay well inside the limit.
    const int fine = kParseNestingLimit / 8;
    EXPECT_EQ(ParseError("a = " + std::string(fine, '(') + "1" + std::string(fine, ')')), "parsed: {a = 1}");
}

// Each operator counts one level until an operator of a lower level ends its chain, so chains of
// mixed levels reach the limit a fixed number of operators from a chain of one level.
TEST_F(Code_Phase3_ParseProgram_Test, CountsOperatorChainsByLevelAgainstTheLimit) {
    // Builds head, then count copies of link, then tail, so count sets the chain length.
    auto chain = [](const char *head, int count, const char *link, const char *tail) {
        std::string text = head;
        for (int i = 0; i < count; ++i)
            text += link;
        return text + tail;
    };
    // Stops after phase 3; only success or failure matters here.
    auto fails = [](const std::string &text) { return !CompileText(text.c_str(), false, 3).ok; };
    int first = 0; // the shortest chain of '+' that fails
    // Scans a window around the limit for the shortest failing + chain. The ASSERT stops the test
    // if nothing in that window fails, since every other case is measured from this length.
    for (int n = kParseNestingLimit - 10; n <= kParseNestingLimit + 2 && first == 0; ++n)
        if (fails(chain("a = 1", n, " + 1", "")))
            first = n;
    ASSERT_GT(first, 0);
    const struct {
        const char *head;
        const char *link;
        const char *tail;
        int firstFailing; // relative to the '+' chain
    } cases[] = {
        {"a = 1", " * 1", "", 0},          // one level, another operator
        {"a = 1", " * 1", " + 1", 0},      // the '+' comes after the '*' chain is released
        {"a = 1 + 1", " * 1", "", -1},     // the '*' chain sits on the open '+'
        {"a = 1", " + 1 * 1", "", -1},     // each '*' on top of the '+' chain, then released
        {"a = 1", " || 1 + 1", "", -1},    // three levels apart, the same
        {"a = 1 * 1", " + 1", "", 0},      // a chain released before the next level starts
        {"a = 1", " + 1", " * 1 * 1", -2}, // two on the longest '+' chain
    };
    for (const auto &c : cases) {
        int expected = first + c.firstFailing;
        // Each case must fail at exactly its predicted length and still parse one link shorter,
        // which pins the count exactly instead of to a range.
        EXPECT_TRUE(fails(chain(c.head, expected, c.link, c.tail))) << c.head << c.link << c.tail;
        EXPECT_FALSE(fails(chain(c.head, expected - 1, c.link, c.tail))) << c.head << c.link << c.tail;
    }
}

TEST_F(Code_Phase3_ParseExpression_Test, ParsesOneExpressionAndIgnoresTheRest) {
    // In expression mode only the first expression is read: 1 2 gives 1, and an empty text gives
    // the constant 0.
    CompileResult result = CompileText("1 2", true, 3);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.tree, "1");
    result = CompileText("", true, 3);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.tree, "0");
    result = CompileText("a + string(b)", true, 3);
    EXPECT_EQ(result.tree, "(a + string(b))");
    result = CompileText("a +", true, 3);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(ErrorTail(result.error), "position 4: Unexpected symbol in expression.");
    // rfind at 0 checks that the message begins with the expression prefix followed by the source
    // text.
    EXPECT_EQ(result.error.rfind("Error in expression: a +", 0), 0u);
}

TEST_F(Code_Phase3_ParseProgram_Test, CodeWithoutTextIsAnEmptyProgram) {
    // A null text is accepted through phase 4, as an empty program and as the constant 0 in
    // expression mode.
    CompileResult result = CompileText(nullptr, false, 4);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.tree, "<empty>");
    result = CompileText(nullptr, true, 4);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.tree, "0");
}

TEST_F(Code_Phase3_ParseProgram_Test, SurvivesRandomTokenSoup) {
    const char *pieces[] = {"a",     "b",      "1",      ".5",    "'s'",     "(",    ")",    "[",      "]",
                            ",",     ";",      "{",      "}",     "=",       "+=",   "+",    "-",      "*",
                            "&&",    "!",      ".",      ":",     "if",      "else", "for",  "while",  "do",
                            "until", "repeat", "switch", "case",  "default", "var",  "with", "return", "exit",
                            "break", "string", "max",    "power", "global",  "$F"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    // The fixed seed makes every run build the same 3000 texts. Each text has seed % 40 pieces,
    // each taken from the seed's upper bits after a linear congruential step and followed by a
    // space.
    uint32_t seed = 12345;
    for (int program = 0; program < 3000; ++program) {
        std::string text;
        int length = static_cast<int>(seed % 40);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % count];
            text += ' ';
        }
        // One extra step between programs, so the next length does not reuse the last piece's
        // seed.
        seed = seed * 1103515245u + 12345u;
        // Every fifth program is parsed as an expression; the last phase is left to CompileText's
        // default.
        CompileResult result = CompileText(text.c_str(), program % 5 == 0);
        // Beyond finishing without a crash, the only rule checked is that each failure leaves an
        // error message.
        if (!result.ok) {
            EXPECT_FALSE(result.error.empty()) << text;
        }
    }
}
