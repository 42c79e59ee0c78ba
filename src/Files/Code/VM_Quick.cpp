// Finds the straight runs over real locals that the instruction loop runs as steps, once per code.
#include "Files/Code/VM_Quick.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Decided here: a run is at most this many instructions; longer ones run as they are.
constexpr uint32_t kMaxRunLength = 32;

// An entry as the decoder follows it: its type, and a short constant's value (a target).
struct Entry {
    uint8_t type;
    bool constant;
    int32_t value;
};

// An operator's Const and Local forms follow its Stack form.
static_assert(uint8_t(VMQuickOp::AddConst) == uint8_t(VMQuickOp::AddStack) + 1 &&
              uint8_t(VMQuickOp::CompareLocal) == uint8_t(VMQuickOp::CompareStack) + 2 &&
              uint8_t(VMQuickOp::IntMulConst) == uint8_t(VMQuickOp::IntMulStack) + 1 &&
              uint8_t(VMQuickOp::ModLocal) == uint8_t(VMQuickOp::ModStack) + 2);

constexpr uint32_t kPlain = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;

// A push.v or pop.v word that names a local without an index.
bool IsPlainLocal(VMInstruction in, VMVariableWord vw) {
    return (vw.word & (kPlain | VMVariableWord::InstanceTarget)) == kPlain && in.Operand() == VMTarget_Local;
}

// A push.v or pop.v word that takes its index and target from the stack.
bool IsFromStack(VMVariableWord vw) {
    return (vw.word & kPlain) == 0;
}

bool IsNumber(uint8_t type) {
    return type == VMType_Variable || type == VMType_Double || type == VMType_Int;
}

class Decoder {
public:
    Decoder(const uint8_t *code, uint32_t size, VMQuickCode &out) : m_code(code), m_size(size), m_out(out) {}

    // The run that starts at pc, if one does: its steps are appended and it is returned.
    bool TryRun(uint32_t pc) {
        const size_t firstStep = m_out.steps.size();
        m_firstStep = firstStep;
        m_depth = 0;
        m_lowest = kVMQuickDepth;
        uint32_t lowestBefore = m_lowest;
        for (uint32_t count = 0; count < kMaxRunLength && m_size - pc >= 4; ++count) {
            const VMInstruction in{VM_ReadWord(m_code + pc)};
            const uint32_t immediate = in.ImmediateSize();
            if (m_size - pc - 4 < immediate)
                break;
            const uint8_t *next = m_code + pc + 4;
            pc += 4 + immediate;
            const int ended = Step(in, next, pc);
            if (ended < 0)
                break;
            if (ended > 0) {
                m_out.steps.back().end = pc;
                m_lowest = lowestBefore; // before the operator that leaves the run's value alone
                Shorten(firstStep);
                SetDepths(firstStep);
                return true;
            }
            lowestBefore = m_lowest;
            if (count > 0)
                m_lowest = std::min(m_lowest, m_depth);
        }
        m_out.steps.resize(firstStep);
        return false;
    }

private:
    // Each step's VMQuickStep::depth, as the steps move acc below them and take it back.
    void SetDepths(size_t first) {
        uint8_t depth = 0;
        for (size_t i = first; i < m_out.steps.size(); ++i) {
            VMQuickStep &step = m_out.steps[i];
            step.depth = depth;
            switch (step.op) {
            case VMQuickOp::Load:
            case VMQuickOp::LoadInt:
            case VMQuickOp::LoadElementAt:
            case VMQuickOp::Constant:
            case VMQuickOp::AddPair:
            case VMQuickOp::SubPair:
            case VMQuickOp::MulPair:
            case VMQuickOp::DivPair:
            case VMQuickOp::ModPair:
            case VMQuickOp::ComparePair:
                ++depth;
                break;
            case VMQuickOp::LoadElement:
            case VMQuickOp::AddStack:
            case VMQuickOp::SubStack:
            case VMQuickOp::MulStack:
            case VMQuickOp::DivStack:
            case VMQuickOp::ModStack:
            case VMQuickOp::CompareStack:
            case VMQuickOp::IntAddStack:
            case VMQuickOp::IntSubStack:
            case VMQuickOp::IntMulStack:
                assert(depth > 0);
                --depth;
                break;
            default:
                break;
            }
            assert(depth <= kVMQuickDepth);
        }
    }

