// The code chunk writer: our compiler's bytecode turned back into the file's chained form.
#include "assetfile/Code.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_String.h"
#include "Files/Variable/Variable_Main.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace assetfile {

namespace {

// Uses are appended as entries and instructions are scanned forward, so they lie in increasing
// payload order.
struct Chain {
    std::string name;
    std::vector<size_t> uses; // positions of the instructions in the CODE payload
};

// The first use of a name appends its chain. The returned reference is valid only until the next
// append.
Chain &ChainOf(std::vector<Chain> &chains, std::map<std::string, size_t> &byName, const std::string &name) {
    auto [found, added] = byName.emplace(name, chains.size());
    if (added)
        chains.push_back({name, {}});
    return chains[found->second];
}

// Each use's operand becomes the distance to the next use, and 0 for the last. For example, uses
// at 100, 140 and 180 get 40, 40 and 0. For variables only the id bits change.
void WriteLinks(CAssetFile &file, CChunkWriter &code, const char *tag, const std::vector<Chain> &chains,
                std::vector<uint8_t> &payload, bool variable) {
    CChunkWriter &links = file.Chunk(tag);
    for (size_t c = 0; c < chains.size(); ++c) {
        const Chain &chain = chains[c];
        for (size_t i = 0; i < chain.uses.size(); ++i) {
            const int64_t distance =
                i + 1 < chain.uses.size() ? int64_t(chain.uses[i + 1]) - int64_t(chain.uses[i]) : 0;
            uint8_t *operand = payload.data() + chain.uses[i] + 4;
            uint32_t word;
            std::memcpy(&word, operand, 4);
            word = variable ? (word & ~VMVariableWord::IdMask) | (uint32_t(distance) & VMVariableWord::IdMask)
                            : uint32_t(distance);
            std::memcpy(operand, &word, 4);
        }
        const std::string label = std::string(tag) + ".use." + std::to_string(c);
        // The label names the first use. Each links record holds the name, the use count and a
        // reference to that first use.
        code.At(chain.uses.front()).Label(label);
        links.Str(chain.name).U32(uint32_t(chain.uses.size())).Ref(label);
    }
}

} // namespace

void WriteCode(CAssetFile &file, const std::vector<CodeFields> &entries) {
    // The payload is laid out here first, so that the uses' distances are known.
    std::vector<uint8_t> payload(4 + 4 * entries.size());
    std::vector<size_t> starts;
    std::vector<Chain> variables, functions;
    std::map<std::string, size_t> variableIndex, functionIndex;
    for (const CodeFields &entry : entries) {
        starts.push_back(payload.size());
        payload.resize(payload.size() + 8); // name and size, written below
        const size_t at = payload.size();
        payload.insert(payload.end(), entry.bytecode.begin(), entry.bytecode.end());
        // pc advances by 4 plus the immediate size and stops once fewer than 4 bytes remain.
        for (size_t pc = 0; pc + 4 <= entry.bytecode.size();) {
            const VMInstruction in{VM_ReadWord(entry.bytecode.data() + pc)};
            uint8_t *operand = payload.data() + at + pc + 4;
            // An instruction whose operand word would run past the end is read with value 0.
            const uint32_t value = pc + 8 <= entry.bytecode.size() ? VM_ReadWord(operand) : 0;
            if ((in.Opcode() == VMOp_Push && in.Type1() == VMType_Variable) || in.Opcode() == VMOp_Pop) {
                ChainOf(variables, variableIndex, Variable_GetName(VMVariableWord{value}.Id()))
                    .uses.push_back(at + pc);
            } else if (in.Opcode() == VMOp_Call) {
                // Any call id outside the builtin table throws.
                if (int32_t(value) < 0 || int32_t(value) >= FunctionTable.count)
                    throw std::logic_error("assetfile: only calls of builtins are written");
                ChainOf(functions, functionIndex, FunctionTable.entries[value].name).uses.push_back(at + pc);
            } else if (in.Opcode() == VMOp_Push && in.Type1() == VMType_String) {
                // A string push's operand is replaced by its string-table index; a null text is
                // stored as "".
                const char *text = VM_GetString(value);
                const uint32_t index = file.String(text != nullptr ? text : "");
                std::memcpy(operand, &index, 4);
            }
            pc += 4 + in.ImmediateSize();
        }
    }
    CChunkWriter &code = file.Chunk("CODE");
    code.Bytes(payload.data(), payload.size()); // placeholder for the positions; rewritten below
    // VARI and then FUNC are appended after CODE, and both change operands in payload.
    WriteLinks(file, code, "VARI", variables, payload, true);
    WriteLinks(file, code, "FUNC", functions, payload, false);
    // The list and the entries' names and sizes, then the chained bytecode.
    std::vector<std::string> labels;
    for (size_t i = 0; i < entries.size(); ++i)
        labels.push_back("code.entry." + std::to_string(i));
    // Overwrites the count and offset placeholders at the front.
    code.At(0).List(labels);
    for (size_t i = 0; i < entries.size(); ++i) {
        code.At(starts[i]).Label(labels[i]).Str(entries[i].name).U32(uint32_t(entries[i].bytecode.size()));
        // Copied again from payload, which now holds the chain distances.
        code.Bytes(payload.data() + starts[i] + 8, entries[i].bytecode.size());
    }
}

} // namespace assetfile
