// The bytecode interpreter: the instruction loop, the value stack and its growth, script frames,
// push and pop, calls, returns, branches, dup, popz and the array-index check.
#include "Files/Code/VM_Exec.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_ExecWith.h"
#include "Files/Code/VM_Operator.h"
#include "Files/Code/VM_OperatorFast.h"
#include "Files/Code/VM_Quick.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VM_State.h"
#include "Files/Code/VM_String.h"
#include "Files/Code/VM_Unwind.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

int32_t VM_ArgumentCount = 0;
int32_t VM_CallDepth = 0;
uint32_t VM_BranchCount = 0;
bool VM_Trace = false;
ScriptValue *VM_Arguments = ArgumentSlots;
int32_t VM_ArgumentsHeld = kArgumentSlotCount;

namespace {

// Builtins receive their arguments where they lie on the stack.
static_assert(VM_VariableEntrySize == sizeof(ScriptValue));

// The top end of the block stays free: the first entry goes below it, and a short entry read as
// a whole value (the run's result) never reads past the block.
constexpr uint32_t kTopMargin = 16;

constexpr uint32_t kBranchesPerPump = kVMBranchesPerPump;
constexpr size_t kMaxSpareBlocks = 16;

// A script call's record on the value stack, at the frame base: what the caller gets back. The
// call's arguments lie right above it, where the caller pushed them (VM_Arguments).
// The caller's code is one pointer to the record it runs from (a script's lives as long as the
// script, the run's own in VM_Execute), which keeps the header, and so each call depth, small.
// Self and other are not kept: a call leaves them as they are, only a with changes them, and
// the withs a return leaves give back what they found (VM_WithLeaveLevel).
struct VMFrameHeader {
    uint32_t returnPc;
    uint32_t callerDistance; // bytes from this frame up to the caller's: the stack moves whole
    int32_t argumentCount;   // the caller's VM_ArgumentCount
    int32_t argumentsHeld;   // the caller's VM_ArgumentsHeld
    uint32_t count;          // this call's arguments, above the header
    const VMScriptCode *running;
    CVariableList *locals;
    ScriptValue *arguments; // the caller's VM_Arguments
};
static_assert(sizeof(VMFrameHeader) % VM_StackSlot == 0 && sizeof(VMFrameHeader) == 48);

// Read for an argument slot past the values held.
const ScriptValue kNoArgument{};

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

std::vector<Run *> g_runs;                             // outermost first
std::vector<std::unique_ptr<uint8_t[]>> g_spareBlocks; // start-size blocks kept for the next runs
std::unique_ptr<uint8_t[]> g_spareGrownBlock;          // a limit-size block, or null
// What FindScript gave, by script index (null: not asked yet); only scripts found are kept, so
// the table is no longer than the script table. Beside it, by the same index, those whose code
// a call runs (bytecode that is not empty), which the loop enters itself, as a plain array.
std::vector<const VMScriptCode *> g_scripts;
std::vector<const VMScriptCode *> g_runningScripts;
const VMScriptCode *const *g_running = nullptr; // g_runningScripts.data()
uint32_t g_runningCount = 0;
// A call's locals, and where the variables that its code's runs (VM_Quick.h) name were found:
// each is looked up once per call, and a node stays where it is until the list is cleared.
// A list that never held a variable keeps its places (all null) from one call to the next.
struct VMLocals : CVariableList {
    uint64_t placesOf = 0; // the decoding (VMQuickCode::serial) the places belong to, 0 none
    std::vector<ScriptValue *> places;
    VMLocals *deeper = nullptr; // the list of the next call depth, once the pool has it