    // `x op= expression`: push.v x first, x op the expression, pop.v into x. The run reads x
    // where the operator needs it (nothing in a run writes before its end), so that the
    // expression starts in acc. Three steps of a loop's shapes become one.
    void Shorten(size_t first) {
        std::vector<VMQuickStep> &steps = m_out.steps;
        const size_t count = steps.size() - first;
        if (count >= 4 && steps[first].op == VMQuickOp::Load && steps.back().op == VMQuickOp::Store &&
            steps.back().id == steps[first].id && m_lowest >= 2) {
            VMQuickStep &op = steps[steps.size() - 2];
            const VMQuickOp into = op.op == VMQuickOp::AddStack   ? VMQuickOp::AddInto
                                   : op.op == VMQuickOp::SubStack ? VMQuickOp::SubInto
                                   : op.op == VMQuickOp::MulStack ? VMQuickOp::MulInto
                                                                  : VMQuickOp::Count;
            if (into != VMQuickOp::Count) {
                op.op = into;
                op.id = steps.back().id;
                op.end = steps.back().end;
                steps.pop_back();
                steps.erase(steps.begin() + std::ptrdiff_t(first));
                return;
            }
        }
        if (count == 2 && steps[first].op == VMQuickOp::ComparePair && steps.back().op == VMQuickOp::Branch) {
            VMQuickStep &test = steps[first];
            test.op = VMQuickOp::TestPair;
            test.branch = steps.back().opcode;
            test.target = steps.back().target;
            test.end = steps.back().end;
            steps.pop_back();
            return;
        }
        if (count != 3 || steps[first].op != VMQuickOp::Load)
            return;
        const VMQuickStep &load = steps[first], &op = steps[first + 1], &last = steps[first + 2];
        VMQuickStep one = load;
        one.value = op.value;
        one.opcode = op.opcode;
        one.end = last.end;
        if (op.op == VMQuickOp::CompareConst && last.op == VMQuickOp::Branch) {
            one.op = VMQuickOp::TestConst;
            one.branch = last.opcode;
            one.target = last.target;
        } else if ((op.op == VMQuickOp::AddConst || op.op == VMQuickOp::SubConst ||
                    op.op == VMQuickOp::MulConst) &&
                   last.op == VMQuickOp::Store) {
            one.op = VMQuickOp::UpdateConst;
            one.storeId = last.id;
        } else {
            return;
        }
        steps.resize(first);
        steps.push_back(one);
    }

    // 1: the run ends here, 0: it goes on, -1: no run.
    int Step(VMInstruction in, const uint8_t *next, uint32_t pc) {
        const uint8_t opcode = in.Opcode();
        if (m_depth == 0 && opcode != VMOp_Push)
            return -1;
        switch (opcode) {
        case VMOp_Push:
            return Push(in, next);
        case VMOp_Pop:
            return Pop(in, next);
        case VMOp_Conv: {
            if (m_depth == 0 || in.Type1() != VMType_Variable || in.Type2() != VMType_Int ||
                Top().type != VMType_Variable)
                return -1;
            // An index from a local (a[i, j]): the local's value made an int in one step.
            if (m_out.steps.size() > m_firstStep && m_out.steps.back().op == VMQuickOp::Load)
                m_out.steps.back().op = VMQuickOp::LoadInt;
            else
                Add(VMQuickOp::ToInt);
            Top() = {VMType_Int, false, 0};
            return 0;
        }
        case VMOp_Add:
        case VMOp_Sub:
        case VMOp_Mul:
        case VMOp_Div:
        case VMOp_Mod:
        case VMOp_Slt:
        case VMOp_Sle:
        case VMOp_Seq:
        case VMOp_Sne:
        case VMOp_Sge:
        case VMOp_Sgt:
            return Binary(in);
        case VMOp_Bf:
        case VMOp_Bt: {
            if (m_depth != 1 || Top().type != VMType_Bool)
                return -1;
            const int64_t target = in.BranchTarget(int64_t(pc) - 4);
            if (target < 0 || target > int64_t(m_size))
                return -1;
            Add(VMQuickOp::Branch, opcode);
            m_out.steps.back().target = uint32_t(target);
            return 1;
        }
        default:
            return -1;
        }
    }

