// Parse-tree nodes: children arrays from the tree's arena, values released with it.
#include "Files/Code/Code_Node.h"

#include "Platform/BlockPool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

// Chunks of nodes, handed out front to back. Every node handed out holds a real until it is
// made, and a node that leaves the tree leaves a real (moved nodes are reset, outgrown arrays
// marked), so a walk over the handed-out nodes of every chunk releases each owned value once,
// without following the tree.
struct CodeArena {
    struct Chunk {
        Chunk *next;
        size_t used; // nodes handed out
        size_t capacity;
        CodeNode *Nodes() { return reinterpret_cast<CodeNode *>(this + 1); }
    };
    static_assert(sizeof(Chunk) % alignof(CodeNode) == 0);

    // With its header just under 4 MB: two huge pages.
    static constexpr size_t kLargestChunk = (size_t(4) << 20) / sizeof(CodeNode) - 1;

    Chunk *chunks = nullptr;
    size_t nextCapacity = 32; // most code is a few lines: the first chunk is 2 KB

    CodeNode *Take(size_t count) {
        Chunk *chunk = chunks;
        if (chunk == nullptr || chunk->capacity - chunk->used < count) {
            size_t capacity = std::max(nextCapacity, count);
            nextCapacity = std::min<size_t>(capacity * 2, kLargestChunk);
            // A long script's chunks are megabytes: mapped as huge pages where the system allows.
            chunk =
                static_cast<Chunk *>(LargeBlock_Alloc(sizeof(Chunk) + capacity * sizeof(CodeNode), false));
            chunk->next = chunks;
            chunk->used = 0;
            chunk->capacity = capacity;
            chunks = chunk;
        }
        CodeNode *nodes = chunk->Nodes() + chunk->used;
        chunk->used += count;
        for (size_t i = 0; i < count; ++i)
            nodes[i].value.kind = kKindReal;
        return nodes;
    }
};

namespace {

// The room of a children array of this many: powers of two from 2, so that a long statement
// list grows in linear time and the count alone tells when the array is full.
size_t Room(int32_t count) {
    return count <= 0 ? 0 : std::max<size_t>(2, std::bit_ceil(static_cast<size_t>(count)));
}

void ReleaseChildren(CodeNode *node) {
    if (node->arena != nullptr)
        CodeNode_FreeArena(node->arena);
    node->arena = nullptr;
    node->children = nullptr;
    node->childCount = 0;
}

} // namespace

CodeArena *CodeNode_NewArena() {
    return new CodeArena();
}

void CodeNode_FreeArena(CodeArena *arena) {
    if (arena == nullptr)
        return;
    for (CodeArena::Chunk *chunk = arena->chunks; chunk != nullptr;) {
        CodeArena::Chunk *next = chunk->next;
        CodeNode *nodes = chunk->Nodes();
        for (size_t i = 0; i < chunk->used; ++i)
            if (ScriptValue_Kind(nodes[i].value) != kKindReal)
                ScriptValue_Release(nodes[i].value);
        LargeBlock_Free(chunk, sizeof(CodeArena::Chunk) + chunk->capacity * sizeof(CodeNode));
        chunk = next;
    }
    delete arena;
}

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

CodeNode *CodeNode_AddChild(CodeArena &arena, CodeNode *node, int32_t position) {
    int32_t count = node->childCount;
    if (count == 0 || (count >= 2 && (count & (count - 1)) == 0)) { // full: see Room
        CodeNode *grown = arena.Take(Room(count + 1));
        if (count > 0) {
            std::memcpy(static_cast<void *>(grown), node->children, size_t(count) * sizeof(CodeNode));
            // The old copies must not release the values a second time.
            for (int32_t i = 0; i < count; ++i)
                node->children[i].value.kind = kKindReal;
        }
        node->children = grown;
    }
    CodeNode *child = new (&node->children[count]) CodeNode{};
    node->childCount = count + 1;
    child->kind = Node_Empty;
    child->position = position;
    return child;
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
