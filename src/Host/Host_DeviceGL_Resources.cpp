// The OpenGL device's resources: textures, surfaces (colour, depth, render targets, the back
// buffer), vertex buffers and declarations, their reference counts and framebuffer attachment.
#include "Host/Host_DeviceGL_Internal.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace HostGL {

// Only these two colour formats map to GL. Both upload in BGRA order into RGBA internal storage.
// Any other format returns false, so texture creation and readback reject it.
bool ColourFormat(PixelFormat format, ColourFormatGL &out) {
    switch (format) {
    case PixelFormat::A8R8G8B8:
        out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        return true;
    case PixelFormat::A4R4G4B4:
        out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        return true;
    default:
        return false;
    }
}

// Attaches a surface to a framebuffer; a multisampled one is resolved into a scratch
// renderbuffer first when it is to be read.
void CGLDevice::Attach(GLenum target, GLenum attachment, SurfaceObject *surface) {
    // A null surface detaches the attachment point.
    if (!surface) {
        m_gl.FramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, 0);
        return;
    }
    // A texture level attaches level 0 of its texture. If the texture is no longer in the table,
    // name 0 is attached instead.
    if (surface->kind == SurfaceObject::Kind::TextureLevel) {
        TextureObject *texture = m_textures.Find(surface->texture);
        m_gl.FramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture ? texture->name : 0, 0);
    } else {
        m_gl.FramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer);
    }
}

void CGLDevice::AttachDepth(GLenum target, SurfaceObject *surface) {
    // Both depth points are cleared first, so an attachment of the other kind from an earlier
    // surface cannot linger.
    m_gl.FramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    m_gl.FramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    // D16 has no stencil and goes on the depth point. D24S8 goes on the combined depth-stencil
    // point.
    if (surface && surface->format == PixelFormat::D16)
        Attach(target, GL_DEPTH_ATTACHMENT, surface);
    else if (surface)
        Attach(target, GL_DEPTH_STENCIL_ATTACHMENT, surface);
}

// Leaves the surface readable as colour attachment 0 of m_readFbo. For a multisampled surface,
// that attachment ends up being the single-sampled copy in m_resolveRbo.
void CGLDevice::BindReadSurface(SurfaceObject &surface) {
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, &surface);
    m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    if (surface.samples == 0)
        return;
    // The scratch renderbuffer is reallocated only when the size changes. It always has 0 samples
    // and RGBA8 storage.
    if (!m_resolveRbo || m_resolveWidth != surface.width || m_resolveHeight != surface.height) {
        if (!m_resolveRbo)
            m_gl.GenRenderbuffers(1, &m_resolveRbo);
        m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_resolveRbo);
        m_gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGBA8, static_cast<GLsizei>(surface.width),
                                            static_cast<GLsizei>(surface.height));
        m_resolveWidth = surface.width;
        m_resolveHeight = surface.height;
    }
    // The blit leaves m_blitFbo bound as the draw framebuffer, which is why Dirty::Framebuffer is
    // set below.
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    m_gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveRbo);
    GLint w = static_cast<GLint>(surface.width), h = static_cast<GLint>(surface.height);
    m_gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveRbo);
    m_dirty |= Dirty::Framebuffer;
}

bool CGLDevice::ReadSurfaceRect(SurfaceObject &surface, const DeviceRect &rect, void *out) {
    ColourFormatGL format{};
    // An unsupported format returns false before any GL state changes.
    if (!ColourFormat(surface.format, format))
        return false;
    BindReadSurface(surface);
    m_gl.ReadPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, format.format,
                    format.type, out);
    // The read framebuffer is pointed back at m_drawFbo after the read.
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_drawFbo);
    return true;
}

