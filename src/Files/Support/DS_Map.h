// CDS_Map: the ds_map, a chained hash of key/value pairs keyed by the CRC-32 of the key, and the
// maps that carry asynchronous results to scripts.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

struct DS_MapEntry {
    ScriptValue key; // kept without flags; a key is a string key when its kind, flags aside, is 1
    ScriptValue value;
};

// An entry with its bucket links. Nodes come from slabs the map keeps, so an insert allocates
// nothing but the copy of a string key.
struct DS_MapNode {
    DS_MapNode *previous; // in the bucket
    DS_MapNode *next;
    uint32_t key;       // the key's hash
    DS_MapEntry *value; // the entry below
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
        Node *head;
        Node *tail;
    };
    Node *FindNode(const ScriptValue &key) const;
    Node *FindNode(const ScriptValue &key, uint32_t hash) const;
    Node *FindNodeExact(const ScriptValue &key) const; // the lookup of FindNext and FindPrevious
    Node *NextNode(const Node *node) const;            // in iteration order; null at the end
    Node *PreviousNode(const Node *node) const;
    Node *FirstNodeFrom(uint32_t bucket) const;  // the head of the first non-empty bucket from there on
    Node *LastNodeBefore(uint32_t bucket) const; // the tail of the last non-empty bucket below
    Node *Insert(const ScriptValue &key, const ScriptValue &value, uint32_t hash); // the key is absent
    void Unlink(Node *node);

    // The buckets decide the iteration order; lookups go through an open-addressing index of
    // the nodes by hash instead (one hash per operation, no chain walks however crowded the
    // fixed buckets get). Removed nodes leave a tombstone until the index is rebuilt.
    Node **Slot(const ScriptValue &key, uint32_t hash, Node ***firstFree) const;
    void IndexInsert(Node *node);
    void GrowIndex();
    Node *TakeNode();

    std::unique_ptr<Bucket[]> m_buckets;
    uint32_t m_mask;
    int32_t m_count = 0;
    std::unique_ptr<Node *[]> m_index; // null until the first insert
    uint32_t m_indexMask = 0;
    uint32_t m_indexUsed = 0; // nodes and tombstones
    std::vector<std::unique_ptr<Node[]>> m_slabs;
    Node *m_freeNodes = nullptr; // linked through next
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
