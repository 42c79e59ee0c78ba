// StringBuffer growth: by half again, and at least half again the new length.
#include "Platform/StringBuffer.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

void StringBuffer::Append(const char *text) {
    if (text == nullptr)
        return;
    size_t n = std::strlen(text);
    // capacity - 1 - length < n + 1, without going below zero
    if (m_capacity < m_length + n + 2) {
        size_t capacity = m_capacity == 0 ? (n + 1) * 3 / 2 : m_capacity * 3 / 2;
        capacity = std::max(capacity, (m_length + n + 1) * 3 / 2);
        auto *data = static_cast<char *>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
        if (m_data != nullptr)
            std::memcpy(data, m_data, m_length);
        // The text may lie in the old block, so that goes only after it is copied.
        std::memcpy(data + m_length, text, n);
        MemoryManager::Free(m_data);
        m_data = data;
        m_capacity = capacity;
    } else {
        std::memmove(m_data + m_length, text, n);
    }
    m_length += n;
    m_data[m_length] = '\0';
}

void StringBuffer::Release() {
    MemoryManager::Free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_length = 0;
}
