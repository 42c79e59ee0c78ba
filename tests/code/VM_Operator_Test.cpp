/*
 * Runs the arithmetic, bitwise, comparison, negation, not and conversion handlers on a stack built
 * by hand, one handler call per case. The fixture gives each test a 256-byte block whose stack
 * grows down from the end. Push lays out the operands, and the handler gets an instruction whose
 * type fields name the operand types. ExpectTop then checks that exactly one result entry is left
 * and frees it. Error messages are captured through a listener instead of ending the run. TearDown
 * compares the memory manager's block count with the count at SetUp, so any text a handler leaks
 * or frees twice fails the test.
 */
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Operator.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VM_State.h"
#include "Files/Code/VM_String.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Edge values for the wraparound rows, such as kIntMax + 1 giving kIntMin.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// An operand or a result as the table gives it: a typed entry, or a variable entry.
enum class Form { Entry, VarReal, VarString, VarArray, VarBad };

// One operand or expected result. Which of d, l or s is meaningful depends on type and form: F
// keeps its float in d, and B keeps 1 or 0 in l.
struct V {
    uint8_t type; // the entry's VM type (variable for every Var form)
    Form form = Form::Entry;
    double d = 0;
    int64_t l = 0;
    const char *s = nullptr;
};

// Aggregate order is type, form, d, l, s, so each maker fills only the slot its type uses.
V D(double v) {
    return {VMType_Double, Form::Entry, v};
}
V F(float v) {
    return {VMType_Float, Form::Entry, v};
}
V I(int32_t v) {
    return {VMType_Int, Form::Entry, 0, v};
}
V L(int64_t v) {
    return {VMType_Int64, Form::Entry, 0, v};
}
V B(bool v) {
    return {VMType_Bool, Form::Entry, 0, v ? 1 : 0};
}
V S(const char *v) {
    return {VMType_String, Form::Entry, 0, 0, v};
}
V VR(double v) {
    return {VMType_Variable, Form::VarReal, v};
}
V VS(const char *v) {
    return {VMType_Variable, Form::VarString, 0, 0, v};
}
V VA() {
    return {VMType_Variable, Form::VarArray};
}
V VBad() {
    return {VMType_Variable, Form::VarBad};
}

// Builds readable text for a value, used when gtest prints a failing case.
std::string Describe(const V &v) {
    switch (v.form) {
    case Form::VarReal:
        return "VR(" + std::to_string(v.d) + ")";
    case Form::VarString:
        return std::string("VS(") + (v.s ? v.s : "null") + ")";
    case Form::VarArray:
        return "VA";
    case Form::VarBad:
        return "VBad";
    default:
        break;
    }
    switch (v.type) {
    case VMType_Double:
        return "D(" + std::to_string(v.d) + ")";
    case VMType_Float:
        return "F(" + std::to_string(v.d) + ")";
    case VMType_Int:
        return "I(" + std::to_string(v.l) + ")";
    case VMType_Int64:
        return "L(" + std::to_string(v.l) + ")";
    case VMType_Bool:
        return "B(" + std::to_string(v.l) + ")";
    default:
        return std::string("S(") + (v.s ? v.s : "null") + ")";
    }
}

