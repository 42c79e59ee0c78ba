// The load-time bytecode check. It asks for what the interpreter takes as given: known opcodes
// with the type bytes their handlers read, immediates inside the code, branches onto instruction
// starts, entries of the right types under every operand, and builtin calls with a count their
// table entry accepts. Every path reaching an instruction must bring the same types. A with's
// environment counts as an entry of its own from its pushenv to the popenv that ends it, so that
// every with is left before it is entered again and nothing reaches under it.
#include "Files/Code/VM_Verify.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Stack.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Types = std::vector<uint8_t>; // bottom first

// Decided here: a run may not keep more than this many entries on its stack at one point; a
// real program holds a few dozen, and the walk keeps a copy of the types per instruction.
constexpr size_t kMaxEntries = 4096;

// Not a value type: the mark of an open with environment.
constexpr uint8_t kEnvironment = 0xFF;
constexpr uint8_t kBreakOutType = 0xF0; // popenv leaving its with early: no branch

bool IsBreakOut(VMInstruction in) {
    return in.Opcode() == VMOp_PopEnv && in.TypeByte() == kBreakOutType;
}

bool IsStackType(uint8_t type) {
    return VM_TypeStackSize(type) != 0;
}

bool IsBinary(uint8_t opcode) {
    return opcode >= VMOp_Mul && opcode <= VMOp_Sgt && opcode != VMOp_Neg && opcode != VMOp_Not;
}

// An entry read as a plain 8-byte number (a target, an index, a count, a condition).
bool IsScalar(uint8_t type) {
    return IsStackType(type) && type != VMType_Variable && type != VMType_String;
}

class Verifier {
public:
    Verifier(const uint8_t *code, uint32_t size) : m_code(code), m_size(size), m_before(size / 4 + 1) {}

    bool Run(std::string &error) {
        if (m_size % 4 != 0)
            return Fail(m_size - m_size % 4, "the code's length is not a whole number of words", error);
        std::vector<uint32_t> work;
        m_before[0] = Types{};
        work.push_back(0);
        while (!work.empty()) {
            const uint32_t pc = work.back();
            work.pop_back();
            Types types = *m_before[pc / 4];
            if (pc == m_size) {
                // The run's result is read from the top entry as a whole value.
                if (!types.empty() && !(types.size() == 1 && types[0] == VMType_Variable))
                    return Fail(pc, "the code ends with entries left on the stack", error);
                continue;
            }
            const VMInstruction in{VM_ReadWord(m_code + pc)};
            const uint32_t immediate = in.ImmediateSize();
            if (m_size - pc - 4 < immediate)
                return Fail(pc, "the instruction's operand runs past the end of the code", error);
            const char *problem = Apply(in, m_code + pc + 4, types);
            if (problem != nullptr)
                return Fail(pc, problem, error);
            if (types.size() > kMaxEntries)
                return Fail(pc, "too many entries on the stack", error);
            const uint8_t opcode = in.Opcode();
            if (opcode == VMOp_Ret || opcode == VMOp_Exit)
                continue;
            if (in.IsBranch() && !IsBreakOut(in)) {
                const int64_t target = in.BranchTarget(pc);
                if (target < 0 || target > int64_t(m_size))
                    return Fail(pc, "branch out of the code", error);
                if (!Reach(uint32_t(target), types, work))
                    return Fail(pc, "the branch's destination is reached with other stack types", error);
                if (opcode == VMOp_B)
                    continue;
            }
            // A popenv branches back into its body with the environment open and ends it when
            // it goes on.
            if (opcode == VMOp_PopEnv && !IsBreakOut(in))
                types.pop_back();
            if (!Reach(pc + 4 + immediate, types, work))
                return Fail(pc + 4 + immediate, "the instruction is reached with other stack types", error);
        }
        return true;
    }

private:
    static bool Fail(uint32_t pc, const char *what, std::string &error) {
        char text[160];
        std::snprintf(text, sizeof text, "invalid bytecode at %u: %s", pc, what);
        error = text;
        return false;
    }

    // Positions are always multiples of 4: words and immediates are 4 or 8 bytes.
    bool Reach(uint32_t pc, const Types &types, std::vector<uint32_t> &work) {
        std::optional<Types> &slot = m_before[pc / 4];
        if (slot)
            return *slot == types;
        slot = types;
        work.push_back(pc);
        return true;
    }

    static bool PopType(Types &types, uint8_t type) {
        if (types.empty() || types.back() != type)
            return false;
        types.pop_back();
        return true;
    }

    static bool PopScalar(Types &types) {
        if (types.empty() || !IsScalar(types.back()))
            return false;
        types.pop_back();
        return true;
    }

    // The target and index a variable word asks for, popped from the top.
    static bool PopAddress(VMVariableWord vw, Types &types) {
        if (vw.HasIndex() && !PopScalar(types))
            return false;
        return vw.HasTargetOperand() || PopScalar(types);
    }

