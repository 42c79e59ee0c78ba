// The bytecode disassembler: position, raw bytes, mnemonic with type suffixes, operand.
#include "Files/Code/VM_Disassemble.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_String.h"
#include "Files/Variable/Variable_BuiltinTable.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The byte column starts after 11 characters (eight hex digits and " : "). A word with an 8-byte
// immediate adds 12 bytes, or 24 hex digits, so the line reaches 35 characters and still fits
// before the mnemonic at 36.
constexpr size_t kMnemonicColumn = 36;
constexpr size_t kOperandColumn = 46;

// Each piece is formatted through a 512-byte buffer, so longer output is cut there; string
// immediates are appended directly and are not cut.
void Append(std::string &line, const char *format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    line += text;
}

// Stays null until VM_SetVariableNames installs a lookup; VariableName falls back to the built-in
// table meanwhile.
VMVariableNameLookup g_variableName = nullptr;

// The name a call prints for a builtin id, or null for an id the table does not hold.
const char *BuiltinName(int32_t id) {
    return id >= 0 && id < FunctionTable.count ? FunctionTable.entries[id].name : nullptr;
}

const char *VariableName(int32_t id) {
    if (g_variableName != nullptr)
        return g_variableName(id);
    // Ids of 100000 and above get a fixed placeholder instead of a table lookup.
    return id < 100000 ? Variable_GetBuiltinName(id) : "<unknown variable>";
}

// Only pads: a line already past the column gets no space and runs on.
void PadTo(std::string &line, size_t column) {
    if (line.size() < column)
        line.append(column - line.size(), ' ');
}

void AppendImmediate(std::string &line, VMInstruction in, const uint8_t *imm) {
    switch (in.Type1()) {
    case VMType_Double:
        Append(line, "%f", VM_ReadCode<double>(imm));
        break;
    case VMType_Float:
        Append(line, "%f", double(VM_ReadCode<float>(imm)));
        break;
    case VMType_Int: {
        auto value = static_cast<int32_t>(VM_ReadWord(imm));
        // Only a call's int immediate is looked up as a builtin; an id the table lacks, or any
        // other int, prints as a number.
        const char *name = in.Opcode() == VMOp_Call ? BuiltinName(value) : nullptr;
        if (name != nullptr)
            Append(line, "%s", name);
        else
            Append(line, "%d", value);
        break;
    }
    case VMType_Int64:
        Append(line, "%lld", static_cast<long long>(VM_ReadCode<int64_t>(imm)));
        break;
    case VMType_Bool:
        line += (imm[0] != 0) ? "true" : "false";
        break;
    case VMType_Variable:
        // Only the id is shown; the word's target and index flags are not printed.
        Append(line, "$%s$", VariableName(VMVariableWord{VM_ReadWord(imm)}.Id()));
        break;
    case VMType_String: {
        uint32_t index = VM_ReadWord(imm);
        if (const char *text = VM_GetString(index)) {
            line += '"';
            line += text;
            line += '"';
        } else {
            Append(line, "<string %u>", index); // an index past the table
        }
        break;
    }
    case VMType_ShortConst:
        // A short constant lives in the word's operand bits, not in the immediate.
        Append(line, "%d", in.Operand());
        break;
    default:
        break;
    }
}

} // namespace

uint32_t VM_Disassemble(const uint8_t *code, uint32_t size, uint32_t pos, tagIConsole *console) {
    // Fewer than 4 bytes left prints nothing and returns size, which ends the block loop.
    if (pos >= size || size - pos < 4)
        return size;
    VMInstruction in{VM_ReadWord(code + pos)};
    uint32_t immediateSize = in.ImmediateSize();
    // The earlier check guarantees size - pos >= 4, so this subtraction cannot wrap; a cut-off
    // immediate prints the bytes that exist and no operand.
    bool complete = size - pos - 4 >= immediateSize;
    uint32_t length = complete ? 4 + immediateSize : size - pos;

    std::string line;
    Append(line, "%08x : ", pos);
    for (uint32_t i = 0; i < length; ++i)
        Append(line, "%02x", code[pos + i]);
    PadTo(line, kMnemonicColumn);

    uint8_t opcode = in.Opcode();
    line += VM_OpcodeName(opcode);
    // Bit 7 set and bit 5 clear gives one type suffix, both clear gives two, and bit 5 set gives
    // none.
    if ((opcode & 0xA0) == 0x80) {
        line += VM_TypeSuffix(in.Type1());
    } else if ((opcode & 0xA0) == 0) {
        line += VM_TypeSuffix(in.Type1());
        line += VM_TypeSuffix(in.Type2());
    }
    PadTo(line, kOperandColumn);

    if (in.HasImmediate()) {
        if (complete)
            AppendImmediate(line, in, code + pos + 4);
    } else if (in.IsBranch()) {
        Append(line, "0x%08x", static_cast<uint32_t>(in.BranchTarget(pos)));
    }
    line += '\n';
    // The line goes in as an argument, so a '%' inside a string immediate is printed as it is.
    console->Output("%s", line.c_str());
    return pos + length;
}

void VM_SetVariableNames(VMVariableNameLookup lookup) {
    g_variableName = lookup;
}

void VM_DisassembleBlock(const VMBuffer *code, tagIConsole *console) {
    if (code == nullptr)
        return;
    // Each call returns at least pos + 4, or size, so the loop always ends.
    for (uint32_t pos = 0; pos < code->Size();)
        pos = VM_Disassemble(code->Data(), code->Size(), pos, console);
}
