// The bytecode operators: arithmetic, bitwise, comparisons, negation, complement, conversions.
#include "Files/Code/VM_Operator.h"

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_OperatorFast.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VM_String.h"
#include "Platform/CLocale.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <type_traits>

double g_MathEpsilon = 1e-16;

namespace {

// Effective operand types besides the VM's own: what an odd variable entry or type held.
constexpr uint8_t kArrayKind = 0xFD;     // a variable holding an array
constexpr uint8_t kMalformedKind = 0xFE; // a variable of an unknown kind
constexpr uint8_t kNoValue = 0xFF;       // a type without a stack entry

// One operand read off the stack. The entry still owns its payload until Release.
struct Operand {
    uint8_t declared = kNoValue; // the instruction's type
    uint8_t type = kNoValue;     // effective type: a variable counts as double or string
    bool isVariable = false;
    double d = 0;
    float f = 0;
    int32_t i = 0; // an int, or a bool's truth (0 or 1)
    int64_t l = 0;
    char *s = nullptr; // the text of a string entry or string variable
    ScriptValue var{}; // the variable entry as it was
};

Operand ReadOperand(const uint8_t *entry, uint8_t type) {
    Operand op;
    op.declared = type;
    op.type = type;
    switch (type) {
    case VMType_Double:
        op.d = VM_StackRead<double>(entry);
        break;
    case VMType_Float:
        op.f = VM_StackRead<float>(entry);
        break;
    case VMType_Int:
        op.i = VM_StackRead<int32_t>(entry);
        break;
    case VMType_Int64:
        op.l = VM_StackRead<int64_t>(entry);
        break;
    case VMType_Bool:
        op.i = VM_StackReadBool(entry) ? 1 : 0;
        break;
    case VMType_String:
        op.s = VM_StackRead<char *>(entry);
        break;
    case VMType_Variable:
        op.isVariable = true;
        op.var = VM_StackRead<ScriptValue>(entry);
        switch (ScriptValue_Kind(op.var)) {
        case kKindReal:
            op.type = VMType_Double;
            op.d = op.var.real;
            break;
        case kKindString:
            op.type = VMType_String;
            op.s = op.var.string;
            break;
        case kKindArray:
            op.type = kArrayKind;
            break;
        default:
            op.type = kMalformedKind;
            break;
        }
        break;
    default:
        op.type = kNoValue;
        break;
    }
    return op;
}

// Frees what the entry owned, unless the payload was handed on (text set to null).
void Release(Operand &op) {
    if (op.declared == VMType_String)
        MemoryManager::Free(op.s);
    else if (op.declared == VMType_Variable)
        ScriptValue_Free(&op.var);
}

void ReleasePair(Operand &left, Operand &right) {
    // Two entries sharing one text free it once.
    if (right.s != nullptr && right.s == left.s) {
        right.s = nullptr;
        right.var.string = nullptr;
    }
    Release(left);
    Release(right);
}

// Hands the operand's text to a new owner: the entry no longer frees it.
char *TakeText(Operand &op) {
    char *text = op.s;
    op.s = nullptr;
    if (op.declared == VMType_Variable)
        op.var.string = nullptr;
    return text;
}

bool IsNumber(uint8_t type) {
    return type == VMType_Double || type == VMType_Int || type == VMType_Int64;
}

// The type of a numeric result: double over int64 over int.
uint8_t NumericType(const Operand &a, const Operand &b) {
    if (a.type == VMType_Double || b.type == VMType_Double)
        return VMType_Double;
    if (a.type == VMType_Int64 || b.type == VMType_Int64)
        return VMType_Int64;
    return VMType_Int;
}

double AsDouble(const Operand &op) {
    switch (op.type) {
    case VMType_Double:
        return op.d;
    case VMType_Float:
        return op.f;
    case VMType_Int64:
        return static_cast<double>(op.l);
    default:
        return op.i;
    }
}

// Reals truncated toward zero; ints sign-extended.
int64_t AsInt64(const Operand &op) {
    switch (op.type) {
    case VMType_Double:
        return Real_TruncInt64(op.d);
    case VMType_Float:
        return Real_TruncInt64(op.f);
    case VMType_Int64:
        return op.l;
    default:
        return op.i;
    }
}

// The value a handler leaves; pushed as a variable entry when an operand was one.
struct Result {
    uint8_t type = kNoValue;
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    char *s = nullptr;
};

Result MakeDouble(double v) {
    return {.type = VMType_Double, .d = v};
}
Result MakeFloat(float v) {
    return {.type = VMType_Float, .f = v};
}
Result MakeInt(int32_t v) {
    return {.type = VMType_Int, .i = v};
}
Result MakeInt64(int64_t v) {
    return {.type = VMType_Int64, .l = v};
}
Result MakeBool(bool v) {
    return {.type = VMType_Bool, .i = v ? 1 : 0};
}
Result MakeString(char *text) {
    return {.type = VMType_String, .s = text};
}
// An integer value of the numeric result type.
Result MakeInteger(uint8_t type, int64_t v) {
    switch (type) {
    case VMType_Double:
        return MakeDouble(static_cast<double>(v));
    case VMType_Int64:
        return MakeInt64(v);
    default:
        return MakeInt(static_cast<int32_t>(v));
    }
}

double ResultAsDouble(const Result &r) {
    switch (r.type) {
    case VMType_Double:
        return r.d;
    case VMType_Float:
        return r.f;
    case VMType_Int64:
        return static_cast<double>(r.l);
    default:
        return r.i;
    }
}

uint8_t *PushResult(uint8_t *sp, const Result &r, bool asVariable) {
    if (asVariable && r.type != VMType_Bool) {
        sp -= VM_VariableEntrySize;
        ScriptValue value = ScriptValue_MakeReal(0.0);
        if (r.type == VMType_String)
            ScriptValue_TakeString(value, r.s);
        else
            value.real = ResultAsDouble(r);
        VM_StackWrite(sp, value);
        return sp;
    }
    if (VM_TypeStackSize(r.type) == 0)
        return sp;
    sp -= VM_StackSlot;
    VM_StackWrite(sp, uint64_t(0)); // no stale bytes beside a 4-byte value
    switch (r.type) {
    case VMType_Double:
        VM_StackWrite(sp, r.d);
        break;
    case VMType_Float:
        VM_StackWrite(sp, r.f);
        break;
    case VMType_Int64:
        VM_StackWrite(sp, r.l);
        break;
    case VMType_String:
        VM_StackWrite(sp, r.s);
        break;
    default: // int, bool
        VM_StackWrite(sp, r.i);
        break;
    }
    return sp;
}

// What a failed operation leaves: zero of the type the code generator expects there.
Result ZeroResult(uint8_t opcode, uint8_t typeLeft, uint8_t typeRight) {
    Result r;
    r.type = VM_BinaryResultType(opcode, typeRight, typeLeft);
    if (r.type == VMType_Variable)
        r.type = VMType_Double; // pushed as a variable holding real 0
    return r;
}

// Wrapping two's-complement arithmetic: 32-bit results wrap as the machine's do.
enum class Arith { Add, Sub, Mul };

template <typename S> S Wrap(Arith op, S a, S b) {
    using U = std::make_unsigned_t<S>;
    U x = static_cast<U>(a), y = static_cast<U>(b);
    switch (op) {
    case Arith::Add:
        return static_cast<S>(x + y);
    case Arith::Sub:
        return static_cast<S>(x - y);
    default:
        return static_cast<S>(x * y);
    }
}

Result Arithmetic(Arith op, const Operand &left, const Operand &right) {
    switch (NumericType(left, right)) {
    case VMType_Double: {
        double a = AsDouble(left), b = AsDouble(right);
        return MakeDouble(op == Arith::Add ? a + b : op == Arith::Sub ? a - b : a * b);
    }
    case VMType_Int64:
        return MakeInt64(Wrap(op, AsInt64(left), AsInt64(right)));
    default:
        return MakeInt(Wrap(op, left.i, right.i));
    }
}

// Quotient and remainder that never trap: MIN / -1 wraps to MIN, MIN mod -1 is 0.
template <typename S> S SafeQuotient(S a, S b) {
    return (b == -1) ? Wrap(Arith::Sub, S(0), a) : a / b;
}
template <typename S> S SafeRemainder(S a, S b) {
    return (b == -1) ? S(0) : a % b;
}

// The messages of one handler.
struct Names {
    const char *stringType; // null: the handler takes strings
    const char *execution;
    const char *array = "illegal array use";
    const char *malformed = "Malformed variable";
};

// Reports the error of a variable operand holding neither a real nor a string.
bool CheckKind(const Operand &op, const Names &names, VMState *state) {
    if (op.type == kArrayKind) {
        VM_ErrorWithFrame(state, "%s", names.array);
        return false;
    }
    if (op.type == kMalformedKind) {
        VM_ErrorWithFrame(state, "%s", names.malformed);
        return false;
    }
    return true;
}

bool Fail(VMState *state, const char *message) {
    VM_ErrorWithFrame(state, "%s", message);
    return false;
}

// The common frame of the two-operand handlers: read both operands (the right one on top),
// check them, compute, release them and push the result. A comparison fails to false.
template <typename Compute>
uint8_t *RunBinary(VMInstruction in, uint8_t *sp, VMState *state, const Names &names, Compute compute,
                   bool comparison = false) {
    uint8_t typeRight = in.Type1(), typeLeft = in.Type2();
    uint32_t sizeRight = VM_TypeStackSize(typeRight);
    Operand right = ReadOperand(sp, typeRight);
    Operand left = ReadOperand(sp + sizeRight, typeLeft);
    uint8_t *base = sp + sizeRight + VM_TypeStackSize(typeLeft);

    Result result;
    bool ok = CheckKind(right, names, state) && CheckKind(left, names, state);
    if (ok && names.stringType != nullptr && (left.type == VMType_String || right.type == VMType_String))
        ok = Fail(state, names.stringType);
    if (ok)
        ok = compute(left, right, result);
    if (!ok)
        result = comparison ? MakeBool(false) : ZeroResult(in.Opcode(), typeLeft, typeRight);
    ReleasePair(left, right);
    return PushResult(base, result, left.isVariable || right.isVariable);
}

bool BothNumbers(const Operand &left, const Operand &right) {
    return IsNumber(left.type) && IsNumber(right.type);
}

// Text <-> number, always in the C locale.
double TextToReal(const char *text) {
    return text != nullptr ? CLocale_StrToD(text) : 0.0;
}

// The C library's 64-bit atoi, saturating where the value does not fit.
int64_t TextToInt64(const char *text) {
    return text != nullptr ? CLocale_StrToLL(text) : 0;
}

int32_t TextToInt(const char *text) {
    int64_t v = TextToInt64(text);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// "%g", "%d" and "%lld" into a 64-character buffer, copied into a new block.
char *RealToText(double v) {
    char text[64];
    auto end = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::general, 6).ptr;
    *end = '\0';
    return VM_StrDup(text);
}

char *IntegerToText(int64_t v) {
    char text[64];
    *std::to_chars(text, text + sizeof text - 1, v).ptr = '\0';
    return VM_StrDup(text);
}

bool IsTrueText(const char *text) {
    return text != nullptr && std::strcmp(text, "true") == 0;
}

} // namespace

