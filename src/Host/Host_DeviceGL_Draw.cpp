// The OpenGL device's drawing: clearing, pointing vertex inputs at buffers, and draw calls.
#include "Host/Host_DeviceGL_Internal.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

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
    if (DeferClear(flags, z, stencil))
        flags &= ~(ClearFlags::ZBuffer | ClearFlags::Stencil);
    else if (flags & (ClearFlags::ZBuffer | ClearFlags::Stencil))
        MakeDepthStorage();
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

// Makes the vertex-array object of a layout on a buffer; false when the layout gives no position.
bool CGLDevice::MakeLayout(const DeclObject *decl, uint32_t fvf, GLuint buffer, uint32_t baseOffset,
                           uint32_t stride, VertexLayout &layout) {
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
    m_gl.GenVertexArrays(1, &layout.vao);
    m_gl.BindVertexArray(layout.vao);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    for (uint32_t i = 0; i < MaxAttributes; i++) {
        const AttributeFormat &input = inputs[i];
        if (!input.enabled)
            continue; // reads the generic value set at creation: opaque white colour, no normal
        m_gl.VertexAttribPointer(
            i, input.size, input.type, input.normalised, static_cast<GLsizei>(stride),
            reinterpret_cast<const void *>(static_cast<size_t>(baseOffset) + input.offset));
        m_gl.EnableVertexAttribArray(i);
    }
    layout.vertexColour = inputs[1].enabled;
    layout.pretransformed = pretransformed;
    return true;
}

// Binds the current declaration or flexible format on the buffer; false without a position.
bool CGLDevice::BindLayout(GLuint buffer, uint32_t baseOffset, uint32_t stride) {
    uint32_t layoutKey = m_useDecl ? m_decl : (m_fvf | 0x80000000u);
    VertexLayoutKey key{layoutKey, buffer, stride, baseOffset};
    if (m_boundVao && key == m_boundLayout)
        return true;
    auto found = m_layouts.find(key);
    if (found == m_layouts.end()) {
        VertexLayout layout;
        DeclObject *decl = m_useDecl ? m_decls.Find(m_decl) : nullptr;
        if (!MakeLayout(decl, m_useDecl ? 0 : m_fvf, buffer, baseOffset, stride, layout)) {
            m_gl.BindVertexArray(m_boundVao);
            return false;
        }
        found = m_layouts.emplace(key, layout).first;
    } else {
        m_gl.BindVertexArray(found->second.vao);
    }
    m_boundLayout = key;
    m_boundVao = found->second.vao;
    if (found->second.vertexColour != m_vertexColour || found->second.pretransformed != m_pretransformed) {
        m_vertexColour = found->second.vertexColour;
        m_pretransformed = found->second.pretransformed;
        m_dirty |= Dirty::FixedMisc | Dirty::FixedFog;
    }
    return true;
}

// Drops the vertex-array objects of a declaration (layout key) or of a buffer (GL name) that
// goes away; GL may hand the buffer's name out again.
void CGLDevice::ForgetLayouts(uint32_t layoutKey, GLuint buffer) {
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        if ((layoutKey && it->first.layout == layoutKey) || (buffer && it->first.buffer == buffer)) {
            if (m_boundVao == it->second.vao) {
                m_gl.BindVertexArray(0);
                m_boundVao = 0;
            }
            m_gl.DeleteVertexArrays(1, &it->second.vao);
            it = m_layouts.erase(it);
        } else {
            ++it;
        }
    }
}

