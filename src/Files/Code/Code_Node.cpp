// Parse-tree nodes: children arrays from the tree's arena, values released with it.
#include "Files/Code/Code_Node.h"

#include "Platform/BlockPool.h"
#include "Platform/MemoryFaultIn.h"

#include <algorithm>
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
        size_t prefaulted; // nodes whose pages were asked for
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
            // A small chunk's few pages are left to fault as they are met.
            chunk->prefaulted = capacity * sizeof(CodeNode) < 2 * kCodePrefaultWindow ? capacity : 0;
            chunks = chunk;
        }
        CodeNode *nodes = chunk->Nodes() + chunk->used;
        chunk->used += count;
        if (chunk->used > chunk->prefaulted) {
            size_t end = std::min(chunk->capacity, chunk->used + kCodePrefaultWindow / sizeof(CodeNode));
            Memory_FaultInPages(chunk->Nodes() + chunk->prefaulted,
                                (end - chunk->prefaulted) * sizeof(CodeNode));
            chunk->prefaulted = end;
        }
        for (size_t i = 0; i < count; ++i)
            nodes[i].value.kind = kKindReal;
        return nodes;
    }
};

namespace {

// Moves the children into an array of the given room, leaving reals in the old copies so that
// they do not release the values a second time.
void Regrow(CodeArena &arena, CodeNode *node, int32_t room) {
    CodeNode *grown = arena.Take(size_t(room));
    if (int32_t count = node->childCount; count > 0) {
        std::memcpy(static_cast<void *>(grown), node->children, size_t(count) * sizeof(CodeNode));
        for (int32_t i = 0; i < count; ++i)
            node->children[i].value.kind = kKindReal;
    }
    node->children = grown;
    node->childRoom = room;
}

void ReleaseChildren(CodeNode *node) {
    if (node->arena != nullptr)
        CodeNode_FreeArena(node->arena);
    node->arena = nullptr;
    node->children = nullptr;
    node->childCount = 0;
    node->childRoom = 0;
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
    // Unreserved arrays double from 2, so that a long list grows in linear time.
    if (count == node->childRoom)
        Regrow(arena, node, count < 2 ? 2 : 2 * count);
    CodeNode *child = new (&node->children[count]) CodeNode{};
    node->childCount = count + 1;
    child->kind = Node_Empty;
    child->position = position;
    return child;
}

void CodeNode_ReserveChildren(CodeArena &arena, CodeNode *node, int32_t room) {
    if (node->childCount == 0 && room > node->childRoom)
        Regrow(arena, node, room);
}

void CodeNode_AppendChildren(CodeArena &arena, CodeNode *node, const CodeNode *nodes, int32_t count) {
    if (count <= 0)
        return;
    if (node->childRoom - node->childCount < count)
        Regrow(arena, node, node->childCount + count);
    std::memcpy(static_cast<void *>(node->children + node->childCount), nodes,
                size_t(count) * sizeof(CodeNode));
    node->childCount += count;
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