// A null rect means the whole surface. Otherwise the rect must be non-empty and within bounds,
// with right and bottom exclusive. For example, on 64 × 64, {0,0,64,64} passes, while
// {10,10,10,20} fails because it has zero width.
bool CGLDevice::RectInside(const DeviceRect *rect, uint32_t width, uint32_t height, DeviceRect &out) {
    if (!rect) {
        out = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        return true;
    }
    out = *rect;
    return out.left >= 0 && out.top >= 0 && out.left < out.right && out.top < out.bottom &&
           static_cast<uint32_t>(out.right) <= width && static_cast<uint32_t>(out.bottom) <= height;
}

// Left to us: every texture has one level; asking for more (or a full chain with 0) gives one,
// since the engine samples without mipmaps.
DeviceResult CGLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      PixelFormat format, MemoryPool pool, HostTexture &texture) {
    texture = HostTexture::None;
    (void)levels;
    ColourFormatGL gl{};
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight ||
        !ColourFormat(format, gl))
        return DeviceResult::InvalidCall;
    bool renderTarget = (usage & ResourceUsage::RenderTarget) != 0;
    // Render-target textures must live in the default pool.
    if (renderTarget && pool != MemoryPool::Default)
        return DeviceResult::InvalidCall;
    auto object = std::make_unique<TextureObject>();
    object->width = width;
    object->height = height;
    object->format = format;
    object->pool = pool;
    object->usage = usage;
    // System memory gets only a zeroed CPU array. No GL texture is made, so name stays 0.
    if (pool == MemoryPool::SystemMem) {
        object->system.assign(static_cast<size_t>(width) * height * PixelFormat_Bytes(format), 0);
    } else {
        m_gl.GenTextures(1, &object->name);
        m_gl.ActiveTexture(GL_TEXTURE0);
        m_gl.BindTexture(GL_TEXTURE_2D, object->name);
        // A single level with max level 0 keeps the texture complete without mipmaps.
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        PrepareTextureStorage(size_t(width) * height * PixelFormat_Bytes(format));
        m_gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internal), static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height), 0, gl.format, gl.type, nullptr);
        // Texture unit 0 was rebound, so bit 0 of m_dirtyTextures is set to have stage 0 bound
        // again.
        m_dirtyTextures |= 1;
        // A GL error after allocation deletes the texture, and nothing is added to the table.
        if (m_gl.GetError() != GL_NO_ERROR) {
            m_gl.DeleteTextures(1, &object->name);
            return DeviceResult::OutOfVideoMemory;
        }
    }
    texture = static_cast<HostTexture>(m_textures.Add(std::move(object)));
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetSurfaceLevel(HostTexture texture, uint32_t level, HostSurface &surface) {
    surface = HostSurface::None;
    uint32_t id = static_cast<uint32_t>(texture);
    TextureObject *object = m_textures.Find(id);
    // Only level 0 of a GL-backed texture has a surface.
    if (!object || level != 0 || object->pool == MemoryPool::SystemMem)
        return DeviceResult::InvalidCall;
    // One surface per texture is kept in levelSurface, and repeat calls add a reference to it. The
    // Find check catches a surface that was already released.
    if (object->levelSurface && m_surfaces.Find(object->levelSurface)) {
        AddRefSurface(object->levelSurface);
    } else {
        auto created = std::make_unique<SurfaceObject>();
        created->kind = SurfaceObject::Kind::TextureLevel;
        created->texture = id;
        created->width = object->width;
        created->height = object->height;
        created->format = object->format;
        // The new surface holds a reference on its texture, which ReleaseSurface drops.
        AddRefTexture(id);
        object->levelSurface = m_surfaces.Add(std::move(created));
    }
    surface = static_cast<HostSurface>(object->levelSurface);
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::LockRect(HostTexture texture, uint32_t level, const DeviceRect *rect, uint32_t flags,
                                 LockedRect &locked) {
    locked = {0, nullptr};
    TextureObject *object = m_textures.Find(static_cast<uint32_t>(texture));
    DeviceRect r;
    // Only one lock at a time; a second lock before the unlock fails.
    if (!object || level != 0 || object->locked || !RectInside(rect, object->width, object->height, r))
        return DeviceResult::InvalidCall;
    uint32_t bytes = PixelFormat_Bytes(object->format);
    object->locked = true;
    object->lockedToRead = (flags & LockFlags::ReadOnly) != 0;
    object->lockRect = r;
    // A system-memory lock points straight into the CPU array, with the full-row pitch. For
    // example, 256 wide, 4 bytes, at (4, 2) gives offset (2 × 256 + 4) × 4 = 2064 and pitch 1024.
    if (object->pool == MemoryPool::SystemMem) {
        locked.pitch = static_cast<int32_t>(object->width * bytes);
        locked.bits = object->system.data() + (static_cast<size_t>(r.top) * object->width + r.left) * bytes;
        return DeviceResult::Ok;
    }
    // A GL-backed texture gets a zeroed staging copy of just the rect, with a tight pitch of w ×
    // bytes.
    uint32_t w = static_cast<uint32_t>(r.right - r.left), h = static_cast<uint32_t>(r.bottom - r.top);
    object->staging.assign(static_cast<size_t>(w) * h * bytes, 0);
    if (!(flags & LockFlags::Discard) && ContentsKnown(*object)) {
        // Served from what is known: zeros as assigned, or the rows of the system copy.
        if (!object->untouched)
            for (uint32_t y = 0; y < h; y++)
                std::memcpy(&object->staging[static_cast<size_t>(y) * w * bytes],
                            &object->mirror[(static_cast<size_t>(r.top + y) * object->width + r.left) * bytes],
                            static_cast<size_t>(w) * bytes);
    } else if (!(flags & LockFlags::Discard)) {
        // Otherwise the pixels are read back from GL through a temporary surface that names level
        // 0 of this texture.
        SurfaceObject level0;
        level0.kind = SurfaceObject::Kind::TextureLevel;
        level0.texture = static_cast<uint32_t>(texture);
        level0.format = object->format;
        ReadSurfaceRect(level0, r, object->staging.data());
    }
    locked.pitch = static_cast<int32_t>(w * bytes);
    locked.bits = object->staging.data();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::UnlockRect(HostTexture texture, uint32_t level) {
    TextureObject *object = m_textures.Find(static_cast<uint32_t>(texture));
    if (!object || level != 0 || !object->locked)
        return DeviceResult::InvalidCall;
    object->locked = false;
    if (object->pool == MemoryPool::SystemMem)
        return DeviceResult::Ok;
    // The locked flag was cleared above, so a read-only unlock ends the lock without uploading.
    if (object->lockedToRead) { // what was read stays as it is
        object->staging.clear();
        object->staging.shrink_to_fit();
        return DeviceResult::Ok;
    }
    ColourFormatGL gl{};
    ColourFormat(object->format, gl);
    const DeviceRect &r = object->lockRect;
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, object->name);
    m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, gl.format,
                       gl.type, object->staging.data());
    m_dirtyTextures |= 1;
    // A managed, non-render-target texture keeps a full-size CPU mirror. A new mirror is started
    // only while the texture is still untouched (all zeros), so it is never started over unknown
    // pixels. An existing mirror is updated with the written rows.
    if (object->pool == MemoryPool::Managed && !(object->usage & ResourceUsage::RenderTarget) &&
        (object->untouched || !object->mirror.empty())) {
        uint32_t bytes = PixelFormat_Bytes(object->format), w = static_cast<uint32_t>(r.right - r.left);
        if (object->mirror.empty())
            object->mirror.assign(static_cast<size_t>(object->width) * object->height * bytes, 0);
        for (int32_t y = r.top; y < r.bottom; y++)
            std::memcpy(&object->mirror[(static_cast<size_t>(y) * object->width + r.left) * bytes],
                        &object->staging[static_cast<size_t>(y - r.top) * w * bytes], static_cast<size_t>(w) * bytes);
    }
    // After any write, the texture is no longer all zeros.
    object->untouched = false;
    object->staging.clear();
    object->staging.shrink_to_fit();
    return DeviceResult::Ok;
}

