// String builtins: number and text conversions, searching, cutting, splicing, repeating,
// filtering and case. Positions and lengths count code points except where a builtin is
// about bytes.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_UTF8.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Platform/CLocale.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

// The largest text a string block can hold (a block keeps its size in 31 bits).
constexpr uint64_t kMaxTextBytes = 0x7FFFFFFEu;

// A formatted number is at most this many characters. Decided here: width and precision are
// held to it as well, and a longer text keeps its first 255 characters.
constexpr int64_t kMaxFormatField = 255;

// Past n code points of s, or at its terminator when it has fewer.
const char *SkipChars(const char *s, int64_t n) {
    while (n > 0 && *s != '\0') {
        UTF8_GetChar(&s);
        --n;
    }
    return s;
}

// The first occurrence of sub (subLength code points) in s, comparing code points; *position
// receives its code-point position from 1. Null when there is none or either text is empty.
const char *FindChars(const char *s, const char *sub, int subLength, int *position) {
    if (*s == '\0' || *sub == '\0')
        return nullptr;
    for (int at = 1; *s != '\0'; ++at) {
        if (UTF8_CompareN(s, sub, subLength) == 0) {
            *position = at;
            return s;
        }
        UTF8_GetChar(&s);
    }
    return nullptr;
}

void ReturnRange(ScriptValue &result, const char *from, const char *to) {
    ScriptValue_SetString(result, from, static_cast<size_t>(to - from));
}

// Keeps the code points that pass, each with the bytes it was written in; `map` may change
// a one-byte character.
template <typename Keep, typename Map>
void FilterChars(ScriptValue &result, const char *s, Keep keep, Map map) {
    std::string out;
    while (*s != '\0') {
        const char *start = s;
        int c = UTF8_GetChar(&s);
        if (!keep(c))
            continue;
        if (s - start == 1)
            out += static_cast<char>(map(c));
        else
            out.append(start, static_cast<size_t>(s - start));
    }
    ScriptValue_SetString(result, out.data(), out.size());
}

bool IsUpper(int c) {
    return c >= 'A' && c <= 'Z';
}

bool IsLower(int c) {
    return c >= 'a' && c <= 'z';
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(int c) {
    return IsUpper(c) || IsLower(c);
}

bool Any(int) {
    return true;
}

int Same(int c) {
    return c;
}

// The longest prefix that reads as a decimal number: sign, digits, point and digits, exponent.
double ReadNumber(const std::string &text) {
    const char *p = text.c_str();
    if (*p == '-' || *p == '+')
        ++p;
    const char *q = p;
    while (IsDigit(*q))
        ++q;
    bool digits = q > p;
    if (*q == '.') {
        const char *fraction = q + 1;
        while (IsDigit(*fraction))
            ++fraction;
        digits = digits || fraction > q + 1;
        q = fraction;
    }
    if (!digits)
        return 0;
    if (*q == 'e' || *q == 'E') {
        const char *e = q + 1;
        if (*e == '-' || *e == '+')
            ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e))
                ++e;
            q = e;
        }
    }
    // Only the decimal form gets this far, so strtod cannot read hexadecimal, inf or nan.
    return CLocale_StrToD(std::string(text.c_str(), q).c_str());
}

} // namespace

// Conversions

void F_Real(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const ScriptValue &v = args[0];
    if (Math_IsReal(v)) {
        ScriptValue_SetReal(result, v.real);
        return;
    }
    std::string ascii;
    for (const char *s = Math_Text(v); *s != '\0';) {
        int c = UTF8_GetChar(&s);
        if (c < 0x80)
            ascii += static_cast<char>(c);
    }
    auto visible = [](char c) { return static_cast<unsigned char>(c) >= 33; };
    auto first = std::find_if(ascii.begin(), ascii.end(), visible);
    auto last = std::find_if(ascii.rbegin(), ascii.rend(), visible).base();
    ScriptValue_SetReal(result, first < last ? ReadNumber(std::string(first, last)) : 0);
}

void F_String(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    char *start = nullptr;
    char *cursor = nullptr;
    size_t capacity = 0;
    ScriptValue_ToString(&cursor, &start, &capacity, &args[0]);
    if (start != nullptr)
        ReturnRange(result, start, cursor);
    else
        ScriptValue_SetString(result, "");
    MemoryManager::Free(start);
}

