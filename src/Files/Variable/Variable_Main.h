// Variable stores: the variable list of an instance or of the globals, global declarations, the
// variable-name table, and reading and writing the variables of a target.
#pragma once

#include "Files/Code/Code_Main.h"

#include <cstdint>

class CInstance;
class IBuffer;
class IVariableReader;
class IVariableWriter;
struct tagIConsole;

// Variable ids: below 10000 the built-in variable table's index, from 100000 up a user name's
// index in the name table + 100000. Ids in between are stored in lists but have no name.
constexpr int kFirstStoredVariableId = 10000;
constexpr int kFirstUserVariableId = 100000;

// Targets the routing functions accept: -3 all, 0 to 99999 an object index, 100000 and above
// an instance id. Every other negative target (self, other, ...) is the interpreter's to resolve.
constexpr int kTargetAll = -3;
constexpr int kFirstInstanceId = 100000;

// Options word 33, set by the options loader: reading an unset variable is an error, and the
// list answers with this marker and failure instead of the real 0.
extern uint8_t Variable_UnsetIsError;
constexpr double kUnsetVariableMarker = 12345678.9;

struct VariableNode {
    VariableNode *bucketNext;
    VariableNode *chainNext; // every node of the list, newest first; links the free-node list too
    ScriptValue value;
    int32_t id;
};

// The variables of one instance, of the globals, or of one script call's locals. Nodes are
// shared process-wide: cleared nodes go to a free list and are never given back to the heap.
class CVariableList {
public:
    static constexpr int kBuckets = 64; // a variable lives in bucket id & 63

    CVariableList();
    virtual ~CVariableList();
    CVariableList(const CVariableList &) = delete;
    CVariableList &operator=(const CVariableList &) = delete;

    void Clear();
    // False with the unset marker when the id is missing and the option asks for errors, and
    // false when the element is out of range (IndexFailure tells which).
    bool GetVar(int id, int index, ScriptValue *out);
    void SetVar(int id, int index, const ScriptValue *value);
    // SetVar with the value handed over: a string the caller popped moves into the store
    // without a second copy. The value is real 0 afterwards.
    void TakeVar(int id, int index, ScriptValue *value);
    void Create(int id);                      // real 0 unless the variable exists
    void Assign(const CVariableList &other);  // deep copies of the other's variables
    void Save(IVariableWriter &writer) const; // count, then name and value per variable
    bool Load(IVariableReader &reader);       // matched by name; false for truncated data
    // The saved form in a buffer; false once a write fails. These two and the globals' buffer
    // forms below are defined with the buffers (Buffer_VariableStream.cpp).
    bool Save(IBuffer &buffer) const;
    bool Load(IBuffer &buffer);
    void Dump(tagIConsole &console) const; // "name(id) = value" lines for error reports
    int Count() const { return m_count; }
    bool Has(int id) const { return Find(id) != nullptr; } // set, whatever the unset option says
    // The stored value of a variable, or null; for the interpreter's fast paths.
    [[gnu::always_inline]] ScriptValue *Lookup(int id) const { return Lookup(m_buckets, id); }
    // The same through a bucket table taken before, which the interpreter keeps at hand: it
    // stays valid while the list lives, and a list that gains its first variable gets a new one
    // (the old table, empty, then finds nothing).
    VariableNode *const *Buckets() const { return m_buckets; }
    static VariableNode *const *EmptyBuckets() { return s_noBuckets; }
    [[gnu::always_inline]] static ScriptValue *Lookup(VariableNode *const *buckets, int id) {
        for (VariableNode *node = buckets[id & (kBuckets - 1)]; node != nullptr; node = node->bucketNext)
            if (node->id == id)
                return &node->value;
        return nullptr;
    }

    // Every variable, bucket by bucket and each bucket newest first: the saved, dumped and
    // debugger order.
    template <typename Visit> void ForEach(Visit &&visit) const {
        for (int bucket = 0; bucket < kBuckets; ++bucket)
            for (VariableNode *node = m_buckets[bucket]; node != nullptr; node = node->bucketNext)
                visit(node->id, node->value);
    }

private:
    VariableNode *Find(int id) const;
    VariableNode *Add(int id); // real 0, linked at the heads of its bucket and the chain

    // Every list starts on the shared empty table, which nothing writes, and gets its own at the
    // first variable: most lists (a script call's locals) never hold one, and a call stays small.
    static VariableNode *s_noBuckets[kBuckets];
    VariableNode **m_buckets;
    VariableNode *m_chain;
    int32_t m_count;
};

// Variable_Global.cpp: the globals list and which user names were declared global.
void Variable_Init();              // a fresh globals list and 10000 cleared declaration flags
void Variable_Shutdown();          // frees the built-in names, the user names, the globals and the flags
CVariableList *Variable_Globals(); // null before Variable_Init
bool Variable_GetGlobal(int id, int index, ScriptValue *out);
void Variable_SetGlobal(int id, int index, const ScriptValue *value);
void Variable_TakeGlobal(int id, int index, ScriptValue *value); // the value handed over (TakeVar)
void Variable_DeclareGlobal(int id); // user ids only: flags it and creates the global
bool Variable_IsGlobalVar(int id);
int Variable_GlobalFlagCount();
void Variable_SaveGlobals(IVariableWriter &writer);
bool Variable_LoadGlobals(IVariableReader &reader); // false for truncated data; flags kept then
bool Variable_SaveGlobals(IBuffer &buffer);         // false once a write fails
bool Variable_LoadGlobals(IBuffer &buffer);

// Variable_Names.cpp: the user variable-name table.
int Variable_FindOrAddUser(const char *name); // case-sensitive; a new name is appended
int Variable_FindUser(const char *name);      // the user id, or -1
int Variable_FindByName(const char *name);    // a built-in variable's index, else the user id
const char *Variable_GetName(int id);         // never null
int Variable_UserNameCount();
void Variable_FreeNames(); // part of Variable_Shutdown

// Variable_Target.cpp: variables of an instance and of a target.
bool Variable_GetValue(CInstance *instance, int id, int index, ScriptValue *out);
bool Variable_SetValue(CInstance *instance, int id, int index, const ScriptValue *value);
// Variable_SetValue with the value handed over (TakeVar for stored variables); real 0 afterwards.
bool Variable_TakeValue(CInstance *instance, int id, int index, ScriptValue *value);
// Reads the first live instance the target names; false, out untouched, when there is none.
bool Variable_GetByTarget(int target, int id, int index, ScriptValue *out);
// Writes every live instance the target names: the last write's result, true when nothing was
// written, false for a negative target other than -3.
bool Variable_SetByTarget(int target, int id, int index, const ScriptValue *value);
// The same over the compiled code's numbered slots of each instance; setting a slot is true
// except for a negative target other than -3.
bool Variable_GetSlotByTarget(int target, int slot, int index, ScriptValue *out);
bool Variable_SetSlotByTarget(int target, int slot, int index, const ScriptValue *value);
bool Variable_GetSlotOfInstanceId(int id, int slot, int index, ScriptValue *out);
bool Variable_GetSlotOfObject(int objectIndex, int slot, int index, ScriptValue *out);
// Decided here: rounding down is floor (toward minus infinity, so -0.5 gives -1), not
// truncation, taken through double; NaN and values beyond 32 bits give INT32_MIN.
int32_t Variable_FloatRound(float value);