// The rect is ignored; only the handle is checked.
DeviceResult CGLDevice::AddDirtyRect(HostTexture texture, const DeviceRect *) {
    return m_textures.Find(static_cast<uint32_t>(texture)) ? DeviceResult::Ok : DeviceResult::InvalidCall;
}

// Copies a system-memory texture into a device texture of the same size and format.
DeviceResult CGLDevice::UpdateTexture(HostTexture source, HostTexture destination) {
    TextureObject *from = m_textures.Find(static_cast<uint32_t>(source));
    TextureObject *to = m_textures.Find(static_cast<uint32_t>(destination));
    if (!from || !to || from->pool != MemoryPool::SystemMem || to->pool == MemoryPool::SystemMem ||
        from->width != to->width || from->height != to->height || from->format != to->format)
        return DeviceResult::InvalidCall;
    ColourFormatGL gl{};
    ColourFormat(to->format, gl);
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, to->name);
    m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(to->width),
                       static_cast<GLsizei>(to->height), gl.format, gl.type, from->system.data());
    m_dirtyTextures |= 1;
    to->untouched = false;
    // A managed destination's mirror becomes a copy of the source's pixels, so later locks can
    // read from it.
    if (to->pool == MemoryPool::Managed && !(to->usage & ResourceUsage::RenderTarget))
        to->mirror = from->system;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::WriteTexture(HostTexture texture, const void *pixels, uint32_t pitch, uint32_t width,
                                     uint32_t height) {
    TextureObject *object = m_textures.Find(static_cast<uint32_t>(texture));
    uint32_t bytes = object ? PixelFormat_Bytes(object->format) : 0;
    // The pitch must be a whole number of pixels and at least one row. For example, width 100 at 4
    // bytes needs a pitch of at least 400: 404 passes, 402 fails.
    if (!object || object->locked || !pixels || width != object->width || height != object->height ||
        bytes == 0 || pitch % bytes != 0 || pitch < width * bytes)
        return DeviceResult::InvalidCall;
    if (object->pool == MemoryPool::SystemMem || object->pool == MemoryPool::Managed)
        return IHostDevice::WriteTexture(texture, pixels, pitch, width, height); // keeps their copies
    ColourFormatGL gl{};
    ColourFormat(object->format, gl);
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, object->name);
    // The row length is given in pixels to match the pitch. It is reset to 0 afterwards, so later
    // uploads assume tight rows.
    m_gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / bytes));
    m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                       gl.format, gl.type, pixels);
    m_gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_dirtyTextures |= 1;
    object->untouched = false;
    return DeviceResult::Ok;
}

