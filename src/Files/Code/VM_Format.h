// The bytecode: instruction words, data types, opcodes, variable words, function ids, break words.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "bytecode words are little-endian");

// Data types of the value stack (the 4-bit type fields of an instruction).
enum VMType : uint8_t {
    VMType_Double = 0,
    VMType_Float = 1,
    VMType_Int = 2,
    VMType_Int64 = 3,
    VMType_Bool = 4,
    VMType_Variable = 5,
    VMType_String = 6,
    VMType_ShortConst = 15, // push only: the sign-extended operand, pushed as an int
};

// Opcodes (bits 24-31). Any other value runs as nothing; grep VM_OpcodeName if you add one.
enum VMOpcode : uint8_t {
    VMOp_Conv = 3,
    VMOp_Mul = 4,
    VMOp_Div = 5,
    VMOp_Rem = 6, // the source operator div
    VMOp_Mod = 7,
    VMOp_Add = 8,
    VMOp_Sub = 9,
    VMOp_And = 10,
    VMOp_Or = 11,
    VMOp_Xor = 12,
    VMOp_Neg = 13,
    VMOp_Not = 14,
    VMOp_Shl = 15,
    VMOp_Shr = 16,
    VMOp_Slt = 17,
    VMOp_Sle = 18,
    VMOp_Seq = 19,
    VMOp_Sne = 20,
    VMOp_Sge = 21,
    VMOp_Sgt = 22,
    VMOp_Pop = 65,
    VMOp_Dup = 130,
    VMOp_Ret = 157,
    VMOp_Exit = 158,
    VMOp_Popz = 159,
    VMOp_B = 183,
    VMOp_Bt = 184,
    VMOp_Bf = 185,
    VMOp_PushEnv = 187,
    VMOp_PopEnv = 188,
    VMOp_Push = 192,
    VMOp_Call = 218,
    VMOp_Break = 255,
};

constexpr uint8_t VMOp_ImmediateBit = 0x40; // an immediate of VM_TypeSize(type 1) bytes follows
constexpr uint8_t VMOp_BranchBit = 0x20;    // without the immediate bit: bits 0-23 are a word offset

// Immediate size of a type in the bytecode: 8, 4 or 0 (only the low 4 bits count).
constexpr uint32_t VM_TypeSize(uint32_t type) {
    switch (type & 0xF) {
    case VMType_Double:
    case VMType_Int64:
        return 8;
    case VMType_Float:
    case VMType_Int:
    case VMType_Bool:
    case VMType_Variable:
    case VMType_String:
        return 4;
    default:
        return 0;
    }
}

// The type of the entry a two-operand instruction leaves, from its operand types (type 1 the
// right operand, type 2 the left): a bool for comparisons, a variable when either operand is
// one, a string beside a string operand (a join or repeat; a refused pair leaves an empty text),
// a bool for two bools, else double over int64 over int. The handlers push exactly this type
// and the code generator takes it as the operator's result, so the two cannot disagree.
constexpr uint8_t VM_BinaryResultType(uint32_t opcode, uint32_t typeRight, uint32_t typeLeft) {
    typeRight &= 0xF;
    typeLeft &= 0xF;
    if (opcode >= VMOp_Slt && opcode <= VMOp_Sgt)
        return VMType_Bool;
    if (typeLeft == VMType_Variable || typeRight == VMType_Variable)
        return VMType_Variable;
    if (typeLeft == VMType_String || typeRight == VMType_String)
        return VMType_String;
    if (typeLeft == VMType_Bool && typeRight == VMType_Bool)
        return VMType_Bool;
    if (typeLeft == VMType_Double || typeRight == VMType_Double)
        return VMType_Double;
    if (typeLeft == VMType_Int64 || typeRight == VMType_Int64)
        return VMType_Int64;
    return VMType_Int;
}

const char *VM_OpcodeName(uint32_t opcode); // "unknown" for a value not in the table
const char *VM_TypeSuffix(uint32_t type);   // ".d" ... ".e", or "" for a type without a suffix

// One 32-bit instruction word.
struct VMInstruction {
    uint32_t word;

    constexpr uint8_t Opcode() const { return static_cast<uint8_t>(word >> 24); }
    constexpr uint8_t TypeByte() const { return static_cast<uint8_t>(word >> 16); }
    constexpr uint8_t Type1() const { return (word >> 16) & 0xF; } // top entry; conv source
    constexpr uint8_t Type2() const { return (word >> 20) & 0xF; } // entry below; conv destination
    constexpr uint16_t OperandBits() const { return static_cast<uint16_t>(word); }
    constexpr int32_t Operand() const { return static_cast<int16_t>(word); }          // sign-extended
    constexpr int32_t Offset() const { return static_cast<int32_t>(word << 8) >> 8; } // in words
    constexpr bool HasImmediate() const { return (Opcode() & VMOp_ImmediateBit) != 0; }
    constexpr uint32_t ImmediateSize() const { return HasImmediate() ? VM_TypeSize(Type1()) : 0; }
    constexpr bool IsBranch() const { return !HasImmediate() && (Opcode() & VMOp_BranchBit) != 0; }
    // Destination of a branch at byte position pos.
    constexpr int64_t BranchTarget(int64_t pos) const { return pos + 4 * int64_t(Offset()); }