// A value stack for one handler call, with the runtime-error messages it reported.
class VM_Operators : public testing::Test {
protected:
    // With errors captured, a runtime error goes to the listener and the run continues. Without
    // capture, the last test shows it ends the process. The listener gets the fixture back through
    // the self pointer.
    void SetUp() override {
        VM_CaptureErrors = true;
        VM_SetErrorListener(
            [](const char *message, void *self) {
                static_cast<VM_Operators *>(self)->messages.emplace_back(message);
            },
            this);
        state = VMState{};
        // A nonzero codeSize lets ExpectMessage tell an untouched pc (0) from one that an error
        // moved to codeSize.
        state.codeSize = 400;
        // The stack starts empty at the end of the block and grows toward lower addresses.
        sp = block + sizeof block;
        // Taken after every other setup step, so only allocations made by the test itself count
        // against the leak check.
        blocksBefore = MemoryManager::BlocksInUse();
    }
    // Resets the global error state, so that a captured error in one test cannot show up as
    // Code_ErrorFlag in the next.
    void TearDown() override {
        VM_SetErrorListener(nullptr, nullptr);
        VM_CaptureErrors = false;
        Code_ErrorFlag = 0;
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocksBefore) << "a text was leaked or freed twice";
    }

    // Moves sp down by the entry's stack size before writing, so every entry starts on an 8-byte
    // boundary inside the 16-aligned block. Texts are copied with VM_StrDup, so each string
    // operand owns one block that the handler or ExpectTop must release.
    void Push(const V &v) {
        sp -= VM_TypeStackSize(v.type);
        switch (v.form) {
        case Form::Entry:
            switch (v.type) {
            case VMType_Double:
                VM_StackWrite(sp, v.d);
                break;
            case VMType_Float:
                VM_StackWrite(sp, static_cast<float>(v.d));
                break;
            case VMType_Int:
            case VMType_Bool:
                VM_StackWrite(sp, static_cast<int32_t>(v.l));
                break;
            case VMType_Int64:
                VM_StackWrite(sp, v.l);
                break;
            case VMType_String:
                VM_StackWrite(sp, VM_StrDup(v.s));
                break;
            }
            break;
        case Form::VarReal: {
            ScriptValue value{};
            value.real = v.d;
            VM_StackWrite(sp, value);
            break;
        }
        case Form::VarString: {
            ScriptValue value{};
            value.kind = kKindString;
            value.string = VM_StrDup(v.s);
            VM_StackWrite(sp, value);
            break;
        }
        // Setting element 0 turns the zeroed value into an array holding the real 1, which the
        // handlers must reject as an array.
        case Form::VarArray: {
            ScriptValue value{};
            ScriptValue item{};
            item.real = 1;
            ScriptValue_SetElement(&value, &item, 0);
            VM_StackWrite(sp, value);
            break;
        }
        // Kind 7 is a kind the handlers report as malformed. No memory is attached to it.
        case Form::VarBad: {
            ScriptValue value{};
            value.kind = 7;
            VM_StackWrite(sp, value);
            break;
        }
        }
    }

    // Checks the entry on top against the expectation and releases it.
    void ExpectTop(const V &want, uint8_t *newSp) {
        // After a binary handler consumes both operands, or a unary one replaces its operand,
        // exactly one entry of the result's size must remain below the block end. ASSERT stops the
        // check here, so a wrong sp never leads to reading a result from the wrong place.
        ASSERT_EQ(newSp, block + sizeof block - VM_TypeStackSize(want.type)) << "result entry size";
        switch (want.form) {
        case Form::VarReal: {
            auto value = VM_StackRead<ScriptValue>(newSp);
            EXPECT_EQ(ScriptValue_Kind(value), kKindReal);
            ExpectReal(value.real, want.d);
            ScriptValue_Free(&value);
            return;
        }
        case Form::VarArray: { // left in place by a failed unary operator
            auto value = VM_StackRead<ScriptValue>(newSp);
            EXPECT_EQ(ScriptValue_Kind(value), kKindArray);
            ScriptValue_Free(&value);
            return;
        }
        // Not freed, because Push attached nothing to the kind-7 value.
        case Form::VarBad: // left in place by a failed unary operator
            EXPECT_EQ(ScriptValue_Kind(VM_StackRead<ScriptValue>(newSp)), 7u);
            return;
        case Form::VarString: {
            auto value = VM_StackRead<ScriptValue>(newSp);
            EXPECT_EQ(ScriptValue_Kind(value), kKindString);
            EXPECT_STREQ(value.string ? value.string : "", want.s);
            ScriptValue_Free(&value);
            return;
        }
        default:
            break;
        }
        switch (want.type) {
        case VMType_Double:
            ExpectReal(VM_StackRead<double>(newSp), want.d);
            break;
        case VMType_Float:
            EXPECT_EQ(VM_StackRead<float>(newSp), static_cast<float>(want.d));
            break;
        case VMType_Int:
            EXPECT_EQ(VM_StackRead<int32_t>(newSp), static_cast<int32_t>(want.l));
            break;
        case VMType_Int64:
            EXPECT_EQ(VM_StackRead<int64_t>(newSp), want.l);
            break;
        case VMType_Bool:
            EXPECT_EQ(VM_StackReadBool(newSp), want.l != 0);
            break;
        case VMType_String: {
            char *text = VM_StackRead<char *>(newSp);
            EXPECT_STREQ(text ? text : "", want.s ? want.s : "");
            // The result text is owned by the stack entry, so freeing it here keeps the block
            // count balanced for TearDown.
            MemoryManager::Free(text);
            break;
        }
        }
    }

    // NaN never equals itself, so NaN is checked with isnan. Otherwise the sign bit is compared
    // too, since EXPECT_EQ treats -0.0 and 0.0 as equal.
    static void ExpectReal(double got, double want) {
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            EXPECT_EQ(got, want);
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << "the sign of a zero";
        }
    }

    void ExpectMessage(const char *message) {
        if (message == nullptr) {
            // The streamed front() is evaluated only when the check fails, which is when messages
            // is not empty.
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_EQ(state.pc, 0u);
        } else {
            // An expected error must be reported exactly once. It must also move pc to codeSize
            // and set Code_ErrorFlag to 1.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], message);
            EXPECT_EQ(state.pc, state.codeSize) << "a captured error stops the run";
            EXPECT_EQ(Code_ErrorFlag, 1);
        }
    }

    // Aligned to 16 so that the 8-byte slots Push lays out from the end are aligned for doubles
    // and int64s.
    alignas(16) uint8_t block[256];
    uint8_t *sp = nullptr;
    VMState state{};
    std::vector<std::string> messages;
    uint32_t blocksBefore = 0;
};

