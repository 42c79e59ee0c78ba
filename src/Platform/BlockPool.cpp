// Slabs for the block pools, mapped straight from the system.
#include "Platform/BlockPool.h"

#include "Files/Base/OutOfMemory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

#ifndef BLOCKPOOL_PLAIN
constexpr size_t kFirstSlab = size_t(16) << 10;
constexpr size_t kLargestSlab = size_t(2) << 20; // one huge page
constexpr size_t kSlabHeader = 16;

// A largest slab is aligned to its size and asked to be one huge page: faulting in hundreds of
// small pages costs more than making the records that fill them.
// A smaller slab is filled before the next is made, so its pages are all asked for at once:
// one call instead of a fault per page.
void *MapSlab(size_t bytes) {
    if (bytes < kLargestSlab) {
        void *p =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    size_t span = bytes + kLargestSlab;
    void *p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto start = reinterpret_cast<uintptr_t>(p);
    uintptr_t aligned = (start + kLargestSlab - 1) & ~uintptr_t(kLargestSlab - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    if (uintptr_t end = start + span; end > aligned + bytes)
        munmap(reinterpret_cast<void *>(aligned + bytes), end - (aligned + bytes));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(aligned);
}
#endif

} // namespace

void *BlockPool::TakeSlow() {
#ifdef BLOCKPOOL_PLAIN
    ++m_inUse;
    return ::operator new(m_blockSize, std::align_val_t(16));
#else
    if (m_cursor == nullptr || size_t(m_end - m_cursor) < m_blockSize) {
        size_t bytes = m_nextSlab == 0 ? kFirstSlab : m_nextSlab;
        while (bytes - kSlabHeader < m_blockSize)
            bytes *= 2;
        void *mapped = MapSlab(bytes);
        if (mapped == nullptr)
            OutOfMemory_Handle();
        // What is left of the old slab's tail is given up: at most one block's worth.
        auto *slab = static_cast<Slab *>(mapped);
        slab->next = m_slabs;
        slab->bytes = bytes;
        m_slabs = slab;
        m_cursor = static_cast<char *>(mapped) + kSlabHeader;
        m_end = static_cast<char *>(mapped) + bytes;
        m_nextSlab = bytes < kLargestSlab ? bytes * 2 : bytes;
    }
    void *block = m_cursor;
    m_cursor += m_blockSize;
    ++m_inUse;
    return block;
#endif
}

void BlockPool::GiveSlow([[maybe_unused]] void *block) {
#ifdef BLOCKPOOL_PLAIN
    --m_inUse;
    ::operator delete(block, std::align_val_t(16));
#endif
}

void BlockPool::Trim() {
    if (m_inUse != 0)
        return;
    for (Slab *slab = m_slabs; slab != nullptr;) {
        Slab *next = slab->next;
        munmap(slab, slab->bytes);
        slab = next;
    }
    m_slabs = nullptr;
    m_free = nullptr;
    m_cursor = m_end = nullptr;
    m_nextSlab = 0;
}

void *LargeBlock_Alloc(size_t bytes, bool clear) {
#ifndef BLOCKPOOL_PLAIN
    if (bytes >= kLargestSlab) {
        size_t mapped = (bytes + kLargestSlab - 1) & ~(kLargestSlab - 1);
        if (mapped < bytes)
            OutOfMemory_Handle();
        void *block = MapSlab(mapped);
        if (block == nullptr)
            OutOfMemory_Handle();
        return block;
    }
#endif
    size_t asked = bytes == 0 ? 1 : bytes;
    void *block = clear ? std::calloc(asked, 1) : std::malloc(asked);
    if (block == nullptr)
        OutOfMemory_Handle();
    return block;
}

void LargeBlock_Free(void *block, [[maybe_unused]] size_t bytes) {
    if (block == nullptr)
        return;
#ifndef BLOCKPOOL_PLAIN
    if (bytes >= kLargestSlab) {
        munmap(block, (bytes + kLargestSlab - 1) & ~(kLargestSlab - 1));
        return;
    }
#endif
    std::free(block);
}
