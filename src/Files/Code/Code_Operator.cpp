// The tree-path operators: exact comparisons, real arithmetic, string join and repetition.
#include "Files/Code/Code_Operator.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_String.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <cmath>
#include <cstring>

namespace {

// Returns false, so callers can report and fail in one return statement.
bool Report(const CodeOperatorSite &site, const char *message) {
    Error_Compile(site.codeKind, site.source, site.position, message);
    return false;
}

bool IsReal(const ScriptValue *v) {
    return ScriptValue_Kind(*v) == kKindReal;
}
bool IsString(const ScriptValue *v) {
    return ScriptValue_Kind(*v) == kKindString;
}
// A real counts as true from 0.5 up: 0.4 is false and 0.5 is true.
bool Truth(double v) {
    return v >= 0.5;
}

double Sign(double d) {
    return d < 0 ? -1.0 : d > 0 ? 1.0 : 0.0;
}

// -1, 0 or 1: reals by the sign of their difference, texts byte by byte.
bool Order(const ScriptValue *left, const ScriptValue *right, double &order) {
    if (IsReal(left) && IsReal(right)) {
        order = Sign(left->real - right->real);
        return true;
    }
    if (IsString(left) && IsString(right)) {
        order = Sign(std::strcmp(ScriptValue_Chars(*left), ScriptValue_Chars(*right)));
        return true;
    }
    return false;
}

// order is one of -1, 0 or 1. Any operator not listed here, including "=" and "==", tests for
// equality.
bool Comparison(int32_t op, double order) {
    switch (op) {
    case CodeToken_Less:
        return order < 0;
    case CodeToken_LessEqual:
        return order <= 0;
    case CodeToken_NotEqual:
        return order != 0;
    case CodeToken_GreaterEqual:
        return order >= 0;
    case CodeToken_Greater:
        return order > 0;
    default: // "=" and "=="
        return order == 0;
    }
}

// The message of a real-only operator given something else.
const char *WrongTypeMessage(int32_t op) {
    switch (op) {
    case CodeToken_LogicalAnd:
        return "Wrong type of arguments for &&.";
    case CodeToken_LogicalOr:
        return "Wrong type of arguments for ||.";
    case CodeToken_LogicalXor:
        return "Wrong type of arguments for ^^.";
    case CodeToken_Plus:
        return "Wrong type of arguments to +.";
    case CodeToken_Minus:
        return "Wrong type of arguments to -.";
    case CodeToken_Times:
        return "Wrong type of arguments to *.";
    case CodeToken_Divide:
        return "Wrong type of arguments to /.";
    case CodeToken_Div:
        return "Wrong type of arguments to div.";
    case CodeToken_Mod:
        return "Wrong type of arguments to mod.";
    case CodeToken_BitOr:
        return "Wrong type of arguments for |.";
    case CodeToken_BitAnd:
        return "Wrong type of arguments for &.";
    case CodeToken_BitXor:
        return "Wrong type of arguments for ^.";
    case CodeToken_ShiftLeft:
        return "Wrong type of arguments for <<.";
    default:
        return "Wrong type of arguments for >>.";
    }
}

} // namespace

// The operator is checked before the operand's kind. An unknown operator is therefore reported as
// internal, even when it is given a string.
bool Code_UnaryOp(const CodeOperatorSite &site, int32_t op, ScriptValue *value) {
    if (op != CodeToken_LogicalNot && op != CodeToken_Minus && op != CodeToken_Plus && op != CodeToken_BitNot)
        return Report(site, "Internal error: unknown unary operator.");
    if (!IsReal(value))
        return Report(site, "Wrong type of arguments to unary operator.");
    switch (op) {
    case CodeToken_LogicalNot:
        // The same 0.5 threshold as Truth: 0.3 gives 1 and 0.7 gives 0.
        value->real = value->real < 0.5 ? 1.0 : 0.0;
        break;
    case CodeToken_Minus:
        value->real = -value->real;
        break;
    case CodeToken_BitNot:
        // Negates the bits of the rounded 64-bit integer, so ~5 gives -6.
        value->real = static_cast<double>(~Real_RoundInt64(value->real));
        break;
    default: // "+" leaves the value
        break;
    }
    return true;
}

