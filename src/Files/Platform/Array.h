// CArray: a counted array of owned objects (external functions, audio voices and assets).
#pragma once

#include "Platform/MemoryManager.h"

template <typename T> class CArray {
public:
    CArray() = default;
    ~CArray() { Resize(0); }
    CArray(const CArray &) = delete;
    CArray &operator=(const CArray &) = delete;

    // New slots are null; elements beyond the new length are deleted; 0 frees the array.
    void Resize(int length);
    void SetLength(int length) { Resize(length); } // the audio tables' name for Resize

    int Length() const { return m_length; }
    T *&operator[](int index) { return m_items[index]; } // index < Length()
    T *operator[](int index) const { return m_items[index]; }

private:
    T **m_items = nullptr; // a MemoryManager block; elements made with new
    int m_length = 0;
};

template <typename T> void CArray<T>::Resize(int length) {
    if (length < 0)
        length = 0;
    for (int i = length; i < m_length; ++i) {
        delete m_items[i];
        m_items[i] = nullptr;
    }
    if (length == 0) {
        MemoryManager::Free(m_items);
        m_items = nullptr;
    } else if (length > m_length) {
        // Realloc zero-fills the new tail and keeps the block when it is already large enough.
        m_items = static_cast<T **>(
            MemoryManager::Realloc(m_items, static_cast<size_t>(length) * sizeof(T *), __FILE__, __LINE__));
    }
    m_length = length;
}
