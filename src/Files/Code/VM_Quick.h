// Straight runs of bytecode over real locals, decoded once per code buffer: a loop's test and
// step, `s += i * j + 1`, `a[i, j] = i + j`. The interpreter runs such a run as one step on
// doubles, without value-stack entries or word decoding, and gives it back to the instructions
// themselves whenever a value is not what the fast paths take (a local unset or not a real, an
// element out of range, a divisor near 0, the branch that pumps messages).
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_OperatorFast.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/RealConvert.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

// What a step does, and for an operator where its right operand comes from: the entry below
// (Stack), the step's constant (Const) or a plain local holding a real (Local).
enum class VMQuickOp : uint8_t {
    Load,        // push.v of a plain local holding a real
    LoadElement, // push.v of a real element of a local array (index on top, target -7 below)
    Constant,    // push.e, push.i, push.d
    ToInt,       // conv.v.i of a real
    // clang-format off
    // Operators whose operands are not both ints, computed on doubles.
    AddStack, AddConst, AddLocal,
    SubStack, SubConst, SubLocal,
    MulStack, MulConst, MulLocal,
    DivStack, DivConst, DivLocal,
    ModStack, ModConst, ModLocal,
    CompareStack, CompareConst, CompareLocal, // slt ... sgt (the step's opcode)
    // add, sub and mul of two ints, which wrap in 32 bits.
    IntAddStack, IntAddConst,
    IntSubStack, IntSubConst,
    IntMulStack, IntMulConst,
    // clang-format on
    Store,        // pop.v into a plain local holding a real: the end of the run
    StoreElement, // pop.v.v of a real into an element of an array its local owns: the end
    Branch,       // bf or bt on the comparison: the end
    // Whole runs of the two shapes that every loop has, as one step each:
    TestConst,   // push.v local, a constant, a comparison, bf or bt (`j < 10000`)
    UpdateConst, // push.v local, a constant, add, sub or mul, pop.v into a local (`j += 1`)
    // The end of `x op= expression` (x a plain local holding a real, op add, sub or mul): x op
    // acc into x.
    AddInto,
    SubInto,
    MulInto,
    LoopConst, // UpdateConst, then a b to a TestConst: a for loop's step and test
    // push.v of a local, then an operator of the Local form: both locals' values in one step.
    AddPair,
    SubPair,
    MulPair,
    DivPair,
    ModPair,
    ComparePair,
    LoadInt, // Load, then conv.v.i
    // LoadElement and StoreElement with the index made of locals in the step: the target, then
    // the row local made an int (storeId), for two indices times the constant and plus the
    // column local made an int (testId; `branch` 1). The value stored is acc.
    LoadElementAt,
    StoreElementAt,
    TestPair,  // ComparePair, then bf or bt (`i < n`)
    LoopLocal, // LoopConst with the test's right operand a local (boundId): UpdateConst, b, TestPair
    // LoopConst and LoopLocal with the comparison known (given last, to the running only).
    LoopConstLt,
    LoopConstLe,
    LoopConstGe,
    LoopConstGt,
    LoopLocalLt,
    LoopLocalLe,
    LoopLocalGe,
    LoopLocalGt,
    Count,
};

// Every step in the order of VMQuickOp, for tables indexed by it.
// clang-format off
#define VM_QUICK_OPS(X) \
    X(Load) X(LoadElement) X(Constant) X(ToInt) X(AddStack) X(AddConst) \
    X(AddLocal) X(SubStack) X(SubConst) X(SubLocal) X(MulStack) X(MulConst) \
    X(MulLocal) X(DivStack) X(DivConst) X(DivLocal) X(ModStack) X(ModConst) \
    X(ModLocal) X(CompareStack) X(CompareConst) X(CompareLocal) X(IntAddStack) X(IntAddConst) \
    X(IntSubStack) X(IntSubConst) X(IntMulStack) X(IntMulConst) X(Store) X(StoreElement) \
    X(Branch) X(TestConst) X(UpdateConst) X(AddInto) X(SubInto) X(MulInto) \
    X(LoopConst) X(AddPair) X(SubPair) X(MulPair) X(DivPair) X(ModPair) \
    X(ComparePair) X(LoadInt) X(LoadElementAt) X(StoreElementAt) X(TestPair) X(LoopLocal) \
    X(LoopConstLt) X(LoopConstLe) X(LoopConstGe) X(LoopConstGt) X(LoopLocalLt) X(LoopLocalLe) \
    X(LoopLocalGe) X(LoopLocalGt)
// clang-format on

