// Name resolution: identifiers to functions, constants or variables; literals to values.
#include "Files/Base/String.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Platform/MemoryFaultIn.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

int DefaultVariableFinder(const char *name) {
    return Variable_FindBuiltin(name);
}

VariableFinder g_findVariable = DefaultVariableFinder;

bool ResolveFunction(const CompileUnit &code, const SourceToken &source, CodeToken *token) {
    int id = -1;
    if (Function_FindId(source.text, &id)) {
        token->kind = Token_Function;
        token->id = id;
        return true;
    }
    char *message = String_Concat(nullptr, "Unknown function or script: ", source.text);
    Error_Compile(code.kind, code.source, source.position, message);
    MemoryManager::Free(message);
    token->kind = Token_Unknown;
    return false;
}

void ResolveIdentifier(const SourceToken &source, CodeToken *token) {
    if (Code_Constant_Find(source.text, &token->value)) {
        token->kind = Token_Constant;
        return;
    }
    token->kind = Token_Variable;
    token->id = g_findVariable(source.text);
}

// Digit by digit, left to right, as scripts have always seen their literals: the fraction adds
// digit x 0.1, digit x 0.01, ..., so "0.3" is 3 x 0.1 and not the nearest double to 0.3.
double ReadNumber(const char *text) {
    double value = 0.0;
    double scale = 1.0;
    bool hex = false;
    bool fraction = false;
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        char c = *p;
        if (c == '$') {
            hex = true;
        } else if (c == '.') {
            fraction = true;
        } else if (hex) {
            int digit = (c >= 'A' && c <= 'F')   ? c - 'A' + 10
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                 : c - '0';
            value = value * 16.0 + digit;
        } else if (fraction) {
            scale /= 10.0;
            value += (c - '0') * scale;
        } else {
            value = value * 10.0 + (c - '0');
        }
    }
    return value;
}

void ResolveString(const SourceToken &source, CodeToken *token) {
    token->kind = Token_Constant;
    token->value.kind = kKindString;
    if (source.text == nullptr)
        return;
    size_t size = std::strlen(source.text) + 1;
    token->value.string = static_cast<char *>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(token->value.string, source.text, size);
}

// The identifiers met so far in this resolve, each by the index of its first token: a script
// names a few variables and functions over and over, and a name met again takes the first
// one's result without asking the tables (which would give the same answer). Slots keep the
// text, as the in-place resolve writes over the earlier source tokens.
class NameCache {
public:
    void Start() {
        m_slots.assign(64, Slot{0, kEmpty, false, nullptr}); // grown as names come
        m_count = 0;
    }
    // The earlier token of the same name and role, or -1 after noting this one's slot.
    int32_t Find(const char *text, bool call) {
        if (text == nullptr)
            text = "";
        uint32_t hash = Hash(text, call);
        size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        for (; m_slots[i].token != kEmpty; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.hash == hash && slot.call == call && std::strcmp(slot.text, text) == 0)
                return slot.token;
        }
        m_pending = i;
        m_pendingHash = hash;
        m_pendingText = text;
        return -1;
    }
    // Keeps the token Find last missed as the one its name resolves to.
    void Add(int32_t index, bool call) {
        m_slots[m_pending] = {m_pendingHash, index, call, m_pendingText};
        if (++m_count * 2 > m_slots.size())
            Grow();
    }

private:
    static constexpr int32_t kEmpty = -1;
    struct Slot {
        uint32_t hash;
        int32_t token;
        bool call;
        const char *text;
    };

    static uint32_t Hash(const char *text, bool call) {
        uint32_t hash = call ? 0x9E3779B9u : 2166136261u;
        for (const char *c = text; *c != '\0'; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        return hash;
    }
    void Grow() {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0, kEmpty, false, nullptr});
        old.swap(m_slots);
        size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.token == kEmpty)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].token != kEmpty)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    size_t m_pending = 0;
    uint32_t m_pendingHash = 0;
    const char *m_pendingText = nullptr;
};

NameCache g_names;

// Resolves the source tokens in order into records the output keeps: Put(i, token) for a token
// resolved here, PutEarlier(i, first, position) for a name that resolves as token `first` did.
// The output may write over source tokens up to i, never past it.
template <class Output>
bool ResolveAll(const CompileUnit &code, const SourceToken *tokens, int32_t count, Output &out) {
    Code_ErrorFlag = 0;
    g_names.Start();
    for (int32_t i = 0; i < count; ++i) {
        SourceToken from;
        std::memcpy(&from, &tokens[i], sizeof from);
        out.Prefault(i);
        CodeToken token{from.kind, 0, ScriptValue{}, from.position};
        switch (from.kind) {
        case Token_Identifier: {
            bool call = i + 1 < count && tokens[i + 1].kind == Token_OpenParen;
            if (int32_t first = g_names.Find(from.text, call); first >= 0) {
                out.PutEarlier(i, first, from.position);
                continue;
            }
            if (call)
                ResolveFunction(code, from, &token);
            else
                ResolveIdentifier(from, &token);
            if (Code_ErrorFlag == 0)
                g_names.Add(i, call);
            break;
        }
        case Token_Number:
            token.kind = Token_Constant;
            token.value.real = ReadNumber(from.text);
            break;
        case Token_String:
            ResolveString(from, &token);
            break;
        default:
            break;
        }
        out.Put(i, token);
        if (Code_ErrorFlag != 0) {
            out.Fail(i);
            return false;
        }
    }
    return true;
}