uint8_t *DoAdd(VMInstruction in, uint8_t *sp, VMState *state) {
    if (VM_FastBinary(in, sp))
        return sp;
    static const Names names{nullptr, "DoAdd :: Execution Error"};
    return RunBinary(in, sp, state, names, [&](const Operand &left, const Operand &right, Result &out) {
        if (BothNumbers(left, right))
            out = Arithmetic(Arith::Add, left, right);
        else if (left.type == VMType_String && right.type == VMType_String)
            // The left text is the stack's own (RunBinary's operand, which it then no longer
            // frees): it grows in place, unless the right text is the same block.
            out = MakeString(left.s != right.s ? VM_StrAppend(TakeText(const_cast<Operand &>(left)), right.s)
                                               : VM_StrConcat(left.s, right.s));
        else
            return Fail(state, names.execution);
        return true;
    });
}

uint8_t *DoSub(VMInstruction in, uint8_t *sp, VMState *state) {
    if (VM_FastBinary(in, sp))
        return sp;
    static const Names names{"DoSub :: Execution Engine - Cannot operate on string type",
                             "DoSub:: Execution Error"};
    return RunBinary(in, sp, state, names, [&](const Operand &left, const Operand &right, Result &out) {
        if (!BothNumbers(left, right))
            return Fail(state, names.execution);
        out = Arithmetic(Arith::Sub, left, right);
        return true;
    });
}

