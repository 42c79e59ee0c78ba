// CDS_Map: the ds_map, a chained hash of key/value pairs keyed by the CRC-32 of the key, and the
// maps that carry asynchronous results to scripts.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/Hash.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>

// One allocation per entry.
struct DS_MapEntry {
    ScriptValue key; // kept without flags; a key is a string key when its kind, flags aside, is 1
    ScriptValue value;
};

// Iteration goes bucket by bucket (bucket = hash & mask), each bucket in insertion order.
// Keys are told apart by their content, not by the hash alone: two keys whose CRC-32 agree are
// two entries (strings compare byte for byte, every other key by the 8 bytes of its real).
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

    int32_t Size() const { return m_hash->Count(); }
    uint32_t BucketCount() const { return m_hash->BucketCount(); }
    static uint32_t KeyHash(const ScriptValue &key);

    // Support_Data_Structures_Text.cpp
    // The map's text form as a MemoryManager block; null for an empty map, or when the text
    // would not fit in a string.
    char *WriteToString() const;
    // Entries in the text's order; a key that comes again is dropped, as Add drops it.
    bool ReadFromString(const char *text); // false, and nothing changed, unless the text is valid

private:
    using Node = CHashNode<DS_MapEntry>;
    Node *FindNode(const ScriptValue &key) const;
    Node *FindNodeExact(const ScriptValue &key) const; // the lookup of FindNext and FindPrevious
    Node *NextNode(const Node *node) const;            // in iteration order; null at the end
    Node *PreviousNode(const Node *node) const;
    Node *FirstNodeFrom(uint32_t bucket) const;  // the head of the first non-empty bucket from there on
    Node *LastNodeBefore(uint32_t bucket) const; // the tail of the last non-empty bucket below

    // A crowded map (more than kIndexLoad entries per bucket: the bucket count is fixed at
    // creation) also indexes its nodes by key hash, so lookups stop walking long chains. The
    // buckets, and so the iteration order, stay as they are.
    static constexpr int32_t kIndexLoad = 4;
    void IndexAdd(Node *node);
    void IndexRemove(Node *node);

    std::unique_ptr<CHash<DS_MapEntry>> m_hash;
    std::unordered_multimap<uint32_t, Node *> m_index; // empty until the map is crowded
    bool m_indexed = false;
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
