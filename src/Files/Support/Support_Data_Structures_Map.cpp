// CDS_Map: the ds_map.
#include "Files/Base/CRC32.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"

#include <algorithm>
#include <cstring>

namespace {

const char *OrEmpty(const char *s) {
    return s != nullptr ? s : "";
}

bool IsStringKey(const ScriptValue &key) {
    return ScriptValue_Kind(key) == kKindString;
}

// The identity that the hash is taken over: a string's bytes, else the real's 8 bytes.
bool SameKey(const ScriptValue &a, const ScriptValue &b) {
    if (IsStringKey(a) != IsStringKey(b))
        return false;
    if (IsStringKey(a))
        return std::strcmp(OrEmpty(a.string), OrEmpty(b.string)) == 0;
    return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
}

// How find-next and find-previous match the given key: by kind and content, reals by value.
bool ExactKey(const ScriptValue &a, const ScriptValue &b) {
    if (ScriptValue_Kind(a) != ScriptValue_Kind(b))
        return false;
    if (IsStringKey(a))
        return std::strcmp(OrEmpty(a.string), OrEmpty(b.string)) == 0;
    return a.real == b.real;
}

void ReleaseEntry(DS_MapEntry *entry) {
    ScriptValue_Release(entry->key);
    ScriptValue_Release(entry->value);
}

} // namespace

