// The tokenizer: source text to an array of tokens ending with an end-of-text token.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Phase.h"
#include "Platform/MemoryFaultIn.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr int32_t kTokenGrowth = 64;       // the least first capacity; it doubles from there
constexpr int32_t kCharactersPerToken = 2; // the first capacity's guess from the text's length
constexpr int32_t kLargestGuess = 1 << 22; // past 64 MB of tokens the array doubles as it needs
constexpr const char kPadding[] = "   ";   // lets every look-ahead read past the text safely
constexpr int32_t kPaddingLength = 3;
constexpr size_t kSlack = 8; // bytes past the end of the text and the texts that may be read or written

// One tokenizer at a time: the text with its padding, and where we are in it.
struct Tokenizer {
    char *buffer = nullptr; // grows to the longest text seen, never shrinks
    size_t capacity = 0;
    int32_t length = 0; // source length + padding
    int32_t sourceLength = 0;
    int32_t position = 0;
    char *texts = nullptr; // the token list's text block, filled from the front
    size_t textsUsed = 0;
    size_t textsSize = 0;
    size_t textsPrefaulted = 0; // bytes of the text block whose pages were asked for
    int32_t tokensPrefaulted = 0;
};
Tokenizer g_tok;

struct Keyword {
    const char *word;
    int32_t kind;
};
// Only words of 2 to 9 characters can match.
constexpr Keyword kKeywords[] = {
    {"var", Token_Var},         {"if", Token_If},
    {"end", Token_EndBlock},    {"else", Token_Else},
    {"while", Token_While},     {"do", Token_Do},
    {"for", Token_For},         {"begin", Token_Begin},
    {"then", Token_Then},       {"with", Token_With},
    {"until", Token_Until},     {"repeat", Token_Repeat},
    {"exit", Token_Exit},       {"return", Token_Return},
    {"break", Token_Break},     {"continue", Token_Continue},
    {"switch", Token_Switch},   {"case", Token_Case},
    {"default", Token_Default}, {"and", Token_LogicalAnd},
    {"or", Token_LogicalOr},    {"not", Token_LogicalNot},
    {"div", Token_Div},         {"mod", Token_Mod},
    {"xor", Token_LogicalXor},  {"globalvar", Token_GlobalVar},
};
constexpr size_t kMinKeywordLength = 2;
constexpr size_t kMaxKeywordLength = 9;

// The keywords grouped by first letter, so that a word is compared only with those that share
// it (no two keywords are equal, so the order within a group does not matter).
struct KeywordRange {
    uint8_t first = 0;
    uint8_t count = 0;
};
struct SortedKeyword {
    const char *word = nullptr;
    size_t length = 0;
    int32_t kind = 0;
};
struct KeywordsByLetter {
    SortedKeyword sorted[std::size(kKeywords)] = {};
    KeywordRange ranges[256] = {};
};
constexpr KeywordsByLetter kKeywordsByLetter = [] {
    KeywordsByLetter table;
    uint8_t next = 0;
    for (int letter = 0; letter < 256; ++letter) {
        table.ranges[letter].first = next;
        for (const Keyword &keyword : kKeywords) {
            if (static_cast<unsigned char>(keyword.word[0]) != letter)
                continue;
            table.sorted[next++] = {keyword.word, std::char_traits<char>::length(keyword.word), keyword.kind};
            ++table.ranges[letter].count;
        }
    }
    return table;
}();

struct Symbol2 {
    char first;
    char second;
    int32_t kind;
};
constexpr Symbol2 kSymbols2[] = {
    {':', '=', Token_Assign},         {'+', '=', Token_AddAssign},    {'-', '=', Token_SubtractAssign},
    {'*', '=', Token_MultiplyAssign}, {'/', '=', Token_DivideAssign}, {'&', '&', Token_LogicalAnd},
    {'&', '=', Token_AndAssign},      {'|', '|', Token_LogicalOr},    {'|', '=', Token_OrAssign},
    {'<', '=', Token_LessEqual},      {'<', '>', Token_NotEqual},     {'<', '<', Token_ShiftLeft},
    {'=', '=', Token_Equal},          {'!', '=', Token_NotEqual},     {'>', '=', Token_GreaterEqual},
    {'>', '>', Token_ShiftRight},     {'^', '=', Token_XorAssign},    {'^', '^', Token_LogicalXor},
};

