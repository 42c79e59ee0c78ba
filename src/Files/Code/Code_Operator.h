// The operators of the tree path: on ScriptValues in place, for the tree interpreter and the
// compiler's constant folding.
#pragma once

#include <cstdint>

struct ScriptValue;

// Operator token kinds, as the tokenizer numbers them.
enum CodeOperatorToken : int32_t {
    CodeToken_Assign = 101, // "=" also compares inside expressions
    CodeToken_LogicalAnd = 201,
    CodeToken_LogicalOr = 202,
    CodeToken_LogicalNot = 203,
    CodeToken_Less = 204,
    CodeToken_LessEqual = 205,
    CodeToken_Equal = 206,
    CodeToken_NotEqual = 207,
    CodeToken_GreaterEqual = 208,
    CodeToken_Greater = 209,
    CodeToken_Plus = 210,
    CodeToken_Minus = 211,
    CodeToken_Times = 212,
    CodeToken_Divide = 213,
    CodeToken_Div = 214,
    CodeToken_Mod = 215,
    CodeToken_LogicalXor = 216,
    CodeToken_BitOr = 217,
    CodeToken_BitAnd = 218,
    CodeToken_BitXor = 219,
    CodeToken_BitNot = 220,
    CodeToken_ShiftLeft = 221,
    CodeToken_ShiftRight = 222,
};

// Where an operator's error is reported: the code object's kind and source text and the node's
// source position, as Error_Compile takes them.
struct CodeOperatorSite {
    int codeKind;
    const char *source;
    int position;
};

// Apply the operator to value in place; false (with the error reported) when it cannot.
bool Code_UnaryOp(const CodeOperatorSite &site, int32_t op, ScriptValue *value);
// left = left op right; right is left as it was. False (with the error reported) when it cannot.
bool Code_BinaryOp(const CodeOperatorSite &site, int32_t op, ScriptValue *left, const ScriptValue *right);
