// Guarded blocks over the C heap, with running totals.
#include "Platform/MemoryManager.h"

#include "Files/Base/Console.h"
#include "Files/Base/OutOfMemory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kGuard1 = 0xDEADC0DE;
constexpr uint32_t kGuard2 = 0xBAADB00B;
constexpr uint32_t kOffsetFlag = 0x80000000u;
constexpr uint32_t kOffsetLimit = 8192;
constexpr size_t kHeader = 16;

// HTTP and audio worker threads allocate too, but nearly every block is the main thread's: it
// keeps its own pair of totals, which only it writes (a plain load and store, no locked
// read-modify-write), and every other thread adds to a shared atomic pair. The totals read
// are the sums; unsigned wrap-around makes a block freed on another thread than made it
// come out right.
struct alignas(64) Totals {
    std::atomic<uint32_t> bytes{0};
    std::atomic<uint32_t> blocks{0};
};
Totals g_ownerTotals;
Totals g_sharedTotals;

thread_local bool t_isOwner = false;

// Static initialisation runs on the main thread; blocks made before this ran count as shared.
[[maybe_unused]] const bool g_ownerMarked = (t_isOwner = true);

inline void AddTotals(uint32_t bytes, uint32_t blocks) {
    if (t_isOwner) [[likely]] {
        g_ownerTotals.bytes.store(g_ownerTotals.bytes.load(std::memory_order_relaxed) + bytes,
                                  std::memory_order_relaxed);
        g_ownerTotals.blocks.store(g_ownerTotals.blocks.load(std::memory_order_relaxed) + blocks,
                                   std::memory_order_relaxed);
    } else {
        g_sharedTotals.bytes.fetch_add(bytes, std::memory_order_relaxed);
        g_sharedTotals.blocks.fetch_add(blocks, std::memory_order_relaxed);
    }
}

// The text noted by NoteTextLength; any thread's Free clears the pointer, the length is the
// main thread's.
std::atomic<const void *> g_textBlock{nullptr};
size_t g_textLength = 0;

inline void ForgetText(const void *p) {
    const void *expected = p;
    if (g_textBlock.load(std::memory_order_relaxed) == p) [[unlikely]]
        g_textBlock.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
}

struct Header {
    uint32_t size;
    uint32_t guard1;
    uint32_t guard2;
    uint32_t zero;
};
static_assert(sizeof(Header) == kHeader);

Header *HeaderOf(const void *p) {
    return reinterpret_cast<Header *>(static_cast<uint8_t *>(const_cast<void *>(p)) - kHeader);
}

// Copied out: pointers into blocks (offset form, foreign pointers) need not be aligned.
Header ReadHeader(const void *p) {
    Header h;
    std::memcpy(&h, static_cast<const uint8_t *>(p) - kHeader, kHeader);
    return h;
}

// A pointer that is the start of a C-heap block is foreign: the 16 bytes before it are not ours
// to read. Under glibc they are its chunk header, always mapped, whose size word never looks
// like the second guard, so the guards are read as they stand. A sanitizer's heap keeps other
// blocks or poisoned bytes there, so under one the heap is asked instead, and a header is read
// only where a block starts 16 bytes before the pointer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MM_ASK_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MM_ASK_THE_HEAP 1
#endif
#endif

#if MM_ASK_THE_HEAP
extern "C" int __sanitizer_get_ownership(const volatile void *p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *p);

// The address sanitizer owns only block starts; the thread sanitizer owns every address inside a
// block but gives a size only near its start, so both answers are asked for.
bool StartsHeapBlock(const void *p, size_t atLeast) {
    return __sanitizer_get_ownership(p) != 0 && __sanitizer_get_allocated_size(p) >= atLeast;
}

bool IsForeign(const void *p) {
    return StartsHeapBlock(p, 1);
}

bool HeaderReadable(const void *p) {
    return StartsHeapBlock(static_cast<const uint8_t *>(p) - kHeader, kHeader + 1);
}
#else
bool IsForeign(const void *) {
    return false;
}

bool HeaderReadable(const void *) {
    return true;
}
#endif

bool HasGuards(const void *p) {
    if (!HeaderReadable(p))
        return false;
    Header h = ReadHeader(p);
    return h.guard1 == kGuard1 && h.guard2 == kGuard2;
}

// A pointer into a managed block: the word before it is 0x80000000 + D (D < 8192) and a
// valid header stands 16 + D bytes below it.
bool IsOffsetForm(const void *p) {
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t *>(p) - 4, 4);
    if ((word & kOffsetFlag) == 0)
        return false;
    uint32_t distance = word & ~kOffsetFlag;
    if (distance >= kOffsetLimit)
        return false;
    return HasGuards(static_cast<const uint8_t *>(p) - distance);
}