DeviceResult CGLDevice::DrawArrays(PrimitiveType type, uint32_t firstVertex, uint32_t primitiveCount) {
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    if (!m_targets[0])
        return DeviceResult::InvalidCall;
    ApplyState();
    // Mesa's software renderer clips a draw that has one vertex off screen through a path whose
    // cost grows with the square of the draw's size, so long lists (a sprite batch) go in short
    // runs of whole primitives. Script programs get one draw: gl_PrimitiveID counts per draw.
    constexpr uint32_t kRun = 768; // whole points, lines, triangles and quads
    bool splittable = type == PrimitiveType::TriangleList || type == PrimitiveType::LineList ||
                      type == PrimitiveType::PointList;
    if (splittable && m_program == 0 && count > kRun) {
        for (uint32_t done = 0; done < count; done += kRun)
            m_gl.DrawArrays(PrimitiveGL(type), static_cast<GLint>(firstVertex + done),
                            static_cast<GLsizei>(std::min(kRun, count - done)));
        return DeviceResult::Ok;
    }
    m_gl.DrawArrays(PrimitiveGL(type), static_cast<GLint>(firstVertex), static_cast<GLsizei>(count));
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    bool white = std::exchange(m_whiteVertices, false); // the hint is for this draw only
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    BufferObject *buffer = m_streamBuffer ? m_buffers.Find(m_streamBuffer) : nullptr;
    if (count == 0 || !buffer || buffer->locked || m_streamStride == 0)
        return DeviceResult::InvalidCall;
    size_t base = m_streamOffset + static_cast<size_t>(startVertex) * m_streamStride;
    if (base + static_cast<size_t>(count) * m_streamStride > buffer->bytes)
        return DeviceResult::InvalidCall;
    // The layout is set at the stream offset; the start vertex goes to the draw.
    if (!BindLayout(buffer->name, m_streamOffset, m_streamStride))
        return DeviceResult::InvalidCall;
    m_whiteVertices = white;
    DeviceResult result = DrawArrays(type, startVertex, primitiveCount);
    m_whiteVertices = false;
    return result;
}

// Whether a draw with the current states writes every pixel it covers from its own inputs alone:
// one single-sampled target, no program, and nothing that keeps or mixes in what the target
// holds or drops a pixel (blending, tests, write masks, culling, wireframe). Fog and lighting
// change the colour written, not whether it is written.
bool CGLDevice::StatesOverwrite(const SurfaceObject &target) const {
    if (m_program != 0 || m_targets[1] || m_targets[2] || m_targets[3] || target.samples != 0)
        return false;
    if (target.kind == SurfaceObject::Kind::TextureLevel && target.texture == m_stageTextures[0])
        return false; // drawing a texture into itself
    auto is = [&](RenderState state, auto value) { return Rs(state) == static_cast<uint32_t>(value); };
    return is(RenderState::AlphaBlendEnable, 0) && is(RenderState::StencilEnable, 0) &&
           is(RenderState::ZEnable, 0) && (Rs(RenderState::ColorWriteEnable) & 15) == 15 &&
           is(RenderState::FillMode, FillMode::Solid) && is(RenderState::CullMode, CullMode::None) &&
           (is(RenderState::AlphaTestEnable, 0) || is(RenderState::AlphaFunc, CompareFunc::Always));
}

// The target-pixel positions of a four-vertex strip of the position-colour-texture format that
// draws an axis-aligned rectangle over the whole viewport with one w and a depth inside the clip
// range; false for anything else. Positions are in the platform's convention, where pixel
// centres lie on whole coordinates; each corner also gives its texture coordinates and colour.
bool CGLDevice::ScreenQuad(PrimitiveType type, uint32_t count, const void *vertices, uint32_t stride,
                           QuadCorner (&corners)[4]) const {
    constexpr uint32_t kFormat = VertexFVF::Xyz | VertexFVF::Diffuse | VertexFVF::Tex1;
    if (type != PrimitiveType::TriangleStrip || count != 4 || m_useDecl || m_fvf != kFormat || stride < 24 ||
        m_viewport.width == 0 || m_viewport.height == 0)
        return false;
    Matrix m = Multiply(Multiply(m_world, m_view), m_projection);
    const uint8_t *bytes = static_cast<const uint8_t *>(vertices);
    double w0 = 0;
    for (uint32_t i = 0; i < 4; i++) {
        float p[3];
        QuadCorner &corner = corners[i];
        std::memcpy(p, bytes + i * stride, 12);
        std::memcpy(&corner.colour, bytes + i * stride + 12, 4);
        std::memcpy(corner.uv, bytes + i * stride + 16, 8);
        double clip[4];
        for (int c = 0; c < 4; c++)
            clip[c] = double(p[0]) * m[c] + double(p[1]) * m[4 + c] + double(p[2]) * m[8 + c] + m[12 + c];
        if (i == 0)
            w0 = clip[3];
        if (!(clip[3] > 0) || std::fabs(clip[3] - w0) > 1e-9 * w0 || clip[2] < 0 || clip[2] > clip[3])
            return false;
        corner.x = m_viewport.x + (clip[0] / clip[3] + 1) * 0.5 * m_viewport.width;
        corner.y = m_viewport.y + (1 - clip[1] / clip[3]) * 0.5 * m_viewport.height;
    }
    // Corners 0 and 3 are opposite, and so are 1 and 2: the strip's two triangles share the
    // diagonal from 1 to 2 and together fill the rectangle.
    constexpr double kSlack = 1.0 / 32; // far below a pixel, far above the rasterizer's steps
    auto same = [](double a, double b) { return std::fabs(a - b) <= kSlack; };
    const QuadCorner *c = corners;
    bool rows = same(c[0].y, c[1].y) && same(c[2].y, c[3].y) && same(c[0].x, c[2].x) && same(c[1].x, c[3].x);
    bool columns =
        same(c[0].x, c[1].x) && same(c[2].x, c[3].x) && same(c[0].y, c[2].y) && same(c[1].y, c[3].y);
    return (rows || columns) && !same(c[0].x, c[3].x) && !same(c[0].y, c[3].y);
}

