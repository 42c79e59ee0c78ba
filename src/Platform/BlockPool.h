// Memory for what a room makes by the thousand. BlockPool: blocks of one size (instances, their
// variable lists and list nodes) from slabs that grow from 16 KB to 2 MB; a dropped block goes on
// a free list and is the next one handed out. LargeBlock: tables that grow to megabytes. Both
// map their largest pieces as huge pages where the system allows: faulting in hundreds of small
// pages costs more than making the records that fill them. Not thread-safe: the main thread's.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

// Under the address sanitizer every block is its own allocation, so that a use after a drop is
// still caught.
#if defined(__SANITIZE_ADDRESS__)
#define BLOCKPOOL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLOCKPOOL_PLAIN 1
#endif
#endif

class BlockPool {
public:
    // The size is rounded up to a multiple of the alignment (a power of two, 8 at the least),
    // which every block has: records of 8-byte fields pack without a gap.
    explicit constexpr BlockPool(size_t blockSize, size_t alignment = 16)
        : m_blockSize((blockSize + Least(alignment) - 1) & ~(Least(alignment) - 1)) {}
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;
    // Slabs are kept until Trim: instances may be dropped during static destruction.
    ~BlockPool() = default;

    void *Take() {
#ifndef BLOCKPOOL_PLAIN
        if (m_free != nullptr) {
            FreeBlock *block = m_free;
            m_free = block->next;
            ++m_inUse;
            return block;
        }
        if (size_t(m_end - m_cursor) >= m_blockSize) {
            void *block = m_cursor;
            m_cursor += m_blockSize;
            ++m_inUse;
            return block;
        }
#endif
        return TakeSlow();
    }
    void Give(void *block) {
        if (block == nullptr)
            return;
#ifdef BLOCKPOOL_PLAIN
        GiveSlow(block);
#else
        auto *free = static_cast<FreeBlock *>(block);
        free->next = m_free;
        m_free = free;
        --m_inUse;
#endif
    }
    size_t InUse() const {
        return m_inUse;
    }
    // Every slab back to the system when no block is taken; nothing otherwise.
    void Trim();

private:
    static constexpr size_t Least(size_t alignment) {
        return alignment < 8 ? 8 : alignment;
    }

    struct FreeBlock {
        FreeBlock *next;
    };
    struct Slab {
        Slab *next;
        size_t bytes; // the whole mapping, this header included
    };

    void *TakeSlow();
    void GiveSlow(void *block);

    size_t m_blockSize;
    FreeBlock *m_free = nullptr;
    char *m_cursor = nullptr; // the unused tail of the newest slab
    char *m_end = nullptr;
    Slab *m_slabs = nullptr;
    size_t m_nextSlab = 0; // bytes of the next slab; 0 before the first
    size_t m_inUse = 0;
};

// A block of any size, zeroed when asked (a mapped one always is); from 2 MB up mapped on its
// own, aligned for huge pages.
void *LargeBlock_Alloc(size_t bytes, bool clear);
void LargeBlock_Free(void *block, size_t bytes); // the size it was made with

// For containers that grow to megabytes.
template <typename T> struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U> &) {}
    T *allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(LargeBlock_Alloc(n * sizeof(T), false));
    }
    void deallocate(T *p, size_t n) { LargeBlock_Free(p, n * sizeof(T)); }
    template <typename U> bool operator==(const LargeBlockAllocator<U> &) const { return true; }
};

// For containers that nearly always hold up to `Usual` elements (reserved up front): up to half
// that many come from a pool of half-size blocks, up to that many from one of whole ones, more
// from the heap.
template <typename T, size_t Usual> struct UsualSizeAllocator {
    static_assert(alignof(T) <= 16);
    using value_type = T;
    template <typename U> struct rebind { using other = UsualSizeAllocator<U, Usual>; };
    UsualSizeAllocator() = default;
    template <typename U> UsualSizeAllocator(const UsualSizeAllocator<U, Usual> &) {}
    T *allocate(size_t n) {
        if (n <= Usual / 2)
            return static_cast<T *>(s_halves.Take());
        if (n <= Usual)
            return static_cast<T *>(s_blocks.Take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, size_t n) {
        if (n <= Usual / 2)
            s_halves.Give(p);
        else if (n <= Usual)
            s_blocks.Give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <typename U> bool operator==(const UsualSizeAllocator<U, Usual> &) const { return true; }

private:
    static inline BlockPool s_halves{sizeof(T) * (Usual / 2 > 0 ? Usual / 2 : 1), alignof(T)};
    static inline BlockPool s_blocks{sizeof(T) * Usual, alignof(T)};
};