    // The instruction's effect on the types, or what is wrong with it.
    static const char *Apply(VMInstruction in, const uint8_t *immediate, Types &types) {
        const uint8_t opcode = in.Opcode(), t1 = in.Type1(), t2 = in.Type2();
        if (IsBinary(opcode)) {
            if (!IsStackType(t1) || !IsStackType(t2))
                return "invalid operand types";
            if (!PopType(types, t1) || !PopType(types, t2))
                return "the operands on the stack are not of the instruction's types";
            types.push_back(VM_BinaryResultType(opcode, t1, t2));
            return nullptr;
        }
        switch (opcode) {
        case VMOp_Conv:
            if (!IsStackType(t1) || !IsStackType(t2))
                return "invalid conversion types";
            if (!PopType(types, t1))
                return "the operand on the stack is not of the instruction's type";
            types.push_back(t2);
            return nullptr;
        case VMOp_Neg:
        case VMOp_Not:
            if (!IsStackType(t1))
                return "invalid operand type";
            if (types.empty() || types.back() != t1)
                return "the operand on the stack is not of the instruction's type";
            return nullptr;
        case VMOp_Pop: {
            if ((t1 != VMType_Int && t1 != VMType_Variable) || !IsStackType(t2) || t2 == VMType_Float)
                return "invalid pop types";
            const VMVariableWord vw{VM_ReadWord(immediate)};
            // pop.v: the address on top, the value below; pop.i: the value on top.
            if (t1 == VMType_Variable) {
                if (!PopAddress(vw, types) || !PopType(types, t2))
                    return "the stack does not hold the pop's address and value";
            } else if (!PopType(types, t2) || !PopAddress(vw, types)) {
                return "the stack does not hold the pop's value and address";
            }
            return nullptr;
        }
        case VMOp_Push:
            if (t1 == VMType_ShortConst) {
                types.push_back(VMType_Int);
                return nullptr;
            }
            if (!IsStackType(t1))
                return "invalid push type";
            if (t1 == VMType_Variable && !PopAddress(VMVariableWord{VM_ReadWord(immediate)}, types))
                return "the stack does not hold the push's address";
            types.push_back(t1);
            return nullptr;
        case VMOp_Dup: {
            if (!IsStackType(t1))
                return "invalid dup type";
            const size_t copies = size_t(in.OperandBits()) + 1;
            if (t1 == VMType_Variable || t1 == VMType_String) {
                // The top entry is copied n + 1 times.
                if (types.empty() || types.back() != t1)
                    return "the entry on the stack is not of the dup's type";
                types.insert(types.end(), copies, t1);
                return nullptr;
            }
            // The top n + 1 entries are copied as one block of plain numbers.
            if (types.size() < copies)
                return "dup of more entries than the stack holds";
            for (size_t i = types.size() - copies; i < types.size(); ++i)
                if (!IsScalar(types[i]))
                    return "dup of a block that holds a text or a value";
            if (types.size() + copies > kMaxEntries)
                return "too many entries on the stack";
            types.insert(types.end(), types.end() - long(copies), types.end());
            return nullptr;
        }
        case VMOp_Ret:
            if (!IsStackType(t1))
                return "invalid return type";
            if (!PopType(types, t1))
                return "the returned entry is not of the instruction's type";
            return nullptr;
        case VMOp_Exit:
            return nullptr;
        case VMOp_Popz:
            if (!IsStackType(t1))
                return "invalid popz type";
            if (!PopType(types, t1))
                return "the dropped entry is not of the instruction's type";
            return nullptr;
        case VMOp_B:
            return nullptr;
        case VMOp_Bt:
        case VMOp_Bf:
            if (!PopScalar(types))
                return "the branch's condition or target is not a number";
            return nullptr;
        case VMOp_PushEnv:
            if (!PopScalar(types))
                return "the with's target is not a number";
            types.push_back(kEnvironment);
            return nullptr;
        case VMOp_PopEnv:
            if (types.empty() || types.back() != kEnvironment)
                return "popenv without an open with environment above the stack's entries";
            if (IsBreakOut(in))
                types.pop_back();
            return nullptr;
        case VMOp_Call:
            return ApplyCall(in, immediate, types);
        case VMOp_Break:
            if (in.ImmediateSize() != 0)
                return "invalid break type";
            if (in.OperandBits() == VM_BreakDebugger)
                return nullptr;
            if (in.OperandBits() == VM_BreakArrayIndexCheck)
                return types.empty() || !IsScalar(types.back()) ? "the array index is not a number" : nullptr;
            return "unknown break";
        default:
            return "unknown opcode";
        }
    }

    static const char *ApplyCall(VMInstruction in, const uint8_t *immediate, Types &types) {
        if (in.Type1() != VMType_Int)
            return "invalid call type";
        const uint32_t argc = in.OperandBits();
        if (types.size() < argc)
            return "call with fewer arguments than the stack holds";
        for (size_t i = types.size() - argc; i < types.size(); ++i)
            if (types[i] != VMType_Variable)
                return "call with an argument that is not a value";
        const int32_t id = VM_ReadCode<int32_t>(immediate);
        if (id < 0)
            return "call of an unknown function";
        const VMFunctionRef ref = VM_DecodeFunctionId(id);
        if (ref.kind == VMFunctionKind::Builtin) {
            if (ref.index >= FunctionTable.count || FunctionTable.entries[ref.index].function == nullptr)
                return "call of an unknown function";
            const int32_t accepted = FunctionTable.entries[ref.index].argCount;
            if (accepted >= 0 && uint32_t(accepted) != argc)
                return "call of a builtin with a number of arguments it does not take";
        }
        types.resize(types.size() - argc);
        types.push_back(VMType_Variable);
        return nullptr;
    }

    const uint8_t *m_code;
    uint32_t m_size;
    std::vector<std::optional<Types>> m_before; // by word
};

} // namespace

bool VM_VerifyCode(const uint8_t *code, uint32_t size, std::string &error) {
    if (code == nullptr || size == 0)
        return true;
    return Verifier(code, size).Run(error);
}