// Returns the previous priority, or 0 for an unknown handle.
uint32_t CGLDevice::SetPriority(HostTexture texture, uint32_t priority) {
    TextureObject *object = m_textures.Find(static_cast<uint32_t>(texture));
    if (!object)
        return 0;
    uint32_t old = object->priority;
    object->priority = priority;
    return old;
}

DeviceResult CGLDevice::CreateRenderTarget(uint32_t width, uint32_t height, PixelFormat format,
                                           uint32_t samples, bool, HostSurface &surface) {
    ColourFormatGL gl{};
    surface = HostSurface::None;
    if (!ColourFormat(format, gl))
        return DeviceResult::InvalidCall;
    return CreateRenderbufferSurface(SurfaceObject::Kind::Colour, width, height, format, samples, surface);
}

DeviceResult CGLDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, PixelFormat format,
                                                  uint32_t samples, bool, HostSurface &surface) {
    surface = HostSurface::None;
    if (format != PixelFormat::D24S8 && format != PixelFormat::D16)
        return DeviceResult::InvalidCall;
    return CreateRenderbufferSurface(SurfaceObject::Kind::DepthStencil, width, height, format, samples,
                                     surface);
}

// The sample count is limited to m_maxSamples, and the size to the texture limits.
DeviceResult CGLDevice::CreateRenderbufferSurface(SurfaceObject::Kind kind, uint32_t width, uint32_t height,
                                                  PixelFormat format, uint32_t samples,
                                                  HostSurface &surface) {
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight ||
        samples > static_cast<uint32_t>(m_maxSamples))
        return DeviceResult::InvalidCall;
    auto object = std::make_unique<SurfaceObject>();
    object->kind = kind;
    object->width = width;
    object->height = height;
    object->format = format;
    object->samples = samples;
    // Depth-stencil surfaces are only recorded as deferred here; no renderbuffer is allocated in
    // this call.
    if (kind == SurfaceObject::Kind::DepthStencil) {
        object->deferred = true;
        surface = static_cast<HostSurface>(m_surfaces.Add(std::move(object)));
        return DeviceResult::Ok;
    }
    // Colour surfaces are allocated now. A GL error deletes the renderbuffer, and nothing is
    // added.
    AllocateRenderbuffer(*object);
    if (m_gl.GetError() != GL_NO_ERROR) {
        m_gl.DeleteRenderbuffers(1, &object->renderbuffer);
        return DeviceResult::OutOfVideoMemory;
    }
    surface = static_cast<HostSurface>(m_surfaces.Add(std::move(object)));
    return DeviceResult::Ok;
}

