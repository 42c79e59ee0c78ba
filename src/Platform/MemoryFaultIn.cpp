/*
 * Memory_FaultIn advises huge pages on the 2 MiB-aligned span inside a large block, then hands the
 * range from its first page boundary to Memory_FaultInPages, which asks the kernel to populate
 * those pages for writing. Memory_Drop discards only the pages lying wholly inside a block. Each
 * is a no-op where its madvise flag is absent.
 */
#include "Platform/MemoryFaultIn.h"

#include <cstdint>
#include <sys/mman.h>

void Memory_FaultIn(void *block, size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    constexpr uintptr_t kPage = 4096, kHugePage = uintptr_t(2) << 20;
    if (block == nullptr || bytes < kFaultInFrom)
        return;
    const auto start = uintptr_t(block), stop = start + bytes;
    // Start rounds up and stop rounds down: a 5 MiB block at 0x100000 gets huge pages on 0x200000
    // to 0x600000 only.
    const uintptr_t hugeBegin = (start + kHugePage - 1) & ~(kHugePage - 1), hugeEnd = stop & ~(kHugePage - 1);
    if (hugeEnd > hugeBegin)
        madvise(reinterpret_cast<void *>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
    const uintptr_t begin = (start + kPage - 1) & ~(kPage - 1);
    if (stop > begin)
        Memory_FaultInPages(reinterpret_cast<void *>(begin), stop - begin);
#else
    (void)block, (void)bytes;
#endif
}

void Memory_FaultInPages(void *start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // A page already there is left as it is; where pages are larger the call is refused and the
    // pages fault as before.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t from = reinterpret_cast<uintptr_t>(start) & ~(kPage - 1);
    // The end rounds down, so a partial last page is left to fault in when written.
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kPage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)start, (void)bytes;
#endif
}

void Memory_Drop(const void *block, size_t bytes) {
#ifdef MADV_DONTNEED
    constexpr uintptr_t kPage = 4096;
    // A block at 0x1010 of 8192 bytes drops only 0x2000 to 0x3000.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (block != nullptr && to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
#else
    (void)block, (void)bytes;
#endif
}
