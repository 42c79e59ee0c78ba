// The types on the value stack at a point of the code, found by following the code's paths from
// its start, and the release of a stopped level's entries by them.
#include "Files/Code/VM_Unwind.h"

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Stack.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

using Types = std::vector<uint8_t>; // bottom first

bool IsBinary(uint8_t opcode) {
    return opcode >= VMOp_Mul && opcode <= VMOp_Sgt && opcode != VMOp_Neg && opcode != VMOp_Not;
}

bool Pop(Types &types, size_t count) {
    if (types.size() < count)
        return false;
    types.erase(types.end() - static_cast<std::ptrdiff_t>(count), types.end());
    return true;
}

bool PopType(Types &types, uint8_t type) {
    if (types.empty() || types.back() != type)
        return false;
    types.pop_back();
    return true;
}

size_t AddressEntries(VMVariableWord vw) {
    return (vw.HasIndex() ? 1 : 0) + (vw.HasTargetOperand() ? 0 : 1);
}

// The instruction's effect on the types; false where the code does not match what it asks.
bool Apply(VMInstruction in, const uint8_t *immediate, Types &types) {
    const uint8_t opcode = in.Opcode(), t1 = in.Type1(), t2 = in.Type2();
    if (IsBinary(opcode)) {
        if (!PopType(types, t1) || !PopType(types, t2))
            return false;
        types.push_back(VM_BinaryResultType(opcode, t1, t2));
        return true;
    }
    switch (opcode) {
    case VMOp_Conv:
        if (!PopType(types, t1))
            return false;
        types.push_back(t2);
        return true;
    case VMOp_Neg:
    case VMOp_Not:
        return !types.empty() && types.back() == t1;
    case VMOp_Pop: {
        const VMVariableWord vw{VM_ReadWord(immediate)};
        return VM_TypeStackSize(t2) != 0 && Pop(types, 1 + AddressEntries(vw));
    }
    case VMOp_Push:
        if (t1 == VMType_Variable) {
            if (!Pop(types, AddressEntries(VMVariableWord{VM_ReadWord(immediate)})))
                return false;
            types.push_back(VMType_Variable);
        } else if (t1 == VMType_ShortConst) {
            types.push_back(VMType_Int);
        } else if (VM_TypeStackSize(t1) != 0) {
            types.push_back(t1);
        }
        return true;
    case VMOp_Dup: {
        const size_t copies = size_t(in.OperandBits()) + 1;
        if (VM_TypeStackSize(t1) == 0)
            return true;
        if (t1 == VMType_Variable || t1 == VMType_String) {
            if (types.empty() || types.back() != t1)
                return false;
            types.insert(types.end(), copies, t1);
            return true;
        }
        if (types.size() < copies)
            return false;
        types.insert(types.end(), types.end() - long(copies), types.end());
        return true;
    }
    case VMOp_Popz:
        return PopType(types, t1);
    case VMOp_Call:
        if (!Pop(types, in.OperandBits()))
            return false;
        types.push_back(VMType_Variable);
        return true;
    case VMOp_Bt:
    case VMOp_Bf:
    case VMOp_PushEnv:
        return Pop(types, 1);
    default: // ret and exit end the path; b, popenv, break and unknown words leave the types
        return true;
    }
}

// The types before every instruction the code can reach, and where each instruction ends.
class CodeTypes {
public:
    CodeTypes(const uint8_t *code, uint32_t size) : m_code(code), m_size(size), m_before(size / 4 + 1) {
        m_consistent = Walk();
    }

    // Before the instruction at pc.
    const Types *Before(uint32_t pc) const {
        return m_consistent && pc % 4 == 0 && pc / 4 < m_before.size() && m_before[pc / 4]
                   ? &*m_before[pc / 4]
                   : nullptr;
    }
    // Before and after the instruction that ends at pc.
    bool Around(uint32_t pc, Types &before, Types &after) const {
        auto found = m_startOf.find(pc);
        if (found == m_startOf.end() || Before(found->second) == nullptr)
            return false;
        const uint32_t start = found->second;
        before = *Before(start);
        after = before;
        return Apply(VMInstruction{VM_ReadWord(m_code + start)}, m_code + start + 4, after);
    }

private:
    bool Reach(uint32_t pc, const Types &types, std::vector<uint32_t> &work) {
        if (pc > m_size || pc % 4 != 0)
            return false;
        std::optional<Types> &slot = m_before[pc / 4];
        if (slot)
            return *slot == types; // every path must bring the same types
        slot = types;
        work.push_back(pc);
        return true;
    }

