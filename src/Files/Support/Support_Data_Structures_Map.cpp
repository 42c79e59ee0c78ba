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
// stringKey is IsStringKey(key), which a probe decides once.
inline bool SameKey(const ScriptValue &stored, const ScriptValue &key, bool stringKey) {
    if (IsStringKey(stored) != stringKey)
        return false;
    if (stringKey)
        return std::strcmp(OrEmpty(stored.string), OrEmpty(key.string)) == 0;
    return std::memcmp(&stored.real, &key.real, sizeof key.real) == 0;
}

// How find-next and find-previous match the given key: by kind and content, reals by value.
bool ExactKey(const ScriptValue &a, const ScriptValue &b) {
    if (ScriptValue_Kind(a) != ScriptValue_Kind(b))
        return false;
    if (IsStringKey(a))
        return std::strcmp(OrEmpty(a.string), OrEmpty(b.string)) == 0;
    return a.real == b.real;
}

// ScriptValue_Copy into a value that is the real 0; a real (the usual key and value) is
// copied here without the call.
inline void CopyIntoNew(ScriptValue &dest, const ScriptValue &source) {
    if (ScriptValue_Kind(source) != kKindReal) {
        ScriptValue_Copy(&dest, &source);
        return;
    }
    dest.kind = source.kind;
    dest.string = nullptr;
    dest.real = source.real;
}

// The entry's node is free afterwards, so what a value held is freed and nothing reset.
void ReleaseEntry(DS_MapEntry *entry) {
    if (ScriptValue_Kind(entry->key) != kKindReal)
        ScriptValue_Free(&entry->key);
    if (ScriptValue_Kind(entry->value) != kKindReal)
        ScriptValue_Free(&entry->value);
}

} // namespace

namespace {

constexpr uint32_t kFirstIndexSize = 16;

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
    static_assert(sizeof key.real == 8);
    return CRC32_EightBytes(&key.real);
}

// The key's slot in the index, or null when it is absent; *insertAt (when asked) is then the
// slot an insert takes: the first tombstone passed, else the empty slot that ended the probe.
CDS_Map::IndexSlot *CDS_Map::Slot(const ScriptValue &key, uint32_t hash, IndexSlot **insertAt) const {
    if (m_index == nullptr)
        return nullptr;
    IndexSlot *freeSlot = nullptr;
    const bool stringKey = IsStringKey(key);
    for (uint32_t i = IndexStart(hash, m_indexMask);; i = (i + 1) & m_indexMask) {
        IndexSlot *slot = &m_index[i];
        const uint32_t id = slot->node;
        if (id == 0) {
            if (insertAt != nullptr)
                *insertAt = freeSlot != nullptr ? freeSlot : slot;
            return nullptr;
        }
        if (id == kTombstone) {
            if (freeSlot == nullptr)
                freeSlot = slot;
        } else if (slot->hash == hash && SameKey(At(id)->entry.key, key, stringKey)) {
            return slot;
        }
    }
}

// Slot's probe without the insert position, and with the key's kind decided once.
CDS_Map::Node *CDS_Map::FindNode(const ScriptValue &key) const {
    if (m_count == 0)
        return nullptr;
    const bool stringKey = IsStringKey(key);
    const uint32_t hash = KeyHash(key);
    for (uint32_t i = IndexStart(hash, m_indexMask);; i = (i + 1) & m_indexMask) {
        const IndexSlot slot = m_index[i];
        if (slot.node == 0)
            return nullptr;
        if (slot.hash != hash || slot.node == kTombstone)
            continue;
        Node *node = At(slot.node);
        if (SameKey(node->entry.key, key, stringKey))
            return node;
    }
}

DS_MapEntry *CDS_Map::Find(const ScriptValue &key) const {
    Node *node = FindNode(key);
    return node != nullptr ? &node->entry : nullptr;
}

uint32_t CDS_Map::TakeNode() {
    if (uint32_t id = m_freeNodes) {
        m_freeNodes = At(id)->next;
        return id;
    }
    const uint32_t id = ++m_nodesUsed;
    const uint32_t n = id - 1;
    const int slab = std::bit_width(n >> 4);
    // A slab is left unwritten until its nodes are taken, so a big one costs only what is used.
    if (m_slabs[slab] == nullptr)
        m_slabs[slab].reset(
            static_cast<Node *>(::operator new((slab != 0 ? 8u << slab : 16u) * sizeof(Node))));
    return id;
}

