// The operator pairs that programs run most, computed without the general operand reading: each
// operand an int, a double or a variable holding a real. The handlers and the instruction loop's
// inline path both go through VM_FastBinary, so the two cannot differ; every other pair, and
// every pair that would fail (a zero divisor), is left to the handlers' general path.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Operator.h"
#include "Files/Code/VM_Stack.h"
#include "Platform/RealConvert.h"

#include <cmath>
#include <cstdint>

// A comparison's outcome from the ordering of its operands (below 0 less, 0 equal, above 0
// greater), within g_MathEpsilon.
[[gnu::always_inline]] inline bool VM_Compare(uint8_t opcode, double d) {
    const double e = g_MathEpsilon;
    switch (opcode) {
    case VMOp_Slt:
        return d < -e;
    case VMOp_Sle:
        return d <= e;
    case VMOp_Seq:
        // An epsilon of 0 means exact comparison: without the d == 0 test nothing would equal itself.
        return (d > -e && d < e) || d == 0;
    case VMOp_Sne:
        return d < -e || d > e;
    case VMOp_Sge:
        return d >= -e;
    case VMOp_Sgt:
        return d > e;
    default:
        return false;
    }
}

// Below this every whole number is exactly a double (2^53).
constexpr double VM_ExactWhole = 9007199254740992.0;

// fmod is exact; for whole numbers that a double holds exactly, the integer remainder is the
// same value (a zero keeps the sign of the dividend) without the C library's long division.
inline double VM_RealRemainder(double a, double b) {
    if (std::fabs(a) < VM_ExactWhole && std::fabs(b) < VM_ExactWhole) {
        const int64_t wholeA = Real_TruncInt64(a), wholeB = Real_TruncInt64(b);
        if (static_cast<double>(wholeA) == a && static_cast<double>(wholeB) == b && wholeB != 0) {
            const int64_t r = wholeA % wholeB;
            return r != 0 ? static_cast<double>(r) : std::copysign(0.0, a);
        }
    }
    return std::fmod(a, b);
}

// VM_RealRemainder by a divisor known to be a whole number below 2^53 other than 0.
[[gnu::always_inline]] inline double VM_RealRemainderByWhole(double a, double b) {
    if (std::fabs(a) < VM_ExactWhole) {
        const int64_t wholeA = Real_TruncInt64(a);
        if (static_cast<double>(wholeA) == a) {
            const int64_t r = wholeA % static_cast<int64_t>(b);
            return r != 0 ? static_cast<double>(r) : std::copysign(0.0, a);
        }
    }
    return std::fmod(a, b);
}

// Below this a real divisor counts as zero.
constexpr double VM_DivideEpsilon = 1e-10;

// An int, a double or a variable holding a real, as a double (and an int's own value).
[[gnu::always_inline]] inline bool VM_ReadFastNumber(const uint8_t *entry, uint8_t type, double &d,
                                                     int32_t &i) {
    switch (type) {
    case VMType_Int:
        i = VM_StackRead<int32_t>(entry);
        d = i;
        return true;
    case VMType_Double:
        d = VM_StackRead<double>(entry);
        return true;
    case VMType_Variable: {
        const auto *value = reinterpret_cast<const ScriptValue *>(entry);
        if (ScriptValue_Kind(*value) != kKindReal)
            return false;
        d = value->real;
        return true;
    }
    default:
        return false;
    }
}