struct Symbol1 {
    char symbol;
    int32_t kind;
};
constexpr Symbol1 kSymbols1[] = {
    {'!', Token_LogicalNot},  {'%', Token_Mod},          {'&', Token_BitAnd}, {'(', Token_OpenParen},
    {')', Token_CloseParen},  {'*', Token_Times},        {'+', Token_Plus},   {',', Token_Comma},
    {'-', Token_Minus},       {'.', Token_Dot},          {'/', Token_Divide}, {':', Token_Colon},
    {';', Token_Semicolon},   {'<', Token_Less},         {'=', Token_Assign}, {'>', Token_Greater},
    {'[', Token_OpenBracket}, {']', Token_CloseBracket}, {'^', Token_BitXor}, {'{', Token_Begin},
    {'|', Token_BitOr},       {'}', Token_EndBlock},     {'~', Token_BitNot},
};

// By character: the kind of its one-character symbol (0 for none); by pair, the kind of the
// two-character symbol (0 for none), found through a short index of the characters that end one.
constexpr int kPairEnds = 8;
struct SymbolTables {
    int32_t single[256] = {};
    uint8_t pairEnd[256] = {}; // 1 + the index of a character that ends a pair, else 0
    int32_t pair[128][kPairEnds] = {};
};
constexpr SymbolTables kSymbolTables = [] {
    SymbolTables tables;
    for (const Symbol1 &symbol : kSymbols1) {
        if (symbol.kind == 0)
            throw "a symbol's kind must not be 0, which stands for none"; // stops compiling
        tables.single[static_cast<unsigned char>(symbol.symbol)] = symbol.kind;
    }
    int ends = 0;
    for (const Symbol2 &symbol : kSymbols2) {
        uint8_t &end = tables.pairEnd[static_cast<unsigned char>(symbol.second)];
        if (end == 0) {
            if (ends == kPairEnds)
                throw "more characters end a pair than the table holds";
            end = static_cast<uint8_t>(++ends);
        }
        if (symbol.kind == 0 || static_cast<unsigned char>(symbol.first) >= 128)
            throw "a pair needs a kind and must start with a character below 128";
        tables.pair[static_cast<unsigned char>(symbol.first)][end - 1] = symbol.kind;
    }
    return tables;
}();

// By character: what it may be part of.
enum CharClass : uint8_t {
    kClassLetter = 1,
    kClassDigit = 2,
    kClassHex = 4,
    kClassWord = 8,   // letters, digits and '_'
    kClassBlank = 16, // 32 and below, and bytes of 128 and up (signed, they are negative)
};
struct CharClasses {
    uint8_t of[256] = {};
};
constexpr CharClasses kClasses = [] {
    CharClasses table;
    for (int c = 0; c < 256; ++c) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        bool hex = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        bool word = letter || digit || c == '_';
        bool blank = c <= 32 || c >= 128;
        table.of[c] =
            static_cast<uint8_t>((letter ? kClassLetter : 0) | (digit ? kClassDigit : 0) |
                                 (hex ? kClassHex : 0) | (word ? kClassWord : 0) | (blank ? kClassBlank : 0));
    }
    return table;
}();

bool Is(char c, uint8_t classes) {
    return (kClasses.of[static_cast<unsigned char>(c)] & classes) != 0;
}

bool IsLetter(char c) {
    return Is(c, kClassLetter);
}

bool IsDigit(char c) {
    return Is(c, kClassDigit);
}

char At(int32_t position) {
    return position < g_tok.length ? g_tok.buffer[position] : '\0';
}

void MakeToken(int32_t kind, const char *text, size_t textLength, int32_t position, SourceToken *token) {
    token->kind = kind;
    token->position = position;
    token->text = nullptr;
    if (text == nullptr)
        return;
    char *out = g_tok.texts + g_tok.textsUsed;
    token->text = out;
    g_tok.textsUsed += textLength + 1;
    if (g_tok.textsUsed > g_tok.textsPrefaulted) [[unlikely]] {
        size_t from = g_tok.textsUsed - textLength - 1;
        g_tok.textsPrefaulted = std::min(g_tok.textsSize, from + kCodePrefaultWindow);
        Memory_FaultInPages(out, g_tok.textsPrefaulted - from);
    }
    if (textLength < kSlack) {
        // Most texts are a few characters: one word moved, the slack of both blocks taking the rest.
        std::memcpy(out, text, kSlack);
    } else {
        std::memcpy(out, text, textLength);
    }
    out[textLength] = '\0';
}

// Makes a token of the characters from start to the current position.
void TakeSpan(int32_t kind, int32_t start, SourceToken *token) {
    MakeToken(kind, g_tok.buffer + start, static_cast<size_t>(g_tok.position - start), start, token);
}