// Locking a colour surface reads its pixels back (top row first); what is written there goes
// back to the surface at the unlock.
DeviceResult CGLDevice::LockSurface(HostSurface surface, const DeviceRect *rect, uint32_t flags,
                                    LockedRect &locked) {
    locked = {0, nullptr};
    SurfaceObject *object = m_surfaces.Find(static_cast<uint32_t>(surface));
    DeviceRect r;
    // Depth-stencil surfaces cannot be locked.
    if (!object || object->locked || object->kind == SurfaceObject::Kind::DepthStencil ||
        !RectInside(rect, object->width, object->height, r))
        return DeviceResult::InvalidCall;
    // A texture-level surface forwards to LockRect and marks itself locked only if that succeeds.
    if (object->kind == SurfaceObject::Kind::TextureLevel) {
        DeviceResult result = LockRect(static_cast<HostTexture>(object->texture), 0, &r, flags, locked);
        object->locked = result == DeviceResult::Ok;
        return result;
    }
    uint32_t bytes = PixelFormat_Bytes(object->format);
    uint32_t w = static_cast<uint32_t>(r.right - r.left), h = static_cast<uint32_t>(r.bottom - r.top);
    object->staging.assign(static_cast<size_t>(w) * h * bytes, 0);
    // A Discard lock skips the readback and leaves the staging zeroed.
    if (!(flags & LockFlags::Discard))
        ReadSurfaceRect(*object, r, object->staging.data());
    object->locked = true;
    object->lockedToRead = (flags & LockFlags::ReadOnly) != 0;
    object->lockRect = r;
    locked.pitch = static_cast<int32_t>(w * bytes);
    locked.bits = object->staging.data();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::UnlockSurface(HostSurface surface) {
    SurfaceObject *object = m_surfaces.Find(static_cast<uint32_t>(surface));
    if (!object || !object->locked)
        return DeviceResult::InvalidCall;
    // The surface's own flag is cleared before forwarding, and UnlockRect then ends the texture's
    // lock.
    object->locked = false;
    if (object->kind == SurfaceObject::Kind::TextureLevel)
        return UnlockRect(static_cast<HostTexture>(object->texture), 0);
    if (object->lockedToRead) {
        object->staging.clear();
        object->staging.shrink_to_fit();
        return DeviceResult::Ok;
    }
    // Render targets are written by drawing; what a lock changed is put back with a blit from a
    // scratch texture.
    const DeviceRect &r = object->lockRect;
    ColourFormatGL gl{};
    ColourFormat(object->format, gl);
    // The staging pixels become a temporary texture. It is blitted from its origin into lockRect
    // on the surface.
    GLuint scratch = 0;
    m_gl.GenTextures(1, &scratch);
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, scratch);
    m_gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internal), r.right - r.left, r.bottom - r.top, 0,
                    gl.format, gl.type, object->staging.data());
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratch, 0);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, object);
    m_gl.BlitFramebuffer(0, 0, r.right - r.left, r.bottom - r.top, r.left, r.top, r.right, r.bottom,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The scratch texture is detached from m_readFbo before it is deleted.
    m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_gl.DeleteTextures(1, &scratch);
    object->staging.clear();
    object->staging.shrink_to_fit();
    // The draw framebuffer and texture unit 0 were rebound, so both are marked for rebinding.
    m_dirty |= Dirty::Framebuffer;
    m_dirtyTextures |= 1;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::StretchRect(HostSurface source, const DeviceRect *sourceRect, HostSurface destination,
                                    const DeviceRect *destinationRect, TextureFilter filter) {
    SurfaceObject *from = m_surfaces.Find(static_cast<uint32_t>(source));
    SurfaceObject *to = m_surfaces.Find(static_cast<uint32_t>(destination));
    DeviceRect s, d;
    // The destination must be single-sampled. A multisampled source is resolved by BindReadSurface
    // before the blit.
    if (!from || !to || from->kind == SurfaceObject::Kind::DepthStencil ||
        to->kind == SurfaceObject::Kind::DepthStencil || to->samples != 0 ||
        !RectInside(sourceRect, from->width, from->height, s) ||
        !RectInside(destinationRect, to->width, to->height, d))
        return DeviceResult::InvalidCall;
    BindReadSurface(*from);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, to);
    m_gl.DrawBuffers(1, std::array<GLenum, 1>{GL_COLOR_ATTACHMENT0}.data());
    m_gl.BlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                         GL_COLOR_BUFFER_BIT, filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST);
    // The blit changed the destination's pixels, so ForgetContents is called on it.
    ForgetContents(*to);
    m_dirty |= Dirty::Framebuffer;
    return DeviceResult::Ok;
}

