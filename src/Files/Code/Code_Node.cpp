// Parse-tree nodes: making, copying and releasing subtrees.
#include "Files/Code/Code_Node.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Releases every value below the node and then every children array, with a work list rather
// than recursion so that no tree can exhaust the stack.
void ReleaseChildren(CodeNode *node) {
    std::vector<CodeNode *> arrays;
    if (node->children != nullptr)
        arrays.push_back(node->children);
    std::vector<int32_t> counts{node->childCount};
    for (size_t next = 0; next < arrays.size(); ++next) {
        CodeNode *array = arrays[next];
        for (int32_t i = 0; i < counts[next]; ++i) {
            CodeNode &child = array[i];
            ScriptValue_Release(child.value);
            if (child.children != nullptr) {
                arrays.push_back(child.children);
                counts.push_back(child.childCount);
            }
        }
    }
    for (CodeNode *array : arrays)
        MemoryManager::Free(array);
    node->children = nullptr;
    node->childCount = 0;
}

} // namespace

void CodeNode_Init(CodeNode *node, int32_t position) {
    ReleaseChildren(node);
    node->kind = Node_Empty;
    node->position = position;
}

void CodeNode_Free(CodeNode *node, bool deleteNode) {
    if (node == nullptr)
        return;
    ReleaseChildren(node);
    ScriptValue_Release(node->value);
    if (deleteNode)
        delete node;
}

void CodeNode_Copy(CodeNode *dest, const CodeNode *source) {
    dest->kind = source->kind;
    dest->id = source->id;
    dest->target = source->target;
    dest->position = source->position;
    dest->value = ScriptValue{};
    ScriptValue_Copy(&dest->value, &source->value);
    dest->childCount = 0;
    dest->children = nullptr;
    if (source->childCount <= 0)
        return;
    dest->children =
        MemoryManager::AllocArray<CodeNode>(static_cast<size_t>(source->childCount), __FILE__, __LINE__);
    dest->childCount = source->childCount;
    for (int32_t i = 0; i < source->childCount; ++i)
        CodeNode_Copy(new (&dest->children[i]) CodeNode{}, &source->children[i]);
}

CodeNode *CodeNode_AddChild(CodeNode *node, int32_t position) {
    size_t count = static_cast<size_t>(node->childCount) + 1;
    // The block's size is the capacity; doubling keeps a long statement list linear to build.
    if (count * sizeof(CodeNode) > MemoryManager::GetSize(node->children))
        node->children = static_cast<CodeNode *>(
            MEM_REALLOC(node->children, std::max<size_t>(count * 2, 2) * sizeof(CodeNode)));
    CodeNode *child = new (&node->children[node->childCount]) CodeNode{};
    node->childCount = static_cast<int32_t>(count);
    child->kind = Node_Empty;
    child->position = position;
    return child;
}

void CodeNode_DropChildren(CodeNode *node) {
    ReleaseChildren(node);
}

void CodeNode_SetConstant(CodeNode *node, const ScriptValue &value) {
    // The value may live in one of the children, so it is copied before they go.
    ScriptValue copy{};
    ScriptValue_Copy(&copy, &value);
    ReleaseChildren(node);
    ScriptValue_Release(node->value);
    node->value = copy;
    node->kind = Node_Constant;
}
