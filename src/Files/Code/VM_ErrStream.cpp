// The text-collecting console of runtime-error reports.
#include "Files/Code/VM_ErrStream.h"

#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// The text starts with 100 KiB of room; one call formats into 16 KiB on the stack.
constexpr uint32_t kInitialCapacity = 102400;
constexpr size_t kScratch = 16384;
} // namespace

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kInitialCapacity),
      m_text(static_cast<char *>(MemoryManager::Alloc(kInitialCapacity, __FILE__, __LINE__, true))) {}

TErrStreamConsole::~TErrStreamConsole() {
    MemoryManager::Free(m_text);
}

void TErrStreamConsole::Output(const char *format, ...) {
    if (format == nullptr)
        return;
    char scratch[kScratch];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the untruncated length, so the copy below measures what the buffer
    // actually holds.
    int written = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    if (written <= 0)
        return;
    auto length = static_cast<uint32_t>(std::strlen(scratch));
    // Grows by length + 1024 when the text and its terminator might not fit. For example, m_length
    // 102000 with length 500 gives 102502 >= 102400, so the capacity becomes 103924.
    if (m_length + length + 2 >= m_capacity) {
        m_capacity += length + 1024;
        m_text = static_cast<char *>(MemoryManager::Realloc(m_text, m_capacity, __FILE__, __LINE__));
    }
    // Copies the terminator too, so Text() is a complete string after every call.
    std::memcpy(m_text + m_length, scratch, length + 1);
    m_length += length;
}