// One operator on one pair of operand types, both known when compiled, so that every switch on
// them folds away; the opcode too unless it is 0 (then `opcode` says which).
template <uint8_t Opcode, uint8_t typeRight, uint8_t typeLeft>
[[gnu::always_inline]] inline bool VM_FastBinaryTyped(uint8_t runOpcode, uint8_t *&sp) {
    double left, right;
    int32_t leftInt = 0, rightInt = 0;
    constexpr uint32_t sizeRight = VM_TypeStackSize(typeRight);
    if (!VM_ReadFastNumber(sp, typeRight, right, rightInt) ||
        !VM_ReadFastNumber(sp + sizeRight, typeLeft, left, leftInt))
        return false;
    constexpr bool ints = typeLeft == VMType_Int && typeRight == VMType_Int;
    const uint8_t opcode = Opcode != 0 ? Opcode : runOpcode;
    // Two ints wrap in 32 bits; their quotient and remainder are taken in 64 (the smallest int
    // over -1 wraps back to itself as it does in 32).
    const auto l = static_cast<uint32_t>(leftInt), r = static_cast<uint32_t>(rightInt);
    double d = 0;
    int32_t n = 0;
    switch (opcode) {
    case VMOp_Add:
        ints ? void(n = static_cast<int32_t>(l + r)) : void(d = left + right);
        break;
    case VMOp_Sub:
        ints ? void(n = static_cast<int32_t>(l - r)) : void(d = left - right);
        break;
    case VMOp_Mul:
        ints ? void(n = static_cast<int32_t>(l * r)) : void(d = left * right);
        break;
    case VMOp_Div:
    case VMOp_Mod:
        if (ints) {
            if (rightInt == 0)
                return false;
            const int64_t a = leftInt, b = rightInt;
            n = static_cast<int32_t>(b == -1              ? (opcode == VMOp_Div ? -a : 0)
                                     : opcode == VMOp_Div ? a / b
                                                          : a % b);
        } else {
            if (std::fabs(right) < VM_DivideEpsilon)
                return false;
            d = opcode == VMOp_Div ? left / right : VM_RealRemainder(left, right);
        }
        break;
    case VMOp_Slt:
    case VMOp_Sle:
    case VMOp_Seq:
    case VMOp_Sne:
    case VMOp_Sge:
    case VMOp_Sgt:
        // Integer pairs compare exactly (a wrapped 32-bit difference would misorder distant values).
        n = VM_Compare(opcode, !ints                ? left - right
                               : leftInt < rightInt ? -1.0
                               : leftInt > rightInt ? 1.0
                                                    : 0.0);
        break;
    default:
        return false;
    }
    uint8_t *base = sp + sizeRight + VM_TypeStackSize(typeLeft);
    switch (VM_BinaryResultType(opcode, typeRight, typeLeft)) {
    case VMType_Variable: {
        sp = base - VM_VariableEntrySize;
        auto *value = reinterpret_cast<ScriptValue *>(sp);
        value->kind = kKindReal;
        value->string = nullptr;
        value->real = d;
        return true;
    }
    case VMType_Double:
        sp = base - VM_StackSlot;
        VM_StackWrite(sp, d);
        return true;
    default: // int, and a comparison's bool
        sp = base - VM_StackSlot;
        VM_StackWrite(sp, uint64_t(0)); // no stale bytes beside a 4-byte value
        VM_StackWrite(sp, n);
        return true;
    }
}

// add, sub, mul, div, mod and slt ... sgt of a fast pair (each operand an int, a double or a
// variable holding a real): replaces both operands (the right one on top, the frame known to
// hold both) with the result, of the type the shared result-type rule gives. False, with
// nothing done, for any other instruction or pair. Opcode: the instruction's, when the caller
// knows it (0: read from the word; comparisons always read it).
template <uint8_t Opcode = 0>
[[gnu::always_inline]] inline bool VM_FastBinary(VMInstruction in, uint8_t *&sp) {
    constexpr uint8_t D = VMType_Double, I = VMType_Int, V = VMType_Variable;
    const uint8_t opcode = in.Opcode();
    // The pair as one byte: the left operand's type above the right one's.
    switch ((in.word >> 16) & 0xFF) {
    case V << 4 | V:
        return VM_FastBinaryTyped<Opcode, V, V>(opcode, sp);
    case V << 4 | I:
        return VM_FastBinaryTyped<Opcode, I, V>(opcode, sp);
    case I << 4 | V:
        return VM_FastBinaryTyped<Opcode, V, I>(opcode, sp);
    case V << 4 | D:
        return VM_FastBinaryTyped<Opcode, D, V>(opcode, sp);
    case D << 4 | V:
        return VM_FastBinaryTyped<Opcode, V, D>(opcode, sp);
    case I << 4 | I:
        return VM_FastBinaryTyped<Opcode, I, I>(opcode, sp);
    case I << 4 | D:
        return VM_FastBinaryTyped<Opcode, D, I>(opcode, sp);
    case D << 4 | I:
        return VM_FastBinaryTyped<Opcode, I, D>(opcode, sp);
    case D << 4 | D:
        return VM_FastBinaryTyped<Opcode, D, D>(opcode, sp);
    default:
        return false;
    }
}