uint8_t *DoMul(VMInstruction in, uint8_t *sp, VMState *state) {
    if (VM_FastBinary(in, sp))
        return sp;
    static const Names names{nullptr, "DoMul :: Execution Error", "Variable is malformed",
                             "Variable is malformed"};
    return RunBinary(in, sp, state, names, [&](const Operand &left, const Operand &right, Result &out) {
        if (BothNumbers(left, right)) {
            out = Arithmetic(Arith::Mul, left, right);
            return true;
        }
        if ((left.type == VMType_Double || left.type == VMType_Int) && right.type == VMType_String) {
            int64_t count = left.type == VMType_Int ? left.i : Real_TruncInt64(left.d);
            char *text = VM_StrRepeat(right.s, count);
            if (text == nullptr)
                return Fail(state, "DoMul :: Execution Error - String too long");
            out = MakeString(text);
            return true;
        }
        return Fail(state, names.execution);
    });
}

namespace {

// Division and remainder of numbers: a real divisor closer to zero than 1e-10, or an integer
// divisor of zero, is refused with the handler's own message.
uint8_t *RunDivide(VMInstruction in, uint8_t *sp, VMState *state, const Names &names, const char *byZero,
                   double (*onReals)(double, double), int64_t (*onIntegers)(int64_t, int64_t)) {
    // A zero divisor goes the long way, to its report.
    if (VM_FastBinary(in, sp))
        return sp;
    return RunBinary(in, sp, state, names, [&](const Operand &left, const Operand &right, Result &out) {
        if (!BothNumbers(left, right))
            return Fail(state, names.execution);
        uint8_t type = NumericType(left, right);
        if (type == VMType_Double) {
            double divisor = AsDouble(right);
            if (std::fabs(divisor) < VM_DivideEpsilon)
                return Fail(state, byZero);
            out = MakeDouble(onReals(AsDouble(left), divisor));
            return true;
        }
        int64_t divisor = AsInt64(right);
        if (divisor == 0)
            return Fail(state, byZero);
        // Two ints give the same quotient and remainder in 64 bits, except that the smallest int
        // over -1 wraps back to itself as it does in 32.
        out = MakeInteger(type, onIntegers(AsInt64(left), divisor));
        return true;
    });
}

} // namespace

