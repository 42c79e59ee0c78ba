// StringBuffer: the growing C string that compiled game code builds texts in.
#pragma once

#include <cstddef>

class StringBuffer {
public:
    StringBuffer() = default;
    ~StringBuffer() { Release(); }
    StringBuffer(const StringBuffer &) = delete;
    StringBuffer &operator=(const StringBuffer &) = delete;

    void Append(const char *text); // null does nothing
    void Release();                // the block freed, every field zero

    const char *Data() const { return m_data; } // null before the first append
    size_t Capacity() const { return m_capacity; }
    size_t Length() const { return m_length; }

private:
    char *m_data = nullptr; // a MemoryManager block
    size_t m_capacity = 0;
    size_t m_length = 0;
};
