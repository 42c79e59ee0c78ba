// The parse tree of a code object: what the parser builds, the tree checks rewrite and the code
// generator and the tree interpreter walk.
#pragma once

#include "Files/Code/Code_Main.h"

#include <cstddef>
#include <cstdint>

// Node kinds. Children, in order, are given beside each kind.
enum CodeNodeKind : int32_t {
    Node_EmptyProgram = -2,  // none
    Node_Empty = -1,         // none: the empty statement
    Node_Constant = 5,       // none: value holds it
    Node_Call = 6,           // the arguments; id is the function id
    Node_Variable = 7,       // target, then 0 to 2 indices; id is the variable id
    Node_TargetVariable = 8, // target (a constant); no index; target field holds it rounded
    Node_If = 13,            // condition, then-statement, optional else-statement
    Node_While = 16,         // condition, body
    Node_DoUntil = 17,       // body, condition
    Node_For = 18,           // initial statement, condition, step statement, body
    Node_Repeat = 20,        // count, body
    Node_Exit = 21,          // none
    Node_Break = 22,         // none
    Node_Continue = 23,      // none
    Node_With = 24,          // target, body
    Node_Return = 25,        // value
    Node_Switch = 26,        // value, then the body's statements with the case and default labels
    Node_Case = 27,          // value
    Node_Default = 28,       // none
    Node_Var = 29,           // one constant node per name, its id the variable id
    Node_GlobalVar = 30,     // as Node_Var
    Node_ConstantCase = 31,  // value, a constant
    Node_Assignment = 101,   // target variable, value; id is the assignment token kind
    Node_List = 1000,        // the statements
    Node_Unary = 1010,       // operand; id is the operator token kind (203, 210, 211, 220)
    Node_Binary = 1011,      // left, right; id is the operator token kind
};

// Target of a variable written without one: the running instance, or the global store for a
// name declared with globalvar. The tree checks turn it into kNodeTargetLocal for var names.
constexpr int32_t kNodeTargetDefault = -6;
constexpr int32_t kNodeTargetLocal = -7;

struct CodeArena;

// Zero-initialised, a node is an empty program at position 0 with no children.
struct CodeNode {
    int32_t kind = Node_EmptyProgram;
    int32_t id = 0;     // operator token kind, function id or variable id (see CodeNodeKind)
    int32_t target = 0; // Node_TargetVariable only
    int32_t childCount = 0;
    int32_t position = 0;         // index into the source text, for messages
    int32_t childRoom = 0;        // nodes the children array holds
    ScriptValue value;            // Node_Constant, Node_ConstantCase's child and the names of Node_Var: owned
    CodeNode *children = nullptr; // childCount nodes in the tree's arena
    // On a parsed tree's root: the arena that holds every children array below it, with their
    // values, all freed with the root. Null on every other node.
    CodeArena *arena = nullptr;
};

// Releases the node's children and value; with an arena (a root), the arena and all in it.
void CodeNode_Init(CodeNode *node, int32_t position); // children released; kind -1 at position
void CodeNode_Free(CodeNode *node, bool deleteNode);  // subtree and value; node itself with the flag
CodeArena *CodeNode_NewArena();                       // for the parser, handed to the root after
void CodeNode_FreeArena(CodeArena *arena);            // every value in it released
// A new kind -1 child, last, its array in the arena.
CodeNode *CodeNode_AddChild(CodeArena &arena, CodeNode *node, int32_t position);
// Room for exactly this many children on a node that has none yet, for a parser that knows
// how many come; more still fit, by growing.
void CodeNode_ReserveChildren(CodeArena &arena, CodeNode *node, int32_t room);
// Appends nodes made outside the tree, moved in as they are: the caller drops its copies
// without releasing them.
void CodeNode_AppendChildren(CodeArena &arena, CodeNode *node, const CodeNode *nodes, int32_t count);
// Becomes a childless copy. Children dropped from a node stay in the arena, their values with
// them, until the whole tree goes.
void CodeNode_SetConstant(CodeNode *node, const ScriptValue &value);

// The compiler's long arrays ask for their pages this far ahead of what they fill
// (Memory_FaultInPages). Decided here: 64 KB, sixteen pages per call, and at most that much
// asked for and left unused.
constexpr size_t kCodePrefaultWindow = size_t(64) << 10;
