// CDS_Map: the ds_map, a chained hash of key/value pairs keyed by the CRC-32 of the key, and the
// maps that carry asynchronous results to scripts.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>

struct DS_MapEntry {
    ScriptValue key; // kept without flags; a key is a string key when its kind, flags aside, is 1
    ScriptValue value;
};

// An entry with its bucket links. Nodes live in slabs the map keeps (an insert allocates
// nothing but the copy of a string key) and are named by ids from 1 (0: none), so that a link
// or an index slot takes four bytes and a node one cache line.
struct DS_MapNode {
    uint32_t previous; // in the bucket
    uint32_t next;     // in the bucket, or in the list of free nodes
    uint32_t hash;     // the key's
    DS_MapEntry entry;
};

class CDS_Map {
public:
    static constexpr uint32_t kDefaultBuckets = 4096;

    // Decided: a count that is not a power of two keeps the mask count - 1 and so leaves some
    // buckets unused; nothing checks it. 0 counts as 1.
    explicit CDS_Map(uint32_t buckets = kDefaultBuckets);
    ~CDS_Map(); // entries released; marked structures are left alone (ClearNested follows them)
    CDS_Map(const CDS_Map &) = delete;
    CDS_Map &operator=(const CDS_Map &) = delete;

    bool Add(const ScriptValue &key, const ScriptValue &value); // false (unchanged) when the key is present
    void Set(const ScriptValue &key, const ScriptValue &value, ScriptValue *out); // out: old value, else new
    bool Replace(const ScriptValue &key, const ScriptValue &value); // true when the key was present
    DS_MapEntry *Find(const ScriptValue &key) const;                // null when absent
    bool Delete(const ScriptValue &key);
    const ScriptValue *FindFirst() const; // keys in iteration order; null when none
    const ScriptValue *FindLast() const;
    const ScriptValue *FindNext(const ScriptValue &key) const;
    const ScriptValue *FindPrevious(const ScriptValue &key) const;
    void Copy(const CDS_Map &source);        // own entries released (marks not followed), then source's added
    void Clear();                            // entries released, marks not followed; the buckets stay
    void ClearNested();                      // destroys what marked values name, then Clear
    void ReleaseEntries(DS_RefList *marked); // Clear, noting what marked values name

    int32_t Size() const { return m_count; }
    uint32_t BucketCount() const { return m_mask + 1; }
    static uint32_t KeyHash(const ScriptValue &key);

    // Support_Data_Structures_Text.cpp
    // The map's text form as a MemoryManager block; null for an empty map, or when the text
    // would not fit in a string.
    char *WriteToString() const;
    // Entries in the text's order; a key that comes again is dropped, as Add drops it.
    bool ReadFromString(const char *text); // false, and nothing changed, unless the text is valid

private:
    using Node = DS_MapNode;
    struct Bucket {
        uint32_t head; // node ids, 0 when empty
        uint32_t tail;
    };
    // An index entry: a node id with its key's hash, so that probes and rebuilds need not visit nodes.
    struct IndexSlot {
        uint32_t hash;
        uint32_t node; // 0: empty; kTombstone: its node was removed
    };
    struct SlabFree {
        void operator()(Node *slab) const { ::operator delete(slab); }
    };
    static constexpr uint32_t kTombstone = 0xFFFFFFFF;
    // Slab 0 holds ids 1-16 and slab s > 0 the next 8 << s: a map's nodes take at most twice
    // what it needs, and ids below 2^31 fit in these.
    static constexpr int kSlabs = 28;

    Node *At(uint32_t id) const {
        const uint32_t n = id - 1;
        const int slab = std::bit_width(n >> 4);
        return m_slabs[slab].get() + (slab != 0 ? n - (8u << slab) : n);
    }
    Node *FindNode(const ScriptValue &key) const;
    Node *FindNodeExact(const ScriptValue &key) const; // the lookup of FindNext and FindPrevious
    Node *NextNode(const Node *node) const;            // in iteration order; null at the end
    Node *PreviousNode(const Node *node) const;
    Node *FirstNodeFrom(uint32_t bucket) const;  // the head of the first non-empty bucket from there on
    Node *LastNodeBefore(uint32_t bucket) const; // the tail of the last non-empty bucket below
    uint32_t Insert(const ScriptValue &key, const ScriptValue &value, uint32_t hash); // the key is absent
    void Unlink(uint32_t id);
    uint32_t TakeNode();

    // The buckets decide the iteration order; lookups go through an open-addressing index of
    // the nodes by hash instead (one hash per operation, no chain walks however crowded the
    // fixed buckets get). Removed nodes leave a tombstone until the index is rebuilt.
    IndexSlot *Slot(const ScriptValue &key, uint32_t hash, IndexSlot **insertAt) const;
    void Reindex(); // room for one more node; tombstones dropped
    // Adds an absent key; insertAt is what Slot gave for it.
    void AddAt(const ScriptValue &key, const ScriptValue &value, uint32_t hash, IndexSlot *insertAt);

    std::unique_ptr<Bucket[]> m_buckets;
    uint32_t m_mask;
    int32_t m_count = 0;
    std::unique_ptr<IndexSlot[]> m_index; // null until the first insert
    uint32_t m_indexMask = 0;
    uint32_t m_indexUsed = 0; // nodes and tombstones
    uint32_t m_nodesUsed = 0; // ids handed out since the map was last emptied
    uint32_t m_freeNodes = 0; // removed nodes, linked through next
    std::unique_ptr<Node, SlabFree> m_slabs[kSlabs];
};

// Asynchronous results. Main thread only, like every table here: a worker thread hands its
// result to the main thread, which builds the map when it completes the operation.
struct DS_AsyncEntry {
    const char *key;
    double real;
    const char *text; // null: the value is the real
};
int DS_Map_CreateAsync(int n, const DS_AsyncEntry *entries); // a 4096-bucket map in the lowest free slot
inline int DS_Map_CreateAsync(std::initializer_list<DS_AsyncEntry> entries) {
    return DS_Map_CreateAsync(static_cast<int>(entries.size()), entries.begin());
}
bool DS_Map_AddReal(int map, const char *key, double real);        // false when present or no such map
bool DS_Map_AddString(int map, const char *key, const char *text); // null text: the empty string

// A map the runner made for an event and frees after it, known by its index and serial: a
// script may destroy it during the event and make another that takes its index (and memory).
struct DS_OwnedMap {
    int32_t index = -1;
    uint64_t serial = 0; // 0: no map
};
DS_OwnedMap DS_Map_Own(int32_t index);            // the map there now
CDS_Map *DS_Map_GetOwned(const DS_OwnedMap &map); // null once it is gone
void DS_Map_DestroyOwned(const DS_OwnedMap &map); // unless it is gone; never one made in its place
