// Name resolution: identifiers to functions, constants or variables; literals to values.
#include "Files/Base/String.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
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
// one's result without asking the tables (which would give the same answer).
class NameCache {
public:
    void Start() {
        m_slots.assign(64, Slot{0, kEmpty, false}); // grown as names come
        m_count = 0;
    }
    // The earlier token of the same name and role, or -1 after noting this one's slot.
    int32_t Find(const SourceTokenList &source, int32_t index, bool call) {
        const char *text = source.tokens[index].text != nullptr ? source.tokens[index].text : "";
        uint32_t hash = Hash(text, call);
        size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        for (; m_slots[i].token != kEmpty; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.hash == hash && slot.call == call &&
                std::strcmp(source.tokens[slot.token].text, text) == 0)
                return slot.token;
        }
        m_pending = i;
        m_pendingHash = hash;
        return -1;
    }
    // Keeps the token Find last missed as the one its name resolves to.
    void Add(int32_t index, bool call) {
        m_slots[m_pending] = {m_pendingHash, index, call};
        if (++m_count * 2 > m_slots.size())
            Grow();
    }

private:
    static constexpr int32_t kEmpty = -1;
    struct Slot {
        uint32_t hash;
        int32_t token;
        bool call;
    };

    static uint32_t Hash(const char *text, bool call) {
        uint32_t hash = call ? 0x9E3779B9u : 2166136261u;
        for (const char *c = text; *c != '\0'; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        return hash;
    }
    void Grow() {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0, kEmpty, false});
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
};

NameCache g_names;

} // namespace

void Code_Phase2_SetVariableFinder(VariableFinder finder) {
    g_findVariable = finder != nullptr ? finder : DefaultVariableFinder;
}

bool Code_Phase2_Resolve(const CompileUnit &code, const SourceTokenList &source, CodeTokenList *tokens) {
    Code_ErrorFlag = 0;
    g_names.Start();
    // Every token is written before it is read; a failure clears the records past it.
    tokens->count = source.count;
    tokens->tokens = static_cast<CodeToken *>(MemoryManager::Alloc(
        static_cast<size_t>(std::max(source.count, 0)) * sizeof(CodeToken), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < source.count; ++i) {
        const SourceToken &from = source.tokens[i];
        CodeToken *token = &tokens->tokens[i];
        *token = CodeToken{from.kind, 0, ScriptValue{}, from.position};
        switch (from.kind) {
        case Token_Identifier: {
            bool call = i + 1 < source.count && source.tokens[i + 1].kind == Token_OpenParen;
            if (int32_t first = g_names.Find(source, i, call); first >= 0) {
                const CodeToken &earlier = tokens->tokens[first];
                token->kind = earlier.kind;
                token->id = earlier.id;
                ScriptValue_Copy(&token->value, &earlier.value);
                break;
            }
            if (call)
                ResolveFunction(code, from, token);
            else
                ResolveIdentifier(from, token);
            if (Code_ErrorFlag == 0)
                g_names.Add(i, call);
            break;
        }
        case Token_Number:
            token->kind = Token_Constant;
            token->value.real = ReadNumber(from.text);
            break;
        case Token_String:
            ResolveString(from, token);
            break;
        default:
            break;
        }
        if (Code_ErrorFlag != 0) {
            std::memset(static_cast<void *>(token + 1), 0, size_t(source.count - i - 1) * sizeof(CodeToken));
            return false;
        }
    }
    return true;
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