using Handler = uint8_t *(*)(VMInstruction, uint8_t *, VMState *);

// A null message means the operation must succeed. Otherwise result describes the entry the
// handler leaves after reporting the error, typically a zero or null value of the expected type.
struct BinaryCase {
    uint8_t opcode;
    V left, right, result;
    const char *message = nullptr;
};

// gtest calls this to print a case, showing the opcode and both operands instead of raw bytes.
void PrintTo(const BinaryCase &c, std::ostream *os) {
    *os << VM_OpcodeName(c.opcode) << " " << Describe(c.left) << ", " << Describe(c.right);
}

// Every opcode not listed here is a comparison, and all comparisons share DoSet.
Handler BinaryHandler(uint8_t opcode) {
    switch (opcode) {
    case VMOp_Add:
        return DoAdd;
    case VMOp_Sub:
        return DoSub;
    case VMOp_Mul:
        return DoMul;
    case VMOp_Div:
        return DoDiv;
    case VMOp_Rem:
        return DoRem;
    case VMOp_Mod:
        return DoMod;
    case VMOp_And:
        return DoAnd;
    case VMOp_Or:
        return DoOr;
    case VMOp_Xor:
        return DoXor;
    case VMOp_Shl:
        return DoShl;
    case VMOp_Shr:
        return DoShr;
    default:
        return DoSet;
    }
}

class VM_BinaryOperator : public VM_Operators, public testing::WithParamInterface<BinaryCase> {};

TEST_P(VM_BinaryOperator, HandlesTheTypePair) {
    const BinaryCase &c = GetParam();
    Push(c.left);
    Push(c.right);
    // The right operand was pushed last and is on top, so its type goes in type1 and the left
    // operand's type in type2.
    VMInstruction in = VMInstruction::Make(c.opcode, c.right.type, c.left.type);
    uint8_t *result = BinaryHandler(c.opcode)(in, sp, &state);
    ExpectMessage(c.message);
    ExpectTop(c.result, result);
}

// The opcode name plus the row index keeps every generated test name unique within a table.
std::string BinaryName(const testing::TestParamInfo<BinaryCase> &info) {
    return std::string(VM_OpcodeName(info.param.opcode)) + "_" + std::to_string(info.index);
}

const char *const kDivZero = "DoDiv :: Divide by zero";