// Rebuilds the index from its own slots: at least twice the size when the live nodes would
// fill more than 3/8 of it, else smaller while they would fill at most a quarter.
void CDS_Map::Reindex() {
    const uint32_t oldSize = m_index != nullptr ? m_indexMask + 1 : 0;
    const uint64_t live = uint64_t(m_count) + 1;
    uint64_t size = std::max(kFirstIndexSize, oldSize);
    while (live * 8 > size * 3)
        size *= 2;
    while (size > kFirstIndexSize && live * 8 <= size)
        size /= 2;
    auto index = std::make_unique<IndexSlot[]>(size);
    const uint32_t mask = uint32_t(size - 1);
    for (uint32_t i = 0; i < oldSize; ++i) {
        const IndexSlot slot = m_index[i];
        if (slot.node == 0 || slot.node == kTombstone)
            continue;
        uint32_t j = IndexStart(slot.hash, mask);
        while (index[j].node != 0)
            j = (j + 1) & mask;
        index[j] = slot;
    }
    m_index = std::move(index);
    m_indexMask = mask;
    m_indexUsed = uint32_t(m_count);
}

uint32_t CDS_Map::Insert(const ScriptValue &key, const ScriptValue &value, uint32_t hash) {
    const uint32_t id = TakeNode();
    Node *node = new (At(id)) Node{};
    CopyIntoNew(node->entry.key, key);
    node->entry.key.kind &= kKindMask;
    CopyIntoNew(node->entry.value, value);
    node->hash = hash;
    Bucket &bucket = m_buckets[hash & m_mask];
    node->previous = bucket.tail;
    if (bucket.tail != 0)
        At(bucket.tail)->next = id;
    else
        bucket.head = id;
    bucket.tail = id;
    ++m_count;
    return id;
}

void CDS_Map::AddAt(const ScriptValue &key, const ScriptValue &value, uint32_t hash, IndexSlot *insertAt) {
    // Half full with nodes and tombstones: rebuild first, then probe the new index.
    if (insertAt == nullptr || uint64_t(m_indexUsed + 1) * 2 > uint64_t(m_indexMask) + 1) {
        Reindex();
        uint32_t i = IndexStart(hash, m_indexMask);
        while (m_index[i].node != 0)
            i = (i + 1) & m_indexMask;
        insertAt = &m_index[i];
    }
    if (insertAt->node == 0)
        ++m_indexUsed;
    *insertAt = IndexSlot{hash, Insert(key, value, hash)};
}

bool CDS_Map::Add(const ScriptValue &key, const ScriptValue &value) {
    const uint32_t hash = KeyHash(key);
    IndexSlot *insertAt = nullptr;
    if (Slot(key, hash, &insertAt) != nullptr)
        return false;
    AddAt(key, value, hash, insertAt);
    return true;
}

void CDS_Map::Set(const ScriptValue &key, const ScriptValue &value, ScriptValue *out) {
    const uint32_t hash = KeyHash(key);
    IndexSlot *insertAt = nullptr;
    IndexSlot *slot = Slot(key, hash, &insertAt);
    if (slot == nullptr) {
        AddAt(key, value, hash, insertAt);
        if (out != nullptr)
            DS_CopyOut(*out, value);
        return;
    }
    DS_MapEntry *entry = &At(slot->node)->entry;
    if (out != nullptr)
        DS_CopyOut(*out, entry->value);
    ScriptValue_Copy(&entry->key, &key);
    entry->key.kind &= kKindMask;
    ScriptValue_Copy(&entry->value, &value);
}

bool CDS_Map::Replace(const ScriptValue &key, const ScriptValue &value) {
    const uint32_t hash = KeyHash(key);
    IndexSlot *insertAt = nullptr;
    IndexSlot *slot = Slot(key, hash, &insertAt);
    if (slot == nullptr) {
        AddAt(key, value, hash, insertAt);
        return false;
    }
    ScriptValue_Copy(&At(slot->node)->entry.value, &value);
    return true;
}