    int Push(VMInstruction in, const uint8_t *next) {
        if (m_depth == kVMQuickDepth)
            return -1;
        switch (in.Type1()) {
        case VMType_ShortConst:
            Add(VMQuickOp::Constant, 0, 0, in.Operand());
            m_stack[m_depth++] = {VMType_Int, true, in.Operand()};
            return 0;
        case VMType_Int: {
            const auto value = VM_ReadCode<int32_t>(next);
            Add(VMQuickOp::Constant, 0, 0, value);
            m_stack[m_depth++] = {VMType_Int, true, value};
            return 0;
        }
        case VMType_Double:
            Add(VMQuickOp::Constant, 0, 0, VM_ReadCode<double>(next));
            m_stack[m_depth++] = {VMType_Double, false, 0};
            return 0;
        case VMType_Variable: {
            const VMVariableWord vw{VM_ReadWord(next)};
            if (IsPlainLocal(in, vw)) {
                Add(VMQuickOp::Load, 0, vw.Id());
                m_stack[m_depth++] = {VMType_Variable, false, 0};
                return 0;
            }
            if (IsFromStack(vw) && m_depth >= 2 && Top().type == VMType_Int && Below().type == VMType_Int &&
                Below().constant && Below().value == VMTarget_Local) {
                if (!AddElementAt(VMQuickOp::LoadElementAt, vw.Id()))
                    Add(VMQuickOp::LoadElement, 0, vw.Id());
                --m_depth;
                Top() = {VMType_Variable, false, 0};
                return 0;
            }
            return -1;
        }
        default:
            return -1;
        }
    }

    int Pop(VMInstruction in, const uint8_t *next) {
        if (in.Type1() != VMType_Variable)
            return -1;
        const VMVariableWord vw{VM_ReadWord(next)};
        const uint8_t type = in.Type2();
        if (IsPlainLocal(in, vw)) {
            if (m_depth != 1 || Top().type != type || !IsNumber(type))
                return -1;
            Add(VMQuickOp::Store, 0, vw.Id());
            return 1;
        }
        if (IsFromStack(vw) && m_depth == 3 && type == VMType_Variable && Top().type == VMType_Int &&
            Below().type == VMType_Int && Below().constant && Below().value == VMTarget_Local &&
            m_stack[0].type == VMType_Variable) {
            if (!AddElementAt(VMQuickOp::StoreElementAt, vw.Id()))
                Add(VMQuickOp::StoreElement, 0, vw.Id());
            return 1;
        }
        return -1;
    }

    int Binary(VMInstruction in) {
        const uint8_t opcode = in.Opcode();
        if (m_depth < 2)
            return -1;
        const uint8_t right = Top().type, left = Below().type;
        if (in.Type1() != right || in.Type2() != left || !IsNumber(right) || !IsNumber(left))
            return -1;
        const bool ints = right == VMType_Int && left == VMType_Int;
        VMQuickOp base;
        switch (opcode) {
        case VMOp_Add:
            base = ints ? VMQuickOp::IntAddStack : VMQuickOp::AddStack;
            break;
        case VMOp_Sub:
            base = ints ? VMQuickOp::IntSubStack : VMQuickOp::SubStack;
            break;
        case VMOp_Mul:
            base = ints ? VMQuickOp::IntMulStack : VMQuickOp::MulStack;
            break;
        case VMOp_Div:
            base = VMQuickOp::DivStack;
            break;
        case VMOp_Mod:
            base = VMQuickOp::ModStack;
            break;
        default:
            base = VMQuickOp::CompareStack;
            break;
        }
        if (ints && (opcode == VMOp_Div || opcode == VMOp_Mod || base == VMQuickOp::CompareStack))
            return -1; // int division and comparison keep their own cases
        // The right operand pushed by the step just before: the operator takes it itself.
        VMQuickStep step{};
        step.op = base;
        step.opcode = opcode;
        const VMQuickStep &last = m_out.steps.back();
        if (last.op == VMQuickOp::Constant && ConstantFits(opcode, last.value)) {
            step.op = VMQuickOp(uint8_t(base) + 1);
            step.value = last.value;
            m_out.steps.pop_back();
        } else if (last.op == VMQuickOp::Load && !ints) {
            step.op = VMQuickOp(uint8_t(base) + 2);
            step.id = last.id;
            m_out.steps.pop_back();
            // The left operand a local pushed just before too (every step leaves its value on
            // top, so the step before the right operand's made the left one).
            if (m_out.steps.size() > m_firstStep && m_out.steps.back().op == VMQuickOp::Load) {
                step.op = PairOf(base);
                step.storeId = step.id;
                step.id = m_out.steps.back().id;
                m_out.steps.pop_back();
            }
        }
        m_out.steps.push_back(step);
        --m_depth;
        Top() = {VM_BinaryResultType(opcode, right, left), false, 0};
        return 0;
    }