// The caller gets an added reference and must release it. An empty slot gives NotAvailable.
DeviceResult CGLDevice::GetRenderTarget(uint32_t index, HostSurface &surface) {
    surface = HostSurface::None;
    if (index >= m_caps.simultaneousRenderTargets)
        return DeviceResult::InvalidCall;
    if (!m_targets[index])
        return DeviceResult::NotAvailable;
    AddRefSurface(m_targets[index]);
    surface = static_cast<HostSurface>(m_targets[index]);
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetRenderTarget(uint32_t index, HostSurface surface) {
    uint32_t id = static_cast<uint32_t>(surface);
    SurfaceObject *object = id ? m_surfaces.Find(id) : nullptr;
    // Slot 0 cannot be cleared, and depth-stencil surfaces cannot be colour targets.
    if (index >= m_caps.simultaneousRenderTargets ||
        (id && (!object || object->kind == SurfaceObject::Kind::DepthStencil)) || (index == 0 && !id))
        return DeviceResult::InvalidCall;
    // The new surface's reference is taken before the old one is released, so re-setting the same
    // surface keeps it alive.
    if (id) {
        AddRefSurface(id);
        ForgetContents(*object);
    }
    uint32_t old = m_targets[index];
    m_targets[index] = id;
    ReleaseSurface(old);
    // index 0 always has a non-null object here, because clearing slot 0 is rejected above.
    if (index == 0) // a new first target brings a viewport over all of it
        SetViewport({0, 0, object->width, object->height, 0.0f, 1.0f});
    m_dirty |= Dirty::Framebuffer;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetDepthStencilSurface(HostSurface &surface) {
    // With no depth surface, the handle returned is 0 together with NotAvailable.
    surface = static_cast<HostSurface>(m_depth);
    if (!m_depth)
        return DeviceResult::NotAvailable;
    AddRefSurface(m_depth);
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetDepthStencilSurface(HostSurface surface) {
    uint32_t id = static_cast<uint32_t>(surface);
    SurfaceObject *object = id ? m_surfaces.Find(id) : nullptr;
    // Handle 0 clears the depth surface. A nonzero handle must name a depth-stencil surface.
    if (id && (!object || object->kind != SurfaceObject::Kind::DepthStencil))
        return DeviceResult::InvalidCall;
    if (id)
        AddRefSurface(id);
    uint32_t old = m_depth;
    m_depth = id;
    ReleaseSurface(old);
    m_dirty |= Dirty::Framebuffer | Dirty::Depth;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetBackBuffer(HostSurface &surface) {
    // The back buffer is returned with an added reference, every time.
    AddRefSurface(m_backBuffer);
    surface = static_cast<HostSurface>(m_backBuffer);
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, MemoryPool,
                                           HostVertexBuffer &buffer) {
    // The pool is ignored. Dynamic buffers get a stream usage hint, and others a static one.
    buffer = HostVertexBuffer::None;
    if (bytes == 0)
        return DeviceResult::InvalidCall;
    auto object = std::make_unique<BufferObject>();
    object->bytes = bytes;
    object->usage = usage;
    object->fvf = fvf;
    m_gl.GenBuffers(1, &object->name);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, object->name);
    m_gl.BufferData(GL_ARRAY_BUFFER, bytes, nullptr,
                    (usage & ResourceUsage::Dynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    // A GL error after allocation deletes the buffer, and nothing is added.
    if (m_gl.GetError() != GL_NO_ERROR) {
        m_gl.DeleteBuffers(1, &object->name);
        return DeviceResult::OutOfVideoMemory;
    }
    buffer = static_cast<HostVertexBuffer>(m_buffers.Add(std::move(object)));
    return DeviceResult::Ok;
}

// A size of 0 locks from the offset to the end, as the platform does.
DeviceResult CGLDevice::LockVertexBuffer(HostVertexBuffer buffer, uint32_t offset, uint32_t bytes,
                                         uint32_t flags, void *&data) {
    data = nullptr;
    BufferObject *object = m_buffers.Find(static_cast<uint32_t>(buffer));
    // An offset equal to the size fails even with bytes 0.
    if (!object || object->locked || offset >= object->bytes)
        return DeviceResult::InvalidCall;
    // For example, a 1024-byte buffer locked at offset 256 with bytes 0 maps 768 bytes.
    if (bytes == 0)
        bytes = object->bytes - offset;
    if (bytes > object->bytes - offset)
        return DeviceResult::InvalidCall;
    // Discard invalidates the whole buffer, and NoOverwrite maps without waiting for GL. Any other
    // lock also asks for read access.
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (flags & LockFlags::Discard)
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    else if (flags & LockFlags::NoOverwrite)
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    else
        access |= GL_MAP_READ_BIT;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, object->name);
    data = m_gl.MapBufferRange(GL_ARRAY_BUFFER, offset, bytes, access);
    // A failed map leaves the buffer unlocked.
    if (!data)
        return DeviceResult::InvalidCall;
    object->locked = true;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::UnlockVertexBuffer(HostVertexBuffer buffer) {
    BufferObject *object = m_buffers.Find(static_cast<uint32_t>(buffer));
    if (!object || !object->locked)
        return DeviceResult::InvalidCall;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, object->name);
    m_gl.UnmapBuffer(GL_ARRAY_BUFFER);
    object->locked = false;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::CreateVertexDeclaration(const VertexElement *elements, HostVertexDecl &declaration) {
    declaration = HostVertexDecl::None;
    if (!elements)
        return DeviceResult::InvalidCall;
    auto object = std::make_unique<DeclObject>();
    // The list ends at stream 0xFF, and the terminator is not stored. Only stream 0 and element
    // types up to 5 are accepted. A list with MaxDeclElements or more entries before its
    // terminator fails.
    for (uint32_t i = 0; elements[i].stream != 0xFF; i++) {
        const VertexElement &e = elements[i];
        if (i >= MaxDeclElements || e.stream != 0 || static_cast<uint8_t>(e.type) > 5)
            return DeviceResult::InvalidCall;
        object->elements.push_back(e);
    }
    declaration = static_cast<HostVertexDecl>(m_decls.Add(std::move(object)));
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetVertexDeclaration(HostVertexDecl declaration) {
    uint32_t id = static_cast<uint32_t>(declaration);
    DeclObject *object = id ? m_decls.Find(id) : nullptr;
    if (id && !object)
        return DeviceResult::InvalidCall;
    if (object)
        object->refs++;
    uint32_t old = m_decl;
    m_decl = id;
    Release(static_cast<HostVertexDecl>(old));
    // A declaration switches input to declarations; handle 0 switches them off.
    m_useDecl = id != 0;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetFVF(uint32_t fvf) {
    m_fvf = fvf;
    // A zero FVF leaves the current input mode as it is.
    if (fvf)
        m_useDecl = false;
    return DeviceResult::Ok;
}

void CGLDevice::AddRefTexture(uint32_t id) {
    if (TextureObject *object = m_textures.Find(id))
        object->refs++;
}

void CGLDevice::AddRefSurface(uint32_t id) {
    if (SurfaceObject *object = m_surfaces.Find(id))
        object->refs++;
}

void CGLDevice::ReleaseTexture(uint32_t id) {
    TextureObject *object = id ? m_textures.Find(id) : nullptr;
    // At the last reference, the texture leaves the table and its GL texture is deleted. It may
    // have been attached, so the framebuffer is marked for rebinding.
    if (!object || --object->refs > 0)
        return;
    std::unique_ptr<TextureObject> gone = m_textures.Take(id);
    if (gone->name) {
        m_gl.DeleteTextures(1, &gone->name);
        m_dirty |= Dirty::Framebuffer;
    }
}

void CGLDevice::ReleaseSurface(uint32_t id) {
    SurfaceObject *object = id ? m_surfaces.Find(id) : nullptr;
    if (!object || --object->refs > 0)
        return;
    std::unique_ptr<SurfaceObject> gone = m_surfaces.Take(id);
    // At the last reference, the renderbuffer is deleted. A texture level also clears its
    // texture's cached levelSurface and drops the reference it held on that texture.
    if (gone->renderbuffer)
        m_gl.DeleteRenderbuffers(1, &gone->renderbuffer);
    if (gone->kind == SurfaceObject::Kind::TextureLevel) {
        if (TextureObject *texture = m_textures.Find(gone->texture))
            texture->levelSurface = 0;
        ReleaseTexture(gone->texture);
    }
    m_dirty |= Dirty::Framebuffer;
}

void CGLDevice::Release(HostVertexBuffer buffer) {
    uint32_t id = static_cast<uint32_t>(buffer);
    BufferObject *object = id ? m_buffers.Find(id) : nullptr;
    if (!object || --object->refs > 0)
        return;
    std::unique_ptr<BufferObject> gone = m_buffers.Take(id);
    // A buffer still mapped is unmapped before it is deleted.
    if (gone->locked) {
        m_gl.BindBuffer(GL_ARRAY_BUFFER, gone->name);
        m_gl.UnmapBuffer(GL_ARRAY_BUFFER);
    }
    ForgetLayouts(0, gone->name);
    m_gl.DeleteBuffers(1, &gone->name);
}

void CGLDevice::Release(HostVertexDecl declaration) {
    uint32_t id = static_cast<uint32_t>(declaration);
    DeclObject *object = id ? m_decls.Find(id) : nullptr;
    // At the last reference, the declaration leaves the table, and ForgetLayouts is called with
    // its handle.
    if (object && --object->refs <= 0) {
        m_decls.Take(id);
        ForgetLayouts(id, 0);
    }
}

void CGLDevice::Release(HostProgram program) {
    uint32_t id = static_cast<uint32_t>(program);
    ProgramObject *object = id ? m_programs.Find(id) : nullptr;
    if (!object || --object->refs > 0)
        return;
    std::unique_ptr<ProgramObject> gone = m_programs.Take(id);
    // If the deleted program was the bound one, m_boundProgram is reset to 0. SetConstants then
    // binds afresh instead of trusting a stale name.
    if (m_boundProgram == gone->name)
        m_boundProgram = 0;
    m_gl.DeleteProgram(gone->name);
}

} // namespace HostGL