const BinaryCase kArithmetic[] = {
    // add: numbers by the widest type, strings joined, variables stay variables
    {VMOp_Add, I(7), I(2), I(9)},
    {VMOp_Add, I(kIntMax), I(1), I(kIntMin)},
    {VMOp_Add, L(3000000000LL), I(1), L(3000000001LL)},
    {VMOp_Add, D(0.5), I(1), D(1.5)},
    {VMOp_Add, L(1), D(0.5), D(1.5)},
    {VMOp_Add, VR(1), I(2), VR(3)},
    {VMOp_Add, S("a"), S("b"), S("ab")},
    {VMOp_Add, VS("a"), VS("b"), VS("ab")},
    {VMOp_Add, S("a"), VS("b"), VS("ab")},
    {VMOp_Add, S("a"), I(1), S(nullptr), "DoAdd :: Execution Error"},
    {VMOp_Add, VR(1), VS("b"), VR(0), "DoAdd :: Execution Error"},
    {VMOp_Add, B(true), I(1), I(0), "DoAdd :: Execution Error"},
    {VMOp_Add, F(1), F(1), F(0), "DoAdd :: Execution Error"},
    {VMOp_Add, VA(), I(1), VR(0), "illegal array use"},
    {VMOp_Add, I(1), VBad(), VR(0), "Malformed variable"},
    // sub
    {VMOp_Sub, I(7), I(2), I(5)},
    {VMOp_Sub, I(kIntMin), I(1), I(kIntMax)},
    {VMOp_Sub, D(0.5), VR(2), VR(-1.5)},
    {VMOp_Sub, L(5), L(7), L(-2)},
    {VMOp_Sub, S("a"), I(1), S(nullptr), "DoSub :: Execution Engine - Cannot operate on string type"},
    {VMOp_Sub, VS("a"), VR(1), VR(0), "DoSub :: Execution Engine - Cannot operate on string type"},
    {VMOp_Sub, B(true), I(1), I(0), "DoSub:: Execution Error"},
    // mul: numbers, or a number on the left repeating a text on the right
    {VMOp_Mul, I(3), I(4), I(12)},
    {VMOp_Mul, I(65536), I(65536), I(0)},
    {VMOp_Mul, L(1LL << 40), L(1LL << 30), L(0)}, // 2^70 wraps
    {VMOp_Mul, D(1.5), I(2), D(3)},
    {VMOp_Mul, I(3), S("ab"), S("ababab")},
    {VMOp_Mul, D(2.9), S("ab"), S("abab")},
    {VMOp_Mul, I(0), S("ab"), S("")},
    {VMOp_Mul, I(-2), S("ab"), S("")},
    {VMOp_Mul, VR(2), VS("xy"), VS("xyxy")},
    {VMOp_Mul, S("ab"), I(3), S(nullptr), "DoMul :: Execution Error"},
    {VMOp_Mul, L(2), S("a"), L(0), "DoMul :: Execution Error"},
    {VMOp_Mul, VA(), I(1), VR(0), "Variable is malformed"},
    {VMOp_Mul, I(1), VBad(), VR(0), "Variable is malformed"},
    {VMOp_Mul, I(kIntMax), S("abc"), I(0), "DoMul :: Execution Error - String too long"},
    {VMOp_Mul, D(1e12), VS("ab"), VR(0), "DoMul :: Execution Error - String too long"},
    // div: integer quotients for integers, a near-zero real divisor refused
    {VMOp_Div, I(7), I(2), I(3)},
    {VMOp_Div, I(-7), I(2), I(-3)},
    {VMOp_Div, D(7), I(2), D(3.5)},
    {VMOp_Div, VR(7), VR(2), VR(3.5)},
    {VMOp_Div, L(7), I(2), L(3)},
    {VMOp_Div, I(kIntMin), I(-1), I(kIntMin)},
    {VMOp_Div, L(kInt64Min), L(-1), L(kInt64Min)},
    {VMOp_Div, I(1), D(1e-11), D(0), kDivZero},
    {VMOp_Div, I(1), I(0), I(0), kDivZero},
    {VMOp_Div, VR(1), VR(0), VR(0), kDivZero},
    {VMOp_Div, S("a"), I(1), S(nullptr), "DoDiv :: Execution Engine - Cannot operate on string type"},
    {VMOp_Div, B(true), I(1), I(0), "DoDiv :: Execution Error"},
    // rem (the source operator div): truncated quotient of truncated operands
    {VMOp_Rem, I(7), I(2), I(3)},
    {VMOp_Rem, D(7.9), D(2.1), D(3)},
    {VMOp_Rem, VR(-7), VR(2), VR(-3)},
    {VMOp_Rem, I(kIntMin), I(-1), I(kIntMin)},
    {VMOp_Rem, L(kInt64Min), L(-1), L(kInt64Min)},
    {VMOp_Rem, D(5), D(0.5), D(0), "DoRem :: Divide by zero"},
    {VMOp_Rem, VS("a"), I(1), VR(0), "DoRem :: Execution Engine - Cannot operate on string type"},
    {VMOp_Rem, F(1), I(1), I(0), "DoRem :: Execution Error"},
    // mod: the sign of the left operand
    {VMOp_Mod, I(-7), I(2), I(-1)},
    {VMOp_Mod, D(-7), I(2), D(-1)},
    {VMOp_Mod, D(7.5), D(2), D(1.5)},
    {VMOp_Mod, L(-7), I(3), L(-1)},
    // whole reals give what fmod gives, a zero with the dividend's sign
    {VMOp_Mod, D(-14), I(7), D(-0.0)},
    {VMOp_Mod, VR(14), VR(-7), VR(0.0)},
    {VMOp_Mod, D(-7), D(-2), D(-1)},
    {VMOp_Mod, D(9007199254740991.0), D(10), D(1)},
    {VMOp_Mod, D(9007199254740992.0), D(7), D(std::fmod(9007199254740992.0, 7))},
    {VMOp_Mod, D(1e300), D(7), D(std::fmod(1e300, 7))},
    {VMOp_Mod, D(5), D(std::numeric_limits<double>::infinity()), D(5)},
    {VMOp_Mod, D(std::numeric_limits<double>::quiet_NaN()), D(2),
     D(std::numeric_limits<double>::quiet_NaN())},
    {VMOp_Mod, I(kIntMin), I(-1), I(0)},
    {VMOp_Mod, L(kInt64Min), L(-1), L(0)},
    {VMOp_Mod, D(1), D(1e-11), D(0), "DoMod :: Divide by zero"},
    {VMOp_Mod, I(1), I(0), I(0), "DoMod :: Divide by zero"},
    {VMOp_Mod, S("a"), I(1), S(nullptr), "DoMod :: Execution Engine - Cannot operate on string type"},
    {VMOp_Mod, B(true), B(true), B(false), "DoMod :: Execution Error"},
};
// Each row of kArithmetic becomes one HandlesTheTypePair test.
INSTANTIATE_TEST_SUITE_P(Arithmetic, VM_BinaryOperator, testing::ValuesIn(kArithmetic), BinaryName);

