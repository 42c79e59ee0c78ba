// Small facts about formats and primitives shared by the device and its recording double.
#include "Host/Host_Device.h"

// Pure lookups from the device's enums and flags to numbers: the program input location of a
// declared vertex usage, bytes per pixel, bytes per vertex of a flexible format, and vertices per
// draw, with -1 or 0 for anything unmapped.
int VertexInput_Location(DeclUsage usage, uint32_t usageIndex) {
    switch (usage) {
    case DeclUsage::Position:
    case DeclUsage::PositionT:
        return usageIndex == 0 ? 0 : -1;
    case DeclUsage::Color:
        return usageIndex == 0 ? 1 : usageIndex == 1 ? 11 : -1;
    case DeclUsage::Normal:
        return usageIndex == 0 ? 2 : -1;
    case DeclUsage::TexCoord:
        return usageIndex < 8 ? 3 + static_cast<int>(usageIndex) : -1;
    case DeclUsage::BlendWeight:
        return usageIndex == 0 ? 12 : -1;
    case DeclUsage::Tangent:
        return usageIndex == 0 ? 13 : -1;
    case DeclUsage::Binormal:
        return usageIndex == 0 ? 14 : -1;
    case DeclUsage::Fog:
    case DeclUsage::Depth:
    case DeclUsage::TessFactor:
    case DeclUsage::Sample:
        return usageIndex == 0 ? 15 : -1;
    }
    return -1;
}

// Depth formats D24S8 and D16, Unknown, and any passed-through texture format number give 0.
uint32_t PixelFormat_Bytes(PixelFormat format) {
    switch (format) {
    case PixelFormat::A8R8G8B8:
        return 4;
    case PixelFormat::A4R4G4B4:
        return 2;
    default:
        return 0;
    }
}

uint32_t VertexFVF_Stride(uint32_t fvf) {
    // Each set bit adds its fixed size, in no order; for example Xyz | Diffuse | Tex1 gives 12 + 4
    // + 8 = 24 bytes.
    uint32_t size = 0;
    if (fvf & VertexFVF::Xyz)
        size += 12;
    if (fvf & VertexFVF::XyzRhw)
        size += 16;
    if (fvf & VertexFVF::Normal)
        size += 12;
    if (fvf & VertexFVF::Diffuse)
        size += 4;
    if (fvf & VertexFVF::Tex1)
        size += 8;
    return size;
}

uint32_t PrimitiveType_VertexCount(PrimitiveType type, uint32_t primitiveCount) {
    // Checked first so that strips and fans report no vertices instead of 1 or 2 for an empty
    // draw.
    if (primitiveCount == 0)
        return 0;
    switch (type) {
    case PrimitiveType::PointList:
        return primitiveCount;
    case PrimitiveType::LineList:
        return primitiveCount * 2;
    case PrimitiveType::LineStrip:
        return primitiveCount + 1;
    case PrimitiveType::TriangleList:
        return primitiveCount * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
        // Each primitive after the first adds one vertex: 3 triangles in a strip take 5.
        return primitiveCount + 2;
    }
    // Numbers outside the enum fall through to 0.
    return 0;
}