uint8_t *DoDiv(VMInstruction in, uint8_t *sp, VMState *state) {
    static const Names names{"DoDiv :: Execution Engine - Cannot operate on string type",
                             "DoDiv :: Execution Error"};
    return RunDivide(
        in, sp, state, names, "DoDiv :: Divide by zero", [](double a, double b) { return a / b; },
        SafeQuotient<int64_t>);
}

uint8_t *DoRem(VMInstruction in, uint8_t *sp, VMState *state) {
    static const Names names{"DoRem :: Execution Engine - Cannot operate on string type",
                             "DoRem :: Execution Error"};
    return RunBinary(in, sp, state, names, [&](const Operand &left, const Operand &right, Result &out) {
        if (!BothNumbers(left, right))
            return Fail(state, names.execution);
        int64_t divisor = AsInt64(right);
        if (divisor == 0)
            return Fail(state, "DoRem :: Divide by zero");
        out = MakeInteger(NumericType(left, right), SafeQuotient(AsInt64(left), divisor));
        return true;
    });
}

uint8_t *DoMod(VMInstruction in, uint8_t *sp, VMState *state) {
    static const Names names{"DoMod :: Execution Engine - Cannot operate on string type",
                             "DoMod :: Execution Error"};
    return RunDivide(in, sp, state, names, "DoMod :: Divide by zero", VM_RealRemainder,
                     SafeRemainder<int64_t>);
}