// A strip quad that covers the centre of every pixel of the whole of its only target, drawn with
// states that overwrite what they cover, leaves nothing of what the target held before.
bool CGLDevice::DrawOverwritesTarget(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                     uint32_t stride) {
    SurfaceObject *target = m_targets[0] ? m_surfaces.Find(m_targets[0]) : nullptr;
    QuadCorner c[4];
    if (!vertices || !target || !StatesOverwrite(*target) || m_viewport.x != 0 || m_viewport.y != 0 ||
        m_viewport.width != target->width || m_viewport.height != target->height ||
        !ScreenQuad(type, PrimitiveType_VertexCount(type, primitiveCount), vertices, stride, c))
        return false;
    // Every pixel centre, 0 to size - 1 on each axis, lies inside by more than the slack.
    constexpr double kMargin = 1.0 / 16;
    double left = std::min(c[0].x, c[3].x), right = std::max(c[0].x, c[3].x);
    double top = std::min(c[0].y, c[3].y), bottom = std::max(c[0].y, c[3].y);
    return left < -kMargin && top < -kMargin && right > target->width - 1 + kMargin &&
           bottom > target->height - 1 + kMargin;
}

// A quad that lays a texture pixel for pixel over the whole of the only target, opaque white,
// point-sampled, with nothing between texel and target (no program, blending, tests, fog,
// lighting or masks), leaves exactly the texture's pixels. Where the renderer rasterizes on the
// calling thread it is copied instead: a software rasterizer copies memory where the draw would
// run the fragment program over every pixel (a third of a small scene's frame, for the screen
// texture).
bool CGLDevice::CopyInsteadOfQuad(PrimitiveType type, uint32_t count, const void *vertices, uint32_t stride) {
    if (!m_copyPlainQuads || !m_targets[0])
        return false;
    SurfaceObject *target = m_surfaces.Find(m_targets[0]);
    TextureObject *texture = m_stageTextures[0] ? m_textures.Find(m_stageTextures[0]) : nullptr;
    if (!target || target->format != PixelFormat::A8R8G8B8 || !texture || !texture->name ||
        texture->format != PixelFormat::A8R8G8B8 || texture->width != target->width ||
        texture->height != target->height || m_viewport.x != 0 || m_viewport.y != 0 ||
        m_viewport.width != target->width || m_viewport.height != target->height || !StatesOverwrite(*target))
        return false;
    if (Rs(RenderState::FogEnable) != 0 || Rs(RenderState::Lighting) != 0)
        return false;
    const auto &sampler = m_samplerStates[0];
    uint32_t linear = static_cast<uint32_t>(TextureFilter::Linear);
    if (sampler[2] == linear || sampler[3] == linear)
        return false;
    // With an opaque white diffuse colour, stage 0 passes the texel through when it selects the
    // texture or modulates it by the diffuse colour (any other argument reads the diffuse).
    auto passes = [](uint32_t op, uint32_t arg1, uint32_t arg2) {
        uint32_t texture = static_cast<uint32_t>(TextureArg::Texture);
        return op == static_cast<uint32_t>(TextureOp::Modulate)     ? (arg1 == texture) != (arg2 == texture)
               : op == static_cast<uint32_t>(TextureOp::SelectArg1) ? arg1 == texture
               : op == static_cast<uint32_t>(TextureOp::SelectArg2) ? arg2 == texture
                                                                    : false;
    };
    const auto &stage = m_stageStates[0];
    if (!passes(stage[1], stage[2], stage[3]) || !passes(stage[4], stage[5], stage[6]))
        return false;
    // Every corner where the platform puts it: corner (u, v) must land on (u × width - 0.5,
    // v × height - 0.5), as pixel centres lie on whole coordinates.
    QuadCorner corner[4];
    if (!ScreenQuad(type, count, vertices, stride, corner))
        return false;
    for (const QuadCorner &c : corner) {
        if (c.colour != 0xFFFFFFFFu || (c.uv[0] != 0.0f && c.uv[0] != 1.0f) ||
            (c.uv[1] != 0.0f && c.uv[1] != 1.0f))
            return false;
        constexpr double kSlack = 1.0 / 64; // far below what moves a point sample
        if (std::fabs(c.x - (c.uv[0] * target->width - 0.5)) > kSlack ||
            std::fabs(c.y - (c.uv[1] * target->height - 0.5)) > kSlack)
            return false;
    }
    ApplyState();
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    GLint w = static_cast<GLint>(target->width), h = static_cast<GLint>(target->height);
    m_gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_dirty |= Dirty::Framebuffer;
    return true;
}