// Identifiers are kept whole, however long.
void ReadWord(SourceToken *token) {
    const int32_t start = g_tok.position;
    const char *buffer = g_tok.buffer;
    int32_t position = start;
    while (position < g_tok.length && Is(buffer[position], kClassWord))
        ++position;
    g_tok.position = position;
    size_t length = static_cast<size_t>(position - start);
    int32_t kind = Token_Identifier;
    if (length >= kMinKeywordLength && length <= kMaxKeywordLength) {
        const char *word = g_tok.buffer + start;
        const KeywordRange range = kKeywordsByLetter.ranges[static_cast<unsigned char>(word[0])];
        for (uint8_t k = range.first; k < range.first + range.count; ++k) {
            const SortedKeyword &keyword = kKeywordsByLetter.sorted[k];
            if (keyword.length == length && std::memcmp(keyword.word, word, length) == 0) {
                kind = keyword.kind;
                break;
            }
        }
    }
    TakeSpan(kind, start, token);
}

// Digits with at most one '.': "1.2.3" reads as "1.2", leaving ".3" for the next number.
void ReadNumber(SourceToken *token) {
    int32_t start = g_tok.position;
    bool seenDot = false;
    while (g_tok.position < g_tok.length) {
        char c = g_tok.buffer[g_tok.position];
        if (c == '.' && !seenDot)
            seenDot = true;
        else if (!IsDigit(c))
            break;
        ++g_tok.position;
    }
    TakeSpan(Token_Number, start, token);
}

void ReadHex(SourceToken *token) {
    int32_t start = g_tok.position++;
    while (g_tok.position < g_tok.length && Is(g_tok.buffer[g_tok.position], kClassHex))
        ++g_tok.position;
    TakeSpan(Token_Number, start, token);
}

// No escapes. Unterminated, the string takes the rest of the text and two of the padding blanks.
void ReadString(SourceToken *token) {
    char quote = g_tok.buffer[g_tok.position];
    int32_t start = g_tok.position + 1;
    int32_t end = start;
    while (end < g_tok.length && g_tok.buffer[end] != quote)
        ++end;
    if (end >= g_tok.length) {
        end = g_tok.length - 1;
        g_tok.position = g_tok.length;
    } else {
        g_tok.position = end + 1;
    }
    MakeToken(Token_String, g_tok.buffer + start, static_cast<size_t>(end - start), start, token);
}

bool ReadSymbol2(SourceToken *token) {
    if (g_tok.position + 1 >= g_tok.length)
        return false;
    auto first = static_cast<unsigned char>(g_tok.buffer[g_tok.position]);
    uint8_t end = kSymbolTables.pairEnd[static_cast<unsigned char>(g_tok.buffer[g_tok.position + 1])];
    if (first >= 128 || end == 0)
        return false;
    int32_t kind = kSymbolTables.pair[first][end - 1];
    if (kind == 0)
        return false;
    g_tok.position += 2;
    TakeSpan(kind, g_tok.position - 2, token);
    return true;
}

bool ReadSymbol(SourceToken *token) {
    const int32_t kind = kSymbolTables.single[static_cast<unsigned char>(g_tok.buffer[g_tok.position])];
    if (kind == 0)
        return false;
    ++g_tok.position;
    TakeSpan(kind, g_tok.position - 1, token);
    return true;
}

// Blanks, control characters, bytes of 128 and up (signed, they are negative) and comments.
void SkipBlanksAndComments() {
    while (g_tok.position < g_tok.length) {
        char c = g_tok.buffer[g_tok.position];
        if (Is(c, kClassBlank)) {
            const char *buffer = g_tok.buffer;
            int32_t position = g_tok.position + 1;
            while (position < g_tok.length && Is(buffer[position], kClassBlank))
                ++position;
            g_tok.position = position;
        } else if (c == '/' && At(g_tok.position + 1) == '/') {
            while (g_tok.position < g_tok.length && g_tok.buffer[g_tok.position] != '\r' &&
                   g_tok.buffer[g_tok.position] != '\n')
                ++g_tok.position;
            ++g_tok.position;
        } else if (c == '/' && At(g_tok.position + 1) == '*') {
            // The search starts at the '/' itself, so "/*/" is a whole comment.
            const char *close = nullptr;
            for (int32_t i = g_tok.position; i + 1 < g_tok.length && close == nullptr; ++i) {
                if (g_tok.buffer[i] == '*' && g_tok.buffer[i + 1] == '/')
                    close = g_tok.buffer + i;
            }
            g_tok.position = close != nullptr ? static_cast<int32_t>(close - g_tok.buffer) + 2 : g_tok.length;
        } else {
            return;
        }
    }
}