    // The steps since the target's push that make an index of locals (conv.v.i of a local, or
    // that times a constant plus another's), replaced by `op` naming them.
    bool AddElementAt(VMQuickOp op, int32_t arrayId) {
        std::vector<VMQuickStep> &steps = m_out.steps;
        const size_t count = steps.size() - m_firstStep;
        const auto isTarget = [](const VMQuickStep &step) {
            return step.op == VMQuickOp::Constant && step.value == double(VMTarget_Local);
        };
        VMQuickStep at{};
        at.op = op;
        at.id = arrayId;
        if (count >= 2 && isTarget(steps[steps.size() - 2]) && steps.back().op == VMQuickOp::LoadInt) {
            at.storeId = steps.back().id;
            steps.resize(steps.size() - 2);
        } else if (count >= 5 && isTarget(steps[steps.size() - 5]) &&
                   steps[steps.size() - 4].op == VMQuickOp::LoadInt &&
                   steps[steps.size() - 3].op == VMQuickOp::IntMulConst &&
                   steps[steps.size() - 2].op == VMQuickOp::LoadInt &&
                   steps.back().op == VMQuickOp::IntAddStack) {
            at.storeId = steps[steps.size() - 4].id;
            at.value = steps[steps.size() - 3].value;
            at.testId = steps[steps.size() - 2].id;
            at.branch = 1;
            steps.resize(steps.size() - 5);
        } else {
            return false;
        }
        steps.push_back(at);
        return true;
    }

    // Whether the operator's Const form takes the constant (VM_QuickSteps.inc checks no divisor
    // of a Const form).
    static bool ConstantFits(uint8_t opcode, double value) {
        if (opcode == VMOp_Div)
            return std::fabs(value) >= VM_DivideEpsilon;
        if (opcode == VMOp_Mod)
            return std::fabs(value) >= VM_DivideEpsilon && std::fabs(value) < VM_ExactWhole &&
                   double(Real_TruncInt64(value)) == value;
        return true;
    }

    static VMQuickOp PairOf(VMQuickOp base) {
        switch (base) {
        case VMQuickOp::AddStack:
            return VMQuickOp::AddPair;
        case VMQuickOp::SubStack:
            return VMQuickOp::SubPair;
        case VMQuickOp::MulStack:
            return VMQuickOp::MulPair;
        case VMQuickOp::DivStack:
            return VMQuickOp::DivPair;
        case VMQuickOp::ModStack:
            return VMQuickOp::ModPair;
        default:
            return VMQuickOp::ComparePair;
        }
    }

    void Add(VMQuickOp op, uint8_t opcode = 0, int32_t id = 0, double value = 0) {
        VMQuickStep step{};
        step.op = op;
        step.opcode = opcode;
        step.id = id;
        step.value = value;
        m_out.steps.push_back(step);
    }
    Entry &Top() { return m_stack[m_depth - 1]; }
    Entry &Below() { return m_stack[m_depth - 2]; }

    const uint8_t *m_code;
    uint32_t m_size;
    VMQuickCode &m_out;
    Entry m_stack[kVMQuickDepth]{};
    uint32_t m_depth = 0;
    size_t m_firstStep = 0; // the run's
    uint32_t m_lowest = 0;  // the fewest entries after the run's first instruction, so far
};

} // namespace