bool Code_BinaryOp(const CodeOperatorSite &site, int32_t op, ScriptValue *left, const ScriptValue *right) {
    switch (op) {
    // An assignment token inside an expression compares, just like "==".
    case CodeToken_Assign:
    case CodeToken_Equal:
    case CodeToken_Less:
    case CodeToken_LessEqual:
    case CodeToken_NotEqual:
    case CodeToken_GreaterEqual:
    case CodeToken_Greater: {
        double order;
        // A real and a string cannot be ordered, so a mixed comparison fails rather than giving
        // false.
        if (!Order(left, right, order))
            return Report(site, "Cannot compare arguments.");
        ScriptValue_SetReal(*left, Comparison(op, order) ? 1.0 : 0.0);
        return true;
    }
    case CodeToken_Plus:
        // Only two strings are joined. A string with a real falls through to the type check below
        // and gets the "+" message.
        if (IsString(left) && IsString(right)) {
            ScriptValue_TakeString(*left, VM_StrConcat(left->string, right->string));
            return true;
        }
        break;
    case CodeToken_Times:
        // The repeat count is on the left and the text on the right. The joined text replaces the
        // left value.
        if (IsReal(left) && IsString(right)) {
            char *text = VM_StrRepeat(right->string, Real_RoundInt64(left->real));
            if (text == nullptr)
                return Report(site, "String repetition is too long.");
            ScriptValue_TakeString(*left, text);
            return true;
        }
        break;
    case CodeToken_LogicalAnd:
    case CodeToken_LogicalOr:
    case CodeToken_LogicalXor:
    case CodeToken_Minus:
    case CodeToken_Divide:
    case CodeToken_Div:
    case CodeToken_Mod:
    case CodeToken_BitOr:
    case CodeToken_BitAnd:
    case CodeToken_BitXor:
    case CodeToken_ShiftLeft:
    case CodeToken_ShiftRight:
        break;
    default:
        return Report(site, "Internal error: unknown binary operator.");
    }

    // Every operator that reaches this check works only on two reals: Plus and Times when they did
    // not match the string cases, and the ones listed above.
    if (!IsReal(left) || !IsReal(right))
        return Report(site, WrongTypeMessage(op));
    double a = left->real, b = right->real;
    switch (op) {
    // Both operands are already computed values, so nothing is skipped here: each operand is only
    // tested against the 0.5 threshold.
    case CodeToken_LogicalAnd:
        left->real = (Truth(a) && Truth(b)) ? 1.0 : 0.0;
        break;
    case CodeToken_LogicalOr:
        left->real = (Truth(a) || Truth(b)) ? 1.0 : 0.0;
        break;
    case CodeToken_LogicalXor:
        left->real = (Truth(a) != Truth(b)) ? 1.0 : 0.0;
        break;
    case CodeToken_Plus:
        left->real = a + b;
        break;
    case CodeToken_Minus:
        left->real = a - b;
        break;
    case CodeToken_Times:
        left->real = a * b;
        break;
    case CodeToken_Divide:
        // The test is exact, so only a divisor equal to 0 fails; a tiny nonzero divisor still
        // divides.
        if (b == 0)
            return Report(site, "Division by 0.");
        left->real = a / b;
        break;
    case CodeToken_Div: {
        // In 64 bits so that the smallest int over -1 gives its true quotient instead of a trap.
        int64_t dividend = Real_TruncInt32(a), divisor = Real_TruncInt32(b);
        if (divisor == 0)
            return Report(site, "Division by 0.");
        // Both operands are truncated first and the quotient rounds toward zero: 7.9 div 2 gives
        // 3, and -7 div 2 gives -3.
        left->real = static_cast<double>(dividend / divisor);
        break;
    }
    case CodeToken_Mod:
        if (b == 0)
            return Report(site, "Modulo by 0.");
        // The result takes the sign of the dividend: 7 mod -3 is 7 - (-3)(-2) = 1, and -7 mod 3 is
        // -7 - 3(-2) = -1.
        left->real = a - b * std::trunc(a / b);
        break;
    default: {
        // The operands are rounded to 32-bit integers. bits is used only by the left shift:
        // shifting an unsigned value keeps a bit pushed into the sign position well defined.
        int32_t x = Real_RoundInt32(a), y = Real_RoundInt32(b);
        auto bits = static_cast<uint32_t>(x);
        int32_t result;
        if (op == CodeToken_BitOr)
            result = x | y;
        else if (op == CodeToken_BitAnd)
            result = x & y;
        else if (op == CodeToken_BitXor)
            result = x ^ y;
        else if (op == CodeToken_ShiftLeft)
            result = static_cast<int32_t>(bits << (y & 31));
        else
            result = x >> (y & 31);
        // Masking with 31 keeps the shift count in 0..31, so 1 << 33 gives 2. The 32-bit result is
        // stored back as a real.
        left->real = result;
        break;
    }
    }
    return true;
}