void NextToken(SourceToken *token) {
    SkipBlanksAndComments();
    if (g_tok.position >= g_tok.length) {
        // Decided here: the end token stands at the end of the source rather than past the
        // padding, so an empty text ends at position 0.
        MakeToken(Token_End, nullptr, 0, g_tok.sourceLength, token);
        return;
    }
    char c = g_tok.buffer[g_tok.position];
    if (c == '_' || IsLetter(c))
        ReadWord(token);
    else if (IsDigit(c) || (c == '.' && IsDigit(At(g_tok.position + 1))))
        ReadNumber(token);
    else if (c == '$')
        ReadHex(token);
    else if (c == '\'' || c == '"')
        ReadString(token);
    else if (!ReadSymbol2(token) && !ReadSymbol(token))
        MakeToken(Token_Unknown, nullptr, 0, g_tok.position++, token);
}

void LoadText(const char *source) {
    size_t sourceLength = std::strlen(source);
    size_t needed = sourceLength + kPaddingLength + kSlack;
    if (needed > g_tok.capacity) {
        MemoryManager::Free(g_tok.buffer);
        g_tok.buffer = static_cast<char *>(MemoryManager::Alloc(needed, __FILE__, __LINE__, false));
        g_tok.capacity = needed;
    }
    std::memcpy(g_tok.buffer, source, sourceLength);
    std::memcpy(g_tok.buffer + sourceLength, kPadding, kPaddingLength + 1);
    std::memset(g_tok.buffer + sourceLength + kPaddingLength + 1, 0, kSlack - 1);
    g_tok.sourceLength = static_cast<int32_t>(sourceLength);
    g_tok.length = static_cast<int32_t>(sourceLength + kPaddingLength);
    g_tok.position = 0;
}

} // namespace

bool Code_Phase1_Tokenize(const CompileUnit &code, SourceTokenList *tokens) {
    Code_ErrorFlag = 0;
    tokens->count = 0;
    // Decided here: a code object without text gives no tokens at all; the parser reads a
    // missing end token as the end of text, so such code compiles as an empty program.
    if (code.source == nullptr)
        return true;
    if (std::strlen(code.source) > static_cast<size_t>(INT32_MAX - kPaddingLength - 1)) {
        Error_Compile(code.kind, code.source, 0, "Code is too long."); // positions are 32-bit
        return false;
    }
    LoadText(code.source);
    // Each text is a piece of the padded source and each token takes at least one character of
    // it, so the texts with their terminators fit in twice the padded length.
    MemoryManager::Free(tokens->texts);
    const size_t textsSize = 2 * static_cast<size_t>(g_tok.length) + 2 + kSlack;
    tokens->texts = static_cast<char *>(MemoryManager::Alloc(textsSize, __FILE__, __LINE__, false));
    g_tok.texts = tokens->texts;
    g_tok.textsUsed = 0;
    // The window must not reach past the block: a short text's block is not asked for at all.
    g_tok.textsSize = textsSize;
    g_tok.textsPrefaulted = textsSize < 2 * kCodePrefaultWindow ? textsSize : 0;
    if (tokens->capacity == 0) {
        // Scripts run about one token to every two or three characters: most never grow.
        tokens->capacity = std::clamp(g_tok.sourceLength / kCharactersPerToken, kTokenGrowth, kLargestGuess);
        tokens->tokens = static_cast<SourceToken *>(MemoryManager::ReallocUncleared(
            tokens->tokens, static_cast<size_t>(tokens->capacity) * sizeof(SourceToken), __FILE__, __LINE__));
    }
    g_tok.tokensPrefaulted = 0;
    for (;;) {
        if (tokens->count >= tokens->capacity) {
            tokens->capacity = std::max(tokens->capacity * 2, kTokenGrowth);
            tokens->tokens = static_cast<SourceToken *>(MemoryManager::ReallocUncleared(
                tokens->tokens, static_cast<size_t>(tokens->capacity) * sizeof(SourceToken), __FILE__,
                __LINE__));
        }
        if (tokens->count >= g_tok.tokensPrefaulted) [[unlikely]] {
            constexpr int32_t kWindow = int32_t(kCodePrefaultWindow / sizeof(SourceToken));
            int32_t end =
                tokens->capacity - tokens->count > kWindow ? tokens->count + kWindow : tokens->capacity;
            if (static_cast<size_t>(tokens->capacity) * sizeof(SourceToken) >= 2 * kCodePrefaultWindow)
                Memory_FaultInPages(&tokens->tokens[tokens->count],
                                    size_t(end - tokens->count) * sizeof(SourceToken));
            g_tok.tokensPrefaulted = end;
        }
        SourceToken *token = &tokens->tokens[tokens->count++];
        NextToken(token);
        if (token->kind == Token_Unknown) {
            Error_Compile(code.kind, code.source, token->position, "Unexpected symbol.");
            return false;
        }
        if (token->kind == Token_End)
            return true;
    }
}

void Code_Phase1_FreeTokens(SourceTokenList *tokens) {
    MemoryManager::Free(tokens->texts);
    MemoryManager::Free(tokens->tokens);
    *tokens = SourceTokenList{};
}