namespace {

enum class Bitwise { And, Or, Xor };

template <typename T> T ApplyBitwise(Bitwise op, T a, T b) {
    switch (op) {
    case Bitwise::And:
        return a & b;
    case Bitwise::Or:
        return a | b;
    default:
        return a ^ b;
    }
}

uint8_t *RunBitwise(VMInstruction in, uint8_t *sp, VMState *state, Bitwise op, const Names &names) {
    return RunBinary(in, sp, state, names, [&](const Operand &left, const Operand &right, Result &out) {
        if (BothNumbers(left, right))
            out = MakeInteger(NumericType(left, right), ApplyBitwise(op, AsInt64(left), AsInt64(right)));
        else if (left.type == VMType_Bool && right.type == VMType_Bool)
            out = MakeBool(ApplyBitwise(op, left.i, right.i) != 0);
        else
            return Fail(state, names.execution);
        return true;
    });
}

uint8_t *RunShift(VMInstruction in, uint8_t *sp, VMState *state, bool left, const Names &names) {
    return RunBinary(in, sp, state, names, [&](const Operand &value, const Operand &count, Result &out) {
        if (!BothNumbers(value, count))
            return Fail(state, names.execution);
        int64_t n = AsInt64(count);
        int64_t shifted;
        if (value.type == VMType_Int) {
            auto bits = static_cast<uint32_t>(value.i);
            unsigned by = static_cast<unsigned>(n & 31);
            shifted = left ? static_cast<int32_t>(bits << by) : value.i >> by;
        } else {
            int64_t v = AsInt64(value);
            unsigned by = static_cast<unsigned>(n & 63);
            shifted = left ? static_cast<int64_t>(static_cast<uint64_t>(v) << by) : v >> by;
        }
        out = MakeInteger(NumericType(value, count), shifted);
        return true;
    });
}

} // namespace

uint8_t *DoAnd(VMInstruction in, uint8_t *sp, VMState *state) {
    static const Names names{"DoAnd :: Execution Engine - Cannot operate on string type",
                             "DoAnd :: Execution Error"};
    return RunBitwise(in, sp, state, Bitwise::And, names);
}

uint8_t *DoOr(VMInstruction in, uint8_t *sp, VMState *state) {
    static const Names names{"DoOr :: Execution Engine - Cannot operate on string type",
                             "DoOr :: Execution Error"};
    return RunBitwise(in, sp, state, Bitwise::Or, names);
}

uint8_t *DoXor(VMInstruction in, uint8_t *sp, VMState *state) {
    static const Names names{"DoXor :: Execution Engine - Cannot operate on string type",
                             "DoXor :: Execution Error"};
    return RunBitwise(in, sp, state, Bitwise::Xor, names);
}

uint8_t *DoShl(VMInstruction in, uint8_t *sp, VMState *state) {
    static const Names names{"DoShl :: Execution Engine - Cannot operate on string type",
                             "DoShl :: Execution Error"};
    return RunShift(in, sp, state, true, names);
}

uint8_t *DoShr(VMInstruction in, uint8_t *sp, VMState *state) {
    static const Names names{"DoShr :: Execution Engine - Cannot operate on string type",
                             "DoShr :: Execution Error"};
    return RunShift(in, sp, state, false, names);
}

