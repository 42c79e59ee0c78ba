// Names of opcodes and type suffixes, as traces and the disassembler print them.
#include "Files/Code/VM_Format.h"

#include <array>

namespace {

// Every one of the 256 entries starts as "unknown" and only the VMOpcode values are named, so any
// other byte value reads "unknown" without a separate check.
constexpr std::array<const char *, 256> MakeOpcodeNames() {
    std::array<const char *, 256> names{};
    for (auto &name : names)
        name = "unknown";
    names[VMOp_Conv] = "conv";
    names[VMOp_Mul] = "mul";
    names[VMOp_Div] = "div";
    names[VMOp_Rem] = "rem";
    names[VMOp_Mod] = "mod";
    names[VMOp_Add] = "add";
    names[VMOp_Sub] = "sub";
    names[VMOp_And] = "and";
    names[VMOp_Or] = "or";
    names[VMOp_Xor] = "xor";
    names[VMOp_Neg] = "neg";
    names[VMOp_Not] = "not";
    names[VMOp_Shl] = "shl";
    names[VMOp_Shr] = "shr";
    names[VMOp_Slt] = "slt";
    names[VMOp_Sle] = "sle";
    names[VMOp_Seq] = "seq";
    names[VMOp_Sne] = "sne";
    names[VMOp_Sge] = "sge";
    names[VMOp_Sgt] = "sgt";
    names[VMOp_Pop] = "pop";
    names[VMOp_Dup] = "dup";
    names[VMOp_Ret] = "ret";
    names[VMOp_Exit] = "exit";
    names[VMOp_Popz] = "popz";
    names[VMOp_B] = "b";
    names[VMOp_Bt] = "bt";
    names[VMOp_Bf] = "bf";
    names[VMOp_PushEnv] = "pushenv";
    names[VMOp_PopEnv] = "popenv";
    names[VMOp_Push] = "push";
    names[VMOp_Call] = "call";
    names[VMOp_Break] = "break";
    return names;
}

// Built once at compile time, so a lookup is a bounds check and an array read.
constexpr std::array<const char *, 256> kOpcodeNames = MakeOpcodeNames();

} // namespace

// Values past 255 also read "unknown": VM_OpcodeName(187) gives "pushenv", while
// VM_OpcodeName(100) and VM_OpcodeName(300) give "unknown".
const char *VM_OpcodeName(uint32_t opcode) {
    return opcode < kOpcodeNames.size() ? kOpcodeNames[opcode] : "unknown";
}

// The type is compared whole rather than masked to its low 4 bits, so a whole type byte such as
// 0x52 prints no suffix; only 0 to 6 and 15, the push-only short constant, print one.
const char *VM_TypeSuffix(uint32_t type) {
    switch (type) {
    case VMType_Double:
        return ".d";
    case VMType_Float:
        return ".f";
    case VMType_Int:
        return ".i";
    case VMType_Int64:
        return ".l";
    case VMType_Bool:
        return ".b";
    case VMType_Variable:
        return ".v";
    case VMType_String:
        return ".s";
    case VMType_ShortConst:
        return ".e";
    default:
        return "";
    }
}
