// Breakpoints, stepping, debugger handles and the value records of the debugger's dumps.
#include "Files/Code/VM_Debug.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Source.h"
#include "Files/Code/VM_State.h"
#include "Files/Variable/Variable_Main.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

VMBreakpoint VM_Breakpoints[kVMBreakpointSlots];
int32_t VM_BreakCounter = 0;
uint8_t VM_StepRequest = 0;
uint8_t VM_BreakRequest = 0;
const VMBuffer *VM_StepCode = nullptr;
int32_t VM_StepLine = -1;
bool VM_DebugArraysHeld = false;
uintptr_t VM_DebugTrapReserve = kVMStackReserve;

namespace {

bool g_armed = false;
VMDebugWait g_wait = nullptr;

// Code handles: ranges handed out upwards, each followed by a gap so that an address past one
// buffer's end never names the next. Kept in handle order.
struct CodeRange {
    uint32_t base;
    uint32_t size;
    VMBuffer *code;
};
std::vector<CodeRange> g_codeRanges;
std::unordered_map<const VMBuffer *, uint32_t> g_codeHandles;
// Decided here: handles start above 0x10000 so that small numbers (ids, counts) never name code.
constexpr uint32_t kFirstCodeHandle = 0x10000;
constexpr uint32_t kCodeHandleGap = 16;
uint32_t g_nextCodeHandle = kFirstCodeHandle;

std::unordered_map<const ScriptArray *, uint32_t> g_arrayHandles;
std::unordered_map<uint32_t, ScriptArray *> g_arrays;
uint32_t g_nextArrayHandle = 1;

bool IsFree(const VMBreakpoint &slot) {
    return slot.address == kVMNoAddress;
}

void FreeSlot(VMBreakpoint &slot) {
    slot = VMBreakpoint{};
}

// Whether offset is where an instruction starts, walking the code from its first word (break
// words of armed slots read as the words they cover).
bool IsInstructionStart(const VMBuffer &code, uint32_t offset) {
    const uint32_t size = code.Size();
    if (offset % 4 != 0 || offset >= size || size - offset < 4)
        return false;
    for (uint32_t pc = 0; pc < offset && size - pc >= 4;) {
        const VMInstruction in{code.WordAt(pc)};
        pc += 4 + in.ImmediateSize();
        if (pc == offset)
            return true;
    }
    return offset == 0;
}

} // namespace

int VM_AddBreakpoint(uint32_t address) {
    if (address == kVMNoAddress)
        return kVMNoBreakpoint;
    for (int i = 0; i < kVMBreakpointSlots - 1; ++i)
        if (VM_Breakpoints[i].address == address)
            return i;
    VMBuffer *code = nullptr;
    uint32_t offset = 0;
    if (!VM_DebugResolveCode(address, code, offset))
        return kVMNoBreakpoint;
    // The walk must read the words the break words cover.
    const bool armed = g_armed;
    VM_DisarmBreakpoints();
    int result = kVMNoBreakpoint;
    if (IsInstructionStart(*code, offset)) {
        for (int i = 0; i < kVMBreakpointSlots - 1; ++i) {
            if (IsFree(VM_Breakpoints[i])) {
                VM_Breakpoints[i] = {code->WordAt(offset), address, code, offset};
                result = i;
                break;
            }
        }
    }
    if (armed)
        VM_ArmBreakpoints();
    return result;
}

int VM_RemoveBreakpoint(uint32_t address) {
    if (address == kVMNoAddress)
        return kVMNoBreakpoint;
    for (int i = 0; i < kVMBreakpointSlots; ++i) {
        VMBreakpoint &slot = VM_Breakpoints[i];
        if (slot.address != address)
            continue;
        if (g_armed)
            slot.code->PatchWord(slot.offset, slot.savedWord);
        FreeSlot(slot);
        return i;
    }
    return kVMNoBreakpoint;
}

void VM_ClearBreakpoints() {
    VM_DisarmBreakpoints();
    for (VMBreakpoint &slot : VM_Breakpoints)
        FreeSlot(slot);
}

void VM_ResetBreakpoints() {
    VM_ClearBreakpoints();
    VM_BreakCounter = 0;
}

void VM_ArmBreakpoints() {
    if (g_armed)
        return;
    g_armed = true;
    for (VMBreakpoint &slot : VM_Breakpoints)
        if (!IsFree(slot))
            slot.code->PatchWord(slot.offset, VM_BreakpointWord);
}