// Reals are truncated before bit operations: 12.7 | 1 becomes 12 | 1 = 13, and 1.9 << 3 gives 8.
// The int shift count wraps at 32, so 1 << 33 gives 2. A real shift count such as 3.9 acts as 3
// and makes the result real. Bools combine only with bools.
const BinaryCase kBitwise[] = {
    {VMOp_And, I(12), I(10), I(8)},
    {VMOp_Or, D(12.7), I(1), D(13)},
    {VMOp_Xor, L(-1), I(1), L(-2)},
    {VMOp_And, VR(6), VR(3), VR(2)},
    {VMOp_And, B(true), B(false), B(false)},
    {VMOp_Or, B(true), B(false), B(true)},
    {VMOp_Xor, B(true), B(true), B(false)},
    {VMOp_And, B(true), I(1), I(0), "DoAnd :: Execution Error"},
    {VMOp_Or, F(1), F(1), F(0), "DoOr :: Execution Error"},
    {VMOp_Xor, S("a"), I(1), S(nullptr), "DoXor :: Execution Engine - Cannot operate on string type"},
    {VMOp_And, VS("a"), VS("b"), VR(0), "DoAnd :: Execution Engine - Cannot operate on string type"},
    {VMOp_Or, I(1), VA(), VR(0), "illegal array use"},
    // shifts: 32 bits for an int, 64 for int64 and reals; right shifts keep the sign
    {VMOp_Shl, I(1), I(33), I(2)},
    {VMOp_Shl, I(1), I(31), I(kIntMin)},
    {VMOp_Shl, L(1), I(40), L(1LL << 40)},
    {VMOp_Shl, D(1.9), I(3), D(8)},
    {VMOp_Shl, I(1), D(3.9), D(8)},
    {VMOp_Shr, I(-16), I(2), I(-4)},
    {VMOp_Shr, L(-16), I(2), L(-4)},
    {VMOp_Shr, VR(256), VR(4), VR(16)},
    {VMOp_Shl, S("a"), I(1), S(nullptr), "DoShl :: Execution Engine - Cannot operate on string type"},
    {VMOp_Shr, B(true), I(1), I(0), "DoShr :: Execution Error"},
};
INSTANTIATE_TEST_SUITE_P(Bitwise, VM_BinaryOperator, testing::ValuesIn(kBitwise), BinaryName);

// Reported for any pairing DoSet cannot compare, such as text against number, bool against int64,
// or float against float.
const char *const kBadCompare = "DoSet :: Invalid comparison type";

