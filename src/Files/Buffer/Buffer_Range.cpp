// Buffers: ranges and copies between buffers and memory, files, Base64 and digests of ranges.
#include "Files/Buffer/Buffer_Main.h"

#include "Files/Base/Base64.h"
#include "Files/Base/MD5.h"
#include "Files/Base/SHA1.h"
#include "Files/Buffer/Buffer_Internal.h"
#include "Files/IO/IO_LoadSave.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Base64Encode leaves its output empty when the encoded text would need a block larger than this.
constexpr size_t kLargestBlock = 0x7FFFFFFF; // what MemoryManager can hand out

// Low wins when the bounds cross: for an empty buffer the high bound is -1, so any offset gives 0.
int64_t Clamp(int64_t value, int64_t low, int64_t high) {
    return std::max(low, std::min(value, high));
}

// Calls feed(piece, n) over a buffer's range: a wrap buffer's range may run past the end and
// continue at the start, any other's is cut at the end.
template <typename Feed> void ForEachPiece(const IBuffer &buffer, int32_t offset, int32_t length, Feed feed) {
    int64_t size = buffer.Size();
    // A negative length means the whole buffer, counted from the start offset.
    int64_t n = length < 0 ? size : length;
    int64_t at;
    if (buffer.Type() == kBufferWrap) {
        at = Buffer_Modulo(offset, size);
    } else {
        // A plain buffer's range is cut at its end: size 10, offset 12, length 5 gives at 9 and n
        // 1.
        at = Clamp(offset, 0, size - 1);
        n = std::min(n, size - at);
    }
    // Only a wrap range takes a second pass, which restarts at 0. With size 10, at 8 and n 5, the
    // pieces are 2 bytes at 8, then 3 at 0.
    for (; n > 0; at = 0) {
        int64_t piece = std::min(n, size - at);
        feed(buffer.Data() + at, static_cast<uint32_t>(piece));
        n -= piece;
    }
}

// Two lowercase hex digits per byte. Each snprintf's terminator is overwritten by the next pair,
// and the last one ends the text in the count*2+1 block. The caller owns the block.
char *HexText(const uint8_t *bytes, int count) {
    auto *text = static_cast<char *>(
        MemoryManager::Alloc(static_cast<size_t>(count) * 2 + 1, __FILE__, __LINE__, true));
    for (int i = 0; i < count; ++i)
        std::snprintf(text + i * 2, 3, "%02x", bytes[i]);
    return text;
}

} // namespace

// Both outputs are cleared first, so every early return leaves null and 0. A non-null *out is a
// MemoryManager block the caller must free.
void IBuffer::GetRange(uint8_t **out, int32_t *outLength, int32_t offset, int32_t length, bool wrap) {
    *out = nullptr;
    *outLength = 0;
    if (m_size == 0)
        return;
    // Settled before m_data is read, so the copy sees the buffer's current bytes.
    Settle();
    int64_t n = length < 0 ? m_size : length;
    int64_t at;
    if (wrap) {
        at = Buffer_Modulo(offset, m_size);
    } else {
        at = Clamp(offset, 0, m_size - 1);
        n = std::min(n, m_size - at);
    }
    // A length of 0 lands here, and no block is allocated.
    if (n <= 0)
        return;
    auto *block =
        static_cast<uint8_t *>(MemoryManager::Alloc(static_cast<size_t>(n), __FILE__, __LINE__, false));
    Buffer_CopyFromRing(block, m_data, m_size, at, n);
    *out = block;
    *outLength = static_cast<int32_t>(n);
}

// Returns 1 once the bytes are written and 0 when nothing is copied. A destination of size 0 is
// accepted only with grow, which sizes it to fit.
int Buffer_CopyMemory(IBuffer *dest, const uint8_t *source, int32_t sourceSize, int32_t sourceOffset,
                      int32_t length, int32_t destOffset, bool grow, bool destWrap, bool sourceWrap) {
    if (dest == nullptr || source == nullptr || sourceSize < 1 || (!grow && dest->Size() == 0))
        return 0;
    int64_t n = length < 0 ? sourceSize : length;
    int64_t from = sourceOffset;
    if (sourceWrap) {
        from = Buffer_Modulo(from, sourceSize);
    } else {
        from = Clamp(from, 0, sourceSize - 1);
        n = std::min(n, sourceSize - from);
    }

    int64_t to = destOffset;
    if (grow) {
        to = std::max<int64_t>(to, 0);
        // The sum is taken in 64 bits, so it cannot overflow before the kBufferMaxSize check. For
        // example, size 4, to 2 and n 6 resizes the destination to 8.
        if (n + to > dest->Size() && (n + to > kBufferMaxSize || !dest->Resize(static_cast<int32_t>(n + to))))
            return 0;
    } else if (destWrap) {
        to = Buffer_Modulo(to, dest->Size());
    } else {
        to = Clamp(to, 0, dest->Size() - 1);
        n = std::min(n, dest->Size() - to);
    }

    // Read after any Resize, which may have changed the size.
    int64_t destSize = dest->Size();
    if (n > destSize) {
        // Only a wrap destination takes more than its size: each lap overwrites the one
        // before, so only the last lap need be copied.
        int64_t skip = n - destSize;
        from = Buffer_Modulo(from + skip, sourceSize);
        // For example, a wrap destination of size 4 with to 1 and n 10 gives skip 6, to 3 and n 4;
        // the source start moves on by the same 6.
        to = Buffer_Modulo(to + skip, destSize);
        n = destSize;
    }
    uint8_t *d = dest->Data();
    while (n > 0) {
        // Each piece stops at whichever end comes first, so no memmove crosses the end of either
        // block.
        int64_t piece = std::min({n, destSize - to, sourceSize - from});
        // memmove rather than memcpy, because a caller may pass this buffer's own memory as the
        // source.
        std::memmove(d + to, source + from, static_cast<size_t>(piece));
        n -= piece;
        to = (to + piece) % destSize;
        from = (from + piece) % sourceSize;
    }
    return 1;
}