// Decided here: a negative decimals argument counts as 0.
void F_StringFormat(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const ScriptValue &v = args[0];
    if (Math_IsString(v)) {
        ScriptValue_SetString(result, Math_Text(v));
        return;
    }
    int64_t total = Real_TruncInt32(args[1].real);
    int64_t decimals = std::max<int64_t>(Real_TruncInt32(args[2].real), 0);
    int64_t width = std::clamp(total - decimals, -kMaxFormatField, kMaxFormatField);
    int precision = static_cast<int>(std::min(decimals, kMaxFormatField));

    // 309 integer digits, a sign, a point and the decimals fit; to_chars never reads the locale.
    char number[400 + kMaxFormatField];
    auto end = std::to_chars(number, number + sizeof number, v.real, std::chars_format::fixed, precision).ptr;
    std::string text(number, end);
    // A negative width pads on the right, as printf's left-justify flag does.
    size_t field = static_cast<size_t>(width < 0 ? -width : width);
    if (text.size() < field)
        text.insert(width < 0 ? text.size() : 0, field - text.size(), ' ');
    if (text.size() > static_cast<size_t>(kMaxFormatField))
        text.resize(static_cast<size_t>(kMaxFormatField));
    ScriptValue_SetString(result, text.data(), text.size());
}

void F_Chr(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    int32_t c = Real_TruncInt32(args[0].real);
    char bytes[4] = {};
    char *end = bytes;
    if (c < 0x80)
        *end++ = static_cast<char>(c & 0x7F); // negative values too
    else
        UTF8_PutChar(&end, c);            // three bytes take bits 0 to 15 only
    ScriptValue_SetString(result, bytes); // chr(0) stops at its own byte: ""
}

void F_AnsiChar(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    char bytes[2] = {static_cast<char>(Real_RoundInt32(args[0].real) & 0xFF), '\0'};
    ScriptValue_SetString(result, bytes);
}

void F_Ord(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *s = Math_Text(args[0]);
    ScriptValue_SetReal(result, UTF8_GetChar(&s));
}

// Measuring and searching

void F_StringLength(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, UTF8_Length(Math_Text(args[0])));
}

void F_StringByteLength(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, static_cast<double>(std::strlen(Math_Text(args[0]))));
}

void F_StringPos(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *sub = Math_Text(args[0]);
    int position = 0;
    FindChars(Math_Text(args[1]), sub, UTF8_Length(sub), &position);
    ScriptValue_SetReal(result, position);
}

void F_StringCount(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *sub = Math_Text(args[0]);
    const char *s = Math_Text(args[1]);
    int count = 0;
    if (*sub != '\0') {
        // Overlapping matches count: the search resumes one byte after each match's start.
        for (const char *hit = std::strstr(s, sub); hit != nullptr; hit = std::strstr(hit + 1, sub))
            ++count;
    }
    ScriptValue_SetReal(result, count);
}

// Cutting and splicing

void F_StringCopy(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc != 3 || !Math_IsString(args[0]) || !Math_IsReal(args[1]) || !Math_IsReal(args[2])) {
        ScriptValue_SetString(result, "");
        return;
    }
    const char *s = Math_Text(args[0]);
    int32_t givenPos = Real_RoundInt32(args[1].real);
    int32_t givenCount = Real_RoundInt32(args[2].real);
    int64_t p = std::max(givenPos, 1);
    int64_t n = std::max(givenCount, 0);
    int64_t length = UTF8_Length(s);
    if (p - 1 + n > length)
        n = length - (p - 1);
    if (n < 0) {
        std::string message = "string_copy(" + std::string(s) + ", " + std::to_string(givenPos) + ", " +
                              std::to_string(givenCount) + "): Index is out of bounds";
        Error_Runtime(message.c_str(), false);
        ScriptValue_SetString(result, "");
        return;
    }
    const char *from = SkipChars(s, p - 1);
    ReturnRange(result, from, SkipChars(from, n));
}

void F_StringCharAt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc != 2 || !Math_IsString(args[0]) || !Math_IsReal(args[1])) {
        ScriptValue_SetString(result, "");
        return;
    }
    int64_t pos = std::max(Real_RoundInt32(args[1].real), 1);
    const char *from = SkipChars(Math_Text(args[0]), pos - 1);
    ReturnRange(result, from, SkipChars(from, 1));
}

// Decided here: a string without bytes answers 0, having no first or last byte to read.
void F_StringByteAt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc != 2 || !Math_IsString(args[0]) || !Math_IsReal(args[1]))
        return;
    const char *s = Math_Text(args[0]);
    int64_t length = static_cast<int64_t>(std::strlen(s));
    if (length == 0) {
        ScriptValue_SetReal(result, 0);
        return;
    }
    int64_t pos = std::clamp<int64_t>(Real_RoundInt32(args[1].real), 1, length);
    ScriptValue_SetReal(result, static_cast<signed char>(s[pos - 1]));
}

