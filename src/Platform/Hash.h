// CHash: the chained hash of the runtime's global tables (instances, objects, maps, physics).
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>
#include <type_traits>

// What removal does with a node's value.
enum class HashFree : int {
    Keep = 0,         // the caller still owns it
    DeleteObject = 1, // made with new
    FreeBlock = 2,    // a MemoryManager block
};

template <typename T> struct CHashNode {
    CHashNode *previous;
    CHashNode *next;
    uint32_t key;
    T *value;
};

template <typename T> struct CHashBucket {
    CHashNode<T> *head;
    CHashNode<T> *tail;
};

// Bucket of a key = key & mask; a bucket lists its nodes in insertion order, duplicates kept.
template <typename T> class CHash {
public:
    explicit CHash(uint32_t buckets); // meant to be a power of two; 0 counts as 1
    ~CHash() { Release(); }
    CHash(const CHash &) = delete;
    CHash &operator=(const CHash &) = delete;

    CHashNode<T> *Insert(uint32_t key, T *value); // appended at the bucket's tail
    CHashNode<T> *FindNode(uint32_t key) const;   // the first node of the key, or null
    T *Find(uint32_t key) const;                  // its value, or null
    bool Delete(uint32_t key, HashFree mode);     // the first node of the key; false when none
    void DeleteNode(CHashNode<T> *node, HashFree mode);
    void Clear(HashFree mode); // every node; the buckets stay
    void Release();            // nodes (values kept) and buckets freed, every field zero

    uint32_t Mask() const { return m_mask; }
    int32_t Count() const { return m_count; }
    uint32_t BucketCount() const { return m_buckets != nullptr ? m_mask + 1 : 0; }
    CHashNode<T> *Head(uint32_t bucket) const { return m_buckets[bucket].head; } // bucket <= mask

private:
    static void FreeValue(T *value, HashFree mode);

    CHashBucket<T> *m_buckets;
    uint32_t m_mask;
    int32_t m_count;
};

// Walks every value of a hash, bucket after bucket, each bucket in insertion order. The
// iterator has moved past a value before handing it out, so the caller may delete that node.
template <typename T> class CHashIterator {
public:
    explicit CHashIterator(const CHash<T> &hash)
        : m_hash(&hash), m_bucket(hash.BucketCount() != 0 ? 0 : -1),
          m_node(hash.BucketCount() != 0 ? hash.Head(0) : nullptr) {}

    // The next value; null at the end, where the bucket index becomes -1.
    T *Next() {
        if (m_bucket < 0)
            return nullptr;
        while (m_node == nullptr) {
            if (uint32_t(++m_bucket) >= m_hash->BucketCount()) {
                m_bucket = -1;
                return nullptr;
            }
            m_node = m_hash->Head(uint32_t(m_bucket));
        }
        T *value = m_node->value;
        m_node = m_node->next;
        return value;
    }

    int32_t Bucket() const { return m_bucket; }

private:
    const CHash<T> *m_hash;
    int32_t m_bucket;
    CHashNode<T> *m_node;
};

template <typename T> CHash<T>::CHash(uint32_t buckets) {
    if (buckets == 0)
        buckets = 1;
    m_buckets = MemoryManager::AllocArray<CHashBucket<T>>(buckets, __FILE__, __LINE__);
    m_mask = buckets - 1;
    m_count = 0;
}

template <typename T> CHashNode<T> *CHash<T>::Insert(uint32_t key, T *value) {
    auto *node =
        static_cast<CHashNode<T> *>(MemoryManager::Alloc(sizeof(CHashNode<T>), __FILE__, __LINE__, false));
    CHashBucket<T> &bucket = m_buckets[key & m_mask];
    node->previous = bucket.tail;
    node->next = nullptr;
    node->key = key;
    node->value = value;
    if (bucket.tail != nullptr)
        bucket.tail->next = node;
    else
        bucket.head = node;
    bucket.tail = node;
    ++m_count;
    return node;
}

template <typename T> CHashNode<T> *CHash<T>::FindNode(uint32_t key) const {
    if (m_buckets == nullptr)
        return nullptr;
    for (CHashNode<T> *node = m_buckets[key & m_mask].head; node != nullptr; node = node->next)
        if (node->key == key)
            return node;
    return nullptr;
}

template <typename T> T *CHash<T>::Find(uint32_t key) const {
    CHashNode<T> *node = FindNode(key);
    return node != nullptr ? node->value : nullptr;
}

template <typename T> bool CHash<T>::Delete(uint32_t key, HashFree mode) {
    CHashNode<T> *node = FindNode(key);
    if (node == nullptr)
        return false;
    DeleteNode(node, mode);
    return true;
}

template <typename T> void CHash<T>::DeleteNode(CHashNode<T> *node, HashFree mode) {
    CHashBucket<T> &bucket = m_buckets[node->key & m_mask];
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        bucket.head = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        bucket.tail = node->previous;
    --m_count;
    T *value = node->value;
    MemoryManager::Free(node);
    FreeValue(value, mode);
}

template <typename T> void CHash<T>::Clear(HashFree mode) {
    if (m_buckets == nullptr)
        return;
    for (uint32_t i = 0; i <= m_mask; ++i) {
        CHashNode<T> *node = m_buckets[i].head;
        m_buckets[i] = {};
        while (node != nullptr) {
            CHashNode<T> *next = node->next;
            T *value = node->value;
            MemoryManager::Free(node);
            FreeValue(value, mode);
            node = next;
        }
    }
    m_count = 0;
}

template <typename T> void CHash<T>::Release() {
    Clear(HashFree::Keep);
    MemoryManager::Free(m_buckets);
    m_buckets = nullptr;
    m_mask = 0;
    m_count = 0;
}

template <typename T> void CHash<T>::FreeValue(T *value, HashFree mode) {
    if (mode == HashFree::FreeBlock) {
        MemoryManager::Free(value);
    } else if (mode == HashFree::DeleteObject) {
        if constexpr (!std::is_void_v<T>)
            delete value;
    }
}