// With a bool, the real difference is truncated before its sign is tested. 1 - 0.7 = 0.3 truncates
// to 0, so true equals 0.7. 2.5 - 1 = 1.5 truncates to 1, so 2.5 > true. Text comparison uses
// unsigned bytes, so "\xC3\xA9" sorts after "z".
const BinaryCase kComparisons[] = {
    {VMOp_Slt, I(1), I(2), B(true)},
    {VMOp_Sle, I(2), I(2), B(true)},
    {VMOp_Seq, I(2), L(2), B(true)},
    {VMOp_Sne, I(2), D(2.5), B(true)},
    {VMOp_Sge, D(1), D(2), B(false)},
    {VMOp_Sgt, I(kIntMax), I(-1), B(true)}, // exact: a 32-bit difference would wrap
    {VMOp_Slt, L(std::numeric_limits<int64_t>::max()), L(-1), B(false)},
    // within the epsilon reals are equal on this path
    {VMOp_Seq, VR(0.1 + 0.2), D(0.3), B(true)},
    {VMOp_Sne, VR(0.1 + 0.2), D(0.3), B(false)},
    {VMOp_Slt, D(0.3), VR(0.1 + 0.2), B(false)},
    {VMOp_Seq, D(1), D(1 + 1e-15), B(false)},
    // bools pair with ints, bools and doubles; a double difference with a bool is truncated
    {VMOp_Seq, B(true), I(1), B(true)},
    {VMOp_Sgt, I(2), B(true), B(true)},
    {VMOp_Seq, B(true), B(true), B(true)},
    {VMOp_Seq, B(true), D(0.7), B(true)},
    {VMOp_Seq, VR(1.9), B(true), B(true)},
    {VMOp_Sgt, D(2.5), B(true), B(true)},
    // texts byte by byte, unsigned, a null text as empty
    {VMOp_Slt, S("abc"), S("abd"), B(true)},
    {VMOp_Seq, VS("a"), S("a"), B(true)},
    {VMOp_Seq, S(nullptr), S(""), B(true)},
    {VMOp_Sgt, S("\xC3\xA9"), S("z"), B(true)},
    {VMOp_Sge, VS("b"), VS("a"), B(true)},
    {VMOp_Seq, S("1"), I(1), B(false), kBadCompare},
    {VMOp_Seq, VR(1), VS("1"), B(false), kBadCompare},
    {VMOp_Seq, B(true), L(1), B(false), kBadCompare},
    {VMOp_Seq, F(1), F(1), B(false), kBadCompare},
    {VMOp_Seq, VA(), VR(0), B(false), "illegal array use"},
};
INSTANTIATE_TEST_SUITE_P(Comparisons, VM_BinaryOperator, testing::ValuesIn(kComparisons), BinaryName);

// g_MathEpsilon is read at each comparison, not once. With 0.01, the difference 0.005 between 1
// and 1.005 compares equal. With 0, the comparison is exact, so 0.1 + 0.2 no longer equals 0.3.
// The saved value is restored at the end, which EXPECT failures do not skip.
TEST_F(VM_Operators, EpsilonIsReadAtEveryComparison) {
    double saved = g_MathEpsilon;
    g_MathEpsilon = 0.01;
    Push(D(1));
    Push(D(1.005));
    uint8_t *top = DoSet(VMInstruction::Make(VMOp_Seq, VMType_Double, VMType_Double), sp, &state);
    EXPECT_TRUE(VM_StackReadBool(top));

    g_MathEpsilon = 0; // exact comparison
    for (auto [left, right, equal] : {std::tuple{1.0, 1.0, true}, {0.1 + 0.2, 0.3, false}}) {
        Push(D(left));
        Push(D(right));
        top = DoSet(VMInstruction::Make(VMOp_Seq, VMType_Double, VMType_Double), sp, &state);
        EXPECT_EQ(VM_StackReadBool(top), equal) << left << " == " << right;
        // The result entry is left in place and the next pair is pushed below it, which the
        // 256-byte block has room for.
        sp = top;
    }
    g_MathEpsilon = saved;
}

// For conv, value gives the source type and to gives the destination. For neg and not, to is
// unused.
struct UnaryCase {
    uint8_t opcode;
    uint8_t to; // destination type of conv
    V value, result;
    const char *message = nullptr;
};

void PrintTo(const UnaryCase &c, std::ostream *os) {
    *os << VM_OpcodeName(c.opcode) << VM_TypeSuffix(c.to) << " " << Describe(c.value);
}

class VM_UnaryOperator : public VM_Operators, public testing::WithParamInterface<UnaryCase> {};

TEST_P(VM_UnaryOperator, HandlesTheType) {
    const UnaryCase &c = GetParam();
    Push(c.value);
    // type1 carries the operand's own type and type2 the conversion's destination type.
    VMInstruction in = VMInstruction::Make(c.opcode, c.value.type, c.to);
    // Every opcode other than neg and not in these tables is conv.
    Handler handler = c.opcode == VMOp_Neg ? DoNeg : c.opcode == VMOp_Not ? DoNot : DoConv;
    uint8_t *result = handler(in, sp, &state);
    ExpectMessage(c.message);
    ExpectTop(c.result, result);
}

std::string UnaryName(const testing::TestParamInfo<UnaryCase> &info) {
    return std::string(VM_OpcodeName(info.param.opcode)) + "_" + std::to_string(info.index);
}

const char *const kNegString = "DoNeg :: Execution Engine - Cannot operate on string type";
const char *const kNotString = "DoNot :: Execution Engine - Cannot operate on string type";