namespace {

// The ordering of two comparable operands as a real: below 0 less, 0 equal, above 0 greater.
// Integer pairs compare exactly (a wrapped 32-bit difference would misorder distant values).
bool Difference(const Operand &left, const Operand &right, double &d) {
    auto isInteger = [](uint8_t t) { return t == VMType_Int || t == VMType_Int64 || t == VMType_Bool; };
    if (left.type == VMType_String && right.type == VMType_String) {
        d = std::strcmp(left.s != nullptr ? left.s : "", right.s != nullptr ? right.s : "");
        return true;
    }
    bool leftBool = left.type == VMType_Bool, rightBool = right.type == VMType_Bool;
    if (isInteger(left.type) && isInteger(right.type)) {
        // bool pairs only with int and bool; int64 is a number, not a bool partner
        if ((leftBool && right.type == VMType_Int64) || (rightBool && left.type == VMType_Int64))
            return false;
        int64_t a = AsInt64(left), b = AsInt64(right);
        d = a < b ? -1.0 : a > b ? 1.0 : 0.0;
        return true;
    }
    if ((leftBool && right.type == VMType_Double) || (rightBool && left.type == VMType_Double)) {
        d = static_cast<double>(Real_TruncInt64(AsDouble(left) - AsDouble(right)));
        return true;
    }
    if (BothNumbers(left, right)) {
        d = AsDouble(left) - AsDouble(right);
        return true;
    }
    return false;
}

} // namespace

uint8_t *DoSet(VMInstruction in, uint8_t *sp, VMState *state) {
    if (VM_FastBinary(in, sp))
        return sp;
    static const Names names{nullptr, "DoSet :: Invalid comparison type"};
    auto compute = [&](const Operand &left, const Operand &right, Result &out) {
        double d;
        if (!Difference(left, right, d))
            return Fail(state, names.execution);
        out = MakeBool(VM_Compare(in.Opcode(), d));
        return true;
    };
    return RunBinary(in, sp, state, names, compute, true);
}

namespace {

// The in-place frame of neg and not: texts are refused, a variable's real goes through
// onReal, every typed entry through onEntry; other types stay as they are.
uint8_t *RunUnary(VMInstruction in, uint8_t *sp, VMState *state, const char *stringMessage,
                  double (*onReal)(double), void (*onEntry)(uint8_t type, uint8_t *entry)) {
    uint8_t type = in.Type1();
    if (type == VMType_String)
        VM_ErrorWithFrame(state, "%s", stringMessage);
    else if (type != VMType_Variable)
        onEntry(type, sp);
    else {
        auto value = VM_StackRead<ScriptValue>(sp);
        uint32_t kind = ScriptValue_Kind(value);
        if (kind == kKindReal) {
            value.real = onReal(value.real);
            VM_StackWrite(sp, value);
        } else if (kind == kKindString) {
            VM_ErrorWithFrame(state, "%s", stringMessage);
        } else {
            VM_ErrorWithFrame(state, "%s", kind == kKindArray ? "illegal array use" : "Malformed variable");
        }
    }
    return sp;
}

void NegateEntry(uint8_t type, uint8_t *entry) {
    if (type == VMType_Double)
        VM_StackWrite(entry, -VM_StackRead<double>(entry));
    else if (type == VMType_Float)
        VM_StackWrite(entry, -VM_StackRead<float>(entry));
    else if (type == VMType_Int)
        VM_StackWrite(entry, Wrap(Arith::Sub, 0, VM_StackRead<int32_t>(entry)));
    else if (type == VMType_Int64)
        VM_StackWrite(entry, Wrap(Arith::Sub, int64_t(0), VM_StackRead<int64_t>(entry)));
    else if (type == VMType_Bool) // negated as an int: true becomes -1
        VM_StackWrite(entry, VM_StackReadBool(entry) ? int32_t(-1) : int32_t(0));
}

// The complement of a real: of its truncation to a 64-bit integer.
double ComplementReal(double v) {
    return static_cast<double>(~Real_TruncInt64(v));
}

void ComplementEntry(uint8_t type, uint8_t *entry) {
    if (type == VMType_Double)
        VM_StackWrite(entry, ComplementReal(VM_StackRead<double>(entry)));
    else if (type == VMType_Float) // in 32 bits
        VM_StackWrite(entry, static_cast<float>(~Real_TruncInt32(VM_StackRead<float>(entry))));
    else if (type == VMType_Int)
        VM_StackWrite(entry, ~VM_StackRead<int32_t>(entry));
    else if (type == VMType_Int64)
        VM_StackWrite(entry, ~VM_StackRead<int64_t>(entry));
    else if (type == VMType_Bool)
        VM_StackWrite(entry, VM_StackReadBool(entry) ? int32_t(0) : int32_t(1));
}

} // namespace