void VM_DisarmBreakpoints() {
    if (!g_armed)
        return;
    g_armed = false;
    for (int i = kVMBreakpointSlots - 1; i >= 0; --i) {
        VMBreakpoint &slot = VM_Breakpoints[i];
        if (!IsFree(slot))
            slot.code->PatchWord(slot.offset, slot.savedWord);
    }
}

int VM_DebugCurrentLine(const VMState &state) {
    if (state.running == nullptr || state.running->debug == nullptr)
        return -1;
    // Stepping asks this before every instruction: an entry already seen has its line cached.
    static int32_t cachedSourcePos = -1;
    static const char *cachedSource = nullptr;
    static int cachedLine = -1;
    const std::optional<VMLineEntry> entry = VM_FindLineEntry(state.running->debug, int32_t(state.pc));
    if (!entry)
        return -1;
    if (entry->sourcePos != cachedSourcePos || state.running->source != cachedSource) {
        cachedSourcePos = entry->sourcePos;
        cachedSource = state.running->source;
        cachedLine = VM_GetSourceLineNumber(&*entry, state.running->source);
    }
    return cachedLine;
}

void VM_DebugUpdateTrap() {
    // Past the top of the largest stack (with its margin): every instruction finds too little room.
    constexpr uintptr_t kTrapped = uintptr_t(kVMStackLimit) + 4096;
    VM_DebugTrapReserve = VM_DebugTrapped() ? kTrapped : kVMStackReserve;
}

void VM_SetDebugWait(VMDebugWait wait) {
    g_wait = wait;
}

uint8_t *VM_DoDebugBreak(uint8_t *sp, VMState *s) {
    ++VM_BreakCounter;
    s->pc -= 4;
    const bool armed = g_armed;
    VM_DisarmBreakpoints();
    if (g_wait != nullptr)
        g_wait();
    VMState *const current = VM_CurrentState;
    VM_CurrentState = s;
    // The code may have changed under the loop (a watch compiled, a buffer re-decoded), but not
    // the running code's words: the covered instruction runs as the code holds it now.
    if (s->codeSize - s->pc >= 4) {
        const VMInstruction in{VM_ReadWord(s->codeData + s->pc)};
        const uint8_t *next = s->codeData + s->pc + 4;
        s->pc += 4;
        // A break word compiled into the code covers nothing: running it again would never end.
        const bool plainBreak = in.Opcode() == VMOp_Break && in.OperandBits() == VM_BreakDebugger;
        if (!plainBreak)
            sp = VM_ExecuteInstruction(in, sp, next, s);
    }
    VM_CurrentState = current;
    if (armed)
        VM_ArmBreakpoints();
    return sp;
}

uint32_t VM_DebugCodeHandle(VMBuffer *code) {
    if (code == nullptr || code->Data() == nullptr || code->Size() == 0)
        return 0;
    if (const auto known = g_codeHandles.find(code); known != g_codeHandles.end())
        return known->second;
    const uint64_t span = (uint64_t(code->Size()) + 15) / 16 * 16 + kCodeHandleGap;
    if (uint64_t(g_nextCodeHandle) + span >= kVMNoAddress)
        return 0; // four gigabytes of code handed out: no more handles
    const uint32_t base = g_nextCodeHandle;
    g_nextCodeHandle = uint32_t(g_nextCodeHandle + span);
    g_codeRanges.push_back({base, code->Size(), code});
    g_codeHandles.emplace(code, base);
    code->SetDebugHandled();
    return base;
}

bool VM_DebugResolveCode(uint32_t address, VMBuffer *&code, uint32_t &offset) {
    const auto after = std::upper_bound(g_codeRanges.begin(), g_codeRanges.end(), address,
                                        [](uint32_t a, const CodeRange &r) { return a < r.base; });
    if (after == g_codeRanges.begin())
        return false;
    const CodeRange &range = *(after - 1);
    // The buffer may have grown since (the code generator's buffers only grow while compiling).
    const uint32_t size = std::min(range.size, range.code->Size());
    if (address - range.base >= size)
        return false;
    code = range.code;
    offset = address - range.base;
    return true;
}

