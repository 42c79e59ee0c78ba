// CArrayList: a growable list of pointers (the runner's instance lists).
#pragma once

#include "Platform/MemoryManager.h"

#include <cstring>

// The list holds pointers it does not own: Release and the destructor free only the pointer block,
// never the items.
template <typename T> class CArrayList {
public:
    static constexpr int kInitialCapacity = 32;

    // A capacity of zero or less gives an empty block, and the first Add then grows it to
    // kInitialCapacity.
    explicit CArrayList(int capacity = kInitialCapacity);
    ~CArrayList() { Release(); }
    CArrayList(const CArrayList &) = delete;
    CArrayList &operator=(const CArrayList &) = delete;

    void Add(T *item);             // the capacity doubles when full
    int Find(const T *item) const; // the first index holding it, or -1
    void RemoveAt(int index);      // later items move up one
    void Clear() { m_count = 0; }  // the room is kept
    void Release();                // the block freed, every field zero

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    T *operator[](int index) const { return m_items[index]; } // index < Count()

private:
    T **m_items;
    int m_capacity;
    int m_count;
};

template <typename T> CArrayList<T>::CArrayList(int capacity) {
    m_capacity = capacity > 0 ? capacity : 0;
    m_items = MemoryManager::AllocArray<T *>(static_cast<size_t>(m_capacity), __FILE__, __LINE__);
    m_count = 0;
}

template <typename T> void CArrayList<T>::Add(T *item) {
    if (m_count == m_capacity) {
        // The capacity doubles when full: 32 becomes 64, and 0 becomes 32.
        int capacity = m_capacity > 0 ? m_capacity * 2 : kInitialCapacity;
        // Realloc may move the block, so any pointer into the old item storage is no longer valid
        // after a growing Add.
        m_items = static_cast<T **>(
            MemoryManager::Realloc(m_items, static_cast<size_t>(capacity) * sizeof(T *), __FILE__, __LINE__));
        m_capacity = capacity;
    }
    m_items[m_count++] = item;
}

template <typename T> int CArrayList<T>::Find(const T *item) const {
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] == item)
            return i;
    return -1;
}

template <typename T> void CArrayList<T>::RemoveAt(int index) {
    // An index outside 0..Count()-1 is ignored.
    if (index < 0 || index >= m_count)
        return;
    // memmove is used because the ranges overlap. It moves Count()-index-1 pointers, so removing
    // the last item moves none.
    std::memmove(m_items + index, m_items + index + 1,
                 static_cast<size_t>(m_count - index - 1) * sizeof(T *));
    --m_count;
}

template <typename T> void CArrayList<T>::Release() {
    MemoryManager::Free(m_items);
    m_items = nullptr;
    m_capacity = 0;
    m_count = 0;
}
