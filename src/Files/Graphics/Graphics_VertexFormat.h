// Script-defined vertex formats: begun, given elements one by one, and registered when ended,
// with a device declaration and an id (the table index with bit 24 set) that the batcher and the
// vertex builder take wherever they take a fixed layout.
#pragma once

#include "Files/Graphics/Graphics_Batcher.h"

#include <array>
#include <cstdint>

// Element types 1 to 6 (1 to 4 floats, a 32-bit ARGB colour, four unsigned bytes) and usages 1 to
// 14 (1 position, 2 colour, 3 normal, 4 texture coordinate, then the rarer device usages).
constexpr int32_t VertexType_Float1 = 1, VertexType_Float2 = 2, VertexType_Float3 = 3, VertexType_Float4 = 4,
                  VertexType_Colour = 5, VertexType_UByte4 = 6;
constexpr int32_t VertexUsage_Position = 1, VertexUsage_Colour = 2, VertexUsage_Normal = 3,
                  VertexUsage_TexCoord = 4, VertexUsage_Last = 14;
constexpr uint32_t VertexFormat_MaxElements = 32; // one usage bit each

uint32_t VertexType_Size(int32_t type); // 0 for a type outside 1 to 6

struct VertexFormatElement {
    uint32_t offset = 0;
    int32_t type = 0;
    int32_t usage = 0;
    uint32_t usageBit = 0;
};

struct VertexFormat {
    int32_t id = 0; // table index | VertexFormat_IdBit once registered
    int32_t elementCount = 0;
    std::array<VertexFormatElement, VertexFormat_MaxElements> elements{};
    HostVertexDecl declaration = HostVertexDecl::None;
    uint32_t usageMask = 0; // a vertex is complete when its written bits equal this
    uint32_t stride = 0;
};

VertexFormat *VertexFormat_Get(int32_t id); // null unless bit 24 is set and the index is in the table
int32_t VertexFormat_Count();
void VertexFormat_AddElement(VertexFormat &format, int32_t type, int32_t usage, uint32_t usageBit);
int32_t VertexFormat_Register(VertexFormat *format); // the table takes it; returns its id
// Builds the device declaration into format.declaration; without a device, or when the device
// refuses, the declaration stays null.
void VertexFormat_CreateDeclaration(VertexFormat &format);

// Installs Graphics_VertexFormatHooks (stride and declaration of an id) for the batcher.
void VertexFormat_Init();
// Releases every declaration and empties the table and the format under construction; called
// before the device goes.
void VertexFormat_Shutdown();

void VertexFormat_RegisterBuiltins(); // the eight vertex_format_* builtins, in their order
