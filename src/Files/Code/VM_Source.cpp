// Debug positions to source lines: the table lookup, the line's text and its number.
#include "Files/Code/VM_Source.h"

#include "Files/Code/Code_UTF8.h"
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

size_t EncodedLength(int code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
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

VMLineEntry VM_LineEntryAt(const VMBuffer *debug, uint32_t i) {
    VMLineEntry entry;
    std::memcpy(&entry, debug->Data() + size_t(i) * sizeof entry, sizeof entry);
    return entry;
}

std::optional<VMLineEntry> VM_FindLineEntry(const VMBuffer *debug, int32_t pc) {
    uint32_t count = VM_LineEntryCount(debug);
    if (count == 0 || VM_LineEntryAt(debug, 0).codePos > pc)
        return std::nullopt;
    // Binary search for the last entry at or before pc.
    uint32_t low = 0, high = count;
    while (high - low > 1) {
        uint32_t mid = low + (high - low) / 2;
        if (VM_LineEntryAt(debug, mid).codePos <= pc)
            low = mid;
        else
            high = mid;
    }
    return VM_LineEntryAt(debug, low);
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
        const char *next = in;
        int code = UTF8_GetChar(&next); // never moves past the terminator
        if (static_cast<size_t>(out - g_lineText) + EncodedLength(code) > kLineTextMax)
            break;
        UTF8_PutChar(&out, code);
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
