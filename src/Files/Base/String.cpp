// String joining, trimming, the '#' line-break convention and 8/16-bit conversion.
#include "Files/Base/String.h"

#include "Platform/MemoryManager.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kConcatParts = 10;

bool PointsInto(const char *p, const char *block) {
    if (p == nullptr || block == nullptr)
        return false;
    auto address = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(block);
    return address >= start && address < start + MemoryManager::GetSize(block);
}

// One character as the runtime's UTF-8 reader takes it: one byte below 0x80, three when the
// lead byte has bit 5 set, else two. A sequence cut short by the terminator is left as bytes.
uint32_t ReadChar(const uint8_t *&p, size_t &length) {
    uint8_t lead = p[0];
    length = lead < 0x80 ? 1 : (lead & 0x20) != 0 ? 3 : 2;
    for (size_t i = 1; i < length; ++i) {
        if (p[i] == 0) {
            length = i;
            return 0xFFFFFFFFu;
        }
    }
    uint32_t c;
    if (length == 1)
        c = lead;
    else if (length == 2)
        c = ((lead & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    else
        c = ((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    return c;
}

// Never longer than what ReadChar consumed, so rewriting in place is safe.
uint8_t *WriteChar(uint8_t *out, uint32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<uint8_t>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<uint8_t>(0xC0 | (c >> 6));
        *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<uint8_t>(0xE0 | ((c >> 12) & 0x0F));
        *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

char *String_Concat(char *target, const char *s1, const char *s2, const char *s3, const char *s4,
                    const char *s5, const char *s6, const char *s7, const char *s8, const char *s9,
                    const char *s10) {
    const char *parts[kConcatParts] = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10};
    size_t lengths[kConcatParts];
    size_t total = 0;
    bool aliased = false;
    for (int i = 0; i < kConcatParts; ++i) {
        lengths[i] = parts[i] != nullptr ? std::strlen(parts[i]) : 0;
        total += lengths[i];
        aliased = aliased || (lengths[i] > 0 && PointsInto(parts[i], target));
    }
    if (total == 0)
        return nullptr;

    // A part taken from the target must be read before anything overwrites it, so then the
    // result is built in a new block and the old one released afterwards.
    char *result = aliased
                       ? static_cast<char *>(MemoryManager::Alloc(total + 1, __FILE__, __LINE__, false))
                       : static_cast<char *>(MemoryManager::Realloc(target, total + 1, __FILE__, __LINE__));
    char *out = result;
    for (int i = 0; i < kConcatParts; ++i) {
        if (lengths[i] == 0)
            continue;
        std::memcpy(out, parts[i], lengths[i]);
        out += lengths[i];
    }
    *out = '\0';
    if (aliased)
        MemoryManager::Free(target);
    return result;
}

void String_Trim(char **slot, const char *text) {
    if (text == nullptr) {
        MemoryManager::Free(*slot);
        *slot = nullptr;
        return;
    }
    const char *first = text;
    while (*first != '\0' && static_cast<uint8_t>(*first) < 33)
        ++first;
    const char *last = first + std::strlen(first);
    while (last > first && static_cast<uint8_t>(last[-1]) < 33)
        --last;
    size_t length = static_cast<size_t>(last - first);

    char *block = *slot;
    if (block == nullptr || MemoryManager::GetSize(block) < length + 1) {
        block = static_cast<char *>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(block, first, length);
        MemoryManager::Free(*slot); // only now: the text may lie inside it
    } else {
        std::memmove(block, first, length);
    }
    block[length] = '\0';
    *slot = block;
}

int String_ConvertHashToNewline(char *text) {
    if (text == nullptr)
        return 0;
    const auto *in = reinterpret_cast<const uint8_t *>(text);
    auto *out = reinterpret_cast<uint8_t *>(text);
    int written = 0;
    uint32_t previous = 0;
    while (*in != 0) {
        size_t length;
        uint32_t c = ReadChar(in, length);
        if (c == 0xFFFFFFFFu) { // cut short by the terminator: copied through as it stands
            std::memmove(out, in, length);
            out += length;
            ++written;
            break;
        }
        in += length;
        if (c == '#' && previous == '\\') {
            out[-1] = '#';
        } else {
            out = WriteChar(out, c == '#' ? 13 : c);
            ++written;
        }
        previous = c;
    }
    *out = 0;
    return written;
}

char16_t *String_ToWide(const char *text) {
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    auto *wide = MemoryManager::AllocArray<char16_t>(length + 1, __FILE__, __LINE__);
    // Bytes of 0x80 and above keep their value too (Latin-1), so String_Narrow undoes this.
    for (size_t i = 0; i < length; ++i)
        wide[i] = static_cast<uint8_t>(text[i]);
    return wide;
}

char *String_Narrow(const char16_t *text) {
    if (text == nullptr)
        return nullptr;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    auto *narrow = static_cast<char *>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    for (size_t i = 0; i < length; ++i)
        narrow[i] = static_cast<char>(text[i] & 0xFF);
    return narrow;
}