    // Every clear of a pooled list goes through here: the places found point into its nodes.
    void Empty() {
        if (Count() != 0) {
            Clear();
            placesOf = 0;
        }
    }
};

// One locals list per call depth, made in groups: deep recursion allocates once per group.
constexpr size_t kLocalsGroup = 64;
std::vector<std::unique_ptr<VMLocals[]>> g_localsPool;

// The list of the call depth below `current` (the list of the depth in use, VM_CallDepth - 1),
// and that depth entered: VM_PushLocals by the pool's link. Every way out of a depth empties its
// list, so the lists past the one in use are empty already.
[[gnu::always_inline]] inline CVariableList *PushLocals(CVariableList *current) {
    VMLocals *next = static_cast<VMLocals *>(current)->deeper;
    if (next == nullptr) [[unlikely]]
        return VM_PushLocals();
    assert(next == &g_localsPool[size_t(VM_CallDepth) / kLocalsGroup][size_t(VM_CallDepth) % kLocalsGroup]);
    assert(next->Count() == 0);
    ++VM_CallDepth;
    return next;
}

[[gnu::noinline]] const VMScriptCode *AskForScript(int index) {
    const VMScriptCode *script = g_services->FindScript(index);
    if (script != nullptr && index >= 0 && index < VM_ExtensionIdBase - VM_ScriptIdBase) {
        if (size_t(index) >= g_scripts.size()) {
            g_scripts.resize(size_t(index) + 1);
            g_runningScripts.resize(size_t(index) + 1);
            g_running = g_runningScripts.data();
            g_runningCount = uint32_t(g_runningScripts.size());
        }
        const VMBuffer *code = script->code;
        g_scripts[size_t(index)] = script;
        if (code != nullptr && code->Data() != nullptr && code->Size() != 0)
            g_runningScripts[size_t(index)] = script;
    }
    return script;
}

inline const VMScriptCode *FindScript(int index) {
    if (size_t(index) < g_scripts.size() && g_scripts[size_t(index)] != nullptr) [[likely]]
        return g_scripts[size_t(index)];
    return AskForScript(index);
}

// The script a call of function `id` enters in the loop: a script with code to run, known
// already; null sends the call to DoCall (builtins, extensions, the first call of a script...).
[[gnu::always_inline]] inline const VMScriptCode *RunningScript(int32_t id) {
    // Script ids are below the extensions' and the table is shorter than their distance, so one
    // unsigned comparison takes only script ids.
    const uint32_t index = uint32_t(id) - uint32_t(VM_ScriptIdBase);
    return index < g_runningCount ? g_running[index] : nullptr;
}

uint8_t *Top(const VMState &s) {
    return s.stackBase + s.stackSize - kTopMargin;
}

// The code of a script being entered or returned to, which has bytecode: the call checked it,
// and a caller ran its own to make the call.
[[gnu::always_inline]] inline void SetRunningCode(VMState &s, const VMScriptCode *running) {
    const VMBuffer *code = running->code;
    assert(code != nullptr && code->Data() != nullptr);
    s.running = running;
    s.codeData = code->Data();
    s.codeSize = code->Size();
}

void SetCode(VMState &s, const VMScriptCode *running) {
    VMBuffer *code = running->code;
    s.running = running;
    s.codeData = code != nullptr ? code->Data() : nullptr;
    s.codeSize = code != nullptr && code->Data() != nullptr ? code->Size() : 0;
}

std::unique_ptr<uint8_t[]> TakeBlock() {
    if (g_spareBlocks.empty())
        return std::make_unique_for_overwrite<uint8_t[]>(kVMStackStart);
    std::unique_ptr<uint8_t[]> block = std::move(g_spareBlocks.back());
    g_spareBlocks.pop_back();
    return block;
}

void GiveBackBlock(std::unique_ptr<uint8_t[]> block, uint32_t size) {
    // One grown block is kept for the next run that grows (what it holds in memory is the pages
    // its deepest run touched); others, and blocks of deep nesting, go back to the heap.
    if (size == kVMStackStart && g_spareBlocks.size() < kMaxSpareBlocks)
        g_spareBlocks.push_back(std::move(block));
    else if (size == kVMStackLimit && g_spareGrownBlock == nullptr)
        g_spareGrownBlock = std::move(block);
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
    Error_StackOverflow(text.c_str());
}

// Stops the run as a captured error would; VM_Execute then unwinds its frames.
void Overflow(Run &run) {
    ShowOverflow(run.state->running->name);
    run.overflowed = true;
    if (run.state->stopKind == VMStopKind::None) {
        run.state->stopKind = VMStopKind::Overflow;
        run.state->stopPc = run.state->pc;
    }
    run.state->pc = run.state->codeSize;
    run.state->callDepth = 0;
}

// Makes at least `bytes` free below sp, moving the stack into a larger block when needed.
// Frames find each other by distances, which the move keeps.
// Returns the moved stack pointer, or null after reporting an overflow.
uint8_t *Reserve(VMState &s, uint8_t *sp, uint64_t bytes) {
    if (uint64_t(sp - s.stackBase) >= bytes)
        return sp;
    Run *run = RunOf(&s);
    const uint64_t used = uint64_t(s.stackBase + s.stackSize - sp);
    // A stack that outgrows its first block moves once, into a block of the limit's size: the
    // heap leaves its pages untouched until the stack reaches them, so a deep descent touches
    // each page once and copies nothing again (doubling moved and touched it all each time).
    const uint64_t size = kVMStackLimit;
    static_assert(kVMStackLimit % kVMStackStart == 0 && kVMStackLimit / kVMStackStart > 1);
    if (run == nullptr || used + bytes > size) {
        if (run != nullptr)
            Overflow(*run);
        else
            ShowOverflow(s.running->name);
        return nullptr;
    }
    // Every entry keeps its distance from the top end.
    const uint64_t frameFromTop = uint64_t(Top(s) - s.frameBase);
    std::unique_ptr<uint8_t[]> block = std::move(g_spareGrownBlock);
    if (block == nullptr)
        block = std::make_unique_for_overwrite<uint8_t[]>(size);
    std::memcpy(block.get() + size - used, sp, used);
    // Arguments are found by address: those in the old block (the running call's, and the
    // callers' that the frames keep) move with it.
    const uint8_t *oldBase = s.stackBase, *oldEnd = s.stackBase + s.stackSize;
    const ptrdiff_t moved = (block.get() + size) - oldEnd;
    const auto follow = [oldBase, oldEnd, moved](ScriptValue *&arguments) {
        const auto *at = reinterpret_cast<const uint8_t *>(arguments);
        if (at >= oldBase && at < oldEnd)
            arguments = reinterpret_cast<ScriptValue *>(reinterpret_cast<uint8_t *>(arguments) + moved);
    };
    follow(VM_Arguments);
    GiveBackBlock(std::move(run->block), s.stackSize);
    run->block = std::move(block);
    s.stackBase = run->block.get();
    s.stackSize = uint32_t(size);
    s.frameBase = Top(s) - frameFromTop;
    for (uint8_t *base = s.frameBase; base != Top(s);) {
        auto *frame = reinterpret_cast<VMFrameHeader *>(base);
        follow(frame->arguments);
        base += frame->callerDistance;
    }
    return s.stackBase + size - used;
}

// Operands that a bytecode word asks for but the current frame does not hold are refused, so
// malformed code cannot read its caller's entries or the frame below them.
[[gnu::always_inline]] inline bool Holds(VMState *s, const uint8_t *sp, uint64_t bytes) {
    if (uint64_t(s->frameBase - sp) >= bytes) [[likely]]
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

// Variable_GetValue's built-in branch, without its call: argumentN and the other built-ins are
// read by nearly every script.
inline bool GetBuiltin(CInstance *instance, const VariableAddress &a, ScriptValue *out) {
    IndexFailure.flag = 0;
    const BuiltinVariableEntry *entry = Variable_BuiltinEntry(a.id);
    return entry != nullptr && entry->getter != nullptr && entry->getter(instance, a.index, *out);
}

bool ReadVariable(VMState *s, const VariableAddress &a, ScriptValue *out) {
    // No built-in id is a declared global (those are user ids).
    static_assert(kFirstStoredVariableId <= kFirstUserVariableId);
    if (a.id < kFirstStoredVariableId && (a.target == VMTarget_Self || a.target == VMTarget_Unqualified))
        return GetBuiltin(s->self, a, out);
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

// The popped value is handed to the store, which keeps it without a copy; what remains (a value
// a store did not take) the caller releases.
bool WriteVariable(VMState *s, const VariableAddress &a, ScriptValue *value) {
    switch (a.target) {
    case VMTarget_Self:
        return Variable_TakeValue(s->self, a.id, a.index, value);
    case VMTarget_Other:
        return Variable_TakeValue(s->other, a.id, a.index, value);
    case VMTarget_Global:
        Variable_TakeGlobal(a.id, a.index, value);
        return true;
    case VMTarget_Local:
        s->locals->TakeVar(a.id, a.index, value);
        return true;
    case VMTarget_Unqualified:
        if (!Variable_IsGlobalVar(a.id))
            return Variable_TakeValue(s->self, a.id, a.index, value);
        Variable_TakeGlobal(a.id, a.index, value);
        return true;
    case VMTarget_Noone:
        return true;
    default:
        return Variable_SetByTarget(a.target, a.id, a.index, value);
    }
}

// A local variable named in the word, without an index: what most script code reads and writes.
ScriptValue *PlainLocal(VMInstruction in, VMVariableWord vw, const VMState *s) {
    constexpr uint32_t kPlain = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;
    if ((vw.word & kPlain) != kPlain || vw.OperandTarget(in) != VMTarget_Local || s->locals == nullptr)
        return nullptr;
    return s->locals->Lookup(vw.Id());
}

// Writes a real value entry below sp, field by field (no temporary to copy through).
inline uint8_t *PushReal(uint8_t *sp, double real) {
    sp -= VM_VariableEntrySize;
    auto *value = reinterpret_cast<ScriptValue *>(sp);
    value->kind = kKindReal;
    value->string = nullptr;
    value->real = real;
    return sp;
}

// Why a read failed, in the order the general read checks.
[[gnu::noinline]] void ReportPushFailure(VMState *s, const VariableAddress &a, bool known) {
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
}

// The general variable read; kept out of line so that the fast paths need no saved registers.
[[gnu::noinline]] uint8_t *DoPushVariable(VMInstruction in, uint8_t *sp, VMVariableWord vw, VMState *s) {
    // A built-in named in the word for the running instance (argumentN above all): the steps
    // below for that address, without decoding it from the stack.
    constexpr uint32_t kPlain = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;
    if ((vw.word & (kPlain | VMVariableWord::InstanceTarget)) == kPlain &&
        (in.Operand() == VMTarget_Self || in.Operand() == VMTarget_Unqualified) &&
        vw.Id() < Variable_BuiltinCount()) {
        static_assert(kMaxBuiltinVariables <= kFirstStoredVariableId);
        const VariableAddress a{in.Operand(), vw.Id(), kWholeValue};
        sp -= VM_VariableEntrySize;
        auto *value = new (sp) ScriptValue{};
        if (!GetBuiltin(s->self, a, value)) [[unlikely]]
            ReportPushFailure(s, a, true);
        return sp;
    }
    const uint32_t addressBytes = AddressBytes(vw);
    if (!Holds(s, sp, addressBytes))
        return sp;
    const VariableAddress a = ReadAddress(in, vw, sp);
    sp += addressBytes;

    // Read straight into the new entry; a failed read leaves real 0 there.
    sp -= VM_VariableEntrySize;
    auto *value = new (sp) ScriptValue{};
    IndexFailure.flag = 0;
    const bool known = IsKnownVariable(a.id);
    const bool ok = known && ReadVariable(s, a, value);
    if (!ok) [[unlikely]]
        ReportPushFailure(s, a, known);
    return sp;
}

[[gnu::noinline]] uint8_t *PushString(uint8_t *sp, const uint8_t *immediate) {
    // The immediate is an index into the string table; one past it pushes a null text.
    sp -= VM_StackSlot;
    VM_StackWrite(sp, VM_StrDup(VM_GetString(VM_ReadWord(immediate))));
    return sp;
}

// The stored value a plain push.v or pop.v names when it is a local, a user variable of the
// running instance (kept in a list) or a global, as the store keeps it; null for anything else.
ScriptValue *StoredVariable(VMInstruction in, VMVariableWord vw, const VMState *s) {
    constexpr uint32_t kPlain = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;
    if ((vw.word & kPlain) != kPlain)
        return nullptr;
    const int32_t target = vw.OperandTarget(in), id = vw.Id();
    if (target == VMTarget_Local)
        return s->locals != nullptr ? s->locals->Lookup(id) : nullptr;
    if (id < kFirstStoredVariableId)
        return nullptr; // a built-in: its setter may do more than store
    const bool global =
        target == VMTarget_Global || (target == VMTarget_Unqualified && Variable_IsGlobalVar(id));
    if (global) {
        const CVariableList *globals = Variable_Globals();
        return globals != nullptr ? globals->Lookup(id) : nullptr;
    }
    if ((target != VMTarget_Self && target != VMTarget_Unqualified) || s->self == nullptr)
        return nullptr;
    const CVariableList *list = Variable_Instances().Variables(s->self);
    return list != nullptr ? list->Lookup(id) : nullptr;
}

// `s += "text"` or `s += t` on a stored text: push.v s; push.s, or push.v of another stored
// text; add; pop.v.v s. The text grows inside s instead of being copied onto the stack, appended
// and moved back, so building a text piece by piece costs no copy of what is already there.
// Nothing can observe s between the four instructions; true when it ran them (pc moved past).
bool AppendToStoredText(VMInstruction in, VMVariableWord vw, const uint8_t *immediate, VMState *s) {
    constexpr uint32_t kFollowing = 20; // push word + immediate, add, pop word + immediate
    const uint8_t *end = s->codeData + s->codeSize;
    if (end - (immediate + 4) < kFollowing)
        return false;
    const uint8_t *at = immediate + 4;
    const VMInstruction piece{VM_ReadWord(at)}, add{VM_ReadWord(at + 8)}, pop{VM_ReadWord(at + 12)};
    if (add.word >> 16 != (uint32_t(VMOp_Add) << 8 | VMType_Variable << 4 | piece.Type1()) ||
        pop.word != VMInstruction::Make(VMOp_Pop, VMType_Variable, VMType_Variable, in.OperandBits()).word ||
        VM_ReadWord(at + 16) != vw.word || piece.Opcode() != VMOp_Push)
        return false;
    ScriptValue *stored = StoredVariable(in, vw, s);
    if (stored == nullptr || stored->kind != kKindString)
        return false;
    const char *text;
    if (piece.Type1() == VMType_String) {
        text = VM_GetString(VM_ReadWord(at + 4));
    } else if (piece.Type1() == VMType_Variable) {
        const ScriptValue *value = StoredVariable(piece, VMVariableWord{VM_ReadWord(at + 4)}, s);
        if (value == nullptr || value == stored || value->kind != kKindString)
            return false; // s += s reads the text it grows
        text = value->string;
    } else {
        return false;
    }
    IndexFailure.flag = 0;
    stored->string = VM_StrAppend(stored->string, text);
    s->pc += kFollowing;
    return true;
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
        return PushString(sp, immediate);
    case VMType_ShortConst:
        sp -= VM_StackSlot;
        VM_StackWrite(sp, uint64_t(0));
        VM_StackWrite(sp, in.Operand());
        return sp;
    case VMType_Variable: {
        // A local that holds a real (without flags) is copied as the store would copy it;
        // anything else takes the general path.
        const VMVariableWord vw{VM_ReadWord(immediate)};
        if (const ScriptValue *local = PlainLocal(in, vw, s); local != nullptr && local->kind == kKindReal) {
            IndexFailure.flag = 0;
            return PushReal(sp, local->real);
        }
        if (AppendToStoredText(in, vw, immediate, s))
            return sp;
        return DoPushVariable(in, sp, vw, s);
    }
    default:
        return sp;
    }
}

// Decided here: the pop form with a short-constant first type (a stack swap that the code
// generator never writes) does not exist; it is refused like any other first type.
// Every pop but the fast cases of DoPop, with the checks in their order.
[[gnu::noinline]] uint8_t *PopGeneral(VMInstruction in, uint8_t *sp, const uint8_t *immediate, VMState *s) {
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
    Release(value); // whatever the store did not take
    if (IndexFailure.flag != 0)
        VM_ErrorWithFrame(s, "Pop :: Execution Error - Variable index out of range %s",
                          Variable_GetName(a.id));
    else if (!ok)
        VM_ErrorWithFrame(s, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                          Variable_GetName(a.id));
    return sp;
}

uint8_t *DoPop(VMInstruction in, uint8_t *sp, const uint8_t *immediate, VMState *s) {
    const uint8_t form = in.Type1();
    const uint8_t type = in.Type2();
    const uint32_t valueBytes = VM_TypeStackSize(type);
    // A real into a local that holds a real: the store's own fast case, without its calls. A
    // text into a local that holds no array moves there instead of being copied and freed.
    // (The frame check reports nothing here: the general path reports what fails.)
    if (form == VMType_Variable && type != VMType_Float && valueBytes != 0 &&
        uint64_t(s->frameBase - sp) >= valueBytes) {
        const VMVariableWord vw{VM_ReadWord(immediate)};
        ScriptValue *local = PlainLocal(in, vw, s);
        if (local != nullptr && local->kind <= kKindString) {
            char *text = nullptr;
            bool isText = type == VMType_String;
            if (isText) {
                text = VM_StackRead<char *>(sp);
            } else if (type == VMType_Variable) {
                const ScriptValue value = VM_StackRead<ScriptValue>(sp);
                isText = value.kind == kKindString;
                text = value.string;
            }
            if (isText) {
                IndexFailure.flag = 0;
                ScriptValue_Free(local);
                local->kind = kKindString;
                local->string = text;
                local->real = 0.0;
                return sp + valueBytes;
            }
        }
        if (local != nullptr && local->kind == kKindReal) {
            double real;
            bool plain = true;
            switch (type) {
            case VMType_Double:
                real = VM_StackRead<double>(sp);
                break;
            case VMType_Int:
                real = VM_StackRead<int32_t>(sp);
                break;
            case VMType_Variable: {
                const ScriptValue value = VM_StackRead<ScriptValue>(sp);
                real = value.real;
                plain = value.kind == kKindReal;
                break;
            }
            default:
                plain = false;
                break;
            }
            if (plain) {
                IndexFailure.flag = 0;
                local->real = real;
                return sp + valueBytes;
            }
        }
    }
    return PopGeneral(in, sp, immediate, s);
}

[[gnu::always_inline]] inline uint8_t *DropArguments(uint8_t *sp, uint32_t argc) {
    auto *args = reinterpret_cast<ScriptValue *>(sp);
    for (uint32_t i = 0; i < argc; ++i)
        Release(args[i]);
    return sp + uint64_t(argc) * VM_VariableEntrySize;
}

// The compiler never passes more than 16 arguments; malformed code that does has the rest
// released, and the first 16 move up over them. Returns the moved stack pointer.
[[gnu::noinline]] uint8_t *DropExtraArguments(uint8_t *sp, uint32_t argc) {
    constexpr uint64_t kKept = uint64_t(kArgumentSlotCount) * VM_VariableEntrySize;
    DropArguments(sp + kKept, argc - kArgumentSlotCount);
    uint8_t *moved = sp + uint64_t(argc - kArgumentSlotCount) * VM_VariableEntrySize;
    std::memmove(moved, sp, kKept);
    return moved;
}

// Switches the run to the script's code with a frame that remembers the caller, who goes on at
// returnPc. The arguments stay where they lie, the frame's header below them.
// `recursion`: the script is the one running (the loop knows it already).
[[gnu::always_inline]] inline uint8_t *EnterScript(uint8_t *sp, uint32_t argc, const VMScriptCode *script,
                                                   VMState *s, uint32_t returnPc, bool recursion) {
    if (VM_Trace) [[unlikely]]
        DebugConsole.Output("script call = %s\n", script->name != nullptr ? script->name : "");
    assert(argc <= kArgumentSlotCount);
    // All that the frame keeps and the callee needs is read before the stack is written.
    uint8_t *callerFrame = s->frameBase;
    const VMScriptCode *caller = s->running;
    CVariableList *callerLocals = s->locals;
    const int32_t callerCount = VM_ArgumentCount;
    const int32_t callerHeld = VM_ArgumentsHeld;
    ScriptValue *callerArguments = VM_Arguments;
    CVariableList *locals = PushLocals(callerLocals);
    // The loop's reserve, checked before the call, holds a header.
    static_assert(sizeof(VMFrameHeader) < kVMStackReserve);
    uint8_t *const arguments = sp;
    sp -= sizeof(VMFrameHeader);
    auto *frame = reinterpret_cast<VMFrameHeader *>(sp);
    frame->returnPc = returnPc;
    frame->callerDistance = uint32_t(callerFrame - sp);
    frame->argumentCount = callerCount;
    frame->argumentsHeld = callerHeld;
    frame->count = argc;
    frame->running = caller;
    frame->locals = callerLocals;
    frame->arguments = callerArguments;
    VM_Arguments = reinterpret_cast<ScriptValue *>(arguments);
    VM_ArgumentCount = int32_t(argc);
    VM_ArgumentsHeld = int32_t(argc);
    s->frameBase = sp;
    assert(recursion == (script == caller));
    if (!recursion) // a recursion keeps its code
        SetRunningCode(*s, script);
    s->pc = 0;
    s->locals = locals;
    ++s->callDepth;
    return sp;
}

// Frees the block that a call's arguments moved into when a slot past them was written.
[[gnu::noinline]] void FreeArgumentBlock(ScriptValue *block) {
    for (int i = 0; i < kArgumentSlotCount; ++i)
        Release(block[i]);
    delete[] block;
}

// Releases a call's arguments, and the block they moved into if a slot past them was written.
[[gnu::noinline]] void ReleaseArguments(ScriptValue *arguments, uint32_t count) {
    if (VM_Arguments != arguments)
        FreeArgumentBlock(VM_Arguments); // what lay here moved into it
    for (uint32_t i = 0; i < count; ++i)
        Release(arguments[i]);
}

// Removes the innermost frame and gives the caller back its state; returns the stack position
// just above the frame, where the call's result goes.
[[gnu::always_inline]] inline uint8_t *LeaveFrame(VMState &s) {
    if (VM_WithOpenCount != 0) [[unlikely]]
        VM_WithLeaveLevel(&s); // a return from inside a with
    static_cast<VMLocals *>(s.locals)->Empty();
    --VM_CallDepth;
    uint8_t *base = s.frameBase;
    const auto *frame = reinterpret_cast<const VMFrameHeader *>(base);
    auto *arguments = reinterpret_cast<ScriptValue *>(base + sizeof(VMFrameHeader));
    const uint32_t count = frame->count;
    if (VM_Arguments != arguments || count > 1) [[unlikely]]
        ReleaseArguments(arguments, count);
    else if (count == 1)
        Release(arguments[0]);
    VM_Arguments = frame->arguments;
    VM_ArgumentCount = frame->argumentCount;
    VM_ArgumentsHeld = frame->argumentsHeld;
    s.locals = frame->locals;
    if (frame->running != s.running)
        SetRunningCode(s, frame->running);
    s.pc = frame->returnPc;
    s.frameBase = base + frame->callerDistance;
    --s.callDepth;
    return reinterpret_cast<uint8_t *>(arguments + count);
}

uint8_t *DoCall(VMInstruction in, uint8_t *sp, const uint8_t *immediate, VMState *s) {
    if (in.Type1() != VMType_Int) {
        VM_ErrorWithFrame(s, "DoCall :: Execution Engine type error");
        return sp;
    }
    uint32_t argc = in.OperandBits();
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
        g_services->CallExtension(ref.index, s->self, s->other, int(argc), args, result);
        break;
    case VMFunctionKind::Script: {
        const VMScriptCode *script = FindScript(ref.index);
        if (script == nullptr) {
            VM_ErrorWithFrame(s, "call to non-existent script\n");
            return sp;
        }
        if (script->code == nullptr || script->code->Data() == nullptr || script->code->Size() == 0)
            break; // no bytecode: the call gives real 0
        if (argc > kArgumentSlotCount) {
            sp = DropExtraArguments(sp, argc);
            argc = kArgumentSlotCount;
        }
        return EnterScript(sp, argc, script, s, s->pc, script == s->running);
    }
    }
    return PushValue(DropArguments(sp, argc), result);
}

// A ret or exit inside repeat or switch leaves the loop's entries between the top and the frame:
// they are released by the layout the code has before the instruction (nothing when none fits).
void ReleaseAbandoned(VMState *s, uint8_t *sp) {
    if (sp != s->frameBase) [[unlikely]]
        VM_ReleaseStoppedEntries(s->codeData, s->codeSize, VMStopKind::Error, s->pc, sp, s->frameBase);
}

// ret always leaves a whole value: a typed entry is turned into one as pop would store it.
uint8_t *DoRet(VMInstruction in, uint8_t *sp, VMState *s) {
    const uint32_t bytes = VM_TypeStackSize(in.Type1());
    if (!Holds(s, sp, bytes))
        return sp;
    const ScriptValue value = TakeValue(sp, in.Type1());
    if (sp + bytes != s->frameBase) [[unlikely]] {
        // The value has moved out; its entry must release nothing.
        if (in.Type1() == VMType_Variable)
            VM_StackWrite(sp, ScriptValue{});
        else if (in.Type1() == VMType_String)
            VM_StackWrite<char *>(sp, nullptr);
        ReleaseAbandoned(s, sp);
    }
    sp += bytes;
    if (s->callDepth <= 0) {
        s->pc = s->codeSize;
        return PushValue(sp, value);
    }
    return PushValue(LeaveFrame(*s), value);
}

// exit gives real 0: to the caller of a script, and at depth 0 as the run's result.
uint8_t *DoExit(uint8_t *sp, VMState *s) {
    ReleaseAbandoned(s, sp);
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
    if (++VM_BranchCount % kBranchesPerPump == 0) {
        g_services->ProcessMessages();
        // A stop the pump asked for (a captured error) wins over the jump.
        if (s->stopKind != VMStopKind::None)
            return sp;
    }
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
    if (in.OperandBits() == VM_BreakDebugger)
        return VM_DoDebugBreak(sp, s);
    if (in.OperandBits() != VM_BreakArrayIndexCheck)
        return sp;
    if (!Holds(s, sp, VM_StackSlot))
        return sp;
    if (const char *message = VM_CheckArrayIndex(VM_StackRead<int32_t>(sp)))
        VM_ErrorWithFrame(s, "%s", message);
    return sp;
}

// One handler per opcode byte, so that an instruction costs one indirect call: each checks
// that the frame holds its operands and runs the instruction whose word and immediate the pc
// has passed already.
using Handler = uint8_t *(*)(VMInstruction in, uint8_t *sp, const uint8_t *next, VMState *state);
using Operation = uint8_t *(*)(VMInstruction in, uint8_t *sp, VMState *state);

template <Operation Run> uint8_t *OneOperand(VMInstruction in, uint8_t *sp, const uint8_t *, VMState *state) {
    return Holds(state, sp, VM_TypeStackSize(in.Type1())) ? Run(in, sp, state) : sp;
}

template <Operation Run>
uint8_t *TwoOperands(VMInstruction in, uint8_t *sp, const uint8_t *, VMState *state) {
    const uint64_t bytes = uint64_t(VM_TypeStackSize(in.Type1())) + VM_TypeStackSize(in.Type2());
    return Holds(state, sp, bytes) ? Run(in, sp, state) : sp;
}

template <Operation Run>
uint8_t *NoImmediate(VMInstruction in, uint8_t *sp, const uint8_t *, VMState *state) {
    return Run(in, sp, state);
}

uint8_t *ExitHandler(VMInstruction, uint8_t *sp, const uint8_t *, VMState *state) {
    return DoExit(sp, state);
}

uint8_t *NoHandler(VMInstruction, uint8_t *sp, const uint8_t *, VMState *) {
    return sp; // not in the table: nothing, its immediate skipped
}

constexpr std::array<Handler, 256> kHandlers = [] {
    std::array<Handler, 256> table{};
    table.fill(NoHandler);
    table[VMOp_Conv] = OneOperand<DoConv>;
    table[VMOp_Neg] = OneOperand<DoNeg>;
    table[VMOp_Not] = OneOperand<DoNot>;
    table[VMOp_Mul] = TwoOperands<DoMul>;
    table[VMOp_Div] = TwoOperands<DoDiv>;
    table[VMOp_Rem] = TwoOperands<DoRem>;
    table[VMOp_Mod] = TwoOperands<DoMod>;
    table[VMOp_Add] = TwoOperands<DoAdd>;
    table[VMOp_Sub] = TwoOperands<DoSub>;
    table[VMOp_And] = TwoOperands<DoAnd>;
    table[VMOp_Or] = TwoOperands<DoOr>;
    table[VMOp_Xor] = TwoOperands<DoXor>;
    table[VMOp_Shl] = TwoOperands<DoShl>;
    table[VMOp_Shr] = TwoOperands<DoShr>;
    for (uint8_t op : {VMOp_Slt, VMOp_Sle, VMOp_Seq, VMOp_Sne, VMOp_Sge, VMOp_Sgt})
        table[op] = TwoOperands<DoSet>;
    table[VMOp_Pop] = DoPop;
    table[VMOp_Push] = DoPush;
    table[VMOp_Call] = DoCall;
    table[VMOp_Dup] = NoImmediate<DoDup>;
    table[VMOp_Ret] = NoImmediate<DoRet>;
    table[VMOp_Exit] = ExitHandler;
    table[VMOp_Popz] = NoImmediate<DoPopz>;
    for (uint8_t op : {VMOp_B, VMOp_Bt, VMOp_Bf})
        table[op] = NoImmediate<DoBranch>;
    table[VMOp_PushEnv] = NoImmediate<DoPushEnv>;
    table[VMOp_PopEnv] = NoImmediate<DoPopEnv>;
    table[VMOp_Break] = NoImmediate<DoBreak>;
    return table;
}();

inline uint8_t *Dispatch(VMInstruction in, uint8_t *sp, const uint8_t *next, VMState *state) {
    return kHandlers[in.Opcode()](in, sp, next, state);
}

// The immediate size of a word, by its immediate bit and first type.
constexpr std::array<uint8_t, 32> kImmediateSizes = [] {
    std::array<uint8_t, 32> sizes{};
    for (uint32_t type = 0; type < 16; ++type)
        sizes[16 + type] = uint8_t(VM_TypeSize(type));
    return sizes;
}();

inline uint32_t ImmediateSize(VMInstruction in) {
    static_assert(VMOp_ImmediateBit == 0x40); // bit 30 of the word
    const uint32_t size = kImmediateSizes[((in.word >> 26) & 0x10) | in.Type1()];
    assert(size == in.ImmediateSize());
    return size;
}

// Moves the pc past the word just read and its immediate; false, after the report, when the
// immediate is cut off by the end of the code.
[[gnu::always_inline]] inline bool PassImmediate(VMInstruction in, VMState *state) {
    state->immediateSize = ImmediateSize(in);
    if (state->immediateSize == 0)
        return true;
    if (state->codeSize - state->pc < state->immediateSize) [[unlikely]] {
        VM_ErrorWithFrame(state, "VM :: Execution Error - Instruction cut off by the end of the code");
        return false;
    }
    state->pc += state->immediateSize;
    return true;
}

// The instructions that programs run most are done in the loop itself when they cannot fail: a
// constant pushed, a real local read or written, an operator on a fast pair, a branch that
// needs no message pump. Each does what its handler would, and anything else goes to the
// handler. The opcode's byte picks its kind here, and the kind Loop's case label.
// The loop takes as given what all code it runs has: our compiler's code by construction, an
// asset file's through VM_VerifyCode at load. Immediates lie inside the code, branches land
// inside it, and the frame holds the entries an operator, pop, conv, bt/bf or script call
// takes; those are asserted, not checked. The handlers keep their checks and reports.
enum InlineKind : uint8_t {
    kByHandler,
    kInlinePush,
    kInlinePop,
    kInlineAdd,
    kInlineSub,
    kInlineMul,
    kInlineDiv,
    kInlineMod,
    kInlineCompare,
    kInlineBranch,
    kInlineConv,
    kInlineCall,
    kInlineRet,
};

constexpr std::array<uint8_t, 256> kInlineKinds = [] {
    std::array<uint8_t, 256> kinds{};
    kinds[VMOp_Push] = kInlinePush;
    kinds[VMOp_Pop] = kInlinePop;
    kinds[VMOp_Add] = kInlineAdd;
    kinds[VMOp_Sub] = kInlineSub;
    kinds[VMOp_Mul] = kInlineMul;
    kinds[VMOp_Div] = kInlineDiv;
    kinds[VMOp_Mod] = kInlineMod;
    for (uint8_t op : {VMOp_Slt, VMOp_Sle, VMOp_Seq, VMOp_Sne, VMOp_Sge, VMOp_Sgt})
        kinds[op] = kInlineCompare;
    for (uint8_t op : {VMOp_B, VMOp_Bt, VMOp_Bf})
        kinds[op] = kInlineBranch;
    kinds[VMOp_Conv] = kInlineConv;
    kinds[VMOp_Call] = kInlineCall;
    kinds[VMOp_Ret] = kInlineRet;
    return kinds;
}();

// Only push and pop of these have an immediate: operators and branches carry none.
static_assert((VMOp_Push & VMOp_ImmediateBit) != 0 && (VMOp_Pop & VMOp_ImmediateBit) != 0);
static_assert(((VMOp_Add | VMOp_Sub | VMOp_Mul | VMOp_Div | VMOp_Mod | VMOp_Slt | VMOp_Sle | VMOp_Seq |
                VMOp_Sne | VMOp_Sge | VMOp_Sgt | VMOp_B | VMOp_Bt | VMOp_Bf | VMOp_Conv) &
               VMOp_ImmediateBit) == 0);

// A local variable's value that a plain push.v or pop.v names, when it holds a real.
[[gnu::always_inline]] inline ScriptValue *RealLocal(VMInstruction in, const uint8_t *immediate,
                                                     VariableNode *const *locals) {
    // The target -7 in the operand, not offset as an instance id; no index.
    constexpr uint32_t kPlain = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;
    constexpr uint32_t kForm = kPlain | VMVariableWord::InstanceTarget;
    static_assert(VMTarget_Local == -7);
    const VMVariableWord vw{VM_ReadWord(immediate)};
    if (((in.word & 0xFFFF) ^ 0xFFF9) != 0 || (vw.word & kForm) != kPlain)
        return nullptr;
    ScriptValue *local = CVariableList::Lookup(locals, vw.Id());
    return local != nullptr && local->kind == kKindReal ? local : nullptr;
}

// ArgumentValue past the call's arguments: a slot reads real 0, any other value is itself.
[[gnu::noinline]] const ScriptValue *UnheldValue(const ScriptValue *slot) {
    const uintptr_t offset = uintptr_t(slot) - uintptr_t(ArgumentSlots);
    return offset < sizeof ArgumentSlots ? &kNoArgument : slot;
}
// The value a built-in's entry names, or null: argumentN names its slot in ArgumentSlots, which
// stands for the running call's argument N.
[[gnu::always_inline]] inline const ScriptValue *ArgumentValue(const ScriptValue *slot) {
    const uintptr_t offset = uintptr_t(slot) - uintptr_t(ArgumentSlots);
    if (offset < uintptr_t(uint32_t(VM_ArgumentsHeld)) * sizeof(ScriptValue)) [[likely]]
        return reinterpret_cast<const ScriptValue *>(reinterpret_cast<const char *>(VM_Arguments) + offset);
    return UnheldValue(slot);
}

// Built-in `id`'s value when it is registered with the value its getter copies (argumentN) and
// that holds a real, or null.
[[gnu::always_inline]] inline const ScriptValue *RealBuiltin(uint32_t id) {
    const ScriptValue *value = ArgumentValue(BuiltinVariables[id].value);
    return value != nullptr && value->kind == kKindReal ? value : nullptr;
}

// The value a plain push.v of a built-in for the running instance reads (argumentN), as
// RealBuiltin gives it.
[[gnu::always_inline]] inline const ScriptValue *RealBuiltinValue(VMInstruction in,
                                                                  const uint8_t *immediate) {
    constexpr uint32_t kPlain = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;
    constexpr uint32_t kForm = kPlain | VMVariableWord::InstanceTarget;
    const VMVariableWord vw{VM_ReadWord(immediate)};
    if ((vw.word & kForm) != kPlain ||
        (in.Operand() != VMTarget_Self && in.Operand() != VMTarget_Unqualified) ||
        vw.Id() >= BuiltinVariableCount)
        return nullptr;
    return RealBuiltin(vw.Id());
}

// RealBuiltinValue for a push.v whose operand is self, unqualified, global or other (the push
// case's first test): the operand's bits 0 and 2 are equal for self (-1) and unqualified (-6)
// only, and the form's three bits above the id make one unsigned comparison take the plain form
// with a built-in's id (anything else wraps past the count).
[[gnu::always_inline]] inline const ScriptValue *RealArgumentValue(VMInstruction in,
                                                                   const uint8_t *immediate) {
    constexpr uint32_t kPlain = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;
    static_assert((VMVariableWord::IdMask & (kPlain | VMVariableWord::InstanceTarget)) == 0 &&
                  VMVariableWord::IdMask + 1 == VMVariableWord::TargetInOperand);
    assert((in.word | 5) == (uint32_t(VMOp_Push) << 24 | uint32_t(VMType_Variable) << 16 | 0xFFFF));
    const uint32_t id = VM_ReadWord(immediate) - kPlain;
    if (((in.word ^ (in.word >> 2)) & 1) != 0 || id >= uint32_t(BuiltinVariableCount))
        return nullptr;
    return RealBuiltin(id);
}

// The element that a push.v of a local array names, with the index and the target -7 on the
// stack, when it lies inside the array and holds a real: what ScriptValue_GetElement would copy.
// An array without an owner is left to it (the read makes the local its owner).
[[gnu::always_inline]] inline const ScriptValue *RealLocalElement(const uint8_t *immediate, const uint8_t *sp,
                                                                  const uint8_t *frameBase,
                                                                  VariableNode *const *locals) {
    constexpr uint32_t kFromStack = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;
    const VMVariableWord vw{VM_ReadWord(immediate)};
    if ((vw.word & kFromStack) != 0 || uint64_t(frameBase - sp) < 2 * VM_StackSlot ||
        VM_StackRead<int32_t>(sp + VM_StackSlot) != VMTarget_Local)
        return nullptr;
    return VM_QuickElement(CVariableList::Lookup(locals, vw.Id()), VM_StackRead<int32_t>(sp));
}

// The element that a pop.v.v of a real into a local array names, with the index and the target
// -7 on the stack above the value, as VM_QuickElementForWrite takes it; null leaves the pop to
// its handler.
[[gnu::always_inline]] inline ScriptValue *RealElementForWrite(const uint8_t *immediate, const uint8_t *sp,
                                                               const uint8_t *frameBase,
                                                               VariableNode *const *locals) {
    constexpr uint32_t kFromStack = VMVariableWord::TargetInOperand | VMVariableWord::NoIndex;
    const VMVariableWord vw{VM_ReadWord(immediate)};
    if ((vw.word & kFromStack) != 0 || uint64_t(frameBase - sp) < 2 * VM_StackSlot + VM_VariableEntrySize ||
        VM_StackRead<int32_t>(sp + VM_StackSlot) != VMTarget_Local ||
        reinterpret_cast<const ScriptValue *>(sp + 2 * VM_StackSlot)->kind != kKindReal)
        return nullptr;
    return VM_QuickElementForWrite(CVariableList::Lookup(locals, vw.Id()), VM_StackRead<int32_t>(sp));
}

// The operators that the fused push case runs, and their run on a variable holding a real
// below an entry of type Right (an int or another real variable), which every one of them takes.
[[gnu::always_inline]] constexpr bool FusedOperator(uint8_t opcode) {
    return opcode == VMOp_Add || opcode == VMOp_Sub || opcode == VMOp_Mul ||
           (opcode >= VMOp_Slt && opcode <= VMOp_Sgt);
}

template <uint8_t Right> [[gnu::always_inline]] inline bool FusedBinary(uint8_t opcode, uint8_t *&sp) {
    switch (opcode) {
    case VMOp_Add:
        return VM_FastBinaryTyped<VMOp_Add, Right, VMType_Variable>(opcode, sp);
    case VMOp_Sub:
        return VM_FastBinaryTyped<VMOp_Sub, Right, VMType_Variable>(opcode, sp);
    case VMOp_Mul:
        return VM_FastBinaryTyped<VMOp_Mul, Right, VMType_Variable>(opcode, sp);
    default:
        return VM_FastBinaryTyped<0, Right, VMType_Variable>(opcode, sp);
    }
}

// An operator on a fast pair in the frame (which holds both: asserted), with the case's own
// opcode known when compiled (0 for the comparisons, which read theirs).
template <uint8_t Opcode>
[[gnu::always_inline]] inline bool InlineBinary(VMInstruction in, uint8_t *&sp,
                                                [[maybe_unused]] const uint8_t *frameBase) {
    assert(uint64_t(frameBase - sp) >= uint64_t(VM_TypeStackSize(in.Type1())) + VM_TypeStackSize(in.Type2()));
    return VM_FastBinary<Opcode>(in, sp);
}

// Runs until the code of depth 0 ends; a script that runs off its end returns real 0. The pc, the
// code, the frame and the locals live in registers while the inline instructions run; the state
// gets the pc before a handler runs and gives them all back after it. Every case ends with its
// own fetch and jump to the next case (one indirect jump per instruction, predicted per case).
// VM_CurrentState is set by VM_Execute for the whole run, and a nested run puts it back when it
// ends.
uint8_t *Loop(VMState &s) {
    static const void *const kCases[] = {
        &&byHandler, &&push,    &&pop,    &&add,  &&sub,  &&mul, &&div,
        &&mod,       &&compare, &&branch, &&conv, &&call, &&ret,
    };
    static_assert(std::size(kCases) == kInlineRet + 1);
    // Each opcode's case address, so that a dispatch is one load from the opcode (not a kind
    // read first and then its case: two dependent loads on every instruction).
    static const std::array<const void *, 256> kOpcodeCases = [] {
        std::array<const void *, 256> cases{};
        for (size_t op = 0; op < cases.size(); ++op)
            cases[op] = kCases[kInlineKinds[op]];
        return cases;
    }();
#define VM_QUICK_ENTRY(name) &&quickChecked##name,
    static const void *const kQuickCheckedSteps[] = {VM_QUICK_OPS(VM_QUICK_ENTRY)};
#undef VM_QUICK_ENTRY
    static_assert(std::size(kQuickCheckedSteps) == size_t(VMQuickOp::Count));
#define VM_QUICK_ENTRY(name) &&quickUnit##name,
    static const void *const kQuickUnitSteps[] = {VM_QUICK_OPS(VM_QUICK_ENTRY)};
#undef VM_QUICK_ENTRY
    static_assert(std::size(kQuickUnitSteps) == size_t(VMQuickOp::Count));

    uint8_t *sp = s.sp;
    uint32_t pc = s.pc;
    const uint8_t *code = s.codeData;
    uint32_t codeSize = s.codeSize;
    const uint8_t *frameBase = s.frameBase;
    // Below this the stack needs room made (edge); a debugger's request moves it past the
    // stack's top, so that every instruction goes through edge (VM_DebugTrapReserve).
    uintptr_t stackReserve = uintptr_t(s.stackBase) + VM_DebugTrapReserve;
    // The locals' bucket table (see CVariableList::Buckets): only handlers add a variable, and
    // the table is taken again after each.
    const auto bucketsOf = [](const CVariableList *list) {
        return list != nullptr ? list->Buckets() : CVariableList::EmptyBuckets();
    };
    VariableNode *const *locals = bucketsOf(s.locals);
    // The code's straight runs over real locals (VM_Quick.h): a run's first step by word position.
    // The places of the locals they name are the call's (VMLocals; every locals list is one).
    const uint32_t *quickAt = nullptr;
    const VMQuickStep *quickSteps = nullptr;
    ScriptValue **places = nullptr;
    const VMQuickCode *quickCode = nullptr;
    // The places of a list for the runs of the code now running.
    const auto takePlaces = [&places, &quickCode](CVariableList *list) {
        auto &call = static_cast<VMLocals &>(*list);
        if (call.placesOf != quickCode->serial) {
            call.places.assign(quickCode->slotIds.size(), nullptr);
            call.placesOf = quickCode->serial;
        }
        places = call.places.data();
    };
    const auto takeQuick = [&quickAt, &quickSteps, &quickCode, &takePlaces](const VMState &state) {
        quickCode = VM_QuickCodeOf(state.running->code);
        quickAt = nullptr;
        if (quickCode == nullptr || state.locals == nullptr)
            return;
        takePlaces(state.locals);
        quickAt = quickCode->runAt.data();
        quickSteps = quickCode->steps.data();
    };
    takeQuick(s);
    // A run's state: its top entry in `acc`, the entries below in `quickStack` (VMQuickStep::depth).
    const VMQuickStep *step = nullptr;
    double quickStack[kVMQuickDepth];
    double acc = 0, left = 0, right = 0;
    const ScriptValue *quickValue = nullptr;
    VMInstruction in{};
    const uint8_t *next = nullptr;
    [[maybe_unused]] uint32_t following = 0; // bytes after the word

// The next word and its case; the end of the code and a stack short of its reserve go the long way.
#define VM_NEXT()                                                                                            \
    do {                                                                                                     \
        if (codeSize - pc < 4 || uintptr_t(sp) < stackReserve) [[unlikely]]                                  \
            goto edge;                                                                                       \
        in = VMInstruction{VM_ReadWord(code + pc)};                                                          \
        next = code + pc + 4;                                                                                \
        following = codeSize - pc - 4;                                                                       \
        goto *kOpcodeCases[in.Opcode()];                                                                     \
    } while (false)

// After an operator that left a variable holding a real on top: a pop.v.v of it into a plain
// local that holds a real, as the pop case would run it.
#define VM_THEN_POP_LOCAL()                                                                                  \
    do {                                                                                                     \
        if (codeSize - pc >= 8) {                                                                            \
            const VMInstruction popIn{VM_ReadWord(code + pc)};                                               \
            constexpr uint32_t kPopVV = uint32_t(VMOp_Pop) << 8 | VMType_Variable << 4 | VMType_Variable;    \
            ScriptValue *target = nullptr;                                                                   \
            if ((popIn.word >> 16) == kPopVV &&                                                              \
                (target = RealLocal(popIn, code + pc + 4, locals)) != nullptr) {                             \
                IndexFailure.flag = 0;                                                                       \
                target->real = reinterpret_cast<const ScriptValue *>(sp)->real;                              \
                sp += VM_VariableEntrySize;                                                                  \
                pc += 8;                                                                                     \
            }                                                                                                \
        }                                                                                                    \
    } while (false)

// After an operator that left a variable holding a real on top: push.e of a constant and an
// operator on the two (x * y + 1), as the fused push case runs them.
#define VM_THEN_CONSTANT_OPERATOR()                                                                          \
    do {                                                                                                     \
        if (codeSize - pc >= 8) {                                                                            \
            const VMInstruction constant{VM_ReadWord(code + pc)}, op{VM_ReadWord(code + pc + 4)};            \
            if (((constant.word >> 16) & 0xFF0F) == (uint32_t(VMOp_Push) << 8 | VMType_ShortConst) &&        \
                ((op.word >> 16) & 0xFF) == (VMType_Variable << 4 | VMType_Int) &&                           \
                FusedOperator(op.Opcode())) {                                                                \
                sp -= VM_StackSlot;                                                                          \
                VM_StackWrite(sp, uint64_t(0));                                                              \
                VM_StackWrite(sp, constant.Operand());                                                       \
                pc += 4;                                                                                     \
                if (FusedBinary<VMType_Int>(op.Opcode(), sp)) {                                              \
                    pc += 4;                                                                                 \
                    if (op.Opcode() >= VMOp_Slt)                                                             \
                        VM_THEN_BRANCH();                                                                    \
                }                                                                                            \
            } else if (((constant.word >> 16) & 0xFF0F) == (uint32_t(VMOp_Push) << 8 | VMType_ShortConst) && \
                       ((op.word >> 16) & 0xFFFF) ==                                                         \
                           (uint32_t(VMOp_Mod) << 8 | VMType_Variable << 4 | VMType_Int)) {                  \
                /* (x * y) mod 7: a zero divisor leaves the mod to its own case, which reports it */         \
                sp -= VM_StackSlot;                                                                          \
                VM_StackWrite(sp, uint64_t(0));                                                              \
                VM_StackWrite(sp, constant.Operand());                                                       \
                pc += 4;                                                                                     \
                if (VM_FastBinaryTyped<VMOp_Mod, VMType_Int, VMType_Variable>(VMOp_Mod, sp))                 \
                    pc += 4;                                                                                 \
            }                                                                                                \
        }                                                                                                    \
    } while (false)

// After an operator that left a variable on top: an add.v.v of it to the variable below
// (s += i * j + 1), as the add case runs it when that too is a real in the frame.
#define VM_THEN_ADD_BELOW()                                                                                  \
    do {                                                                                                     \
        constexpr uint32_t kAddVV = uint32_t(VMOp_Add) << 8 | VMType_Variable << 4 | VMType_Variable;        \
        if (codeSize - pc >= 4 && (VM_ReadWord(code + pc) >> 16) == kAddVV &&                                \
            uint64_t(frameBase - sp) >= 2 * VM_VariableEntrySize &&                                          \
            VM_FastBinaryTyped<VMOp_Add, VMType_Variable, VMType_Variable>(VMOp_Add, sp))                    \
            pc += 4;                                                                                         \
    } while (false)

// After an operator that left the value a script returns: a ret.v goes straight to the ret case
// (when the stack holds its reserve: otherwise the ret's own fetch makes room first).
#define VM_THEN_RET()                                                                                        \
    do {                                                                                                     \
        constexpr uint32_t kRetV = VMInstruction::Make(VMOp_Ret, VMType_Variable).word;                      \
        if (codeSize - pc >= 4 && VM_ReadWord(code + pc) == kRetV && uintptr_t(sp) >= stackReserve) {        \
            in = VMInstruction{kRetV};                                                                       \
            next = code + pc + 4;                                                                            \
            following = codeSize - pc - 4;                                                                   \
            goto retWhole;                                                                                   \
        }                                                                                                    \
    } while (false)

// After a comparison: a bf or bt goes straight to the branch case.
#define VM_THEN_BRANCH()                                                                                     \
    do {                                                                                                     \
        if (codeSize - pc >= 4) {                                                                            \
            in = VMInstruction{VM_ReadWord(code + pc)};                                                      \
            if (in.Opcode() == VMOp_Bf || in.Opcode() == VMOp_Bt) {                                          \
                next = code + pc + 4;                                                                        \
                following = codeSize - pc - 4;                                                               \
                goto branch;                                                                                 \
            }                                                                                                \
        }                                                                                                    \
        VM_NEXT();                                                                                           \
    } while (false)

    VM_NEXT();

edge:
    s.pc = pc;
    if (codeSize - pc < 4) {
        if (pc >= codeSize) {
            if (s.callDepth <= 0)
                return sp;
            sp = PushValue(LeaveFrame(s), ScriptValue{});
        } else {
            VM_ErrorWithFrame(&s, "VM :: Execution Error - Instruction cut off by the end of the code");
        }
        goto reload;
    }
    if (sp < s.stackBase + kVMStackReserve) {
        if (uint8_t *moved = Reserve(s, sp, kVMStackReserve))
            sp = moved;
        else
            return sp;
        goto reload;
    }
    // A debugger's step or break request: each instruction runs by its handler, none unseen.
    if (VM_DebugTrapped()) {
        if (VM_StepRequest != 0 &&
            (s.running->code != VM_StepCode || VM_DebugCurrentLine(s) != VM_StepLine)) {
            VM_StepRequest = 0;
            VM_BreakRequest = 1;
        }
        if (VM_BreakRequest != 0) {
            VM_BreakRequest = 0;
            VM_DebugUpdateTrap();
            s.pc = pc + 4;
            s.immediateSize = 0;
            sp = VM_DoDebugBreak(sp, &s);
            goto reload;
        }
        in = VMInstruction{VM_ReadWord(code + pc)};
        next = code + pc + 4;
        goto byHandler;
    }
    VM_DebugUpdateTrap(); // the requests were cancelled
    goto reload;

byHandler:
    s.pc = pc + 4;
    if (PassImmediate(in, &s)) [[likely]]
        sp = Dispatch(in, sp, next, &s);
reload:
    pc = s.pc, code = s.codeData, codeSize = s.codeSize;
    frameBase = s.frameBase, locals = bucketsOf(s.locals);
    takeQuick(s);
    stackReserve = uintptr_t(s.stackBase) + VM_DebugTrapReserve;
    VM_NEXT();

push:
    // push.v of argumentN for the running instance (self or unqualified; other and global pass
    // this test and fail the next) goes straight to its slot: no run starts at one and it is not
    // a local. The operand's low bits: self -1, unqualified -6, global -5, other -2.
    static_assert(uint16_t(VMTarget_Self) == 0xFFFF && (uint16_t(VMTarget_Unqualified) | 5) == 0xFFFF);
    if ((in.word | 5) == (uint32_t(VMOp_Push) << 24 | uint32_t(VMType_Variable) << 16 | 0xFFFF)) {
        assert(following >= 4);
        if ((quickValue = RealArgumentValue(in, next)) != nullptr)
            goto pushReal;
    }
    switch (in.Type1()) {
    case VMType_Double:
    case VMType_Int64:
        assert(following >= 8);
        sp -= VM_StackSlot;
        std::memcpy(sp, next, 8);
        pc += 4 + 8;
        VM_NEXT();
    case VMType_Float:
    case VMType_Int:
    case VMType_Bool:
        assert(following >= 4);
        sp -= VM_StackSlot;
        VM_StackWrite(sp, uint64_t(0));
        std::memcpy(sp, next, 4);
        pc += 4 + 4;
        VM_NEXT();
    case VMType_ShortConst:
        static_assert(VM_TypeSize(VMType_ShortConst) == 0);
        sp -= VM_StackSlot;
        VM_StackWrite(sp, uint64_t(0));
        VM_StackWrite(sp, in.Operand());
        pc += 4;
        VM_NEXT();
    case VMType_Variable: {
        assert(following >= 4);
        if (quickAt != nullptr && quickAt[pc >> 2] != 0) {
        runAt:
            step = quickSteps + quickAt[pc >> 2] - 1;
            if (step->unit != nullptr && VM_QuickUnitReady(*step->unit, places, locals)) {
                IndexFailure.flag = 0;
                goto *kQuickUnitSteps[size_t(step->op)];
            }
            goto *kQuickCheckedSteps[size_t(step->op)];
        }
    pushVariable:
        quickValue = RealLocal(in, next, locals);
        if (quickValue == nullptr)
            quickValue = RealBuiltinValue(in, next); // argumentN: read as a local is
        if (quickValue != nullptr) {
        pushReal:
            IndexFailure.flag = 0;
            pc += 4 + 4;
            // push.v local; push.e constant, or push.v of another real local; an operator on the
            // two: a loop's step and test, and most expressions. They run here back to back, each
            // as its own case would run it (the fused operators cannot fail on these operands).
            // The pushed value's entry is written only where a later step reads it.
            if (codeSize - pc >= 8) {
                const VMInstruction second{VM_ReadWord(code + pc)};
                const uint32_t secondKind = (second.word >> 16) & 0xFF0F;
                if (secondKind == (uint32_t(VMOp_Push) << 8 | VMType_ShortConst)) {
                    const VMInstruction op{VM_ReadWord(code + pc + 4)};
                    if (((op.word >> 16) & 0xFF) == (VMType_Variable << 4 | VMType_Int) &&
                        FusedOperator(op.Opcode())) {
                        if (op.Opcode() < VMOp_Slt) {
                            // add, sub or mul on the constant: the result is the one entry written
                            // (a real and an int give a real, as the operator's own case makes it).
                            sp = PushReal(
                                sp, VM_QuickArith(op.Opcode(), quickValue->real, double(second.Operand())));
                            pc += 8;
                            VM_THEN_POP_LOCAL();
                            VM_THEN_RET();
                            // `f(argument0 - 1)`: the call case at once, when the stack holds the
                            // reserve a frame needs (otherwise the call's fetch makes it).
                            if (codeSize - pc >= 8 &&
                                VM_ReadWord(code + pc) >> 16 == (uint32_t(VMOp_Call) << 8 | VMType_Int) &&
                                uintptr_t(sp) >= stackReserve) {
                                in = VMInstruction{VM_ReadWord(code + pc)};
                                next = code + pc + 4;
                                following = codeSize - pc - 4;
                                goto callInt;
                            }
                            VM_NEXT();
                        }
                        // A test against a constant and its bf or bt (`if (argument0 < 2)`): the
                        // outcome goes straight to the branch, neither entry written; the branch
                        // that pumps messages is left to the branch case.
                        if (codeSize - pc >= 12) {
                            const VMInstruction test{VM_ReadWord(code + pc + 8)};
                            if ((test.Opcode() == VMOp_Bf || test.Opcode() == VMOp_Bt) &&
                                (VM_BranchCount + 1) % kBranchesPerPump != 0) {
                                const bool holds =
                                    VM_Compare(op.Opcode(), quickValue->real - double(second.Operand()));
                                ++VM_BranchCount;
                                pc += 8;
                                assert(test.BranchTarget(pc) >= 0 &&
                                       test.BranchTarget(pc) <= int64_t(codeSize));
                                // A jump, not a selected pc: the next fetch must not wait for the
                                // comparison.
                                if (holds == (test.Opcode() == VMOp_Bt)) {
                                    pc = uint32_t(test.BranchTarget(pc));
                                    VM_NEXT();
                                }
                                pc += 4;
                                VM_NEXT();
                            }
                        }
                        sp = PushReal(sp, quickValue->real);
                        sp -= VM_StackSlot;
                        VM_StackWrite(sp, uint64_t(0));
                        VM_StackWrite(sp, second.Operand());
                        pc += 4;
                        if (FusedBinary<VMType_Int>(op.Opcode(), sp)) {
                            pc += 4;
                            VM_THEN_BRANCH();
                        }
                        VM_NEXT();
                    }
                } else if ((second.word >> 16) == (uint32_t(VMOp_Call) << 8 | VMType_Int)) {
                    // `f(x)`: the call case at once, as after a constant's operator above.
                    sp = PushReal(sp, quickValue->real);
                    if (uintptr_t(sp) >= stackReserve) {
                        in = second;
                        next = code + pc + 4;
                        following = codeSize - pc - 4;
                        goto callInt;
                    }
                    VM_NEXT();
                } else if (secondKind == (uint32_t(VMOp_Push) << 8 | VMType_Variable) &&
                           codeSize - pc >= 12) {
                    const VMInstruction op{VM_ReadWord(code + pc + 8)};
                    const ScriptValue *other = nullptr;
                    if (((op.word >> 16) & 0xFF) == (VMType_Variable << 4 | VMType_Variable) &&
                        FusedOperator(op.Opcode()) &&
                        (other = RealLocal(second, code + pc + 4, locals)) != nullptr) {
                        sp = PushReal(sp, quickValue->real);
                        sp = PushReal(sp, other->real);
                        pc += 8;
                        if (FusedBinary<VMType_Variable>(op.Opcode(), sp)) {
                            pc += 4;
                            if (op.Opcode() >= VMOp_Slt)
                                VM_THEN_BRANCH();
                            VM_THEN_CONSTANT_OPERATOR();
                            VM_THEN_ADD_BELOW();
                            VM_THEN_POP_LOCAL();
                        }
                        VM_NEXT();
                    }
                }
            }
            sp = PushReal(sp, quickValue->real);
            VM_NEXT();
        }
        if (const ScriptValue *element = RealLocalElement(next, sp, frameBase, locals)) {
            IndexFailure.flag = 0;
            sp = PushReal(sp + 2 * VM_StackSlot, element->real);
            pc += 4 + 4;
            VM_NEXT();
        }
        goto byHandler;
    }
    default:
        goto byHandler;
    }

pop : {
    // A real into a local that holds a real, as DoPop's own fast case.
    const uint8_t type = in.Type2();
    if (in.Type1() != VMType_Variable)
        goto byHandler;
    assert(following >= 4);
    if (type == VMType_Variable) {
        if (ScriptValue *item = RealElementForWrite(next, sp, frameBase, locals)) {
            IndexFailure.flag = 0;
            item->kind = kKindReal;
            item->string = nullptr;
            item->real = reinterpret_cast<const ScriptValue *>(sp + 2 * VM_StackSlot)->real;
            sp += 2 * VM_StackSlot + VM_VariableEntrySize;
            pc += 4 + 4;
            VM_NEXT();
        }
    }
    assert(uint64_t(frameBase - sp) >= VM_TypeStackSize(type));
    double real;
    if (type == VMType_Variable) {
        const auto *value = reinterpret_cast<const ScriptValue *>(sp);
        if (value->kind != kKindReal)
            goto byHandler;
        real = value->real;
    } else if (type == VMType_Double) {
        real = VM_StackRead<double>(sp);
    } else if (type == VMType_Int) {
        real = VM_StackRead<int32_t>(sp);
    } else {
        goto byHandler;
    }
    ScriptValue *local = RealLocal(in, next, locals);
    if (local == nullptr)
        goto byHandler;
    IndexFailure.flag = 0;
    local->real = real;
    sp += VM_TypeStackSize(type);
    pc += 4 + 4;
    VM_NEXT();
}

add:
    if (!InlineBinary<VMOp_Add>(in, sp, frameBase))
        goto byHandler;
    pc += 4;
    if (in.Type1() == VMType_Variable || in.Type2() == VMType_Variable) {
        VM_THEN_POP_LOCAL();
        VM_THEN_RET();
    }
    VM_NEXT();
sub:
    if (!InlineBinary<VMOp_Sub>(in, sp, frameBase))
        goto byHandler;
    pc += 4;
    if (in.Type1() == VMType_Variable || in.Type2() == VMType_Variable)
        VM_THEN_POP_LOCAL();
    VM_NEXT();
mul:
    if (!InlineBinary<VMOp_Mul>(in, sp, frameBase))
        goto byHandler;
    pc += 4;
    if (in.Type1() == VMType_Variable || in.Type2() == VMType_Variable)
        VM_THEN_POP_LOCAL();
    VM_NEXT();
div:
    if (!InlineBinary<VMOp_Div>(in, sp, frameBase))
        goto byHandler;
    pc += 4;
    VM_NEXT();
mod:
    if (!InlineBinary<VMOp_Mod>(in, sp, frameBase))
        goto byHandler;
    pc += 4;
    VM_NEXT();
compare:
    if (!InlineBinary<0>(in, sp, frameBase))
        goto byHandler;
    pc += 4;
    VM_THEN_BRANCH();

branch : {
    // Every 4096th branch pumps messages: the handler does that one.
    if ((VM_BranchCount + 1) % kBranchesPerPump == 0)
        goto byHandler;
    bool taken = true;
    uint32_t popped = 0;
    if (in.Opcode() != VMOp_B) {
        assert(uint64_t(frameBase - sp) >= VM_StackSlot);
        taken = VM_StackReadBool(sp) == (in.Opcode() == VMOp_Bt);
        popped = VM_StackSlot;
    }
    const int64_t target = in.BranchTarget(pc);
    assert(!taken || (target >= 0 && target <= int64_t(codeSize)));
    ++VM_BranchCount;
    sp += popped;
    pc = taken ? uint32_t(target) : pc + 4;
    VM_NEXT();
}

conv : {
    // A real variable to an int (an array index), an int or a double to a variable, as DoConv.
    const uint8_t from = in.Type1(), to = in.Type2();
    assert(uint64_t(frameBase - sp) >= VM_TypeStackSize(from));
    if (from == VMType_Variable && to == VMType_Int) {
        const auto *value = reinterpret_cast<const ScriptValue *>(sp);
        if (ScriptValue_Kind(*value) != kKindReal)
            goto byHandler;
        const int32_t n = Real_TruncInt32(value->real);
        sp += VM_VariableEntrySize - VM_StackSlot;
        VM_StackWrite(sp, uint64_t(0));
        VM_StackWrite(sp, n);
    } else if ((from == VMType_Int || from == VMType_Double) && to == VMType_Variable) {
        const double real = from == VMType_Int ? VM_StackRead<int32_t>(sp) : VM_StackRead<double>(sp);
        sp = PushReal(sp + VM_StackSlot, real);
    } else {
        goto byHandler;
    }
    pc += 4;
    VM_NEXT();
}
// The decoded runs (VM_Quick.h), checked and as a unit.
#define VM_QUICK_MODE Checked
#define VM_QUICK_CHECKS 1
#include "Files/Code/VM_QuickSteps.inc"
#undef VM_QUICK_MODE
#undef VM_QUICK_CHECKS
#define VM_QUICK_MODE Unit
#define VM_QUICK_CHECKS 0
#include "Files/Code/VM_QuickSteps.inc"
#undef VM_QUICK_MODE
#undef VM_QUICK_CHECKS
quickFail:
    // Back to the run's first instruction, the push.v at pc.
    in = VMInstruction{VM_ReadWord(code + pc)};
    next = code + pc + 4;
    following = codeSize - pc - 4;
    goto pushVariable;

call:
    // A script call with bytecode, as DoCall enters it; builtins, extensions and every call
    // that would fail or give 0 go to the handler.
    if (in.Type1() != VMType_Int)
        goto byHandler;
callInt : {
    static_assert((VMOp_Call & VMOp_ImmediateBit) != 0 && VM_TypeSize(VMType_Int) == 4);
    const uint32_t argc = in.OperandBits();
    assert(following >= 4);
    const VMScriptCode *script = RunningScript(VM_ReadCode<int32_t>(next));
    if (script == nullptr || argc > kArgumentSlotCount)
        goto byHandler;
    assert(uint64_t(frameBase - sp) >= uint64_t(argc) * VM_VariableEntrySize);
    // A recursion goes on in the code it runs, with the runs decoded from it: a change of either
    // would have come from a handler, after which they were taken again.
    const bool recursion = script == s.running;
    s.immediateSize = 4;
    sp = EnterScript(sp, argc, script, &s, pc + 4 + 4, recursion);
    // The callee starts at 0 on a new frame and a fresh list; the stack has not moved.
    pc = 0, frameBase = sp, locals = s.locals->Buckets();
    if (!recursion) {
        code = s.codeData, codeSize = s.codeSize;
        takeQuick(s);
    } else if (quickAt != nullptr) {
        takePlaces(s.locals);
    }
    VM_NEXT();
}

ret:
    // A return of the only entry in a script's frame, a whole value (what the code generator
    // returns), to its caller, as DoRet runs it.
    if (in.Type1() != VMType_Variable)
        goto byHandler;
retWhole : {
    if (s.callDepth <= 0 || uint64_t(frameBase - sp) != VM_VariableEntrySize)
        goto byHandler;
    s.immediateSize = 0; // the pc is the caller's below
    // A return from a recursion goes back to the code it runs (see the call case).
    const bool recursion =
        VM_StackRead<const VMScriptCode *>(frameBase + offsetof(VMFrameHeader, running)) == s.running;
    {
        // The value stays where it lies, below the frame, until the frame is gone: nothing that
        // the removal does writes there, and the value goes above the frame's base.
        const uint8_t *result = sp;
        sp = LeaveFrame(s) - VM_VariableEntrySize;
        // The stack has not moved: only the caller's code, frame and locals come back.
        pc = s.pc, frameBase = s.frameBase, locals = s.locals->Buckets();
        assert(sp >= result + VM_VariableEntrySize);
        std::memcpy(sp, result, sizeof(ScriptValue));
    }
    const ScriptValue &value = *reinterpret_cast<const ScriptValue *>(sp);
    if (!recursion) {
        code = s.codeData, codeSize = s.codeSize;
        takeQuick(s);
        // `x = f(...)`: a real result stored into a local as the pop case would (a recursion's
        // result mostly goes on into an expression).
        if (value.kind == kKindReal && codeSize - pc >= 8 && code[pc + 3] == VMOp_Pop)
            VM_THEN_POP_LOCAL();
        // A decoded run next (after `x = f(...)`, a loop's step) is entered at once, as the next
        // word's fetch and the push case would enter it.
        if (quickAt != nullptr && codeSize - pc >= 4 && uintptr_t(sp) >= stackReserve &&
            quickAt[pc >> 2] != 0)
            goto runAt;
    } else if (quickAt != nullptr) {
        takePlaces(s.locals);
    }
    VM_NEXT();
}
#undef VM_NEXT
#undef VM_THEN_POP_LOCAL
#undef VM_THEN_BRANCH
#undef VM_THEN_RET
#undef VM_THEN_CONSTANT_OPERATOR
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
    const VMScriptCode outermost{name, code, debug, source};
    SetCode(state, &outermost);
    state.frameBase = state.sp = Top(state);

    const int32_t argumentCount = VM_ArgumentCount;
    const uint8_t errorFlag = Code_ErrorFlag;
    VMState *outer = VM_CurrentState;
    VM_CurrentState = &state;
    state.locals = VM_PushLocals();
    g_runs.push_back(&run);

    uint8_t *sp = Loop(state);

    // A run stopped by an error or an overflow still has its script frames: release what each
    // level left on the value stack, and give every caller back its arguments and locals.
    VMStopKind levelStop = state.stopKind;
    uint32_t levelPc = state.stopPc;
    for (;;) {
        if (levelStop != VMStopKind::None)
            VM_ReleaseStoppedEntries(state.codeData, state.codeSize, levelStop, levelPc, sp, state.frameBase);
        if (state.frameBase == Top(state))
            break;
        sp = LeaveFrame(state);
        levelStop = levelStop != VMStopKind::None ? VMStopKind::Call : VMStopKind::None;
        levelPc = state.pc;
    }
    state.callDepth = 0;
    if (VM_WithOpenCount != 0)
        VM_WithEndRun(&state);
    VM_ArgumentCount = argumentCount;
    // After a stopped run the top entry is whatever the failed instruction left: not a result.
    // A run that ended while an error stopped a run inside it has its result dropped.
    const bool stopped = run.overflowed || (VM_CaptureErrors && Code_ErrorFlag != 0 && errorFlag == 0);
    if (sp < Top(state) && state.stopKind == VMStopKind::None) {
        ScriptValue value = VM_StackRead<ScriptValue>(sp);
        if (result != nullptr && !stopped) {
            ScriptValue_Free(result);
            *result = value;
        } else {
            ScriptValue_Free(&value);
        }
    }
    static_cast<VMLocals *>(state.locals)->Empty();
    --VM_CallDepth;
    g_runs.pop_back();
    VM_CurrentState = outer;
    GiveBackBlock(std::move(run.block), state.stackSize);
}

ScriptValue *VM_HeldArgument(int index) {
    assert(index >= 0 && index < kArgumentSlotCount);
    return index < VM_ArgumentsHeld ? &VM_Arguments[index] : nullptr;
}

const ScriptValue &VM_ArgumentSlot(int index) {
    const ScriptValue *held = VM_HeldArgument(index);
    return held != nullptr ? *held : kNoArgument;
}

ScriptValue *VM_ArgumentSlotForWrite(int index) {
    assert(index >= 0 && index < kArgumentSlotCount);
    if (index >= VM_ArgumentsHeld) {
        // Only a call's own arguments hold fewer than 16: they move, and their entries on the
        // stack are left holding real 0 (all bits zero) for the return to release.
        auto *block = new ScriptValue[kArgumentSlotCount]{};
        const size_t bytes = size_t(VM_ArgumentsHeld) * sizeof(ScriptValue);
        std::memcpy(static_cast<void *>(block), VM_Arguments, bytes);
        std::memset(static_cast<void *>(VM_Arguments), 0, bytes);
        VM_Arguments = block;
        VM_ArgumentsHeld = kArgumentSlotCount;
    }
    return &VM_Arguments[index];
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
    const size_t depth = size_t(VM_CallDepth);
    while (depth / kLocalsGroup >= g_localsPool.size()) {
        // Each list links the next depth's, across groups too (PushLocals).
        auto group = std::make_unique<VMLocals[]>(kLocalsGroup);
        for (size_t i = 0; i + 1 < kLocalsGroup; ++i)
            group[i].deeper = &group[i + 1];
        if (!g_localsPool.empty())
            g_localsPool.back()[kLocalsGroup - 1].deeper = &group[0];
        g_localsPool.push_back(std::move(group));
    }
    VMLocals &list = g_localsPool[depth / kLocalsGroup][depth % kLocalsGroup];
    list.Empty();
    ++VM_CallDepth;
    return &list;
}

void VM_FreeLocals() {
    g_localsPool.clear();
}

std::vector<VMCodePosition> VM_CallChain() {
    std::vector<VMCodePosition> chain;
    for (auto it = g_runs.rbegin(); it != g_runs.rend(); ++it) {
        const VMState &s = *(*it)->state;
        const uint32_t running = 4 + s.immediateSize;
        const VMScriptCode &code = *s.running;
        chain.push_back(
            {code.name, code.code, code.debug, code.source, s.pc >= running ? s.pc - running : 0});
        for (const uint8_t *base = s.frameBase; base != Top(s);) {
            VMFrameHeader frame;
            std::memcpy(&frame, base, sizeof frame);
            // The caller waits at its call instruction, a word and a 4-byte immediate back.
            const VMScriptCode &caller = *frame.running;
            chain.push_back({caller.name, caller.code, caller.debug, caller.source,
                             frame.returnPc >= 8 ? frame.returnPc - 8 : 0});
            base += frame.callerDistance;
        }
    }
    return chain;
}

void VM_SetServices(IVMServices *services) {
    g_services = services != nullptr ? services : &g_defaultServices;
    VM_ForgetScripts();
}

void VM_ForgetScripts() {
    g_scripts.clear();
    g_runningScripts.clear();
    g_running = nullptr;
    g_runningCount = 0;
}

IVMServices &VM_Services() {
    return *g_services;
}