void F_StringSetByteAt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    std::string text = Math_Text(args[0]);
    if (argc == 3 && Math_IsString(args[0]) && Math_IsReal(args[1]) && Math_IsReal(args[2])) {
        int64_t pos = Real_RoundInt32(args[1].real);
        if (pos >= 1 && pos <= static_cast<int64_t>(text.size()))
            text[static_cast<size_t>(pos - 1)] = static_cast<char>(Real_TruncInt32(args[2].real) & 0xFF);
        else
            Error_Runtime("string_set_byte_at : index beyond end of string", false);
    }
    // A byte set to 0 ends the text there, as it would in any string.
    ScriptValue_SetString(result, text.c_str());
}

void F_StringDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *s = Math_Text(args[0]);
    int64_t start = int64_t{Real_RoundInt32(args[1].real)} - 1;
    int64_t count = Real_RoundInt32(args[2].real);
    int64_t length = UTF8_Length(s);
    if (start < 0 || start >= length || count <= 0) {
        ScriptValue_SetString(result, s);
        return;
    }
    const char *from = SkipChars(s, start);
    const char *to = SkipChars(from, std::min(count, length - start));
    std::string text(s, from);
    text += to;
    ScriptValue_SetString(result, text.data(), text.size());
}

// Inserting into an empty str gives substr: the empty str is not a reason for an empty result.
void F_StringInsert(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *sub = Math_Text(args[0]);
    const char *s = Math_Text(args[1]);
    int64_t length = UTF8_Length(s);
    int64_t pos = std::clamp<int64_t>(Real_RoundInt32(args[2].real), 1, length + 1);
    const char *at = SkipChars(s, pos - 1);
    std::string text(s, at);
    text += sub;
    text += at;
    ScriptValue_SetString(result, text.data(), text.size());
}

void F_StringRepeat(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *s = Math_Text(args[0]);
    int32_t count = Real_RoundInt32(args[1].real);
    uint64_t length = std::strlen(s);
    if (length == 0 || count <= 0) {
        ScriptValue_SetString(result, "");
        return;
    }
    // The product is checked before anything is made: a count beyond what a string can hold
    // is an error, not a wrapped size or a request that ends the program.
    if (length * static_cast<uint64_t>(count) > kMaxTextBytes) {
        Error_Runtime("string_repeat : result string too long", false);
        ScriptValue_SetString(result, "");
        return;
    }
    std::string text;
    text.reserve(static_cast<size_t>(length) * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        text.append(s, static_cast<size_t>(length));
    ScriptValue_SetString(result, text.data(), text.size());
}

namespace {

void Replace(ScriptValue &result, ScriptValue *args, bool all) {
    const char *rest = Math_Text(args[0]);
    const char *sub = Math_Text(args[1]);
    const char *replacement = Math_Text(args[2]);
    int subLength = UTF8_Length(sub);
    std::string text;
    for (;;) {
        int position = 0;
        const char *hit = FindChars(rest, sub, subLength, &position);
        if (hit == nullptr)
            break;
        text.append(rest, hit);
        text += replacement;
        rest = SkipChars(hit, subLength);
        if (!all)
            break;
    }
    text += rest;
    ScriptValue_SetString(result, text.data(), text.size());
}

} // namespace

void F_StringReplace(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Replace(result, args, false);
}

void F_StringReplaceAll(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Replace(result, args, true);
}

// Filters and case

void F_StringLower(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc != 1 || !Math_IsString(args[0])) {
        ScriptValue_SetString(result, "");
        return;
    }
    FilterChars(result, Math_Text(args[0]), Any, [](int c) { return IsUpper(c) ? c - 'A' + 'a' : c; });
}

void F_StringUpper(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FilterChars(result, Math_Text(args[0]), Any, [](int c) { return IsLower(c) ? c - 'a' + 'A' : c; });
}

void F_StringLetters(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FilterChars(result, Math_Text(args[0]), IsLetter, Same);
}

void F_StringDigits(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc != 1 || !Math_IsString(args[0])) {
        ScriptValue_SetString(result, "");
        return;
    }
    FilterChars(result, Math_Text(args[0]), IsDigit, Same);
}

void F_StringLettersDigits(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FilterChars(
        result, Math_Text(args[0]), [](int c) { return IsLetter(c) || IsDigit(c); }, Same);
}