// Negating kIntMin wraps back to kIntMin. Not truncates a real first, so 5.7 → 5 and ~5 = -6. When
// an operand is rejected, the handler leaves it on the stack unchanged and ExpectTop frees it.
const UnaryCase kNegNot[] = {
    {VMOp_Neg, 0, D(2), D(-2)},
    {VMOp_Neg, 0, F(1.5), F(-1.5)},
    {VMOp_Neg, 0, I(kIntMin), I(kIntMin)},
    {VMOp_Neg, 0, L(5), L(-5)},
    {VMOp_Neg, 0, B(true), B(true)},
    {VMOp_Neg, 0, VR(3), VR(-3)},
    {VMOp_Neg, 0, S("a"), S("a"), kNegString},
    {VMOp_Neg, 0, VS("a"), VS("a"), kNegString},
    {VMOp_Neg, 0, VBad(), VBad(), "Malformed variable"},
    {VMOp_Not, 0, VA(), VA(), "illegal array use"},
    {VMOp_Not, 0, D(5.7), D(-6)},
    {VMOp_Not, 0, F(5.7f), F(-6)},
    {VMOp_Not, 0, I(0), I(-1)},
    {VMOp_Not, 0, L(0), L(-1)},
    {VMOp_Not, 0, B(true), B(false)},
    {VMOp_Not, 0, B(false), B(true)},
    {VMOp_Not, 0, VR(5), VR(-6)},
    {VMOp_Not, 0, S("a"), S("a"), kNotString},
};
INSTANTIATE_TEST_SUITE_P(NegNot, VM_UnaryOperator, testing::ValuesIn(kNegNot), UnaryName);

const char *const kConvError = "DoConv :: Execution Error";

// Text is parsed from its leading number, so "12.5abc" gives 12.5 and "x" gives 0. Real-to-int
// conversion truncates, while a text too large for an int saturates to kIntMax. To bool, a double
// counts as true only above 0.5, and a text counts as true only when it is exactly "true". Reals
// become text with six significant digits, as %g gives, so 1234567 becomes "1.23457e+06" while
// 100000 stays "100000". A conversion to the operand's own type is an error.
const UnaryCase kConversions[] = {
    // to double
    {VMOp_Conv, VMType_Double, F(2.75f), D(2)},
    {VMOp_Conv, VMType_Double, I(-3), D(-3)},
    {VMOp_Conv, VMType_Double, L(1LL << 40), D(double(1LL << 40))},
    {VMOp_Conv, VMType_Double, B(true), D(1)},
    {VMOp_Conv, VMType_Double, VR(1.5), D(1.5)},
    {VMOp_Conv, VMType_Double, VS("12.5abc"), D(12.5)},
    {VMOp_Conv, VMType_Double, S("x"), D(0)},
    {VMOp_Conv, VMType_Double, D(1), D(0), kConvError},
    // to float
    {VMOp_Conv, VMType_Float, D(0.1), F(0.1f)},
    {VMOp_Conv, VMType_Float, I(3), F(3)},
    {VMOp_Conv, VMType_Float, S("2.5"), F(2.5f)},
    // to int: truncated; out of range gives the machine's indefinite integer
    {VMOp_Conv, VMType_Int, D(-2.7), I(-2)},
    {VMOp_Conv, VMType_Int, D(3e9), I(kIntMin)},
    {VMOp_Conv, VMType_Int, D(std::nan("")), I(kIntMin)},
    {VMOp_Conv, VMType_Int, F(2.9f), I(2)},
    {VMOp_Conv, VMType_Int, L(0x100000005LL), I(5)},
    {VMOp_Conv, VMType_Int, B(true), I(1)},
    {VMOp_Conv, VMType_Int, VR(7.9), I(7)},
    {VMOp_Conv, VMType_Int, VS("42xyz"), I(42)},
    {VMOp_Conv, VMType_Int, S(" -5"), I(-5)},
    {VMOp_Conv, VMType_Int, S("99999999999"), I(kIntMax)},
    // to int64
    {VMOp_Conv, VMType_Int64, D(-2.7), L(-2)},
    {VMOp_Conv, VMType_Int64, I(-1), L(-1)},
    {VMOp_Conv, VMType_Int64, S("-9000000000"), L(-9000000000LL)},
    {VMOp_Conv, VMType_Int64, VR(1e19), L(kInt64Min)},
    // to bool: a variable's real by magnitude, a double by sign
    {VMOp_Conv, VMType_Bool, D(-1), B(false)},
    {VMOp_Conv, VMType_Bool, VR(-1), B(true)},
    {VMOp_Conv, VMType_Bool, D(0.6), B(true)},
    {VMOp_Conv, VMType_Bool, D(0.5), B(false)},
    {VMOp_Conv, VMType_Bool, F(0.75f), B(true)},
    {VMOp_Conv, VMType_Bool, I(2), B(true)},
    {VMOp_Conv, VMType_Bool, L(0), B(false)},
    {VMOp_Conv, VMType_Bool, S("true"), B(true)},
    {VMOp_Conv, VMType_Bool, S("True"), B(false)},
    {VMOp_Conv, VMType_Bool, VS("true"), B(true)},
    // to variable
    {VMOp_Conv, VMType_Variable, D(1.5), VR(1.5)},
    {VMOp_Conv, VMType_Variable, B(true), VR(1)},
    {VMOp_Conv, VMType_Variable, I(7), VR(7)},
    {VMOp_Conv, VMType_Variable, S("abc"), VS("abc")},
    {VMOp_Conv, VMType_Variable, VR(1), VR(0), kConvError},
    // to string
    {VMOp_Conv, VMType_String, D(0.1), S("0.1")},
    {VMOp_Conv, VMType_String, D(1e20), S("1e+20")},
    {VMOp_Conv, VMType_String, D(100000), S("100000")},
    {VMOp_Conv, VMType_String, D(1234567), S("1.23457e+06")},
    {VMOp_Conv, VMType_String, F(2.5f), S("2.5")},
    {VMOp_Conv, VMType_String, I(-5), S("-5")},
    {VMOp_Conv, VMType_String, L(3000000000LL), S("3000000000")},
    {VMOp_Conv, VMType_String, B(true), S("true")},
    {VMOp_Conv, VMType_String, B(false), S("false")},
    {VMOp_Conv, VMType_String, VR(2.5), S("2.5")},
    {VMOp_Conv, VMType_String, VS("abc"), S("abc")},
    {VMOp_Conv, VMType_String, S("abc"), S(nullptr), kConvError},
    {VMOp_Conv, VMType_String, VA(), S(nullptr), "Malformed variable"},
    {VMOp_Conv, VMType_Int, VBad(), I(0), "Malformed variable"},
};
// Each row of kConversions becomes one HandlesTheType test.
INSTANTIATE_TEST_SUITE_P(Conversions, VM_UnaryOperator, testing::ValuesIn(kConversions), UnaryName);