namespace {

// Each run's last step learns the runs it leads into, and runs so linked form units; a run that
// leads into none is a unit of its own.
void LinkRuns(VMQuickCode &quick, const uint8_t *code, uint32_t size) {
    std::vector<uint32_t> firsts; // each run's first step
    for (uint32_t at = 0; at < size / 4; ++at)
        if (quick.runAt[at] != 0)
            firsts.push_back(quick.runAt[at] - 1);
    const auto lastOf = [&quick](uint32_t first) {
        while (quick.steps[first].end == 0)
            ++first;
        return first;
    };
    const auto runAtPc = [&quick, size](uint32_t pc) { return pc < size ? quick.runAt[pc / 4] : 0; };
    // Runs of one unit share a root (by first step; steps are fewer than 2^32).
    std::vector<uint32_t> root(quick.steps.size());
    for (uint32_t first : firsts)
        root[first] = first;
    const auto find = [&root](uint32_t run) {
        while (root[run] != run)
            run = root[run] = root[root[run]];
        return run;
    };
    for (uint32_t first : firsts) {
        VMQuickStep &last = quick.steps[lastOf(first)];
        const bool branches = last.op == VMQuickOp::Branch || last.op == VMQuickOp::TestConst ||
                              last.op == VMQuickOp::LoopConst || last.op == VMQuickOp::TestPair ||
                              last.op == VMQuickOp::LoopLocal;
        const uint32_t endRun = runAtPc(last.end), targetRun = branches ? runAtPc(last.target) : 0;
        last.endRun = endRun != 0 ? &quick.steps[endRun - 1] : nullptr;
        last.targetRun = targetRun != 0 ? &quick.steps[targetRun - 1] : nullptr;
        uint32_t jumpRun = 0;
        if (endRun == 0 && size - last.end >= 4) {
            const VMInstruction b{VM_ReadWord(code + last.end)};
            const int64_t to = b.BranchTarget(last.end);
            if (b.Opcode() == VMOp_B && to >= 0 && to < int64_t(size) && to % 4 == 0 &&
                (jumpRun = quick.runAt[size_t(to / 4)]) != 0) {
                last.jumpRun = &quick.steps[jumpRun - 1];
                last.jumpTo = uint32_t(to);
            }
        }
        for (const uint32_t next : {endRun, targetRun, jumpRun}) {
            if (next == 0)
                continue;
            root[find(first)] = find(next - 1);
        }
    }
    // A unit's locals taken as reals, each once.
    std::vector<std::vector<uint32_t>> slotsOf(quick.steps.size());
    for (uint32_t first : firsts) {
        std::vector<uint32_t> &slots = slotsOf[find(first)];
        const auto take = [&slots](uint32_t slot) {
            if (std::find(slots.begin(), slots.end(), slot) == slots.end())
                slots.push_back(slot);
        };
        for (uint32_t at = first, last = lastOf(first); at <= last; ++at) {
            const VMQuickStep &step = quick.steps[at];
            if (!VM_QuickNamesLocal(step.op))
                continue;
            if (!VM_QuickNamesArray(step.op))
                take(step.slot);
            if (VM_QuickNamesStore(step.op))
                take(step.storeSlot);
            if (VM_QuickNamesTest(step.op))
                take(step.testSlot);
            if (step.op == VMQuickOp::LoopLocal)
                take(step.boundSlot);
        }
    }
    std::vector<uint32_t> unitOf(quick.steps.size(), 0); // index + 1
    for (uint32_t first : firsts) {
        const uint32_t top = find(first);
        if (slotsOf[top].size() > kVMQuickUnitSlots || unitOf[top] != 0)
            continue;
        VMQuickUnit unit;
        for (uint32_t slot : slotsOf[top])
            unit.locals.push_back({slot, quick.slotIds[slot]});
        quick.units.push_back(std::move(unit));
        unitOf[top] = uint32_t(quick.units.size());
    }
    for (uint32_t first : firsts)
        if (unitOf[find(first)] != 0)
            quick.steps[first].unit = &quick.units[unitOf[find(first)] - 1];
}

} // namespace

