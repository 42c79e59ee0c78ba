// The bytecode interpreter: the instruction loop, the value stack and its growth, script frames,
// push and pop, calls, returns, branches, dup, popz and the array-index check.
#include "Files/Code/VM_Exec.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_MessageBox.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_ExecWith.h"
#include "Files/Code/VM_Operator.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VM_State.h"
#include "Files/Code/VM_String.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

int32_t VM_ArgumentCount = 0;
int32_t VM_CallDepth = 0;
uint32_t VM_BranchCount = 0;
bool VM_Trace = false;

namespace {

// Builtins receive their arguments where they lie on the stack.
static_assert(VM_VariableEntrySize == sizeof(ScriptValue));

// The top end of the block stays free: the first entry goes below it, and a short entry read as
// a whole value (the run's result) never reads past the block.
constexpr uint32_t kTopMargin = 16;

constexpr uint32_t kBranchesPerPump = 4096;
constexpr size_t kMaxSpareBlocks = 16;

// A script call's record on the value stack, at the frame base: what the caller gets back. The
// header is read and written apart from the argument slots, which move with one copy each way.
struct VMFrameHeader {
    uint32_t returnPc;
    int32_t argumentCount;     // the caller's VM_ArgumentCount
    uint32_t frameBaseFromTop; // the caller's frame base, as a distance that survives growth
    uint32_t unused;
    CInstance *self;
    CInstance *other;
    VMBuffer *code;
    VMBuffer *debug;
    const char *source;
    const char *name;
    CVariableList *locals;
};
struct VMFrame {
    VMFrameHeader header;
    ScriptValue arguments[kArgumentSlotCount]; // the caller's argument slots, moved here whole
};
static_assert(sizeof(VMFrame) % VM_StackSlot == 0);
static_assert(offsetof(VMFrame, arguments) == sizeof(VMFrameHeader));
static_assert(sizeof(ArgumentSlots) == sizeof(VMFrame::arguments));

// Releases what a value holds; a real holds nothing, and reals are what most values are.
inline void Release(ScriptValue &value) {
    if (ScriptValue_Kind(value) != kKindReal)
        ScriptValue_Free(&value);
}

// One active VM_Execute: its state and the block its value stack lives in.
struct Run {
    VMState *state;
    std::unique_ptr<uint8_t[]> block;
    bool overflowed = false;
};

IVMServices g_defaultServices;
IVMServices *g_services = &g_defaultServices;

std::vector<Run *> g_runs;                                // outermost first
std::vector<std::unique_ptr<uint8_t[]>> g_spareBlocks;    // start-size blocks kept for the next runs
std::vector<std::unique_ptr<CVariableList>> g_localsPool; // one list per call depth

uint8_t *Top(const VMState &s) {
    return s.stackBase + s.stackSize - kTopMargin;
}

void SetCode(VMState &s, VMBuffer *code, VMBuffer *debug, const char *source, const char *name) {
    s.code = code;
    s.codeData = code != nullptr ? code->Data() : nullptr;
    s.codeSize = code != nullptr && code->Data() != nullptr ? code->Size() : 0;
    s.debug = debug;
    s.source = source;
    s.name = name;
}

std::unique_ptr<uint8_t[]> TakeBlock() {
    if (g_spareBlocks.empty())
        return std::make_unique_for_overwrite<uint8_t[]>(kVMStackStart);
    std::unique_ptr<uint8_t[]> block = std::move(g_spareBlocks.back());
    g_spareBlocks.pop_back();
    return block;
}

void GiveBackBlock(std::unique_ptr<uint8_t[]> block, uint32_t size) {
    // Grown blocks, and blocks of deep nesting, go back to the heap rather than stay pinned.
    if (size == kVMStackStart && g_spareBlocks.size() < kMaxSpareBlocks)
        g_spareBlocks.push_back(std::move(block));
}

Run *RunOf(const VMState *state) {
    for (auto it = g_runs.rbegin(); it != g_runs.rend(); ++it)
        if ((*it)->state == state)
            return *it;
    return nullptr;
}

void ShowOverflow(const char *name) {
    // The message box has no caption of its own, so the caption leads the text.
    std::string text = "Stack overflow...\n";
    text += name != nullptr ? name : "";
    ShowMessageBox(text.c_str());
}

// Stops the run as a captured error would; VM_Execute then unwinds its frames.
void Overflow(Run &run) {
    ShowOverflow(run.state->name);
    run.overflowed = true;
    run.state->pc = run.state->codeSize;
    run.state->callDepth = 0;
}

// Makes at least `bytes` free below sp, moving the stack into a larger block when needed.
// Returns the moved stack pointer, or null after reporting an overflow.
uint8_t *Reserve(VMState &s, uint8_t *sp, uint64_t bytes) {
    if (uint64_t(sp - s.stackBase) >= bytes)
        return sp;
    Run *run = RunOf(&s);
    const uint64_t used = uint64_t(s.stackBase + s.stackSize - sp);
    uint64_t size = s.stackSize;
    while (size - used < bytes)
        size += kVMStackGrowth;
    if (run == nullptr || size > kVMStackLimit) {
        if (run != nullptr)
            Overflow(*run);
        else
            ShowOverflow(s.name);
        return nullptr;
    }
    // Every entry keeps its distance from the top end, so frames find each other again.
    const uint64_t frameFromTop = uint64_t(Top(s) - s.frameBase);
    auto block = std::make_unique_for_overwrite<uint8_t[]>(size);
    std::memcpy(block.get() + size - used, sp, used);
    GiveBackBlock(std::move(run->block), s.stackSize);
    run->block = std::move(block);
    s.stackBase = run->block.get();
    s.stackSize = uint32_t(size);
    s.frameBase = Top(s) - frameFromTop;
    return s.stackBase + size - used;
}

// Operands that a bytecode word asks for but the current frame does not hold are refused, so
// malformed code cannot read its caller's entries or the frame below them.
bool Holds(VMState *s, const uint8_t *sp, uint64_t bytes) {
    if (uint64_t(s->frameBase - sp) >= bytes)
        return true;
    VM_ErrorWithFrame(s, "VM :: Execution Error - Stack underflow");
    return false;
}

uint8_t *PushValue(uint8_t *sp, const ScriptValue &value) {
    sp -= VM_VariableEntrySize;
    VM_StackWrite(sp, value);
    return sp;
}

// The value of an entry as a script value; the entry's payload now belongs to the result.
ScriptValue TakeValue(const uint8_t *entry, uint8_t type) {
    switch (type) {
    case VMType_Double:
        return ScriptValue_MakeReal(VM_StackRead<double>(entry));
    case VMType_Float:
        return ScriptValue_MakeReal(VM_StackRead<float>(entry));
    case VMType_Int:
        return ScriptValue_MakeReal(VM_StackRead<int32_t>(entry));
    case VMType_Int64:
        return ScriptValue_MakeReal(static_cast<double>(VM_StackRead<int64_t>(entry)));
    case VMType_Bool:
        return ScriptValue_MakeReal(VM_StackReadBool(entry) ? 1.0 : 0.0);
    case VMType_String: {
        ScriptValue value;
        value.kind = kKindString;
        value.string = VM_StackRead<char *>(entry);
        return value;
    }
    case VMType_Variable:
        return VM_StackRead<ScriptValue>(entry);
    default:
        return ScriptValue{};
    }
}

// Bytes of index and target that a variable word takes off the stack.
uint32_t AddressBytes(VMVariableWord vw) {
    return (vw.HasIndex() ? VM_StackSlot : 0) + (vw.HasTargetOperand() ? 0 : VM_StackSlot);
}

struct VariableAddress {
    int32_t target;
    int32_t id;
    int32_t index;
};

// Reads index (above) and target (below) from the entries at `at`.
VariableAddress ReadAddress(VMInstruction in, VMVariableWord vw, const uint8_t *at) {
    VariableAddress address{0, vw.Id(), kWholeValue};
    if (vw.HasIndex()) {
        address.index = VM_StackRead<int32_t>(at);
        at += VM_StackSlot;
    }
    address.target = vw.HasTargetOperand() ? vw.OperandTarget(in) : VM_StackRead<int32_t>(at);
    return address;
}

// Ids that no table names come only from malformed code.
bool IsKnownVariable(int id) {
    if (id < kFirstStoredVariableId)
        return id < Variable_BuiltinCount();
    if (id < kFirstUserVariableId)
        return true;
    return id - kFirstUserVariableId < Variable_UserNameCount();
}

bool ReadVariable(VMState *s, const VariableAddress &a, ScriptValue *out) {
    switch (a.target) {
    case VMTarget_Self:
        return Variable_GetValue(s->self, a.id, a.index, out);
    case VMTarget_Other:
        return Variable_GetValue(s->other, a.id, a.index, out);
    case VMTarget_Global:
        return Variable_GetGlobal(a.id, a.index, out);
    case VMTarget_Local:
        return s->locals != nullptr && s->locals->GetVar(a.id, a.index, out);
    case VMTarget_Unqualified:
        return Variable_IsGlobalVar(a.id) ? Variable_GetGlobal(a.id, a.index, out)
                                          : Variable_GetValue(s->self, a.id, a.index, out);
    case VMTarget_Noone:
        return true;
    default:
        return Variable_GetByTarget(a.target, a.id, a.index, out);
    }
}

bool WriteVariable(VMState *s, const VariableAddress &a, const ScriptValue *value) {
    switch (a.target) {
    case VMTarget_Self:
        return Variable_SetValue(s->self, a.id, a.index, value);
    case VMTarget_Other:
        return Variable_SetValue(s->other, a.id, a.index, value);
    case VMTarget_Global:
        Variable_SetGlobal(a.id, a.index, value);
        return true;
    case VMTarget_Local:
        s->locals->SetVar(a.id, a.index, value);
        return true;
    case VMTarget_Unqualified:
        if (!Variable_IsGlobalVar(a.id))
            return Variable_SetValue(s->self, a.id, a.index, value);
        Variable_SetGlobal(a.id, a.index, value);
        return true;
    case VMTarget_Noone:
        return true;
    default:
        return Variable_SetByTarget(a.target, a.id, a.index, value);
    }
}

uint8_t *DoPushVariable(VMInstruction in, uint8_t *sp, VMVariableWord vw, VMState *s) {
    const uint32_t addressBytes = AddressBytes(vw);
    if (!Holds(s, sp, addressBytes))
        return sp;
    const VariableAddress a = ReadAddress(in, vw, sp);
    sp += addressBytes;

    // A failed read leaves real 0 on the stack.
    ScriptValue value;
    IndexFailure.flag = 0;
    const bool known = IsKnownVariable(a.id);
    const bool ok = known && ReadVariable(s, a, &value);
    sp = PushValue(sp, value);
    if (ok)
        return sp;
    if (!known)
        VM_ErrorWithFrame(s, "Push :: Execution Error - Unknown variable id %d", a.id);
    else if (IndexFailure.flag != 0)
        VM_ErrorWithFrame(
            s, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
            IndexFailure.row, IndexFailure.column, IndexFailure.rowCount, IndexFailure.rowLength, a.target,
            Variable_GetName(a.id), a.id, a.index);
    else
        VM_ErrorWithFrame(s, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", a.target,
                          Variable_GetName(a.id), a.id, a.index);
    return sp;
}

uint8_t *DoPush(VMInstruction in, uint8_t *sp, const uint8_t *immediate, VMState *s) {
    switch (in.Type1()) {
    case VMType_Double:
    case VMType_Int64:
        sp -= VM_StackSlot;
        std::memcpy(sp, immediate, 8);
        return sp;
    case VMType_Float:
    case VMType_Int:
    case VMType_Bool:
        sp -= VM_StackSlot;
        VM_StackWrite(sp, uint64_t(0));
        std::memcpy(sp, immediate, 4);
        return sp;
    case VMType_String:
        // The immediate is an index into the string table; one past it pushes a null text.
        sp -= VM_StackSlot;
        VM_StackWrite(sp, VM_StrDup(VM_GetString(VM_ReadWord(immediate))));
        return sp;
    case VMType_ShortConst:
        sp -= VM_StackSlot;
        VM_StackWrite(sp, uint64_t(0));
        VM_StackWrite(sp, in.Operand());
        return sp;
    case VMType_Variable:
        return DoPushVariable(in, sp, VMVariableWord{VM_ReadWord(immediate)}, s);
    default:
        return sp;
    }
}

// Decided here: the pop form with a short-constant first type (a stack swap that the code
// generator never writes) does not exist; it is refused like any other first type.
uint8_t *DoPop(VMInstruction in, uint8_t *sp, const uint8_t *immediate, VMState *s) {
    const uint8_t form = in.Type1();
    const uint8_t type = in.Type2();
    if (form != VMType_Int && form != VMType_Variable) {
        VM_ErrorWithFrame(s, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    if (type == VMType_Float) {
        VM_ErrorWithFrame(s, "Pop :: Execution Engine");
        return sp;
    }
    const uint32_t valueBytes = VM_TypeStackSize(type);
    if (valueBytes == 0) {
        VM_ErrorWithFrame(s, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    const VMVariableWord vw{VM_ReadWord(immediate)};
    const uint32_t addressBytes = AddressBytes(vw);
    if (!Holds(s, sp, valueBytes + addressBytes))
        return sp;

    // pop.v: index and target on top, the value below; pop.i: the value on top.
    const uint8_t *addressAt = form == VMType_Variable ? sp : sp + valueBytes;
    const uint8_t *valueAt = form == VMType_Variable ? sp + addressBytes : sp;
    const VariableAddress a = ReadAddress(in, vw, addressAt);
    ScriptValue value = TakeValue(valueAt, type);
    sp += valueBytes + addressBytes;

    if (!IsKnownVariable(a.id)) {
        Release(value);
        VM_ErrorWithFrame(s, "Pop :: Execution Error - Unknown variable id %d", a.id);
        return sp;
    }
    IndexFailure.flag = 0;
    const bool ok = WriteVariable(s, a, &value);
    Release(value); // the stores keep copies
    if (IndexFailure.flag != 0)
        VM_ErrorWithFrame(s, "Pop :: Execution Error - Variable index out of range %s",
                          Variable_GetName(a.id));
    else if (!ok)
        VM_ErrorWithFrame(s, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                          Variable_GetName(a.id));
    return sp;
}

uint8_t *DropArguments(uint8_t *sp, uint32_t argc) {
    auto *args = reinterpret_cast<ScriptValue *>(sp);
    for (uint32_t i = 0; i < argc; ++i)
        Release(args[i]);
    return sp + uint64_t(argc) * VM_VariableEntrySize;
}

// Switches the run to the script's code with a frame that remembers the caller.
uint8_t *EnterScript(uint8_t *sp, uint32_t argc, const VMScriptCode &script, VMState *s) {
    if (VM_Trace)
        DebugConsole.Output("script call = %s\n", script.name != nullptr ? script.name : "");
    const VMFrameHeader header{
        .returnPc = s->pc,
        .argumentCount = VM_ArgumentCount,
        .frameBaseFromTop = uint32_t(Top(*s) - s->frameBase),
        .unused = 0,
        .self = s->self,
        .other = s->other,
        .code = s->code,
        .debug = s->debug,
        .source = s->source,
        .name = s->name,
        .locals = s->locals,
    };

    // The arguments move into the slots; the compiler never passes more than 16, and malformed
    // code that does has the rest released. They are set aside first: the frame covers them.
    const uint32_t kept = std::min<uint32_t>(argc, kArgumentSlotCount);
    alignas(ScriptValue) uint8_t arguments[sizeof ArgumentSlots];
    std::memcpy(arguments, sp, size_t(kept) * sizeof(ScriptValue));
    DropArguments(sp + uint64_t(kept) * VM_VariableEntrySize, argc - kept);
    sp += uint64_t(argc) * VM_VariableEntrySize;

    // The loop's reserve, checked before the call, holds a frame.
    static_assert(sizeof(VMFrame) < kVMStackReserve);
    sp -= sizeof(VMFrame);
    std::memcpy(sp, &header, sizeof header);
    std::memcpy(sp + sizeof header, static_cast<const void *>(ArgumentSlots), sizeof ArgumentSlots);
    std::memcpy(static_cast<void *>(ArgumentSlots), arguments, size_t(kept) * sizeof(ScriptValue));
    // All bits zero is the real 0.
    std::memset(static_cast<void *>(ArgumentSlots + kept), 0,
                (kArgumentSlotCount - kept) * sizeof(ScriptValue));
    s->frameBase = sp;
    SetCode(*s, script.code, script.debug, script.source, script.name);
    s->pc = 0;
    VM_ArgumentCount = int32_t(kept);
    s->locals = VM_PushLocals();
    ++s->callDepth;
    return sp;
}

// Removes the innermost frame and gives the caller back its state; returns the stack position
// just above the frame, where the call's result goes.
uint8_t *LeaveFrame(VMState &s) {
    VMFrameHeader frame;
    std::memcpy(&frame, s.frameBase, sizeof frame);
    s.locals->Clear();
    --VM_CallDepth;
    s.locals = frame.locals;
    VM_ArgumentCount = frame.argumentCount;
    for (ScriptValue &slot : ArgumentSlots)
        Release(slot);
    std::memcpy(static_cast<void *>(ArgumentSlots), s.frameBase + sizeof frame, sizeof ArgumentSlots);
    s.self = frame.self;
    s.other = frame.other;
    SetCode(s, frame.code, frame.debug, frame.source, frame.name);
    s.pc = frame.returnPc;
    uint8_t *end = s.frameBase + sizeof(VMFrame);
    s.frameBase = Top(s) - frame.frameBaseFromTop;
    --s.callDepth;
    return end;
}

uint8_t *DoCall(VMInstruction in, uint8_t *sp, const uint8_t *immediate, VMState *s) {
    if (in.Type1() != VMType_Int) {
        VM_ErrorWithFrame(s, "DoCall :: Execution Engine type error");
        return sp;
    }
    const uint32_t argc = in.OperandBits();
    if (!Holds(s, sp, uint64_t(argc) * VM_VariableEntrySize))
        return sp;
    auto *args = reinterpret_cast<ScriptValue *>(sp); // the first argument on top
    const int32_t id = VM_ReadCode<int32_t>(immediate);
    const VMFunctionRef ref = VM_DecodeFunctionId(id);
    ScriptValue result;

    switch (ref.kind) {
    case VMFunctionKind::Builtin: {
        if (ref.index < 0 || ref.index >= FunctionTable.count ||
            FunctionTable.entries[ref.index].function == nullptr) {
            VM_ErrorWithFrame(s, "call to non-existent function %d\n", id);
            return sp;
        }
        const FunctionEntry &entry = FunctionTable.entries[ref.index];
        if (VM_Trace)
            DebugConsole.Output("func call = %s\n", entry.name);
        entry.function(result, s->self, s->other, int(argc), args);
        break;
    }
    case VMFunctionKind::Extension:
        g_services->CallExtension(ref.index, int(argc), args, result);
        break;
    case VMFunctionKind::Script: {
        VMScriptCode script;
        if (!g_services->FindScript(ref.index, script)) {
            VM_ErrorWithFrame(s, "call to non-existent script\n");
            return sp;
        }
        if (script.code != nullptr && script.code->Data() != nullptr && script.code->Size() != 0)
            return EnterScript(sp, argc, script, s);
        break; // no bytecode: the call gives real 0
    }
    }
    return PushValue(DropArguments(sp, argc), result);
}

// ret always leaves a whole value: a typed entry is turned into one as pop would store it.
uint8_t *DoRet(VMInstruction in, uint8_t *sp, VMState *s) {
    const uint32_t bytes = VM_TypeStackSize(in.Type1());
    if (!Holds(s, sp, bytes))
        return sp;
    const ScriptValue value = TakeValue(sp, in.Type1());
    sp += bytes;
    if (s->callDepth <= 0) {
        s->pc = s->codeSize;
        return PushValue(sp, value);
    }
    return PushValue(LeaveFrame(*s), value);
}

// exit gives real 0: to the caller of a script, and at depth 0 as the run's result.
uint8_t *DoExit(uint8_t *sp, VMState *s) {
    if (s->callDepth <= 0) {
        s->pc = s->codeSize;
        return PushValue(sp, ScriptValue{});
    }
    return PushValue(LeaveFrame(*s), ScriptValue{});
}

// Sets the pc to a branch's destination: the instruction's own position + 4 * offset.
void Jump(VMInstruction in, uint32_t position, VMState *s) {
    const int64_t target = in.BranchTarget(position);
    if (target < 0 || target > int64_t(s->codeSize)) {
        VM_ErrorWithFrame(s, "VM :: Execution Error - Branch out of range");
        return;
    }
    s->pc = uint32_t(target);
}

uint8_t *DoBranch(VMInstruction in, uint8_t *sp, VMState *s) {
    if (++VM_BranchCount % kBranchesPerPump == 0)
        g_services->ProcessMessages();
    bool taken = true;
    if (in.Opcode() != VMOp_B) {
        if (!Holds(s, sp, VM_StackSlot))
            return sp;
        taken = VM_StackReadBool(sp) == (in.Opcode() == VMOp_Bt);
        sp += VM_StackSlot;
    }
    if (taken)
        Jump(in, s->pc - 4, s);
    return sp;
}

uint8_t *DoDup(VMInstruction in, uint8_t *sp, VMState *s) {
    const uint64_t copies = uint64_t(in.OperandBits()) + 1;
    const uint8_t type = in.Type1();
    const uint32_t entry = VM_TypeStackSize(type);
    if (entry == 0)
        return sp;
    // Typed entries copy the top n + 1 as one block; a value or a text is copied n + 1 times.
    const bool block = type != VMType_Variable && type != VMType_String;
    if (!Holds(s, sp, block ? copies * entry : entry))
        return sp;
    uint8_t *moved = Reserve(*s, sp, copies * entry + kVMStackReserve);
    if (moved == nullptr)
        return sp;
    sp = moved;
    if (block) {
        std::memcpy(sp - copies * entry, sp, copies * entry);
        return sp - copies * entry;
    }
    if (type == VMType_String) {
        const char *text = VM_StackRead<char *>(sp);
        for (uint64_t i = 0; i < copies; ++i) {
            sp -= VM_StackSlot;
            VM_StackWrite(sp, VM_StrDup(text));
        }
        return sp;
    }
    const ScriptValue top = VM_StackRead<ScriptValue>(sp);
    for (uint64_t i = 0; i < copies; ++i) {
        ScriptValue copy;
        ScriptValue_Copy(&copy, &top);
        sp = PushValue(sp, copy);
    }
    return sp;
}

uint8_t *DoPopz(VMInstruction in, uint8_t *sp, VMState *s) {
    const uint8_t type = in.Type1();
    const uint32_t bytes = VM_TypeStackSize(type);
    if (!Holds(s, sp, bytes))
        return sp;
    if (type == VMType_String) {
        MemoryManager::Free(VM_StackRead<char *>(sp));
    } else if (type == VMType_Variable) {
        // Arrays are released too, not only texts: the entry held a reference.
        ScriptValue value = VM_StackRead<ScriptValue>(sp);
        Release(value);
    }
    return sp + bytes;
}

uint8_t *DoBreak(VMInstruction in, uint8_t *sp, VMState *s) {
    // Operand 0, the debugger's break, does nothing until a debugger link is attached.
    if (in.OperandBits() != VM_BreakArrayIndexCheck || !Holds(s, sp, VM_StackSlot))
        return sp;
    if (const char *message = VM_CheckArrayIndex(VM_StackRead<int32_t>(sp)))
        VM_ErrorWithFrame(s, "%s", message);
    return sp;
}

// Runs one instruction whose word and immediate the pc has passed already. The loop inlines it,
// so that an instruction costs no call of its own.
[[gnu::always_inline]] inline uint8_t *Dispatch(VMInstruction in, uint8_t *sp, const uint8_t *next,
                                                VMState *state) {
    const uint8_t t1 = in.Type1();
    const uint8_t t2 = in.Type2();
    switch (in.Opcode()) {
    case VMOp_Conv:
        return Holds(state, sp, VM_TypeStackSize(t1)) ? DoConv(in, sp, state) : sp;
    case VMOp_Neg:
        return Holds(state, sp, VM_TypeStackSize(t1)) ? DoNeg(in, sp, state) : sp;
    case VMOp_Not:
        return Holds(state, sp, VM_TypeStackSize(t1)) ? DoNot(in, sp, state) : sp;
    case VMOp_Mul:
    case VMOp_Div:
    case VMOp_Rem:
    case VMOp_Mod:
    case VMOp_Add:
    case VMOp_Sub:
    case VMOp_And:
    case VMOp_Or:
    case VMOp_Xor:
    case VMOp_Shl:
    case VMOp_Shr:
    case VMOp_Slt:
    case VMOp_Sle:
    case VMOp_Seq:
    case VMOp_Sne:
    case VMOp_Sge:
    case VMOp_Sgt: {
        if (!Holds(state, sp, uint64_t(VM_TypeStackSize(t1)) + VM_TypeStackSize(t2)))
            return sp;
        switch (in.Opcode()) {
        case VMOp_Mul:
            return DoMul(in, sp, state);
        case VMOp_Div:
            return DoDiv(in, sp, state);
        case VMOp_Rem:
            return DoRem(in, sp, state);
        case VMOp_Mod:
            return DoMod(in, sp, state);
        case VMOp_Add:
            return DoAdd(in, sp, state);
        case VMOp_Sub:
            return DoSub(in, sp, state);
        case VMOp_And:
            return DoAnd(in, sp, state);
        case VMOp_Or:
            return DoOr(in, sp, state);
        case VMOp_Xor:
            return DoXor(in, sp, state);
        case VMOp_Shl:
            return DoShl(in, sp, state);
        case VMOp_Shr:
            return DoShr(in, sp, state);
        default:
            return DoSet(in, sp, state);
        }
    }
    case VMOp_Pop:
        return DoPop(in, sp, next, state);
    case VMOp_Push:
        return DoPush(in, sp, next, state);
    case VMOp_Call:
        return DoCall(in, sp, next, state);
    case VMOp_Dup:
        return DoDup(in, sp, state);
    case VMOp_Ret:
        return DoRet(in, sp, state);
    case VMOp_Exit:
        return DoExit(sp, state);
    case VMOp_Popz:
        return DoPopz(in, sp, state);
    case VMOp_B:
    case VMOp_Bt:
    case VMOp_Bf:
        return DoBranch(in, sp, state);
    case VMOp_PushEnv:
        return DoPushEnv(in, sp, state);
    case VMOp_PopEnv:
        return DoPopEnv(in, sp, state);
    case VMOp_Break:
        return DoBreak(in, sp, state);
    default:
        return sp; // not in the table: nothing, its immediate skipped
    }
}

// Moves the pc past the word just read and its immediate; false, after the report, when the
// immediate is cut off by the end of the code.
bool PassImmediate(VMInstruction in, VMState *state) {
    state->immediateSize = in.ImmediateSize();
    if (state->immediateSize == 0)
        return true;
    if (state->codeSize - state->pc < state->immediateSize) {
        VM_ErrorWithFrame(state, "VM :: Execution Error - Instruction cut off by the end of the code");
        return false;
    }
    state->pc += state->immediateSize;
    return true;
}

// Runs until the code of depth 0 ends; a script that runs off its end returns real 0.
uint8_t *Loop(VMState &s) {
    uint8_t *sp = s.sp;
    for (;;) {
        if (s.pc >= s.codeSize) {
            if (s.callDepth <= 0)
                break;
            sp = PushValue(LeaveFrame(s), ScriptValue{});
            continue;
        }
        if (uint32_t(sp - s.stackBase) < kVMStackReserve) {
            uint8_t *moved = Reserve(s, sp, kVMStackReserve);
            if (moved == nullptr)
                break;
            sp = moved;
        }
        if (s.codeSize - s.pc < 4) {
            VM_ErrorWithFrame(&s, "VM :: Execution Error - Instruction cut off by the end of the code");
            continue;
        }
        const VMInstruction in{VM_ReadWord(s.codeData + s.pc)};
        s.pc += 4;
        const uint8_t *next = s.codeData + s.pc;
        if (!PassImmediate(in, &s))
            continue;
        s.sp = sp;
        VM_CurrentState = &s;
        sp = Dispatch(in, sp, next, &s);
        VM_CurrentState = &s; // a nested run put back its caller's
    }
    return sp;
}

} // namespace

uint8_t *VM_ExecuteInstruction(VMInstruction in, uint8_t *sp, const uint8_t *next, VMState *state) {
    return PassImmediate(in, state) ? Dispatch(in, sp, next, state) : sp;
}

void VM_Execute(const char *name, CInstance *self, CInstance *other, VMBuffer *code, ScriptValue *result,
                VMBuffer *debug, const char *source) {
    if (VM_Trace)
        DebugConsole.Output("script = %s\n", name != nullptr ? name : "");
    if (int(g_runs.size()) >= kVMMaxNestedRuns) {
        ShowOverflow(name);
        return;
    }

    VMState state{};
    Run run{&state, TakeBlock()};
    state.stackBase = run.block.get();
    state.stackSize = kVMStackStart;
    std::memset(Top(state), 0, kTopMargin);
    state.self = self;
    state.other = other;
    SetCode(state, code, debug, source, name);
    state.frameBase = state.sp = Top(state);

    const int32_t argumentCount = VM_ArgumentCount;
    const uint8_t errorFlag = Code_ErrorFlag;
    VMState *outer = VM_CurrentState;
    VM_CurrentState = &state;
    state.locals = VM_PushLocals();
    g_runs.push_back(&run);

    uint8_t *sp = Loop(state);

    // A run stopped by an error or an overflow still has its script frames: give every caller
    // back its arguments and locals.
    while (state.frameBase != Top(state))
        sp = LeaveFrame(state);
    state.callDepth = 0;
    VM_ArgumentCount = argumentCount;
    // After a stopped run the top entry is whatever the failed instruction left: not a result.
    const bool stopped = run.overflowed || (VM_CaptureErrors && Code_ErrorFlag != 0 && errorFlag == 0);
    if (result != nullptr && sp < Top(state) && !stopped) {
        ScriptValue_Free(result);
        *result = VM_StackRead<ScriptValue>(sp);
    }
    state.locals->Clear();
    --VM_CallDepth;
    g_runs.pop_back();
    VM_CurrentState = outer;
    GiveBackBlock(std::move(run.block), state.stackSize);
}

ScriptValue *VM_CallBuiltinByIndex(int index, CInstance *self, CInstance *other, ScriptValue *result,
                                   int argc, ScriptValue **args) {
    if (index < 0 || index >= FunctionTable.count || FunctionTable.entries[index].function == nullptr) {
        VM_Error("call to non-existent function %d\n", index);
        return result;
    }
    argc = std::max(argc, 0);
    // Calls from native code are frequent: the common counts need no heap.
    ScriptValue local[kArgumentSlotCount];
    std::vector<ScriptValue> many(argc > kArgumentSlotCount ? size_t(argc) : 0);
    ScriptValue *copies = argc > kArgumentSlotCount ? many.data() : local;
    for (int i = 0; i < argc; ++i)
        ScriptValue_Copy(&copies[i], args[i]);
    FunctionTable.entries[index].function(*result, self, other, argc, copies);
    for (int i = 0; i < argc; ++i)
        ScriptValue_Free(&copies[i]);
    return result;
}

CVariableList *VM_PushLocals() {
    if (size_t(VM_CallDepth) >= g_localsPool.size())
        g_localsPool.resize(size_t(VM_CallDepth) + 1);
    std::unique_ptr<CVariableList> &list = g_localsPool[size_t(VM_CallDepth)];
    if (list == nullptr)
        list = std::make_unique<CVariableList>();
    else if (list->Count() != 0)
        list->Clear();
    ++VM_CallDepth;
    return list.get();
}

void VM_FreeLocals() {
    g_localsPool.clear();
}

std::vector<VMCodePosition> VM_CallChain() {
    std::vector<VMCodePosition> chain;
    for (auto it = g_runs.rbegin(); it != g_runs.rend(); ++it) {
        const VMState &s = *(*it)->state;
        const uint32_t running = 4 + s.immediateSize;
        chain.push_back({s.name, s.code, s.debug, s.source, s.pc >= running ? s.pc - running : 0});
        for (const uint8_t *base = s.frameBase; base != Top(s);) {
            VMFrameHeader frame;
            std::memcpy(&frame, base, sizeof frame);
            // The caller waits at its call instruction, a word and a 4-byte immediate back.
            chain.push_back({frame.name, frame.code, frame.debug, frame.source,
                             frame.returnPc >= 8 ? frame.returnPc - 8 : 0});
            base = Top(s) - frame.frameBaseFromTop;
        }
    }
    return chain;
}

void VM_SetServices(IVMServices *services) {
    g_services = services != nullptr ? services : &g_defaultServices;
}

IVMServices &VM_Services() {
    return *g_services;
}