    static constexpr VMInstruction Make(uint8_t opcode, uint8_t type1 = 0, uint8_t type2 = 0,
                                        uint16_t operand = 0) {
        return {uint32_t(opcode) << 24 | uint32_t(type2 & 0xF) << 20 | uint32_t(type1 & 0xF) << 16 | operand};
    }
    static constexpr VMInstruction Branch(uint8_t opcode, int32_t offset, uint8_t typeByte = 0) {
        return {uint32_t(opcode) << 24 | uint32_t(typeByte) << 16 | (uint32_t(offset) & 0xFFFFFF)};
    }
    // A branch word with its offset replaced (the code generator's label fix-ups).
    constexpr VMInstruction WithOffset(int32_t offset) const {
        return {(word & 0xFF000000) | (uint32_t(offset) & 0xFFFFFF)};
    }
};

// Word offsets that fit in a branch (signed 24 bits).
constexpr int32_t VM_MaxBranchOffset = 0x7FFFFF;
constexpr int32_t VM_MinBranchOffset = -0x800000;

// The variable word: the immediate of push.v and of pop.
struct VMVariableWord {
    uint32_t word;

    static constexpr uint32_t IdMask = 0x1FFFFFFF;
    static constexpr uint32_t TargetInOperand = 1u << 29; // else the target is popped as an int
    static constexpr uint32_t InstanceTarget = 1u << 30;  // 100000 is added to the operand
    static constexpr uint32_t NoIndex = 1u << 31;         // else the index is popped (above the target)

    constexpr int32_t Id() const { return static_cast<int32_t>(word & IdMask); }
    constexpr bool HasTargetOperand() const { return (word & TargetInOperand) != 0; }
    constexpr bool HasIndex() const { return (word & NoIndex) == 0; }
    // The target named by the instruction's operand (only when HasTargetOperand()).
    constexpr int32_t OperandTarget(VMInstruction instruction) const {
        return instruction.Operand() + ((word & InstanceTarget) != 0 ? 100000 : 0);
    }
};

// Variable targets in instructions and code.
enum VMTarget : int32_t {
    VMTarget_Self = -1,
    VMTarget_Other = -2,
    VMTarget_All = -3,
    VMTarget_Noone = -4,
    VMTarget_Global = -5,
    VMTarget_Unqualified = -6, // the running instance, or the globals for a globalvar name
    VMTarget_Local = -7,
    VMTarget_FirstInstanceId = 100000,
};

// Function ids (the immediate of call): builtins, then scripts, then extension functions.
constexpr int32_t VM_ScriptIdBase = 100000;
constexpr int32_t VM_ExtensionIdBase = 500000;

enum class VMFunctionKind { Builtin, Script, Extension };

struct VMFunctionRef {
    VMFunctionKind kind;
    int32_t index; // builtin index, script index or extension function id
};

constexpr VMFunctionRef VM_DecodeFunctionId(int32_t id) {
    if (id >= VM_ExtensionIdBase)
        return {VMFunctionKind::Extension, id - VM_ExtensionIdBase};
    if (id >= VM_ScriptIdBase)
        return {VMFunctionKind::Script, id - VM_ScriptIdBase};
    return {VMFunctionKind::Builtin, id};
}

// Break words and the sub-operations of break.
constexpr uint32_t VM_BreakpointWord = 0xFFFF0000;   // written by the debugger over an instruction
constexpr uint32_t VM_BreakRequestWord = 0xFF0F0000; // formed by the interpreter for a step break
constexpr uint16_t VM_BreakDebugger = 0;
constexpr uint16_t VM_BreakArrayIndexCheck = 0xFFFF;
constexpr uint32_t VM_WithBreakOutWord = 0xBCF00000; // popenv leaving a with early

// Packed array index: row * 32000 + column.
constexpr int32_t VM_ArrayRowStride = 32000;

// The array-index check of break 0xFFFF: null when the index is accepted, else the message.
constexpr const char *VM_CheckArrayIndex(int32_t index) {
    if (index < 0)
        return "Array index must be +'ve";
    if (index >= VM_ArrayRowStride)
        return "Array index must be < 32000";
    return nullptr;
}

// Little-endian reads of code bytes (code from the asset file need not be aligned).
template <typename T> inline T VM_ReadCode(const uint8_t *p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
inline uint32_t VM_ReadWord(const uint8_t *p) {
    return VM_ReadCode<uint32_t>(p);
}
