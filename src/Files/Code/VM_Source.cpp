// Debug positions to source lines: the table lookup, the line's text and its number.
#include "Files/Code/VM_Source.h"

#include "Platform/MemoryManager.h"

#include <cstring>
#include <limits>

namespace {

constexpr size_t kLineTextMax = 255;
char g_lineText[kLineTextMax + 1];

// The entry's source position clamped into the text (0 for an empty text).
size_t ClampedPosition(const VMLineEntry *entry, size_t length) {
    int32_t pos = entry->sourcePos;
    if (pos < 0 || length == 0)
        return 0;
    return static_cast<size_t>(pos) >= length ? length - 1 : static_cast<size_t>(pos);
}

// Bytes of the UTF-8 sequence led by b, as the text routines read it (one to three bytes).
size_t SequenceLength(unsigned char b) {
    if (b < 0x80)
        return 1;
    return (b & 0x20) == 0 ? 2 : 3;
}

// Stand-ins until the shared UTF-8 routines land.
unsigned UTF8_Decode(const char **p) {
    const auto *s = reinterpret_cast<const unsigned char *>(*p);
    unsigned code;
    if (s[0] < 0x80) {
        code = s[0];
        *p += 1;
    } else if ((s[0] & 0x20) == 0) {
        code = ((s[0] & 31u) << 6) + (s[1] & 63u);
        *p += 2;
    } else {
        code = ((s[0] & 15u) << 12) + ((s[1] & 63u) << 6) + (s[2] & 63u);
        *p += 3;
    }
    return code;
}

size_t UTF8_EncodedLength(unsigned code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
}

void UTF8_Encode(char **p, unsigned code) {
    auto *s = reinterpret_cast<unsigned char *>(*p);
    if (code < 0x80) {
        s[0] = static_cast<unsigned char>(code);
        *p += 1;
    } else if (code < 0x800) {
        s[0] = static_cast<unsigned char>(0xC0 | ((code >> 6) & 31));
        s[1] = static_cast<unsigned char>(0x80 | (code & 63));
        *p += 2;
    } else {
        s[0] = static_cast<unsigned char>(0xE0 | ((code >> 12) & 15));
        s[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 63));
        s[2] = static_cast<unsigned char>(0x80 | (code & 63));
        *p += 3;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// "#line name number" at p: the number, and the name copied into *name when asked for.
int64_t ReadLineDirective(const char *p, char **name) {
    p += 6; // "#line "
    while (IsBlank(*p))
        ++p;
    const char *nameStart = p;
    while (*p != '\0' && !IsBlank(*p) && *p != '\r' && *p != '\n')
        ++p;
    if (name != nullptr) {
        size_t length = static_cast<size_t>(p - nameStart);
        *name = static_cast<char *>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(*name, nameStart, length);
        (*name)[length] = '\0';
    }
    while (IsBlank(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (number < std::numeric_limits<int32_t>::max())
            number = number * 10 + (*p - '0');
    return negative ? -number : number;
}

} // namespace

const VMLineEntry *VM_FindLineEntry(const VMBuffer *debug, int32_t pc) {
    uint32_t count = VM_LineEntryCount(debug);
    if (count == 0)
        return nullptr;
    const auto *entries = reinterpret_cast<const VMLineEntry *>(debug->Data());
    if (entries[0].codePos > pc)
        return nullptr;
    // Binary search for the last entry at or before pc.
    uint32_t low = 0, high = count;
    while (high - low > 1) {
        uint32_t mid = low + (high - low) / 2;
        if (entries[mid].codePos <= pc)
            low = mid;
        else
            high = mid;
    }
    return &entries[low];
}

const char *VM_GetSourceLineText(const VMLineEntry *entry, const char *source) {
    if (entry == nullptr)
        return "<unknown source line>";
    if (source == nullptr)
        source = "";
    size_t length = std::strlen(source);
    size_t pos = ClampedPosition(entry, length);
    size_t start = pos;
    while (start > 0 && source[start - 1] != '\n')
        --start;

    const char *in = source + start;
    char *out = g_lineText;
    while (*in != '\0' && *in != '\r' && *in != '\n') {
        size_t bytes = SequenceLength(static_cast<unsigned char>(*in));
        // A sequence cut short by the end of the text ends the line rather than reading past it.
        if (std::memchr(in, '\0', bytes) != nullptr)
            break;
        const char *next = in;
        unsigned code = UTF8_Decode(&next);
        if (static_cast<size_t>(out - g_lineText) + UTF8_EncodedLength(code) > kLineTextMax)
            break;
        UTF8_Encode(&out, code);
        in = next;
    }
    *out = '\0';
    return g_lineText;
}

int VM_GetSourceLineNumber(const VMLineEntry *entry, const char *source, char **name) {
    if (entry == nullptr)
        return -1;
    if (source == nullptr)
        source = "";
    size_t pos = ClampedPosition(entry, std::strlen(source));
    // Line feeds are single bytes that no multi-byte sequence contains, so stepping back a byte at
    // a time visits the same line feeds as stepping back a character at a time.
    int64_t lineFeeds = 0;
    for (size_t p = pos; p > 0; --p) {
        if (source[p - 1] != '\n')
            continue;
        if (std::strncmp(source + p, "#line ", 6) == 0) {
            int64_t line = ReadLineDirective(source + p, name) + lineFeeds - 1;
            if (line > std::numeric_limits<int>::max())
                return std::numeric_limits<int>::max();
            return line < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min() : int(line);
        }
        ++lineFeeds;
    }
    return lineFeeds >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                        : int(lineFeeds + 1);
}
