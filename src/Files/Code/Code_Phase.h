// The script compiler's front end: text to tokens, tokens to resolved names, a parse tree, and
// the checked and folded tree that code generation and the tree interpreter take.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Node.h"
#include "Files/Code/Code_Operator.h"

#include <cstdint>

// What the phases need of the code object being compiled: its kind (1 program, else an
// expression, as Error_Compile takes it) and its source text (null: no text at all).
struct CompileUnit {
    int kind;
    const char *source;
};

// Token kinds. The tokenizer makes all but 5, 6 and 7, which name resolution gives. Operators
// keep the numbers the operator routines take.
enum TokenKind : int32_t {
    Token_End = -2,
    Token_Unknown = -1, // also a name resolution failed on
    Token_Identifier = 0,
    Token_Number = 1,
    Token_String = 2,
    Token_Constant = 5,
    Token_Function = 6,
    Token_Variable = 7,
    Token_Begin = 11,    // "begin", "{"
    Token_EndBlock = 12, // "end", "}"
    Token_If = 13,
    Token_Then = 14,
    Token_Else = 15,
    Token_While = 16,
    Token_Do = 17,
    Token_For = 18,
    Token_Until = 19,
    Token_Repeat = 20,
    Token_Exit = 21,
    Token_Break = 22,
    Token_Continue = 23,
    Token_With = 24,
    Token_Return = 25,
    Token_Switch = 26,
    Token_Case = 27,
    Token_Default = 28,
    Token_Var = 29,
    Token_GlobalVar = 30,
    Token_Assign = CodeToken_Assign, // "=", ":="; compares inside an expression
    Token_AddAssign = 102,
    Token_SubtractAssign = 103,
    Token_MultiplyAssign = 104,
    Token_DivideAssign = 105,
    Token_OpenParen = 106,
    Token_CloseParen = 107,
    Token_Semicolon = 108,
    Token_Comma = 109,
    Token_OpenBracket = 110,
    Token_CloseBracket = 111,
    Token_Dot = 112,
    Token_Colon = 113,
    Token_OrAssign = 114,
    Token_AndAssign = 115,
    Token_XorAssign = 116,
    Token_LogicalAnd = CodeToken_LogicalAnd, // "&&", "and"
    Token_LogicalOr = CodeToken_LogicalOr,   // "||", "or"
    Token_LogicalNot = CodeToken_LogicalNot, // "!", "not"
    Token_Less = CodeToken_Less,
    Token_LessEqual = CodeToken_LessEqual,
    Token_Equal = CodeToken_Equal,
    Token_NotEqual = CodeToken_NotEqual, // "!=", "<>"
    Token_GreaterEqual = CodeToken_GreaterEqual,
    Token_Greater = CodeToken_Greater,
    Token_Plus = CodeToken_Plus,
    Token_Minus = CodeToken_Minus,
    Token_Times = CodeToken_Times,
    Token_Divide = CodeToken_Divide,
    Token_Div = CodeToken_Div,
    Token_Mod = CodeToken_Mod,               // "%", "mod"
    Token_LogicalXor = CodeToken_LogicalXor, // "^^", "xor"
    Token_BitOr = CodeToken_BitOr,
    Token_BitAnd = CodeToken_BitAnd,
    Token_BitXor = CodeToken_BitXor,
    Token_BitNot = CodeToken_BitNot,
    Token_ShiftLeft = CodeToken_ShiftLeft,
    Token_ShiftRight = CodeToken_ShiftRight,
};

struct SourceToken {
    int32_t kind;
    int32_t position; // first character; for a string the first one inside the quotes
    char *text;       // in the list's text block, or null
};

// Ends with one Token_End token after a successful tokenize. Every token's text lives in one
// block of the list's, so that tokenizing allocates once for all texts rather than per token.
struct SourceTokenList {
    int32_t count = 0;
    int32_t capacity = 0;
    SourceToken *tokens = nullptr; // MemoryManager block
    char *texts = nullptr;         // MemoryManager block holding every token's text
};

struct CodeToken {
    int32_t kind;      // Token_Constant, Token_Function, Token_Variable, -1 failed, else the source kind
    int32_t id;        // function id or variable id, else 0
    ScriptValue value; // Token_Constant: the value (owned), else real 0
    int32_t position;
};

struct CodeTokenList {
    int32_t count = 0;
    CodeToken *tokens = nullptr; // MemoryManager block
};

// The compile driver's resolved tokens: written over the source tokens' own array, one record
// the size of a source token, with the values of constants beside them. The source list keeps
// the array and frees it; its tokens are gone once resolved this way.
struct CompactToken {
    int32_t kind;     // as CodeToken's
    int32_t id;       // as CodeToken's; for Token_Constant the index of its value
    int32_t position; // as CodeToken's
    int32_t unused;
};

struct CompactTokenList {
    int32_t count = 0;
    const CompactToken *tokens = nullptr; // in the source list's array
    int32_t valueCount = 0;
    int32_t valueCapacity = 0;
    ScriptValue *values = nullptr; // MemoryManager block; each value owned
};

// Code_Phase1.cpp: the tokenizer
bool Code_Phase1_Tokenize(const CompileUnit &code, SourceTokenList *tokens); // "Unexpected symbol."
void Code_Phase1_FreeTokens(SourceTokenList *tokens);

// Code_Phase2.cpp: name resolution
// Variable ids by name: the variable-name table installs Variable_FindByName here (a built-in
// variable's index, else the user id of the name, made when the name is new). Until then only
// built-in names resolve and any other name gets the id -1.
using VariableFinder = int (*)(const char *name);
void Code_Phase2_SetVariableFinder(VariableFinder finder); // null restores the default
bool Code_Phase2_Resolve(const CompileUnit &code, const SourceTokenList &source, CodeTokenList *tokens);
void Code_Phase2_Free(CodeTokenList *tokens);
// The same resolution, into compact records over the source tokens (see CompactToken).
bool Code_Phase2_ResolveInPlace(const CompileUnit &code, SourceTokenList *source, CompactTokenList *tokens);
void Code_Phase2_FreeCompact(CompactTokenList *tokens);

// Code_Phase3.cpp: the parser; the root is the code object's and is freed with CodeNode_Free
constexpr int32_t kParseNestingLimit = 1000; // deeper code is a compile error, not a stack overflow
bool Code_Phase3_ParseProgram(const CompileUnit &code, const CodeTokenList &tokens, CodeNode *root);
bool Code_Phase3_ParseExpression(const CompileUnit &code, const CodeTokenList &tokens, CodeNode *root);
bool Code_Phase3_ParseProgram(const CompileUnit &code, const CompactTokenList &tokens, CodeNode *root);
bool Code_Phase3_ParseExpression(const CompileUnit &code, const CompactTokenList &tokens, CodeNode *root);

// Code_Phase4.cpp: locals, constant targets, folding and constant case labels
bool Code_Phase4_Check(const CompileUnit &code, CodeNode *root);
void Code_Phase4_Finalise(); // the compiler's shutdown hook
