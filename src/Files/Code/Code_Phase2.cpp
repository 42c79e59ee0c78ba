// Name resolution: identifiers to functions, constants or variables; literals to values.
#include "Files/Base/String.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Platform/MemoryManager.h"

#include <cstring>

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

} // namespace

void Code_Phase2_SetVariableFinder(VariableFinder finder) {
    g_findVariable = finder != nullptr ? finder : DefaultVariableFinder;
}

bool Code_Phase2_Resolve(const CompileUnit &code, const SourceTokenList &source, CodeTokenList *tokens) {
    Code_ErrorFlag = 0;
    tokens->count = source.count;
    tokens->tokens =
        MemoryManager::AllocArray<CodeToken>(static_cast<size_t>(source.count), __FILE__, __LINE__);
    for (int32_t i = 0; i < source.count; ++i) {
        const SourceToken &from = source.tokens[i];
        CodeToken *token = &tokens->tokens[i];
        *token = CodeToken{from.kind, 0, ScriptValue{}, from.position};
        switch (from.kind) {
        case Token_Identifier:
            if (i + 1 < source.count && source.tokens[i + 1].kind == Token_OpenParen)
                ResolveFunction(code, from, token);
            else
                ResolveIdentifier(from, token);
            break;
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
        if (Code_ErrorFlag != 0)
            return false;
    }
    return true;
}

void Code_Phase2_Free(CodeTokenList *tokens) {
    for (int32_t i = 0; i < tokens->count; ++i)
        ScriptValue_Free(&tokens->tokens[i].value);
    MemoryManager::Free(tokens->tokens);
    *tokens = CodeTokenList{};
}
