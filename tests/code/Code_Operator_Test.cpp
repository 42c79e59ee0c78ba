/*
 * Table-driven checks of Code_BinaryOp and Code_UnaryOp, which apply an operator token to values
 * in place: the result replaces the left operand, or the single operand for unary tokens. On a
 * type mismatch, a zero divisor, an overlong repetition or an unknown token, the call returns
 * false, leaves the value as it was and stores a report in Code_ErrorText. The fixture clears the
 * error state, frees that report after each case and checks that no block leaked.
 */
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Operator.h"
#include "Files/Code/VM_String.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A value of the tree path: a real, or a string (null for a null text).
struct TV {
    bool isString;
    double real;
    const char *text;
};
TV R(double v) {
    return {false, v, nullptr};
}
TV T(const char *v) {
    return {true, 0, v};
}

// Strings are duplicated with VM_StrDup, so each case owns blocks that the operator may replace
// and ScriptValue_Free releases. A real relies on value-initialization for its real kind.
ScriptValue Make(const TV &v) {
    ScriptValue value{};
    if (v.isString) {
        value.kind = kKindString;
        value.string = VM_StrDup(v.text);
    } else {
        value.real = v.real;
    }
    return value;
}

struct BinaryCase {
    int32_t op;
    TV left, right, result;
    const char *message = nullptr;
};

// Gives gtest a readable description of a failing case: the two operands and the token number.
void PrintTo(const BinaryCase &c, std::ostream *os) {
    auto show = [](const TV &v) {
        return v.isString ? std::string("\"") + (v.text ? v.text : "") + "\"" : std::to_string(v.real);
    };
    *os << show(c.left) << " op " << c.op << " " << show(c.right);
}

// The site every case reports at: an expression, so the text ends in the message.
const CodeOperatorSite kSite{2, "a op b", 2};

class TreeOperator : public testing::Test {
protected:
    void SetUp() override {
        Code_ErrorFlag = 0;
        blocksBefore = MemoryManager::BlocksInUse();
    }
    // The report is a MemoryManager block, so it is freed here before the block count is compared.
    void TearDown() override {
        Code_ErrorFlag = 0;
        MemoryManager::Free(Code_ErrorText);
        Code_ErrorText = nullptr;
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocksBefore);
    }

    // The result (or the unchanged left value after an error) against the expectation.
    static void Expect(const ScriptValue &got, const TV &want) {
        if (want.isString) {
            ASSERT_EQ(ScriptValue_Kind(got), kKindString);
            EXPECT_STREQ(got.string ? got.string : "", want.text ? want.text : "");
        } else {
            ASSERT_EQ(ScriptValue_Kind(got), kKindReal);
            EXPECT_EQ(got.real, want.real);
        }
    }

    // A case without a message must succeed and leave the flag clear. A case with a message must
    // fail, and the report must end in that message after the fixed expression and position
    // prefix.
    void ExpectError(bool ok, const char *message) {
        if (message == nullptr) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(Code_ErrorFlag, 0);
            return;
        }
        EXPECT_FALSE(ok);
        ASSERT_NE(Code_ErrorText, nullptr);
        EXPECT_EQ(std::string(Code_ErrorText),
                  std::string("Error in expression: a op b\n position 3: ") + message);
    }

    uint32_t blocksBefore = 0;
};

class Code_BinaryOp : public TreeOperator, public testing::WithParamInterface<BinaryCase> {};

// The left operand doubles as the result, so it is what Expect checks.
TEST_P(Code_BinaryOp, ComputesOrReports) {
    const BinaryCase &c = GetParam();
    ScriptValue left = Make(c.left), right = Make(c.right);
    bool ok = ::Code_BinaryOp(kSite, c.op, &left, &right);
    ExpectError(ok, c.message);
    Expect(left, c.result);
    ScriptValue_Free(&left);
    ScriptValue_Free(&right);
}