// An empty buffer grows whatever its type. Raw memory is never read as a wrap source.
bool IBuffer::CopyFromMemory(const uint8_t *source, int32_t sourceSize, int32_t sourceOffset, int32_t length,
                             int32_t destOffset) {
    return Buffer_CopyMemory(this, source, sourceSize, sourceOffset, length, destOffset,
                             m_type == kBufferGrow || m_size == 0, m_type == kBufferWrap, false) == 1;
}

void IBuffer::Copy(int32_t sourceOffset, int32_t length, IBuffer *dest, int32_t destOffset) {
    if (dest == nullptr)
        return;
    // The grow and wrap choices come from the destination, while source wrapping comes from this
    // buffer.
    bool grow = dest->Type() == kBufferGrow || dest->Size() == 0;
    bool destWrap = dest->Type() == kBufferWrap;
    bool sourceWrap = m_type == kBufferWrap;
    if (dest != this) {
        Settle();
        Buffer_CopyMemory(dest, m_data, m_size, sourceOffset, length, destOffset, grow, destWrap, sourceWrap);
        return;
    }
    // Within one buffer the source must survive the destination growing.
    uint8_t *copy = nullptr;
    int32_t size = 0;
    // Taken before any resize can move m_data. The snapshot covers the whole buffer, so offsets
    // keep their meaning.
    GetRange(&copy, &size, 0, -1, false);
    Buffer_CopyMemory(this, copy, size, sourceOffset, length, destOffset, grow, destWrap, sourceWrap);
    MemoryManager::Free(copy);
}

bool IBuffer::Save(const char *name, int32_t offset, int32_t length) {
    if (name == nullptr)
        return false;
    uint8_t *range = nullptr;
    int32_t n = 0;
    // The range never wraps. The block is freed once it is written.
    GetRange(&range, &n, offset, length, false);
    bool written = LoadSave_WriteFile(name, range, static_cast<size_t>(n));
    MemoryManager::Free(range);
    return written;
}

bool IBuffer::Load(const char *name, int32_t sourceOffset, int32_t length, int32_t destOffset) {
    // Buffers load files only; a URL is never fetched here.
    if (name == nullptr || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0)
        return false;
    int32_t size = 0;
    uint8_t *data = nullptr;
    // A save-area file takes precedence over a bundle file of the same name.
    if (LoadSave_SaveFileExists(name))
        data = LoadSave_LoadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        data = LoadSave_LoadBundleFile(name, &size);
    if (data == nullptr)
        return false;
    // An empty file counts as loaded and leaves the buffer untouched.
    bool loaded = size == 0 || CopyFromMemory(data, size, sourceOffset, length, destOffset);
    MemoryManager::Free(data);
    return loaded;
}

void IBuffer::Base64Encode(ScriptValue &out, int32_t offset, int32_t length) {
    // Cleared first, so an oversized range leaves out without a string.
    Buffer_SetString(out, nullptr);
    uint8_t *range = nullptr;
    int32_t n = 0;
    GetRange(&range, &n, offset, length, false);
    // About four characters for every three bytes, plus slack. For example, 3 bytes need 8 and an
    // empty range needs 4.
    size_t textSize = static_cast<size_t>(n) * 4 / 3 + 4;
    if (textSize <= kLargestBlock) {
        out.string = static_cast<char *>(MemoryManager::Alloc(textSize, __FILE__, __LINE__, true));
        Base64_Encode(range, n, out.string);
    }
    MemoryManager::Free(range);
}

bool IBuffer::Base64Decode(const char *text, int32_t destOffset, int32_t length) {
    if (text == nullptr)
        return false;
    // The whole zero-filled decode block is the source, so with length -1 the decoded bytes
    // arrive followed by the block's zeros (three bytes decoded give seven).
    uint64_t block = uint64_t{3} * std::strlen(text) / 4 + 4;
    if (block > static_cast<uint64_t>(kBufferMaxSize))
        return false;
    auto *bytes = static_cast<uint8_t *>(MemoryManager::Alloc(block, __FILE__, __LINE__, true));
    Base64_Decode(text, static_cast<int>(block), bytes, false);
    bool copied = CopyFromMemory(bytes, static_cast<int32_t>(block), 0, length, destOffset);
    MemoryManager::Free(bytes);
    return copied;
}

void IBuffer::MD5(ScriptValue &out, int32_t offset, int32_t length) {
    // An empty buffer leaves out as it was.
    if (m_size == 0)
        return;
    MD5Context context;
    MD5_Init(&context);
    ForEachPiece(*this, offset, length, [&](const uint8_t *p, uint32_t n) { MD5_Update(&context, p, n); });
    MD5_Final(&context);
    // 16 digest bytes become 32 hex characters.
    Buffer_SetString(out, HexText(context.digest, 16));
}

void IBuffer::SHA1(ScriptValue &out, int32_t offset, int32_t length) {
    if (m_size == 0)
        return;
    SHA1Context context;
    SHA1_Reset(&context);
    ForEachPiece(*this, offset, length, [&](const uint8_t *p, uint32_t n) { SHA1_Input(&context, p, n); });
    SHA1_Result(&context);
    auto *text = static_cast<char *>(MemoryManager::Alloc(41, __FILE__, __LINE__, true));
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + i * 8, 9, "%08x", context.intermediateHash[i]);
    Buffer_SetString(out, text);
}
