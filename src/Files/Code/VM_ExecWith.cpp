// The with instructions and the native with iterator. The instances come from the runner through
// the variable routines' instance interface, so this layer names no runner type.
//
// Decided here: a with's environment (saved self and other, the instances still to run) is kept
// on a stack of its own beside the value stack rather than in value-stack words. The value stack
// then holds only typed entries, which a stopped run is unwound by, and popenv can tell a real
// environment from whatever malformed code leaves on top. The order of the instances, the two
// forms (at most one instance waiting inline, or a list block for three or more) and the release
// of the block on break, exit, return and a stopped run are as the value-stack layout gives them.
#include "Files/Code/VM_ExecWith.h"

#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VM_State.h"
#include "Files/Variable/Variable_Instances.h"
#include "Platform/MemoryManager.h"

#include <cstring>

uint32_t VM_WithOpenCount = 0;

namespace {

struct WithEnv {
    VMState *state;
    int32_t callDepth; // the script frame the with belongs to
    CInstance *savedSelf;
    CInstance *savedOther;
    CInstance *waiting; // inline form: the second instance, not yet run
    CInstance **list;   // list form: MemoryManager block, entry 0 is null
    uint32_t cursor;    // list form: one past the next entry to run
};

std::vector<WithEnv> g_envs;        // innermost last, across nested runs
std::vector<CInstance *> g_scratch; // the instances a with is choosing from

constexpr uint8_t kBreakOutType = 0xF0;

bool Eligible(IVariableInstances &instances, CInstance *instance) {
    return instance != nullptr && !instances.IsDestroyed(instance) && !instances.IsDeactivated(instance);
}

struct Collection {
    IVariableInstances *instances;
    std::vector<CInstance *> *out;
    int objectIndex; // -1: every instance of the list
};

bool CollectOne(CInstance *instance, void *context) {
    auto *c = static_cast<Collection *>(context);
    if ((c->objectIndex < 0 || c->instances->ObjectIndex(instance) == c->objectIndex) &&
        Eligible(*c->instances, instance))
        c->out->push_back(instance);
    return true;
}

// A block of the instances but the last after a leading null; the last runs first.
CInstance **MakeList(const std::vector<CInstance *> &found) {
    auto *list = MemoryManager::AllocArray<CInstance *>(found.size(), __FILE__, __LINE__);
    list[0] = nullptr;
    if (found.size() > 1)
        std::memcpy(list + 1, found.data(), (found.size() - 1) * sizeof(CInstance *));
    return list;
}

void Close(WithEnv &env) {
    MemoryManager::Free(env.list);
    env.list = nullptr;
    g_envs.pop_back();
    VM_WithOpenCount = uint32_t(g_envs.size());
}

void Restore(VMState *state, const WithEnv &env) {
    state->self = env.savedSelf;
    state->other = env.savedOther;
}

bool Branch(VMInstruction in, VMState *state) {
    const int64_t target = in.BranchTarget(int64_t(state->pc) - 4);
    if (target < 0 || target > int64_t(state->codeSize)) {
        VM_ErrorWithFrame(state, "VM :: Execution Error - Branch out of range");
        return false;
    }
    state->pc = uint32_t(target);
    return true;
}

// The instance to run next, or null when the with is done.
CInstance *Next(WithEnv &env) {
    if (env.list == nullptr) {
        CInstance *next = env.waiting;
        env.waiting = nullptr;
        return next;
    }
    return env.cursor > 0 ? env.list[--env.cursor] : nullptr;
}

} // namespace

void VM_WithCollect(int target, bool activationChanges, std::vector<CInstance *> &out) {
    IVariableInstances &instances = Variable_Instances();
    if (target == VMTarget_All) {
        Collection all{&instances, &out, -1};
        instances.Walk(InstanceList::Room, 0, CollectOne, &all);
        return;
    }
    if (target < 0)
        return;
    Collection own{&instances, &out, -1};
    instances.Walk(InstanceList::Object, target, CollectOne, &own);
    Collection changed{&instances, &out, target};
    instances.Walk(InstanceList::NewInstances, target, CollectOne, &changed);
    if (activationChanges)
        instances.Walk(InstanceList::Activations, target, CollectOne, &changed);
}

CInstance *VM_WithFindInstance(int id) {
    IVariableInstances &instances = Variable_Instances();
    CInstance *instance = instances.Find(id);
    return Eligible(instances, instance) ? instance : nullptr;
}

