#include "Platform/MemoryFaultIn.h"

#include <cstdint>
#include <sys/mman.h>

void Memory_FaultIn(void *block, size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    constexpr uintptr_t kPage = 4096, kHugePage = uintptr_t(2) << 20;
    if (block == nullptr || bytes < kFaultInFrom)
        return;
    const auto start = uintptr_t(block), stop = start + bytes;
    const uintptr_t hugeBegin = (start + kHugePage - 1) & ~(kHugePage - 1), hugeEnd = stop & ~(kHugePage - 1);
    if (hugeEnd > hugeBegin)
        madvise(reinterpret_cast<void *>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
    const uintptr_t begin = (start + kPage - 1) & ~(kPage - 1), end = stop & ~(kPage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)block, (void)bytes;
#endif
}