constexpr bool VM_QuickOpsInOrder() {
#define VM_QUICK_OP(name) VMQuickOp::name,
    constexpr VMQuickOp ops[] = {VM_QUICK_OPS(VM_QUICK_OP)};
#undef VM_QUICK_OP
    for (size_t i = 0; i < std::size(ops); ++i)
        if (size_t(ops[i]) != i)
            return false;
    return std::size(ops) == size_t(VMQuickOp::Count);
}
static_assert(VM_QuickOpsInOrder());

// Runs that lead into each other (a loop's test, body and step) form a unit; a run that leads
// into no other is a unit alone. Once every local the unit takes as a real holds one, the unit's
// steps read and write them without checks: only steps run until the unit is left, and they
// store nothing but reals into those locals.
struct VMQuickUnit {
    struct Local {
        uint32_t slot; // among VMQuickCode::slotIds
        int32_t id;
    };
    std::vector<Local> locals;
};

// Decided here: a unit takes at most this many locals; each entry checks all of them, which
// costs more than the checks it saves beyond a few.
constexpr uint32_t kVMQuickUnitSlots = 8;

struct VMQuickStep {
    VMQuickOp op;
    uint8_t opcode;     // the operator's, or bf/bt
    uint8_t branch;     // TestConst's and LoopConst's bf or bt
    uint8_t testOpcode; // LoopConst's comparison
    // The local, and its place among the code's locals (VMQuickCode::slotIds); a second one
    // (UpdateConst's and LoopConst's to store into, a Pair's right operand); LoopConst's tested one.
    int32_t id;
    uint32_t slot;
    int32_t storeId;
    uint32_t storeSlot;
    int32_t testId;
    uint32_t testSlot;
    int32_t boundId; // LoopLocal's
    uint32_t boundSlot;
    uint32_t end;    // a run's last step: the pc after it (a branch's way on when not taken)
    uint32_t target; // a branch's destination
    // A run's last step: the first steps of the runs that start at end and at target, or null;
    // they are entered straight from this one.
    const VMQuickStep *endRun;
    const VMQuickStep *targetRun;
    // When end holds a b to a run (an if's way past its else, a loop's step back to its test):
    // that run, and the b's destination (jumpTo).
    const VMQuickStep *jumpRun;
    uint32_t jumpTo;
    // The doubles the run holds below acc as the step starts: where a push puts acc. Known when
    // decoded, so the steps keep no stack pointer of their own.
    uint8_t depth;
    const VMQuickUnit *unit; // a run's first step: its unit, or null
    double value;            // the constant
    double testValue;        // LoopConst's comparison's constant
};

// Entries a run may hold at once; they are held as doubles (an int exactly).
constexpr uint32_t kVMQuickDepth = 8;

struct VMQuickCode {
    std::vector<uint32_t> runAt; // per word position: the index of a run's first step + 1, or 0
    std::vector<VMQuickStep> steps;
    std::vector<int32_t> slotIds; // the locals the steps name, each once
    std::vector<VMQuickUnit> units;
    uint64_t serial; // unique to this decoding: what a call's found places belong to
};

// Whether the step names a local.
constexpr bool VM_QuickNamesLocal(VMQuickOp op) {
    switch (op) {
    case VMQuickOp::Load:
    case VMQuickOp::LoadInt:
    case VMQuickOp::LoadElement:
    case VMQuickOp::AddLocal:
    case VMQuickOp::SubLocal:
    case VMQuickOp::MulLocal:
    case VMQuickOp::DivLocal:
    case VMQuickOp::ModLocal:
    case VMQuickOp::CompareLocal:
    case VMQuickOp::Store:
    case VMQuickOp::StoreElement:
    case VMQuickOp::TestConst:
    case VMQuickOp::UpdateConst:
    case VMQuickOp::LoopConst:
    case VMQuickOp::AddPair:
    case VMQuickOp::SubPair:
    case VMQuickOp::MulPair:
    case VMQuickOp::DivPair:
    case VMQuickOp::ModPair:
    case VMQuickOp::ComparePair:
    case VMQuickOp::AddInto:
    case VMQuickOp::SubInto:
    case VMQuickOp::MulInto:
    case VMQuickOp::LoadElementAt:
    case VMQuickOp::StoreElementAt:
    case VMQuickOp::TestPair:
    case VMQuickOp::LoopLocal:
        return true;
    default:
        return false;
    }
}