const VMQuickCode *VM_QuickDecode(const VMBuffer *code) {
    auto quick = std::make_unique<VMQuickCode>();
    const uint8_t *data = code->Data();
    const uint32_t size = data != nullptr && VM_QuickRuns ? code->Size() : 0;
    quick->runAt.assign(size / 4 + 1, 0);
    Decoder decoder(data, size, *quick);
    // Every instruction start, as the interpreter walks them; a run may start at any push.v.
    for (uint32_t pc = 0; size - pc >= 4;) {
        const VMInstruction in{VM_ReadWord(data + pc)};
        const uint32_t immediate = in.ImmediateSize();
        if (size - pc - 4 < immediate)
            break;
        const size_t first = quick->steps.size();
        if (in.Opcode() == VMOp_Push && in.Type1() == VMType_Variable && decoder.TryRun(pc))
            quick->runAt[pc / 4] = uint32_t(first + 1);
        pc += 4 + immediate;
    }
    // A loop's step followed by a b to its test: the two runs and the branch as one step.
    for (uint32_t at = 0; at < size / 4; ++at) {
        if (quick->runAt[at] == 0)
            continue;
        VMQuickStep &update = quick->steps[quick->runAt[at] - 1];
        if (update.op != VMQuickOp::UpdateConst || size - update.end < 4)
            continue;
        const VMInstruction b{VM_ReadWord(data + update.end)};
        const int64_t target = b.BranchTarget(update.end);
        if (b.Opcode() != VMOp_B || target < 0 || target >= int64_t(size) || target % 4 != 0 ||
            quick->runAt[size_t(target / 4)] == 0)
            continue;
        const VMQuickStep &test = quick->steps[quick->runAt[size_t(target / 4)] - 1];
        if (test.op == VMQuickOp::TestConst) {
            update.op = VMQuickOp::LoopConst;
        } else if (test.op == VMQuickOp::TestPair) {
            update.op = VMQuickOp::LoopLocal;
            update.boundId = test.storeId;
        } else {
            continue;
        }
        update.testId = test.id;
        update.testOpcode = test.opcode;
        update.testValue = test.value;
        update.branch = test.branch;
        update.target = test.target;
        update.end = test.end;
    }
    // Each local the steps name gets its place once.
    const auto placeOf = [&quick](int32_t id) {
        const auto known = std::find(quick->slotIds.begin(), quick->slotIds.end(), id);
        if (known == quick->slotIds.end()) {
            quick->slotIds.push_back(id);
            return uint32_t(quick->slotIds.size() - 1);
        }
        return uint32_t(known - quick->slotIds.begin());
    };
    for (VMQuickStep &step : quick->steps) {
        if (!VM_QuickNamesLocal(step.op))
            continue;
        step.slot = placeOf(step.id);
        if (VM_QuickNamesStore(step.op))
            step.storeSlot = placeOf(step.storeId);
        if (VM_QuickNamesTest(step.op)) {
            const bool oneIndex =
                (step.op == VMQuickOp::LoadElementAt || step.op == VMQuickOp::StoreElementAt) &&
                step.branch == 0;
            step.testSlot = oneIndex ? step.storeSlot : placeOf(step.testId);
        }
        if (step.op == VMQuickOp::LoopLocal)
            step.boundSlot = placeOf(step.boundId);
    }
    LinkRuns(*quick, data, size);
    for (VMQuickStep &step : quick->steps) {
        if (step.op != VMQuickOp::LoopConst && step.op != VMQuickOp::LoopLocal)
            continue;
        // The four forms of each follow it in the order Lt, Le, Ge, Gt.
        const VMQuickOp first =
            step.op == VMQuickOp::LoopConst ? VMQuickOp::LoopConstLt : VMQuickOp::LoopLocalLt;
        const int form = step.testOpcode == VMOp_Slt   ? 0
                         : step.testOpcode == VMOp_Sle ? 1
                         : step.testOpcode == VMOp_Sge ? 2
                         : step.testOpcode == VMOp_Sgt ? 3
                                                       : -1;
        // Those forms add: a sub adds the negated constant, as IEEE arithmetic defines it. A mul,
        // and a sub of a NaN (whose sign the negation would turn), stay with the general step.
        const bool adds = step.opcode == VMOp_Add || (step.opcode == VMOp_Sub && !std::isnan(step.value));
        if (form < 0 || !adds)
            continue;
        if (step.opcode == VMOp_Sub) {
            step.opcode = VMOp_Add;
            step.value = -step.value;
        }
        step.op = VMQuickOp(uint8_t(first) + form);
    }
    static uint64_t serials = 0;
    quick->serial = ++serials;
    if (quick->steps.empty())
        quick.reset();
    const VMQuickCode *result = quick.get();
    code->SetQuick(std::move(quick));
    return result;
}