void VM_DebugForgetCode(VMBuffer *code) {
    for (VMBreakpoint &slot : VM_Breakpoints)
        if (slot.code == code)
            FreeSlot(slot); // the words go with the buffer
    if (VM_StepCode == code)
        VM_StepCode = nullptr;
    const auto known = g_codeHandles.find(code);
    if (known == g_codeHandles.end())
        return;
    const uint32_t base = known->second;
    g_codeHandles.erase(known);
    const auto at = std::lower_bound(g_codeRanges.begin(), g_codeRanges.end(), base,
                                     [](const CodeRange &r, uint32_t b) { return r.base < b; });
    if (at != g_codeRanges.end() && at->base == base)
        g_codeRanges.erase(at);
}

uint32_t VM_DebugArrayHandle(ScriptArray *array) {
    if (array == nullptr)
        return 0;
    if (const auto known = g_arrayHandles.find(array); known != g_arrayHandles.end())
        return known->second;
    if (g_nextArrayHandle == 0 || g_nextArrayHandle == kVMNoAddress) // wrapped: 0 stays "no array"
        g_nextArrayHandle = 1;
    const uint32_t handle = g_nextArrayHandle++;
    if (const auto stale = g_arrays.find(handle); stale != g_arrays.end()) {
        g_arrayHandles.erase(stale->second);
        g_arrays.erase(stale);
    }
    g_arrayHandles.emplace(array, handle);
    g_arrays.emplace(handle, array);
    VM_DebugArraysHeld = true;
    return handle;
}

ScriptArray *VM_DebugFindArray(uint32_t handle) {
    const auto known = g_arrays.find(handle);
    return known != g_arrays.end() ? known->second : nullptr;
}

void VM_DebugForgetArrays() {
    g_arrayHandles.clear();
    g_arrays.clear();
    VM_DebugArraysHeld = false;
}

void VM_DebugForgetArray(ScriptArray *array) {
    const auto known = g_arrayHandles.find(array);
    if (known == g_arrayHandles.end())
        return;
    g_arrays.erase(known->second);
    g_arrayHandles.erase(known);
    VM_DebugArraysHeld = !g_arrays.empty();
}

void VM_DebugWriteU32(IBuffer &buffer, uint32_t value) {
    buffer.WriteU32(value);
}

void VM_DebugWriteF32(IBuffer &buffer, double value) {
    buffer.Write(kBufferF32, ScriptValue_MakeReal(value));
}

void VM_DebugWriteF64(IBuffer &buffer, double value) {
    buffer.Write(kBufferF64, ScriptValue_MakeReal(value));
}

void VM_DebugWriteBytes(IBuffer &buffer, const void *data, uint32_t count) {
    if (count == 0)
        return;
    const int32_t at = buffer.Position();
    // A seek lands at most on the last byte, so a byte past the end is kept in hand; the buffer
    // doubles, so a long reply is not copied again at every write.
    const int64_t needed = int64_t(at) + count + 1;
    if (needed > kBufferMaxSize)
        return;
    if (needed > buffer.Size() &&
        !buffer.Resize(int32_t(
            std::min<int64_t>(std::max<int64_t>(needed, 2 * int64_t(buffer.Size())), kBufferMaxSize))))
        return;
    if (buffer.CopyFromMemory(static_cast<const uint8_t *>(data), int32_t(count), 0, int32_t(count), at))
        buffer.Seek(kSeekStart, at + int32_t(count));
}

void VM_DebugPatchU32(IBuffer &buffer, int32_t at, uint32_t value) {
    buffer.Poke(at, kBufferU32, ScriptValue_MakeReal(value));
}

void VM_DebugWriteString(IBuffer &buffer, const char *text) {
    Debug_WriteString(&buffer, text != nullptr ? text : "");
}

void VM_DebugWriteValue(const ScriptValue &value, IBuffer &buffer) {
    buffer.WriteU32(value.kind);
    switch (ScriptValue_Kind(value)) {
    case kKindReal:
        VM_DebugWriteF64(buffer, value.real);
        break;
    case kKindString:
        VM_DebugWriteString(buffer, ScriptValue_Chars(value));
        break;
    case kKindArray:
        buffer.WriteU32(VM_DebugArrayHandle(value.array));
        break;
    default:
        buffer.WriteU32(0);
        break;
    }
}

void VM_DebugWriteVariables(IBuffer &buffer, const CVariableList *list) {
    const int32_t countAt = buffer.Position();
    buffer.WriteU32(0);
    if (list == nullptr)
        return;
    uint32_t count = 0;
    list->ForEach([&](int id, const ScriptValue &value) {
        buffer.WriteU32(uint32_t(id));
        VM_DebugWriteValue(value, buffer);
        ++count;
    });
    VM_DebugPatchU32(buffer, countAt, count);
}
