// The process-wide allocator for the runtime's own data: guarded blocks with running totals.
#pragma once

#include <cstddef>
#include <cstdint>

// Every block carries 16 bytes before the caller's bytes: {size, 0xDEADC0DE, 0xBAADB00B, 0}.
// Scripts' strings and arrays, tables and names all come from here; objects made with `new`
// do not. The source file and line are accepted for the caller's documentation and not kept.
class MemoryManager {
public:
    static void *Alloc(size_t size, const char *file, int line, bool clear);
    static void Free(void *p);
    static void *Realloc(void *p, size_t size, const char *file, int line);
    // As Realloc, but the bytes the block gains are left as they are (a new block is not
    // cleared either): for callers that zero only what they will read before writing it.
    static void *ReallocUncleared(void *p, size_t size, const char *file, int line);
    static void *ReallocPtr(void **pp, size_t size, const char *file, int line);
    static size_t GetSize(const void *p); // 0 for null
    static void DumpTotal();

    static uint32_t BytesInUse();
    static uint32_t BlocksInUse();
    static bool IsManaged(const void *p); // both guard words present

    // The length of one text, the last noted: appending to a string again and again (`s += t`)
    // then costs no walk over it. Freeing or growing the block forgets it, so a pointer reused
    // for other bytes is never taken for the text, and it is given only while the block holds
    // exactly that many characters and the terminator (a text written in place that fills the
    // block, as a buffer read does, keeps it true). Only the main thread notes and asks;
    // SIZE_MAX when the block is not the one noted.
    static void NoteTextLength(const void *p, size_t length);
    static size_t KnownTextLength(const void *p);

    // Zeroed room for count records; a count whose byte size overflows is a failed request.
    template <typename T> static T *AllocArray(size_t count, const char *file, int line) {
        if (count > SIZE_MAX / sizeof(T))
            return static_cast<T *>(Alloc(SIZE_MAX, file, line, true));
        return static_cast<T *>(Alloc(count * sizeof(T), file, line, true));
    }
};

// Shorthand for the common request with this file and line.
#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_REALLOC(p, size) MemoryManager::Realloc((p), (size), __FILE__, __LINE__)