namespace {

// Marks an index slot whose node was removed: probes pass over it, inserts may reuse it.
DS_MapNode *const kTombstone = reinterpret_cast<DS_MapNode *>(alignof(DS_MapNode));
constexpr uint32_t kFirstIndexSize = 16;
constexpr size_t kMaxSlabNodes = 4096;

uint32_t IndexStart(uint32_t hash, uint32_t mask) {
    // CRC-32s of similar keys differ in few bits: spread them over the whole index.
    return static_cast<uint32_t>((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

CDS_Map::CDS_Map(uint32_t buckets) {
    if (buckets == 0)
        buckets = 1;
    m_buckets = std::make_unique<Bucket[]>(buckets);
    m_mask = buckets - 1;
}

CDS_Map::~CDS_Map() {
    ReleaseEntries(nullptr);
}

uint32_t CDS_Map::KeyHash(const ScriptValue &key) {
    if (IsStringKey(key))
        return CRC32_String(key.string);
    return CRC32_Bytes(&key.real, sizeof key.real);
}

// The key's slot in the index, or null when it is absent; *firstFree (when asked) is then the
// slot an insert takes: the first tombstone passed, else the empty slot that ended the probe.
CDS_Map::Node **CDS_Map::Slot(const ScriptValue &key, uint32_t hash, Node ***firstFree) const {
    if (m_index == nullptr)
        return nullptr;
    Node **freeSlot = nullptr;
    for (uint32_t i = IndexStart(hash, m_indexMask);; i = (i + 1) & m_indexMask) {
        Node **slot = &m_index[i];
        Node *node = *slot;
        if (node == nullptr) {
            if (firstFree != nullptr)
                *firstFree = freeSlot != nullptr ? freeSlot : slot;
            return nullptr;
        }
        if (node == kTombstone) {
            if (freeSlot == nullptr)
                freeSlot = slot;
        } else if (node->key == hash && SameKey(node->entry.key, key)) {
            return slot;
        }
    }
}

CDS_Map::Node *CDS_Map::FindNode(const ScriptValue &key, uint32_t hash) const {
    Node **slot = Slot(key, hash, nullptr);
    return slot != nullptr ? *slot : nullptr;
}

CDS_Map::Node *CDS_Map::FindNode(const ScriptValue &key) const {
    return m_count > 0 ? FindNode(key, KeyHash(key)) : nullptr;
}

DS_MapEntry *CDS_Map::Find(const ScriptValue &key) const {
    Node *node = FindNode(key);
    return node != nullptr ? node->value : nullptr;
}

CDS_Map::Node *CDS_Map::TakeNode() {
    if (m_freeNodes == nullptr) {
        // Slabs grow with the map, so small maps stay small and big ones allocate rarely.
        const size_t count = std::min(kMaxSlabNodes, std::max<size_t>(16, size_t(m_count)));
        m_slabs.push_back(std::make_unique<Node[]>(count));
        Node *slab = m_slabs.back().get();
        for (size_t i = 0; i < count; ++i)
            slab[i].next = i + 1 < count ? &slab[i + 1] : nullptr;
        m_freeNodes = slab;
    }
    Node *node = m_freeNodes;
    m_freeNodes = node->next;
    return node;
}

void CDS_Map::IndexInsert(Node *node) {
    for (uint32_t i = IndexStart(node->key, m_indexMask);; i = (i + 1) & m_indexMask)
        if (m_index[i] == nullptr) {
            m_index[i] = node;
            return;
        }
}

// Rebuilds the index at twice the live count (at least), which also drops the tombstones.
void CDS_Map::GrowIndex() {
    uint32_t size = kFirstIndexSize;
    while (size < uint64_t(m_count + 1) * 4)
        size *= 2;
    m_index = std::make_unique<Node *[]>(size);
    m_indexMask = size - 1;
    m_indexUsed = uint32_t(m_count);
    for (uint32_t b = 0; b <= m_mask; ++b)
        for (Node *node = m_buckets[b].head; node != nullptr; node = node->next)
            IndexInsert(node);
}

CDS_Map::Node *CDS_Map::Insert(const ScriptValue &key, const ScriptValue &value, uint32_t hash) {
    Node *node = TakeNode();
    node->entry = DS_MapEntry{};
    ScriptValue_Copy(&node->entry.key, &key);
    node->entry.key.kind &= kKindMask;
    ScriptValue_Copy(&node->entry.value, &value);
    node->value = &node->entry;
    node->key = hash;
    Bucket &bucket = m_buckets[hash & m_mask];
    node->previous = bucket.tail;
    node->next = nullptr;
    if (bucket.tail != nullptr)
        bucket.tail->next = node;
    else
        bucket.head = node;
    bucket.tail = node;
    ++m_count;
    return node;
}

bool CDS_Map::Add(const ScriptValue &key, const ScriptValue &value) {
    const uint32_t hash = KeyHash(key);
    Node **freeSlot = nullptr;
    if (Slot(key, hash, &freeSlot) != nullptr)
        return false;
    Node *node = Insert(key, value, hash);
    // Half full with nodes and tombstones: rebuild, which indexes the new node too.
    if (freeSlot == nullptr || uint64_t(m_indexUsed + 1) * 2 > uint64_t(m_indexMask) + 1) {
        GrowIndex();
        return true;
    }
    if (*freeSlot == nullptr)
        ++m_indexUsed;
    *freeSlot = node;
    return true;
}

void CDS_Map::Set(const ScriptValue &key, const ScriptValue &value, ScriptValue *out) {
    DS_MapEntry *entry = Find(key);
    if (entry == nullptr) {
        Add(key, value);
        if (out != nullptr)
            DS_CopyOut(*out, value);
        return;
    }
    if (out != nullptr)
        DS_CopyOut(*out, entry->value);
    ScriptValue_Copy(&entry->key, &key);
    entry->key.kind &= kKindMask;
    ScriptValue_Copy(&entry->value, &value);
}

bool CDS_Map::Replace(const ScriptValue &key, const ScriptValue &value) {
    DS_MapEntry *entry = Find(key);
    if (entry == nullptr) {
        Add(key, value);
        return false;
    }
    ScriptValue_Copy(&entry->value, &value);
    return true;
}

void CDS_Map::Unlink(Node *node) {
    Bucket &bucket = m_buckets[node->key & m_mask];
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        bucket.head = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        bucket.tail = node->previous;
    --m_count;
    node->next = m_freeNodes;
    m_freeNodes = node;
}

bool CDS_Map::Delete(const ScriptValue &key) {
    if (m_count == 0)
        return false;
    Node **slot = Slot(key, KeyHash(key), nullptr);
    if (slot == nullptr)
        return false;
    Node *node = *slot;
    *slot = kTombstone;
    ReleaseEntry(node->value);
    Unlink(node);
    return true;
}

CDS_Map::Node *CDS_Map::FirstNodeFrom(uint32_t bucket) const {
    for (uint64_t b = bucket; b <= m_mask; ++b)
        if (Node *head = m_buckets[b].head)
            return head;
    return nullptr;
}

CDS_Map::Node *CDS_Map::LastNodeBefore(uint32_t bucket) const {
    for (uint32_t b = bucket; b-- > 0;) {
        if (Node *tail = m_buckets[b].tail)
            return tail;
    }
    return nullptr;
}

CDS_Map::Node *CDS_Map::NextNode(const Node *node) const {
    if (node->next != nullptr)
        return node->next;
    uint32_t bucket = node->key & m_mask;
    return bucket < m_mask ? FirstNodeFrom(bucket + 1) : nullptr;
}

CDS_Map::Node *CDS_Map::PreviousNode(const Node *node) const {
    if (node->previous != nullptr)
        return node->previous;
    return LastNodeBefore(node->key & m_mask);
}

// The first entry in iteration order whose key matches exactly. Equal strings and equal
// non-zero reals have equal bytes, so their bucket holds it; only 0 (which equals -0) and
// keys of other kinds need the walk over every entry.
CDS_Map::Node *CDS_Map::FindNodeExact(const ScriptValue &key) const {
    if (IsStringKey(key) || (ScriptValue_Kind(key) == kKindReal && key.real != 0.0)) {
        Node *node = FindNode(key);
        return node != nullptr && ExactKey(node->value->key, key) ? node : nullptr;
    }
    for (Node *node = FirstNodeFrom(0); node != nullptr; node = NextNode(node))
        if (ExactKey(node->value->key, key))
            return node;
    return nullptr;
}

const ScriptValue *CDS_Map::FindFirst() const {
    Node *node = FirstNodeFrom(0);
    return node != nullptr ? &node->value->key : nullptr;
}

const ScriptValue *CDS_Map::FindLast() const {
    Node *node = LastNodeBefore(BucketCount());
    return node != nullptr ? &node->value->key : nullptr;
}

const ScriptValue *CDS_Map::FindNext(const ScriptValue &key) const {
    Node *node = FindNodeExact(key);
    Node *next = node != nullptr ? NextNode(node) : nullptr;
    return next != nullptr ? &next->value->key : nullptr;
}

const ScriptValue *CDS_Map::FindPrevious(const ScriptValue &key) const {
    Node *node = FindNodeExact(key);
    Node *previous = node != nullptr ? PreviousNode(node) : nullptr;
    return previous != nullptr ? &previous->value->key : nullptr;
}

void CDS_Map::Copy(const CDS_Map &source) {
    if (&source == this)
        return;
    Clear();
    for (Node *node = source.FirstNodeFrom(0); node != nullptr; node = source.NextNode(node))
        Add(node->value->key, node->value->value);
}

void CDS_Map::Clear() {
    ReleaseEntries(nullptr);
}

// The map is emptied before anything it names is destroyed: it may name itself.
void CDS_Map::ClearNested() {
    DS_RefList marked;
    ReleaseEntries(&marked);
    DS_DestroyAll(marked);
}

void CDS_Map::ReleaseEntries(DS_RefList *marked) {
    for (Node *node = FirstNodeFrom(0); node != nullptr; node = NextNode(node)) {
        if (marked != nullptr)
            DS_CollectMark(node->value->value, *marked);
        ReleaseEntry(node->value);
    }
    std::fill_n(m_buckets.get(), size_t(m_mask) + 1, Bucket{});
    m_count = 0;
    m_index.reset();
    m_indexMask = 0;
    m_indexUsed = 0;
    m_slabs.clear();
    m_freeNodes = nullptr;
}