uint8_t *DoPushEnv(VMInstruction in, uint8_t *sp, VMState *state) {
    if (state->frameBase - sp < ptrdiff_t(VM_StackSlot)) {
        VM_ErrorWithFrame(state, "VM :: Execution Error - Stack underflow");
        return sp;
    }
    const int32_t target = VM_StackRead<int32_t>(sp);
    sp += VM_StackSlot;
    if (target == VMTarget_Local) {
        VM_ErrorWithFrame(state, "Cannot use local in with statement");
        return sp;
    }
    if (target == VMTarget_Global) {
        VM_ErrorWithFrame(state, "Cannot use global in with statement");
        return sp;
    }

    WithEnv env{state, state->callDepth, state->self, state->other, nullptr, nullptr, 0};
    CInstance *first = nullptr;
    switch (target) {
    case VMTarget_Self:
    case VMTarget_Unqualified:
        first = state->self;
        break;
    case VMTarget_Other:
        first = state->other;
        break;
    default:
        if (target >= VMTarget_FirstInstanceId) {
            first = VM_WithFindInstance(target);
        } else if (target == VMTarget_All || target >= 0) {
            g_scratch.clear();
            VM_WithCollect(target, true, g_scratch);
            if (g_scratch.size() <= 2) {
                first = g_scratch.empty() ? nullptr : g_scratch[0];
                env.waiting = g_scratch.size() == 2 ? g_scratch[1] : nullptr;
            } else {
                env.list = MakeList(g_scratch);
                env.cursor = uint32_t(g_scratch.size());
                first = g_scratch.back();
            }
        }
        break;
    }
    g_envs.push_back(env);
    VM_WithOpenCount = uint32_t(g_envs.size());
    if (first == nullptr) {
        Branch(in, state); // to the popenv, which ends the with at once
        return sp;
    }
    state->other = state->self;
    state->self = first;
    return sp;
}

uint8_t *DoPopEnv(VMInstruction in, uint8_t *sp, VMState *state) {
    if (g_envs.empty() || g_envs.back().state != state || g_envs.back().callDepth != state->callDepth) {
        VM_ErrorWithFrame(state, "DoPopEnv :: Execution Error - no with environment");
        return sp;
    }
    WithEnv &env = g_envs.back();
    if (in.TypeByte() != kBreakOutType) {
        if (CInstance *next = Next(env)) {
            state->self = next;
            Branch(in, state);
            return sp;
        }
    }
    Restore(state, env);
    Close(env);
    return sp;
}

// Each with closed gives back the self and other it found, the outermost last: a script frame
// does not keep them.
void VM_WithLeaveLevel(VMState *state) {
    while (!g_envs.empty() && g_envs.back().state == state && g_envs.back().callDepth >= state->callDepth) {
        Restore(state, g_envs.back());
        Close(g_envs.back());
    }
}

void VM_WithEndRun(VMState *state) {
    while (!g_envs.empty() && g_envs.back().state == state)
        Close(g_envs.back());
}

int VM_WithBegin(WithIterator *it, CInstance **self, CInstance **other, int target) {
    *it = WithIterator{*self, *other, nullptr, nullptr};
    if (target == VMTarget_Noone || target == VMTarget_Global || target == VMTarget_Local)
        return -1;
    // One instance needs no list: VM_WithNext answers false without one.
    switch (target) {
    case VMTarget_Self:
    case VMTarget_Unqualified:
        *other = *self;
        return 1;
    case VMTarget_Other:
        *self = it->savedOther;
        *other = it->savedSelf;
        return 1;
    default:
        break;
    }
    if (target >= VMTarget_FirstInstanceId) {
        CInstance *instance = VM_WithFindInstance(target);
        if (instance == nullptr)
            return 0;
        *other = *self;
        *self = instance;
        return 1;
    }
    if (target != VMTarget_All && target < 0)
        return 0;
    std::vector<CInstance *> found; // native withs nest inside each other's bodies
    VM_WithCollect(target, false, found);
    if (found.empty())
        return 0;
    if (found.size() > 1) {
        it->list = MakeList(found);
        it->cursor = it->list + found.size();
    }
    *other = *self;
    *self = found.back();
    return int(found.size());
}

bool VM_WithNext(WithIterator *it, CInstance **self) {
    if (it->list == nullptr || it->cursor <= it->list)
        return false;
    CInstance *next = *--it->cursor;
    if (next == nullptr)
        return false;
    *self = next;
    return true;
}

void VM_WithEnd(WithIterator *it, CInstance **self, CInstance **other) {
    MemoryManager::Free(it->list);
    *self = it->savedSelf;
    *other = it->savedOther;
    *it = WithIterator{};
}