uint8_t *DoNeg(VMInstruction in, uint8_t *sp, VMState *state) {
    return RunUnary(
        in, sp, state, "DoNeg :: Execution Engine - Cannot operate on string type",
        [](double v) { return -v; }, NegateEntry);
}

uint8_t *DoNot(VMInstruction in, uint8_t *sp, VMState *state) {
    return RunUnary(in, sp, state, "DoNot :: Execution Engine - Cannot operate on string type",
                    ComplementReal, ComplementEntry);
}

namespace {

bool IsConvertible(uint8_t type) {
    return type <= VMType_Bool || type == VMType_String; // a variable counts by what it holds
}

// One conversion: false for a pair the table does not have (same type, or no such type).
bool Convert(Operand &from, uint8_t to, Result &out) {
    if (from.declared == to || !IsConvertible(from.type))
        return false;
    const uint8_t type = from.type;
    const bool text = type == VMType_String;
    switch (to) {
    case VMType_Double:
        if (type == VMType_Float) // truncated, as it always was
            out = MakeDouble(static_cast<double>(Real_TruncInt64(from.f)));
        else
            out = MakeDouble(text ? TextToReal(from.s) : AsDouble(from));
        return true;
    case VMType_Float:
        out = MakeFloat(static_cast<float>(text ? TextToReal(from.s) : AsDouble(from)));
        return true;
    case VMType_Int:
        if (text)
            out = MakeInt(TextToInt(from.s));
        else if (type == VMType_Int64)
            out = MakeInt(static_cast<int32_t>(from.l)); // the low 32 bits
        else if (type == VMType_Double || type == VMType_Float)
            out = MakeInt(Real_TruncInt32(AsDouble(from)));
        else
            out = MakeInt(from.i);
        return true;
    case VMType_Int64:
        out = MakeInt64(text ? TextToInt64(from.s) : AsInt64(from));
        return true;
    case VMType_Bool:
        if (text)
            out = MakeBool(IsTrueText(from.s));
        else if (type == VMType_Double) // a real held in a variable is true by its magnitude
            out = MakeBool(from.isVariable ? std::fabs(from.d) > 0.5 : from.d > 0.5);
        else if (type == VMType_Float)
            out = MakeBool(from.f > 0.5f);
        else
            out = MakeBool(AsInt64(from) != 0);
        return true;
    case VMType_Variable:
        out = text ? MakeString(TakeText(from)) : MakeDouble(AsDouble(from));
        return true;
    case VMType_String:
        if (text) // a string variable gives its own text
            out = MakeString(TakeText(from));
        else if (type == VMType_Double || type == VMType_Float)
            out = MakeString(RealToText(AsDouble(from)));
        else if (type == VMType_Bool)
            out = MakeString(VM_StrDup(from.i != 0 ? "true" : "false"));
        else
            out = MakeString(IntegerToText(AsInt64(from)));
        return true;
    default:
        return false;
    }
}

} // namespace

uint8_t *DoConv(VMInstruction in, uint8_t *sp, VMState *state) {
    uint8_t from = in.Type1(), to = in.Type2();
    Operand value = ReadOperand(sp, from);
    uint8_t *base = sp + VM_TypeStackSize(from);

    Result result;
    if (value.type == kArrayKind || value.type == kMalformedKind) {
        VM_ErrorWithFrame(state, "Malformed variable");
        result.type = to;
    } else if (!Convert(value, to, result)) {
        VM_ErrorWithFrame(state, "DoConv :: Execution Error");
        result = Result{.type = to};
    }
    Release(value);
    if (to == VMType_Variable) {
        if (result.type == VMType_Variable)
            result.type = VMType_Double; // the zero of a failed conversion
        return PushResult(base, result, true);
    }
    return PushResult(base, result, false);
}