// A long array's pages are asked for a window at a time; a short one's are left to fault.
template <class Record> class PrefaultWindows {
public:
    PrefaultWindows(Record *records, int32_t count)
        : m_records(records), m_count(count), m_next(count < 2 * kWindow ? count : 0) {}
    void At(int32_t i) {
        if (i == m_next) [[unlikely]] {
            m_next = std::min(m_count, i + kWindow);
            Memory_FaultInPages(m_records + i, size_t(m_next - i) * sizeof(Record));
        }
    }

private:
    static constexpr int32_t kWindow = int32_t(kCodePrefaultWindow / sizeof(Record));
    Record *m_records;
    int32_t m_count;
    int32_t m_next;
};

// Into a list of full records.
class ListOutput {
public:
    ListOutput(CodeToken *tokens, int32_t count)
        : m_tokens(tokens), m_count(count), m_windows(tokens, count) {}
    void Prefault(int32_t i) { m_windows.At(i); }
    void Put(int32_t i, const CodeToken &token) { m_tokens[i] = token; }
    void PutEarlier(int32_t i, int32_t first, int32_t position) {
        const CodeToken &earlier = m_tokens[first];
        CodeToken &token = m_tokens[i];
        token = CodeToken{earlier.kind, earlier.id, ScriptValue{}, position};
        ScriptValue_Copy(&token.value, &earlier.value);
    }
    // The records past a failure are cleared.
    void Fail(int32_t i) {
        std::memset(static_cast<void *>(m_tokens + i + 1), 0, size_t(m_count - i - 1) * sizeof(CodeToken));
    }

private:
    CodeToken *m_tokens;
    int32_t m_count;
    PrefaultWindows<CodeToken> m_windows;
};

// Over the source array, a compact record per token; constants' values beside.
class CompactOutput {
public:
    explicit CompactOutput(CompactTokenList *list, void *records) : m_list(list), m_records(records) {}
    void Prefault(int32_t) {}
    void Put(int32_t i, CodeToken &token) {
        CompactToken record{token.kind, token.id, token.position, 0};
        if (token.kind == Token_Constant) {
            record.id = m_list->valueCount;
            AddValue(token.value);
        }
        Store(i, record);
    }
    void PutEarlier(int32_t i, int32_t first, int32_t position) {
        CompactToken record;
        std::memcpy(&record, static_cast<char *>(m_records) + size_t(first) * sizeof record, sizeof record);
        record.position = position; // a constant shares the first one's value
        Store(i, record);
    }
    void Fail(int32_t) {}

private:
    void Store(int32_t i, const CompactToken &record) {
        std::memcpy(static_cast<char *>(m_records) + size_t(i) * sizeof record, &record, sizeof record);
    }
    void AddValue(const ScriptValue &value) { // takes the value over
        if (m_list->valueCount == m_list->valueCapacity) {
            m_list->valueCapacity = m_list->valueCapacity == 0 ? 64 : 2 * m_list->valueCapacity;
            m_list->values = static_cast<ScriptValue *>(MemoryManager::ReallocUncleared(
                m_list->values, size_t(m_list->valueCapacity) * sizeof(ScriptValue), __FILE__, __LINE__));
        }
        std::memcpy(static_cast<void *>(&m_list->values[m_list->valueCount++]), &value, sizeof value);
    }

    CompactTokenList *m_list;
    void *m_records;
};

} // namespace

void Code_Phase2_SetVariableFinder(VariableFinder finder) {
    g_findVariable = finder != nullptr ? finder : DefaultVariableFinder;
}

bool Code_Phase2_Resolve(const CompileUnit &code, const SourceTokenList &source, CodeTokenList *tokens) {
    // Every token is written before it is read; a failure clears the records past it.
    tokens->count = source.count;
    tokens->tokens = static_cast<CodeToken *>(MemoryManager::Alloc(
        static_cast<size_t>(std::max(source.count, 0)) * sizeof(CodeToken), __FILE__, __LINE__, false));
    ListOutput out(tokens->tokens, source.count);
    return ResolveAll(code, source.tokens, source.count, out);
}

bool Code_Phase2_ResolveInPlace(const CompileUnit &code, SourceTokenList *source, CompactTokenList *tokens) {
    static_assert(sizeof(CompactToken) == sizeof(SourceToken) &&
                  alignof(CompactToken) <= alignof(SourceToken));
    Code_Phase2_FreeCompact(tokens);
    CompactOutput out(tokens, source->tokens);
    bool ok = ResolveAll(code, source->tokens, source->count, out);
    tokens->count = source->count;
    if (source->count > 0)
        tokens->tokens = std::launder(reinterpret_cast<const CompactToken *>(source->tokens));
    return ok;
}

void Code_Phase2_Free(CodeTokenList *tokens) {
    for (int32_t i = 0; i < tokens->count; ++i) {
        ScriptValue &value = tokens->tokens[i].value;
        if (ScriptValue_Kind(value) == kKindString || ScriptValue_Kind(value) == kKindArray)
            ScriptValue_Free(&value); // most tokens hold real 0, which owns nothing
    }
    MemoryManager::Free(tokens->tokens);
    *tokens = CodeTokenList{};
}

void Code_Phase2_FreeCompact(CompactTokenList *tokens) {
    for (int32_t i = 0; i < tokens->valueCount; ++i)
        ScriptValue_Free(&tokens->values[i]);
    MemoryManager::Free(tokens->values);
    *tokens = CompactTokenList{};
}