// The locals a step names besides `id`: storeId (a store's, or a right operand's), testId and
// boundId.
constexpr bool VM_QuickNamesStore(VMQuickOp op) {
    return op == VMQuickOp::UpdateConst || op == VMQuickOp::LoopConst || op == VMQuickOp::LoopLocal ||
           op == VMQuickOp::TestPair || op == VMQuickOp::LoadElementAt || op == VMQuickOp::StoreElementAt ||
           (op >= VMQuickOp::AddPair && op <= VMQuickOp::ComparePair);
}
constexpr bool VM_QuickNamesTest(VMQuickOp op) {
    return op == VMQuickOp::LoopConst || op == VMQuickOp::LoopLocal || op == VMQuickOp::LoadElementAt ||
           op == VMQuickOp::StoreElementAt;
}

// Whether the step's local (`id`) holds an array, where every other step's locals hold reals.
constexpr bool VM_QuickNamesArray(VMQuickOp op) {
    return op == VMQuickOp::LoadElement || op == VMQuickOp::StoreElement || op == VMQuickOp::LoadElementAt ||
           op == VMQuickOp::StoreElementAt;
}

// Decodes the code (once for each generation of it) and gives back the runs it holds, or null
// for none (or no code).
const VMQuickCode *VM_QuickDecode(const VMBuffer *code);

// False: codes decoded from now on have no runs, and run instruction by instruction (the tests
// compare the two ways).
inline bool VM_QuickRuns = true;

[[gnu::always_inline]] inline const VMQuickCode *VM_QuickCodeOf(const VMBuffer *code) {
    if (code == nullptr)
        return nullptr;
    if (code->QuickGeneration() == code->Generation()) [[likely]]
        return code->Quick();
    return VM_QuickDecode(code);
}

// Every 4096th branch pumps messages; a run ending in that branch is left to the instructions.
constexpr uint32_t kVMBranchesPerPump = 4096;

// A local array's real element at a packed index, as RealLocalElement reads it; null otherwise.
[[gnu::always_inline]] inline const ScriptValue *VM_QuickElement(const ScriptValue *local, int32_t index) {
    if (index < 0 || local == nullptr || ScriptValue_Kind(*local) != kKindArray || local->array == nullptr ||
        local->array->owner == nullptr)
        return nullptr;
    const ScriptArray &a = *local->array;
    const int32_t row = index / kArrayRowStride, column = index % kArrayRowStride;
    if (row >= a.rowCount || column >= a.rows[row].length || a.rows[row].items[column].kind != kKindReal)
        return nullptr;
    return &a.rows[row].items[column];
}

// The element of a local array that a real is stored into at a packed index, as the pop's store
// makes it: when the local owns its array (the store writes in place then) and the element,
// grown to exist, holds a real; null otherwise (the array may have grown, as the pop grows it).
[[gnu::always_inline]] inline ScriptValue *VM_QuickElementForWrite(ScriptValue *local, int32_t index) {
    if (index < 0 || local == nullptr || ScriptValue_Kind(*local) != kKindArray || local->array == nullptr ||
        local->array->owner != local)
        return nullptr;
    ScriptValue *item = ScriptArray_GrowTo(local->array, index);
    return item != nullptr && item->kind == kKindReal ? item : nullptr;
}

// UpdateConst's and LoopConst's step: add, sub or mul on doubles.
[[gnu::always_inline]] inline double VM_QuickArith(uint8_t opcode, double left, double right) {
    return opcode == VMOp_Add ? left + right : opcode == VMOp_Sub ? left - right : left * right;
}

// The int operators wrap in 32 bits; ints are held as doubles (exactly) while a run goes.
template <uint8_t Opcode> [[gnu::always_inline]] inline double VM_QuickInt(double left, double right) {
    const auto l = static_cast<uint32_t>(static_cast<int32_t>(left));
    const auto r = static_cast<uint32_t>(static_cast<int32_t>(right));
    const uint32_t n = Opcode == VMOp_Add ? l + r : Opcode == VMOp_Sub ? l - r : l * r;
    return static_cast<int32_t>(n);
}

// Whether every local the unit takes holds a real (each found once per call, into places).
inline bool VM_QuickUnitReady(const VMQuickUnit &unit, ScriptValue **places, VariableNode *const *locals) {
    for (const VMQuickUnit::Local &local : unit.locals) {
        ScriptValue *&place = places[local.slot];
        if (place == nullptr)
            place = CVariableList::Lookup(locals, local.id);
        if (place == nullptr || place->kind != kKindReal)
            return false;
    }
    return true;
}

// LoadElementAt's and StoreElementAt's packed index from its locals' reals, as conv.v.i, mul.i.i
// and add.i.i make it.
[[gnu::always_inline]] inline int32_t VM_QuickIndex(const VMQuickStep &step, double row, double column) {
    const double index = VM_QuickInt<VMOp_Mul>(Real_TruncInt32(row), step.value);
    return static_cast<int32_t>(VM_QuickInt<VMOp_Add>(index, Real_TruncInt32(column)));
}
