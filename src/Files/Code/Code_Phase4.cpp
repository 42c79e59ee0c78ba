// Tree checks: var names made local, constant targets made compact, operators on constants
// folded and constant case labels marked.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_String.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The names declared with var so far. There are no scopes: a var anywhere makes the name local
// for every later use in the walk. Decided here: the list grows as needed rather than stopping
// at a fixed number of names.
std::vector<int32_t> g_locals;

void AddLocals(const CodeNode &declaration) {
    for (int32_t i = 0; i < declaration.childCount; ++i)
        g_locals.push_back(declaration.children[i].id);
}

bool IsLocal(int32_t id) {
    return std::find(g_locals.begin(), g_locals.end(), id) != g_locals.end();
}

bool IsConstant(const CodeNode &node) {
    return node.kind == Node_Constant;
}

bool IsReal(const CodeNode &node, double value) {
    return IsConstant(node) && ScriptValue_Kind(node.value) == kKindReal && node.value.real == value;
}

void FoldUnary(const CompileUnit &code, CodeNode *node) {
    const CodeNode &operand = node->children[0];
    ScriptValue value{};
    ScriptValue_Copy(&value, &operand.value);
    if (Code_UnaryOp(CodeOperatorSite{code.kind, code.source, operand.position}, node->id, &value))
        CodeNode_SetConstant(node, value);
    ScriptValue_Free(&value);
}

// Folding builds its text at compile time, even in code that never runs; a text longer than
// this is left to run time, which makes the same text when it gets there.
constexpr uint64_t kFoldedTextLimit = 64 * 1024;

bool LeftToRunTime(CodeNode *node) {
    CodeNode &left = node->children[0];
    const CodeNode &right = node->children[1];
    if (ScriptValue_Kind(right.value) != kKindString)
        return false;
    uint64_t length = std::strlen(ScriptValue_Chars(right.value));
    if (node->id == Token_Plus && ScriptValue_Kind(left.value) == kKindString)
        return std::strlen(ScriptValue_Chars(left.value)) + length > kFoldedTextLimit;
    if (node->id != Token_Times || ScriptValue_Kind(left.value) != kKindReal)
        return false;
    // An empty text, or one too long for any string, is folded (to its report).
    int64_t count = Real_RoundInt64(left.value.real);
    if (count <= 0 || length == 0 || uint64_t(count) > VM_MaxStringLength / length ||
        uint64_t(count) * length <= kFoldedTextLimit)
        return false;
    // The fold rounds the count where the run truncates it: hand the run the rounded count.
    left.value.real = static_cast<double>(count);
    return true;
}

void FoldBinary(const CompileUnit &code, CodeNode *node) {
    if (LeftToRunTime(node))
        return;
    const CodeNode &right = node->children[1];
    ScriptValue value{};
    ScriptValue_Copy(&value, &node->children[0].value);
    if (Code_BinaryOp(CodeOperatorSite{code.kind, code.source, right.position}, node->id, &value,
                      &right.value))
        CodeNode_SetConstant(node, value);
    ScriptValue_Free(&value);
}

void CheckVariable(const CompileUnit &code, CodeNode *node) {
    CodeNode &target = node->children[0];
    if (IsReal(target, kNodeTargetDefault) && IsLocal(node->id))
        target.value.real = kNodeTargetLocal;
    if (!IsConstant(target) || node->childCount != 1)
        return;
    if (ScriptValue_Kind(target.value) == kKindString) {
        Error_Compile(code.kind, code.source, target.position, "Left hand side must be a real value.");
        return;
    }
    node->kind = Node_TargetVariable;
    node->target = Real_RoundInt32(target.value.real);
}

// Post-order: the children first, so folding works from the leaves up.
void CheckNode(const CompileUnit &code, CodeNode *node) {
    for (int32_t i = 0; i < node->childCount; ++i) {
        CheckNode(code, &node->children[i]);
        if (Code_ErrorFlag != 0)
            return;
    }
    switch (node->kind) {
    case Node_Var:
        AddLocals(*node);
        break;
    case Node_Variable:
        if (node->childCount > 0)
            CheckVariable(code, node);
        break;
    case Node_Unary:
        if (node->childCount == 1 && IsConstant(node->children[0]))
            FoldUnary(code, node);
        break;
    case Node_Binary:
        if (node->childCount == 2 && IsConstant(node->children[0]) && IsConstant(node->children[1]))
            FoldBinary(code, node);
        break;
    case Node_Case:
        if (node->childCount == 1 && IsConstant(node->children[0]))
            node->kind = Node_ConstantCase;
        break;
    default:
        break;
    }
}

} // namespace

bool Code_Phase4_Check(const CompileUnit &code, CodeNode *root) {
    g_locals.clear();
    Code_ErrorFlag = 0;
    CheckNode(code, root);
    return Code_ErrorFlag == 0;
}

void Code_Phase4_Finalise() {}
