// A console that collects its output as text: the runtime-error report builds its call stack in one.
#pragma once

#include "Files/Base/Console.h"

#include <cstdint>

class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole &) = delete;
    TErrStreamConsole &operator=(const TErrStreamConsole &) = delete;

    // Appends the formatted text; one call's output is cut at 16383 characters.
    void Output(const char *format, ...) override __attribute__((format(printf, 2, 3)));

    const char *Text() const { return m_text; } // everything output so far
    uint32_t Capacity() const { return m_capacity; }

private:
    uint32_t m_capacity;
    uint32_t m_length = 0;
    char *m_text; // MemoryManager block of m_capacity bytes
};