    bool Walk() {
        std::vector<uint32_t> work;
        Reach(0, {}, work);
        while (!work.empty()) {
            const uint32_t pc = work.back();
            work.pop_back();
            if (pc + 4 > m_size)
                continue; // the end of the code
            const VMInstruction in{VM_ReadWord(m_code + pc)};
            const uint32_t end = pc + 4 + in.ImmediateSize();
            if (end > m_size)
                return false;
            m_startOf.emplace(end, pc);
            Types types = *m_before[pc / 4];
            if (!Apply(in, m_code + pc + 4, types))
                return false;
            const uint8_t opcode = in.Opcode();
            if (opcode == VMOp_Ret || opcode == VMOp_Exit)
                continue;
            // The break-out form of popenv leaves the with without branching.
            const bool breakOut = in.word == VM_WithBreakOutWord;
            if (in.IsBranch() && !breakOut) {
                const int64_t target = in.BranchTarget(pc);
                if (target < 0 || !Reach(uint32_t(target), types, work))
                    return false;
                if (opcode == VMOp_B)
                    continue;
            }
            if (!Reach(end, types, work))
                return false;
        }
        return true;
    }

    const uint8_t *m_code;
    uint32_t m_size;
    std::vector<std::optional<Types>> m_before; // by word
    std::unordered_map<uint32_t, uint32_t> m_startOf;
    bool m_consistent = false;
};

uint64_t Bytes(const Types &types) {
    uint64_t total = 0;
    for (uint8_t type : types)
        total += VM_TypeStackSize(type);
    return total;
}

void Release(const Types &types, uint8_t *entry) {
    for (auto type = types.rbegin(); type != types.rend(); ++type) {
        if (*type == VMType_String) {
            MemoryManager::Free(VM_StackRead<char *>(entry));
        } else if (*type == VMType_Variable) {
            auto value = VM_StackRead<ScriptValue>(entry);
            ScriptValue_Free(&value);
        }
        entry += VM_TypeStackSize(*type);
    }
}

} // namespace

void VM_ReleaseStoppedEntries(const uint8_t *code, uint32_t codeSize, VMStopKind kind, uint32_t pc,
                              uint8_t *from, const uint8_t *to) {
    if (code == nullptr || from >= to || kind == VMStopKind::None)
        return;
    const CodeTypes types(code, codeSize);
    Types before, after;
    const bool around = types.Around(pc, before, after);
    // The layouts the level can have, most likely first. A failed operator leaves an entry of
    // its result's type; other failures leave their operands; an overflow at the top of the
    // loop stops before the instruction at the pc. A caller's call has not pushed its result.
    std::vector<Types> candidates;
    switch (kind) {
    case VMStopKind::Error:
        if (around)
            candidates = {after, before};
        break;
    case VMStopKind::Overflow:
        if (const Types *at = types.Before(pc))
            candidates.push_back(*at);
        if (around)
            candidates.push_back(before);
        break;
    case VMStopKind::Call:
        if (around && !after.empty())
            candidates.push_back(Types(after.begin(), after.end() - 1));
        break;
    default:
        break;
    }
    for (const Types &layout : candidates) {
        if (Bytes(layout) == uint64_t(to - from)) {
            Release(layout, from);
            return;
        }
    }
}

bool VM_StackTypesAt(const uint8_t *code, uint32_t codeSize, uint32_t pc, std::vector<uint8_t> &types) {
    if (code == nullptr)
        return false;
    const CodeTypes walk(code, codeSize);
    const Types *at = walk.Before(pc);
    if (at == nullptr)
        return false;
    types = *at;
    return true;
}