// Comparisons are exact, so 0.1 + 0.2 is not 0.3, and CodeToken_Assign compares like equality. A
// null string equals the empty string, and bytes compare as unsigned, so a string starting with
// byte 0xC3 is greater than "z". The logical tokens treat 0.5 and above as true. Repetition rounds
// ties to even, so 2.5 copies gives two, and counts of zero or below give the empty string. div
// truncates its operands first: 7.9 div 2.9 is 7 div 2, which is 3, and 0.5 becomes 0, which is a
// division by zero.
const BinaryCase kBinary[] = {
    // comparisons: exact, same kinds only, real 1 or 0
    {CodeToken_Equal, R(0.1 + 0.2), R(0.3), R(0)},
    {CodeToken_Assign, R(2), R(2), R(1)},
    {CodeToken_Less, R(1), R(2), R(1)},
    {CodeToken_LessEqual, R(2), R(2), R(1)},
    {CodeToken_NotEqual, R(2), R(2), R(0)},
    {CodeToken_GreaterEqual, R(1), R(2), R(0)},
    {CodeToken_Greater, R(3), R(2), R(1)},
    {CodeToken_Less, T("abc"), T("abd"), R(1)},
    {CodeToken_Equal, T(nullptr), T(""), R(1)},
    {CodeToken_Greater, T("\xC3\xA9"), T("z"), R(1)},
    {CodeToken_Equal, T("1"), R(1), T("1"), "Cannot compare arguments."},
    // logical: truth at 0.5 or more
    {CodeToken_LogicalAnd, R(0.5), R(1), R(1)},
    {CodeToken_LogicalAnd, R(0.49), R(1), R(0)},
    {CodeToken_LogicalOr, R(0), R(0.7), R(1)},
    {CodeToken_LogicalXor, R(1), R(1), R(0)},
    {CodeToken_LogicalAnd, T("a"), R(1), T("a"), "Wrong type of arguments for &&."},
    {CodeToken_LogicalOr, R(1), T("a"), R(1), "Wrong type of arguments for ||."},
    {CodeToken_LogicalXor, T("a"), T("b"), T("a"), "Wrong type of arguments for ^^."},
    // arithmetic
    {CodeToken_Plus, R(1.5), R(2), R(3.5)},
    {CodeToken_Plus, T("a"), T("b"), T("ab")},
    {CodeToken_Plus, T("a"), T(nullptr), T("a")},
    {CodeToken_Plus, T("a"), R(1), T("a"), "Wrong type of arguments to +."},
    {CodeToken_Minus, R(1), R(3), R(-2)},
    {CodeToken_Minus, T("a"), T("a"), T("a"), "Wrong type of arguments to -."},
    {CodeToken_Times, R(1.5), R(2), R(3)},
    {CodeToken_Times, R(3), T("ab"), T("ababab")},
    {CodeToken_Times, R(2.5), T("ab"), T("abab")}, // rounded, ties to even
    {CodeToken_Times, R(0), T("ab"), T("")},
    {CodeToken_Times, R(-3), T("ab"), T("")},
    {CodeToken_Times, T("ab"), R(3), T("ab"), "Wrong type of arguments to *."},
    {CodeToken_Times, R(1e12), T("ab"), R(1e12), "String repetition is too long."},
    {CodeToken_Divide, R(7), R(2), R(3.5)},
    {CodeToken_Divide, R(1), R(1e-11), R(1e11)},
    {CodeToken_Divide, R(1), R(0), R(1), "Division by 0."},
    {CodeToken_Divide, T("a"), R(1), T("a"), "Wrong type of arguments to /."},
    {CodeToken_Div, R(7.9), R(2.9), R(3)},
    {CodeToken_Div, R(-7), R(2), R(-3)},
    {CodeToken_Div, R(-2147483648.0), R(-1), R(2147483648.0)},
    {CodeToken_Div, R(5), R(0.5), R(5), "Division by 0."},
    {CodeToken_Div, R(5), T("a"), R(5), "Wrong type of arguments to div."},
    {CodeToken_Mod, R(-7), R(2), R(-1)},
    {CodeToken_Mod, R(7.5), R(2), R(1.5)},
    {CodeToken_Mod, R(7), R(0), R(7), "Modulo by 0."},
    {CodeToken_Mod, T("a"), R(2), T("a"), "Wrong type of arguments to mod."},
    // bitwise on reals rounded to 32-bit integers; shift counts modulo 32
    {CodeToken_BitOr, R(12.4), R(1), R(13)},
    {CodeToken_BitAnd, R(12), R(10.6), R(8)}, // 10.6 rounds to 11
    {CodeToken_BitXor, R(-1), R(1), R(-2)},
    {CodeToken_ShiftLeft, R(1), R(33), R(2)},
    {CodeToken_ShiftLeft, R(1), R(31), R(-2147483648.0)},
    {CodeToken_ShiftRight, R(-16), R(2), R(-4)},
    {CodeToken_BitOr, T("a"), R(1), T("a"), "Wrong type of arguments for |."},
    {CodeToken_BitAnd, T("a"), R(1), T("a"), "Wrong type of arguments for &."},
    {CodeToken_BitXor, T("a"), R(1), T("a"), "Wrong type of arguments for ^."},
    {CodeToken_ShiftLeft, T("a"), R(1), T("a"), "Wrong type of arguments for <<."},
    {CodeToken_ShiftRight, T("a"), R(1), T("a"), "Wrong type of arguments for >>."},
    {CodeToken_BitNot, R(1), R(1), R(1), "Internal error: unknown binary operator."},
};
// Further rules from the table: mod keeps the dividend's sign (-7 mod 2 is -1) and keeps fractions
// (7.5 mod 2 is 1.5). -2147483648 div -1 gives 2147483648 without wrapping. Bitwise operands round
// to 32-bit integers, 12.4 to 12 and 10.6 to 11. Shift counts wrap at 32, so << 33 shifts by 1, 1
// << 31 reads -2147483648, and >> keeps the sign.
INSTANTIATE_TEST_SUITE_P(Tokens, Code_BinaryOp, testing::ValuesIn(kBinary));

struct UnaryCase {
    int32_t op;
    TV value, result;
    const char *message = nullptr;
};

class Code_UnaryOp : public TreeOperator, public testing::WithParamInterface<UnaryCase> {};

TEST_P(Code_UnaryOp, ComputesOrReports) {
    const UnaryCase &c = GetParam();
    ScriptValue value = Make(c.value);
    bool ok = ::Code_UnaryOp(kSite, c.op, &value);
    ExpectError(ok, c.message);
    Expect(value, c.result);
    ScriptValue_Free(&value);
}

// Logical not uses the same 0.5 threshold, so 0.49 counts as false and gives 1. Bitwise not rounds
// first, so 4.4 becomes 4 and its complement is -5.
const UnaryCase kUnary[] = {
    {CodeToken_LogicalNot, R(0.49), R(1)},
    {CodeToken_LogicalNot, R(0.5), R(0)},
    {CodeToken_Minus, R(2.5), R(-2.5)},
    {CodeToken_Plus, R(2.5), R(2.5)},
    {CodeToken_BitNot, R(5.5), R(-7)}, // ~6: rounded to even first
    {CodeToken_BitNot, R(4.4), R(-5)},
    {CodeToken_Minus, T("a"), T("a"), "Wrong type of arguments to unary operator."},
    {CodeToken_Times, R(1), R(1), "Internal error: unknown unary operator."},
};
INSTANTIATE_TEST_SUITE_P(Tokens, Code_UnaryOp, testing::ValuesIn(kUnary));

} // namespace