// A negated true reads as true in the table, but the raw slot holds -1, which ExpectTop's bool
// read cannot show.
TEST_F(VM_Operators, NegatedBoolHoldsMinusOne) {
    Push(B(true));
    uint8_t *top = DoNeg(VMInstruction::Make(VMOp_Neg, VMType_Bool), sp, &state);
    EXPECT_EQ(VM_StackRead<int32_t>(top), -1);
}

TEST_F(VM_Operators, ConversionsIgnoreTheNumericLocale) {
    // The name setlocale returns may be overwritten by the next setlocale call, so it is copied
    // into a std::string before the locale changes.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Under a decimal-comma locale, both formatting and parsing must still use a dot.
    Push(D(0.5));
    uint8_t *top = DoConv(VMInstruction::Make(VMOp_Conv, VMType_Double, VMType_String), sp, &state);
    char *text = VM_StackRead<char *>(top);
    EXPECT_STREQ(text, "0.5");
    MemoryManager::Free(text);
    // The first result text is already freed, so the stack is reset to empty before the second
    // conversion.
    sp = block + sizeof block;
    Push(S("2.5"));
    top = DoConv(VMInstruction::Make(VMOp_Conv, VMType_String, VMType_Double), sp, &state);
    EXPECT_EQ(VM_StackRead<double>(top), 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Both slots hold the same pointer from one VM_StrDup, and one allocation means one block. DoSet
// must release it exactly once, and TearDown's block count catches both a leak and a second free.
TEST_F(VM_Operators, ComparingATextWithItselfFreesItOnce) {
    char *text = VM_StrDup("same");
    sp -= 2 * VM_StackSlot;
    VM_StackWrite(sp + VM_StackSlot, text);
    VM_StackWrite(sp, text);
    uint8_t *top = DoSet(VMInstruction::Make(VMOp_Seq, VMType_String, VMType_String), sp, &state);
    EXPECT_TRUE(VM_StackReadBool(top));
}

// VM_CaptureErrors is false outside the fixture, so the error must end the process with code 255.
// The console listener copies console text to stderr, where EXPECT_EXIT matches it against the
// pattern. The threadsafe style runs the death test in a freshly started child process.
TEST(VM_ErrorWithFrame, IsFatalUnlessCaptured) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Console_SetListener(
                [](const tagIConsole *, const char *text, void *) { std::fputs(text, stderr); }, nullptr);
            Console_SetQuiet(true);
            VMState state{};
            VM_ErrorWithFrame(&state, "DoDiv :: Divide by zero");
        },
        testing::ExitedWithCode(255), "ERROR!!! :: .*FATAL ERROR in.*DoDiv :: Divide by zero");
}

} // namespace
