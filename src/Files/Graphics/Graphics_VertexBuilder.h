// Scripts' own vertex buffers: begun on a vertex format, filled element by element by the
// checked writers, ended, then submitted through the batcher or frozen into a static buffer.
#pragma once

#include "Files/Graphics/Graphics_VertexFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

struct VertexBufferObject {
    std::vector<uint8_t> data;   // its size is the capacity; emptied once frozen
    uint32_t writeOffset = 0;    // start of the vertex being written
    uint32_t writtenMask = 0;    // usage bits of the current vertex already written
    int32_t elementsWritten = 0; // of the current vertex (unchecked writers)
    int32_t elementCount = 0;    // of the bound format (unchecked writers)
    int32_t vertexCount = 0;     // completed vertices
    bool frozen = false;
    VertexFormat *writingFormat = nullptr;  // bound by vertex_begin, null outside begin/end
    VertexFormat *finishedFormat = nullptr; // the format of the finished contents
    std::unique_ptr<VertexBufferRecord> staticBuffer;
};

// Byte capacities: vertex_create_buffer's, and the least vertex_create_buffer_ext gives.
constexpr uint32_t VertexBuffer_DefaultBytes = 32768, VertexBuffer_MinimumBytes = 256;

int32_t VertexBuffer_Create(uint32_t bytes); // the lowest empty slot; the table doubles when full
VertexBufferObject *VertexBuffer_Get(int32_t index);
bool VertexBuffer_Delete(int32_t index);
// Where the element of that usage and type goes in the current vertex, or null after reporting
// why (no such element, or all such elements already written).
uint8_t *VertexBuffer_WriteElement(VertexBufferObject &buffer, int32_t usage, int32_t type);
uint8_t *VertexBuffer_WriteElementOfType(VertexBufferObject &buffer, int32_t type);
void VertexBuffer_Freeze(VertexBufferObject &buffer);
void VertexBuffer_Submit(VertexBufferObject &buffer, uint32_t primitiveType, int32_t texture);

// The native texture of a script texture argument: a texture-table index or a texture page
// entry. Installed by the texture table; while unset every texture draws as none.
extern const NativeTexture *(*Vertex_TextureLookup)(int32_t texture);

void Vertex_Shutdown();         // frees every buffer (before the device goes)
void Vertex_RegisterBuiltins(); // the checked set, in registration order
// Flag 0 rebinds the element writers to the unchecked set (release mode: elements appended in
// format order, no checks), any other value to the checked set. The script switch
// vtl_release_mode passes 0 for an argument above 0.5, else 1.
void Vertex_BindFastBuiltins(int flag);