void CDS_Map::Unlink(uint32_t id) {
    Node *node = At(id);
    Bucket &bucket = m_buckets[node->hash & m_mask];
    if (node->previous != 0)
        At(node->previous)->next = node->next;
    else
        bucket.head = node->next;
    if (node->next != 0)
        At(node->next)->previous = node->previous;
    else
        bucket.tail = node->previous;
    --m_count;
    node->next = m_freeNodes;
    m_freeNodes = id;
}

bool CDS_Map::Delete(const ScriptValue &key) {
    if (m_count == 0)
        return false;
    IndexSlot *slot = Slot(key, KeyHash(key), nullptr);
    if (slot == nullptr)
        return false;
    const uint32_t id = slot->node;
    slot->node = kTombstone;
    ReleaseEntry(&At(id)->entry);
    Unlink(id);
    return true;
}

CDS_Map::Node *CDS_Map::FirstNodeFrom(uint32_t bucket) const {
    for (uint64_t b = bucket; b <= m_mask; ++b)
        if (uint32_t head = m_buckets[b].head)
            return At(head);
    return nullptr;
}

CDS_Map::Node *CDS_Map::LastNodeBefore(uint32_t bucket) const {
    for (uint32_t b = bucket; b-- > 0;) {
        if (uint32_t tail = m_buckets[b].tail)
            return At(tail);
    }
    return nullptr;
}

CDS_Map::Node *CDS_Map::NextNode(const Node *node) const {
    if (node->next != 0)
        return At(node->next);
    uint32_t bucket = node->hash & m_mask;
    return bucket < m_mask ? FirstNodeFrom(bucket + 1) : nullptr;
}

CDS_Map::Node *CDS_Map::PreviousNode(const Node *node) const {
    if (node->previous != 0)
        return At(node->previous);
    return LastNodeBefore(node->hash & m_mask);
}

// The first entry in iteration order whose key matches exactly. Equal strings and equal
// non-zero reals have equal bytes, so their bucket holds it; only 0 (which equals -0) and
// keys of other kinds need the walk over every entry.
CDS_Map::Node *CDS_Map::FindNodeExact(const ScriptValue &key) const {
    if (IsStringKey(key) || (ScriptValue_Kind(key) == kKindReal && key.real != 0.0)) {
        Node *node = FindNode(key);
        return node != nullptr && ExactKey(node->entry.key, key) ? node : nullptr;
    }
    for (Node *node = FirstNodeFrom(0); node != nullptr; node = NextNode(node))
        if (ExactKey(node->entry.key, key))
            return node;
    return nullptr;
}

const ScriptValue *CDS_Map::FindFirst() const {
    Node *node = FirstNodeFrom(0);
    return node != nullptr ? &node->entry.key : nullptr;
}

const ScriptValue *CDS_Map::FindLast() const {
    Node *node = LastNodeBefore(BucketCount());
    return node != nullptr ? &node->entry.key : nullptr;
}

const ScriptValue *CDS_Map::FindNext(const ScriptValue &key) const {
    Node *node = FindNodeExact(key);
    Node *next = node != nullptr ? NextNode(node) : nullptr;
    return next != nullptr ? &next->entry.key : nullptr;
}

const ScriptValue *CDS_Map::FindPrevious(const ScriptValue &key) const {
    Node *node = FindNodeExact(key);
    Node *previous = node != nullptr ? PreviousNode(node) : nullptr;
    return previous != nullptr ? &previous->entry.key : nullptr;
}

void CDS_Map::Copy(const CDS_Map &source) {
    if (&source == this)
        return;
    Clear();
    for (Node *node = source.FirstNodeFrom(0); node != nullptr; node = source.NextNode(node))
        Add(node->entry.key, node->entry.value);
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
            DS_CollectMark(node->entry.value, *marked);
        ReleaseEntry(&node->entry);
    }
    std::fill_n(m_buckets.get(), size_t(m_mask) + 1, Bucket{});
    m_count = 0;
    m_index.reset();
    m_indexMask = 0;
    m_indexUsed = 0;
    m_nodesUsed = 0;
    m_freeNodes = 0;
    for (auto &slab : m_slabs)
        slab.reset();
}
