// CDS_Map: the ds_map.
#include "Files/Base/CRC32.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"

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

CDS_Map::CDS_Map(uint32_t buckets) : m_hash(std::make_unique<CHash<DS_MapEntry>>(buckets)) {}

CDS_Map::~CDS_Map() {
    ReleaseEntries(nullptr);
}

uint32_t CDS_Map::KeyHash(const ScriptValue &key) {
    if (IsStringKey(key))
        return CRC32_String(key.string);
    return CRC32_Bytes(&key.real, sizeof key.real);
}

CDS_Map::Node *CDS_Map::FindNode(const ScriptValue &key) const {
    uint32_t hash = KeyHash(key);
    if (m_indexed) {
        auto [first, last] = m_index.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (SameKey(it->second->value->key, key))
                return it->second;
        return nullptr;
    }
    for (Node *node = m_hash->Head(hash & m_hash->Mask()); node != nullptr; node = node->next)
        if (node->key == hash && SameKey(node->value->key, key))
            return node;
    return nullptr;
}

DS_MapEntry *CDS_Map::Find(const ScriptValue &key) const {
    Node *node = FindNode(key);
    return node != nullptr ? node->value : nullptr;
}

bool CDS_Map::Add(const ScriptValue &key, const ScriptValue &value) {
    if (FindNode(key) != nullptr)
        return false;
    auto *entry =
        static_cast<DS_MapEntry *>(MemoryManager::Alloc(sizeof(DS_MapEntry), __FILE__, __LINE__, true));
    ScriptValue_Copy(&entry->key, &key);
    entry->key.kind &= kKindMask;
    ScriptValue_Copy(&entry->value, &value);
    IndexAdd(m_hash->Insert(KeyHash(key), entry));
    return true;
}

void CDS_Map::IndexAdd(Node *node) {
    if (m_indexed) {
        m_index.emplace(node->key, node);
        return;
    }
    if (Size() <= kIndexLoad * static_cast<int64_t>(BucketCount()))
        return;
    m_index.reserve(static_cast<size_t>(Size()) * 2);
    for (Node *n = FirstNodeFrom(0); n != nullptr; n = NextNode(n))
        m_index.emplace(n->key, n);
    m_indexed = true;
}

void CDS_Map::IndexRemove(Node *node) {
    if (!m_indexed)
        return;
    auto [first, last] = m_index.equal_range(node->key);
    for (auto it = first; it != last; ++it)
        if (it->second == node) {
            m_index.erase(it);
            return;
        }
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

bool CDS_Map::Delete(const ScriptValue &key) {
    Node *node = FindNode(key);
    if (node == nullptr)
        return false;
    ReleaseEntry(node->value);
    IndexRemove(node);
    m_hash->DeleteNode(node, HashFree::FreeBlock);
    return true;
}

CDS_Map::Node *CDS_Map::FirstNodeFrom(uint32_t bucket) const {
    for (uint64_t b = bucket; b <= m_hash->Mask(); ++b)
        if (Node *head = m_hash->Head(static_cast<uint32_t>(b)))
            return head;
    return nullptr;
}

CDS_Map::Node *CDS_Map::LastNodeBefore(uint32_t bucket) const {
    for (uint32_t b = bucket; b-- > 0;) {
        Node *node = m_hash->Head(b);
        if (node == nullptr)
            continue;
        while (node->next != nullptr)
            node = node->next;
        return node;
    }
    return nullptr;
}

CDS_Map::Node *CDS_Map::NextNode(const Node *node) const {
    if (node->next != nullptr)
        return node->next;
    uint32_t bucket = node->key & m_hash->Mask();
    return bucket < m_hash->Mask() ? FirstNodeFrom(bucket + 1) : nullptr;
}

CDS_Map::Node *CDS_Map::PreviousNode(const Node *node) const {
    if (node->previous != nullptr)
        return node->previous;
    return LastNodeBefore(node->key & m_hash->Mask());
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
    Node *node = LastNodeBefore(m_hash->BucketCount());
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
    m_hash->Clear(HashFree::FreeBlock);
    m_index.clear();
    m_indexed = false;
}