[[noreturn]] void CorruptBlock(const void *p) {
    std::fprintf(stderr, "MemoryManager::Free: the header of block %p is corrupted\n", p);
    std::abort();
}

[[noreturn]] void BadPointer(const void *p) {
    std::fprintf(stderr, "MemoryManager::Realloc: %p is not a managed block\n", p);
    std::abort();
}

} // namespace

void *MemoryManager::Alloc(size_t size, const char *, int, bool clear) {
    if (size == 0)
        return nullptr;
    if (size > 0x7FFFFFFFu) // the size word keeps 31 bits
        OutOfMemory_Handle();
    auto *h = static_cast<Header *>(std::malloc(size + kHeader));
    if (h == nullptr)
        OutOfMemory_Handle();
    h->size = static_cast<uint32_t>(size);
    h->guard1 = kGuard1;
    h->guard2 = kGuard2;
    h->zero = 0;
    AddTotals(static_cast<uint32_t>(size), 1);
    void *p = h + 1;
    if (clear)
        std::memset(p, 0, size);
    return p;
}

void MemoryManager::Free(void *p) {
    if (p == nullptr)
        return;
    if (IsForeign(p)) {
        std::free(p);
        return;
    }
    if (HasGuards(p)) {
        ForgetText(p);
        Header *h = HeaderOf(p);
        AddTotals(0u - (h->size & 0x7FFFFFFFu), 0u - 1u);
        std::free(h);
        return;
    }
    if (IsOffsetForm(p))
        return;
    // One guard intact and the other not is a managed block whose header was overwritten:
    // passing its interior pointer to the C heap would corrupt it, so stop here instead.
    if (HeaderReadable(p)) {
        Header h = ReadHeader(p);
        if (h.guard1 == kGuard1 || h.guard2 == kGuard2)
            CorruptBlock(p);
    }
    std::free(p); // a block from the C heap directly
}

namespace {

void *Grow(void *p, size_t size, const char *file, int line, bool clear) {
    if (p == nullptr)
        return MemoryManager::Alloc(size, file, line, clear);
    if (IsForeign(p))
        BadPointer(p);
    if (HasGuards(p)) {
        size_t old = MemoryManager::GetSize(p);
        if (old >= size)
            return p; // blocks never shrink
        if (size > 0x7FFFFFFFu)
            OutOfMemory_Handle();
        ForgetText(p);
        // The C heap grows the block in place when it can; growing arrays and texts by steps
        // then copies nothing.
        auto *h = static_cast<Header *>(std::realloc(HeaderOf(p), size + kHeader));
        if (h == nullptr)
            OutOfMemory_Handle();
        h->size = static_cast<uint32_t>(size);
        AddTotals(static_cast<uint32_t>(size - old), 0);
        auto *q = reinterpret_cast<uint8_t *>(h + 1);
        if (clear)
            std::memset(q + old, 0, size - old);
        return q;
    }
    if (IsOffsetForm(p))
        return p;
    // Handing over any other pointer is a caller's fault; continuing would corrupt the heap.
    BadPointer(p);
}

} // namespace

void *MemoryManager::Realloc(void *p, size_t size, const char *file, int line) {
    return Grow(p, size, file, line, true);
}

void *MemoryManager::ReallocUncleared(void *p, size_t size, const char *file, int line) {
    return Grow(p, size, file, line, false);
}

void *MemoryManager::ReallocPtr(void **pp, size_t size, const char *file, int line) {
    *pp = Realloc(*pp, size, file, line);
    return *pp;
}

size_t MemoryManager::GetSize(const void *p) {
    if (p == nullptr)
        return 0;
    return ReadHeader(p).size & 0x7FFFFFFFu;
}

bool MemoryManager::IsManaged(const void *p) {
    return p != nullptr && HasGuards(p);
}

void MemoryManager::NoteTextLength(const void *p, size_t length) {
    if (!t_isOwner)
        return;
    g_textLength = length;
    g_textBlock.store(p, std::memory_order_relaxed);
}

size_t MemoryManager::KnownTextLength(const void *p) {
    if (!t_isOwner || p == nullptr || g_textBlock.load(std::memory_order_relaxed) != p ||
        GetSize(p) != g_textLength + 1)
        return SIZE_MAX;
    return g_textLength;
}

uint32_t MemoryManager::BytesInUse() {
    return g_ownerTotals.bytes.load(std::memory_order_relaxed) +
           g_sharedTotals.bytes.load(std::memory_order_relaxed);
}

uint32_t MemoryManager::BlocksInUse() {
    return g_ownerTotals.blocks.load(std::memory_order_relaxed) +
           g_sharedTotals.blocks.load(std::memory_order_relaxed);
}

void MemoryManager::DumpTotal() {
    unsigned bytes = BytesInUse();
    DebugConsole.Output("Total memory used = %u(0x%08x) bytes\n", bytes, bytes);
}
