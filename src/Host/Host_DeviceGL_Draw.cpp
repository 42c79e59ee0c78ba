// The OpenGL device's drawing: clearing, pointing vertex inputs at buffers, and draw calls.
#include "Host/Host_DeviceGL_Internal.h"

#include <algorithm>
#include <iterator>

namespace HostGL {

GLenum PrimitiveGL(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::PointList:
        return GL_POINTS;
    case PrimitiveType::LineList:
        return GL_LINES;
    case PrimitiveType::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
        return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
        return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

DeviceResult CGLDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    if ((flags & 7) == 0)
        return DeviceResult::Ok;
    ApplyState();
    // The platform clears the viewport, whatever the write masks say.
    m_gl.Enable(GL_SCISSOR_TEST);
    m_gl.Scissor(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
                 static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
    GLbitfield mask = 0;
    if (flags & ClearFlags::Target) {
        ColourValue c = Argb(argb);
        m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_gl.ClearColor(c.r, c.g, c.b, c.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    SurfaceObject *depth = m_depth ? m_surfaces.Find(m_depth) : nullptr;
    if ((flags & ClearFlags::ZBuffer) && depth) {
        m_gl.DepthMask(GL_TRUE);
        m_gl.ClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & ClearFlags::Stencil) && depth && depth->format == PixelFormat::D24S8) {
        m_gl.StencilMask(0xFF);
        m_gl.ClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        m_gl.Clear(mask);
    m_gl.Disable(GL_SCISSOR_TEST);
    m_dirty |= Dirty::Blend | Dirty::Depth | Dirty::Stencil;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetStreamSource(uint32_t stream, HostVertexBuffer buffer, uint32_t offset,
                                        uint32_t stride) {
    uint32_t id = static_cast<uint32_t>(buffer);
    BufferObject *object = id ? m_buffers.Find(id) : nullptr;
    if (stream != 0 || (id && !object))
        return DeviceResult::InvalidCall;
    if (object)
        object->refs++;
    uint32_t old = m_streamBuffer;
    m_streamBuffer = id;
    m_streamOffset = offset;
    m_streamStride = stride;
    Release(static_cast<HostVertexBuffer>(old));
    return DeviceResult::Ok;
}

// Points GL's vertex inputs at the buffer; false when the layout gives no position.
bool CGLDevice::SetupAttributes(uint32_t fvf, const DeclObject *decl, GLuint buffer, size_t baseOffset,
                                uint32_t stride) {
    std::array<AttributeFormat, MaxAttributes> inputs{};
    bool pretransformed = false;
    if (decl) {
        for (const VertexElement &e : decl->elements) {
            int location = VertexInput_Location(e.usage, e.usageIndex);
            if (location < 0 || inputs[static_cast<size_t>(location)].enabled)
                continue;
            AttributeFormat &input = inputs[static_cast<size_t>(location)];
            input.enabled = true;
            input.offset = e.offset;
            switch (e.type) {
            case DeclType::Color:
                input.size = GL_BGRA;
                input.type = GL_UNSIGNED_BYTE;
                input.normalised = GL_TRUE;
                break;
            case DeclType::UByte4:
                input.size = 4;
                input.type = GL_UNSIGNED_BYTE;
                break;
            default:
                input.size = static_cast<GLint>(e.type) + 1;
                input.type = GL_FLOAT;
                break;
            }
            if (e.usage == DeclUsage::PositionT)
                pretransformed = true;
        }
    } else {
        uint32_t offset = 0;
        if (fvf & VertexFVF::Xyz) {
            inputs[0] = {true, 3, GL_FLOAT, GL_FALSE, offset};
            offset += 12;
        } else if (fvf & VertexFVF::XyzRhw) {
            inputs[0] = {true, 4, GL_FLOAT, GL_FALSE, offset};
            offset += 16;
            pretransformed = true;
        }
        if (fvf & VertexFVF::Normal) {
            inputs[2] = {true, 3, GL_FLOAT, GL_FALSE, offset};
            offset += 12;
        }
        if (fvf & VertexFVF::Diffuse) {
            inputs[1] = {true, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset};
            offset += 4;
        }
        if (fvf & VertexFVF::Tex1)
            inputs[3] = {true, 2, GL_FLOAT, GL_FALSE, offset};
    }
    if (!inputs[0].enabled)
        return false;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    uint32_t enabled = 0;
    for (uint32_t i = 0; i < MaxAttributes; i++) {
        const AttributeFormat &input = inputs[i];
        if (input.enabled) {
            enabled |= 1u << i;
            m_gl.VertexAttribPointer(i, input.size, input.type, input.normalised,
                                     static_cast<GLsizei>(stride),
                                     reinterpret_cast<const void *>(baseOffset + input.offset));
        }
    }
    for (uint32_t i = 0; i < MaxAttributes; i++) {
        uint32_t bit = 1u << i;
        if ((enabled & bit) && !(m_enabledAttributes & bit))
            m_gl.EnableVertexAttribArray(i);
        if (!(enabled & bit) && (m_enabledAttributes & bit)) {
            m_gl.DisableVertexAttribArray(i);
            // Missing inputs read as the platform's defaults: opaque white, no normal.
            if (i == 1 || i == 11)
                m_gl.VertexAttrib4f(i, 1, 1, 1, 1);
            else
                m_gl.VertexAttrib4f(i, 0, 0, 0, 1);
        }
    }
    if (m_enabledAttributes == 0 && !(enabled & 2))
        m_gl.VertexAttrib4f(1, 1, 1, 1, 1);
    m_enabledAttributes = enabled;
    bool vertexColour = inputs[1].enabled;
    if (vertexColour != m_vertexColour || pretransformed != m_pretransformed) {
        m_vertexColour = vertexColour;
        m_pretransformed = pretransformed;
        m_dirty |= Dirty::FixedMisc | Dirty::FixedFog;
    }
    return true;
}

DeviceResult CGLDevice::DrawArrays(PrimitiveType type, uint32_t primitiveCount) {
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    if (!m_targets[0])
        return DeviceResult::InvalidCall;
    ApplyState();
    m_gl.DrawArrays(PrimitiveGL(type), 0, static_cast<GLsizei>(count));
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    BufferObject *buffer = m_streamBuffer ? m_buffers.Find(m_streamBuffer) : nullptr;
    if (count == 0 || !buffer || buffer->locked || m_streamStride == 0)
        return DeviceResult::InvalidCall;
    size_t base = m_streamOffset + static_cast<size_t>(startVertex) * m_streamStride;
    if (base + static_cast<size_t>(count) * m_streamStride > buffer->bytes)
        return DeviceResult::InvalidCall;
    DeclObject *decl = m_useDecl ? m_decls.Find(m_decl) : nullptr;
    if (!SetupAttributes(m_useDecl ? 0 : m_fvf, decl, buffer->name, base, m_streamStride))
        return DeviceResult::InvalidCall;
    return DrawArrays(type, primitiveCount);
}

DeviceResult CGLDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                        uint32_t stride) {
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    if (count == 0 || !vertices || stride == 0)
        return DeviceResult::InvalidCall;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_upBuffer);
    m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, vertices, GL_STREAM_DRAW);
    DeclObject *decl = m_useDecl ? m_decls.Find(m_decl) : nullptr;
    if (!SetupAttributes(m_useDecl ? 0 : m_fvf, decl, m_upBuffer, 0, stride))
        return DeviceResult::InvalidCall;
    // The platform forgets the stream source after a draw from user memory.
    SetStreamSource(0, HostVertexBuffer::None, 0, 0);
    return DrawArrays(type, primitiveCount);
}

} // namespace HostGL