// Draws from user memory append to one streaming buffer, at a multiple of the stride so that one
// layout serves every draw of a kind; a full buffer is orphaned and written from the start.
DeviceResult CGLDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                        uint32_t stride) {
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    if (count == 0 || !vertices || stride == 0)
        return DeviceResult::InvalidCall;
    if (CopyInsteadOfQuad(type, count, vertices, stride)) {
        SetStreamSource(0, HostVertexBuffer::None, 0, 0);
        return DeviceResult::Ok;
    }
    size_t bytes = static_cast<size_t>(count) * stride;
    size_t position = (static_cast<size_t>(m_upPosition) + stride - 1) / stride * stride;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_upBuffer);
    if (position + bytes > m_upCapacity) {
        if (bytes > m_upCapacity) {
            size_t grown = std::max<size_t>(bytes, static_cast<size_t>(m_upCapacity) * 2);
            if (grown > 0x7FFFFFFF)
                return DeviceResult::InvalidCall;
            m_upCapacity = static_cast<uint32_t>(grown);
        }
        m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_upCapacity), nullptr, GL_STREAM_DRAW);
        position = 0;
    }
    void *target =
        m_gl.MapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(position), static_cast<GLsizeiptr>(bytes),
                            GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (!target)
        return DeviceResult::InvalidCall;
    std::memcpy(target, vertices, bytes);
    m_gl.UnmapBuffer(GL_ARRAY_BUFFER);
    m_upPosition = static_cast<uint32_t>(position + bytes);
    if (!BindLayout(m_upBuffer, 0, stride))
        return DeviceResult::InvalidCall;
    // The platform forgets the stream source after a draw from user memory.
    SetStreamSource(0, HostVertexBuffer::None, 0, 0);
    m_whiteVertices = WhiteVertices(vertices, count, stride);
    DeviceResult result = DrawArrays(type, static_cast<uint32_t>(position / stride), primitiveCount);
    m_whiteVertices = false;
    return result;
}

// Whether every vertex of a flexible-format draw carries opaque white.
bool CGLDevice::WhiteVertices(const void *vertices, uint32_t count, uint32_t stride) const {
    if (m_useDecl || !(m_fvf & VertexFVF::Diffuse))
        return false; // no colour read from memory: the layout says so already
    uint32_t offset = (m_fvf & VertexFVF::Xyz) ? 12 : (m_fvf & VertexFVF::XyzRhw) ? 16 : 0;
    offset += (m_fvf & VertexFVF::Normal) ? 12 : 0;
    if (offset + 4 > stride)
        return false;
    const uint8_t *at = static_cast<const uint8_t *>(vertices) + offset;
    for (uint32_t i = 0; i < count; i++, at += stride) {
        uint32_t colour;
        std::memcpy(&colour, at, 4);
        if (colour != 0xFFFFFFFFu)
            return false;
    }
    return true;
}

} // namespace HostGL
