// The device over OpenGL 3.3 core: Direct3D 9's conventions are kept on this side of the wall.
//
// Every target (back buffer, render targets, textures drawn into) is stored with row 0 at the
// top, so rendered and uploaded images sample alike; clip space is turned over in the vertex
// stage and the picture is turned the right way up only when it is presented.
#include "Host/Host_DeviceGL_Internal.h"

#include "Files/Base/Console.h"
#include "Platform/MemoryFaultIn.h"

#include <SDL.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace HostGL {

uint32_t g_maxSamples = 0; // of the last device made, for HostDevice_CheckMultiSample

namespace {

// The software rasterizer allocates and frees megabytes of scene and vertex memory every frame.
// With the allocator's defaults that memory goes back to the kernel at each free and is faulted
// in and zeroed again at the next frame, which cost about half of a particle frame; so freed
// memory is kept (up to the trim threshold) and the heap grows in larger steps.
void KeepFrameMemory() {
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
        return true;
    }();
    (void)once;
}

// Whether the renderer rasterizes on the thread that calls it: Mesa's softpipe, or llvmpipe told
// to use no threads of its own (LP_NUM_THREADS=0, as the tests run it). llvmpipe with worker
// threads draws a quad beside the next frame's work but makes a framebuffer copy on the calling
// thread, so there a plain quad is faster drawn than copied (415 against 530 frames a second at
// 1,000 sprites); on the calling thread the copy is faster.
bool RasterizesOnTheCallingThread(const GLubyte *renderer) {
    const char *name = reinterpret_cast<const char *>(renderer);
    if (name == nullptr)
        return false;
    if (std::strstr(name, "softpipe") != nullptr)
        return true;
    const char *threads = std::getenv("LP_NUM_THREADS");
    return std::strstr(name, "llvmpipe") != nullptr && threads != nullptr && std::atoi(threads) == 0;
}

} // namespace

void PrepareTextureStorage(size_t bytes) {
    if (bytes < kFaultInFrom) // Memory_FaultIn would leave it: spare the block
        return;
    // A page more than the texture, for the driver's alignment and bookkeeping to fit in it.
    void *block = malloc(bytes + 4096);
    Memory_FaultIn(block, bytes);
    free(block);
}

CGLDevice::~CGLDevice() {
    if (!m_context)
        return;
    SDL_GL_MakeCurrent(static_cast<SDL_Window *>(m_window.NativeHandle()),
                       static_cast<SDL_GLContext>(m_context));
    m_textures.ForEach([&](TextureObject &t) {
        if (t.name)
            m_gl.DeleteTextures(1, &t.name);
    });
    m_surfaces.ForEach([&](SurfaceObject &s) {
        if (s.renderbuffer)
            m_gl.DeleteRenderbuffers(1, &s.renderbuffer);
    });
    m_buffers.ForEach([&](BufferObject &b) { m_gl.DeleteBuffers(1, &b.name); });
    m_programs.ForEach([&](ProgramObject &p) { m_gl.DeleteProgram(p.name); });
    for (auto &variant : m_variants)
        if (variant)
            m_gl.DeleteProgram(variant->program.name);
    GLuint fbos[] = {m_drawFbo, m_readFbo, m_blitFbo};
    m_gl.DeleteFramebuffers(3, fbos);
    if (m_resolveRbo)
        m_gl.DeleteRenderbuffers(1, &m_resolveRbo);
    m_gl.DeleteSamplers(MaxStages, m_samplerObjects.data());
    m_gl.DeleteBuffers(1, &m_upBuffer);
    for (auto &entry : m_layouts)
        m_gl.DeleteVertexArrays(1, &entry.second.vao);
    SDL_GL_MakeCurrent(static_cast<SDL_Window *>(m_window.NativeHandle()), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

DeviceResult CGLDevice::Init(const PresentParams &params, std::string &error) {
    SDL_Window *window = static_cast<SDL_Window *>(m_window.NativeHandle());
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return DeviceResult::NotAvailable;
    }
    m_context = context;
    HostGL_KeepDriverLoaded();
    KeepFrameMemory();
    const char *missing = nullptr;
    if (!HostGL_Load(m_gl, missing)) {
        error = std::string("the OpenGL context lacks ") + missing;
        return DeviceResult::NotAvailable;
    }
    GLint major = 0, minor = 0;
    m_gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    m_gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) {
        error =
            "OpenGL 3.3 is needed, the context has " + std::to_string(major) + "." + std::to_string(minor);
        return DeviceResult::NotAvailable;
    }
    m_hasResourceQuery = (major > 4 || (major == 4 && minor >= 3)) && m_gl.GetProgramResourceIndex &&
                         m_gl.GetProgramResourceiv;

    const char *driver = SDL_GetCurrentVideoDriver();
    m_windowShown = driver == nullptr || std::strcmp(driver, "offscreen") != 0;
    m_copyPlainQuads = RasterizesOnTheCallingThread(m_gl.GetString(GL_RENDERER));

    GLint drawBuffers = 1, attachments = 1, maxTexture = 0;
    m_gl.GetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    m_gl.GetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    m_gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    m_gl.GetIntegerv(GL_MAX_SAMPLES, &m_maxSamples);
    g_maxSamples = static_cast<uint32_t>(m_maxSamples);
    m_caps.simultaneousRenderTargets =
        static_cast<uint32_t>(std::clamp<GLint>(std::min(drawBuffers, attachments), 1, MaxTargets));
    m_caps.rasterCaps = RasterCaps::FogVertex | RasterCaps::FogTable;
    m_caps.vertexShaderVersion = 0x300;
    m_caps.pixelShaderVersion = 0x300;
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = static_cast<uint32_t>(maxTexture);

    m_gl.GenBuffers(1, &m_upBuffer);
    m_upCapacity = 256 << 10; // a frame sends a few quads this way; it grows for more
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_upBuffer);
    m_gl.BufferData(GL_ARRAY_BUFFER, m_upCapacity, nullptr, GL_STREAM_DRAW);
    // Inputs a layout does not feed read the platform's defaults: opaque white, no normal.
    for (uint32_t i = 0; i < MaxAttributes; i++) {
        if (i == 1 || i == 11)
            m_gl.VertexAttrib4f(i, 1, 1, 1, 1);
        else
            m_gl.VertexAttrib4f(i, 0, 0, 0, 1);
    }
    GLuint fbos[3];
    m_gl.GenFramebuffers(3, fbos);
    m_drawFbo = fbos[0];
    m_readFbo = fbos[1];
    m_blitFbo = fbos[2];
    m_gl.GenSamplers(MaxStages, m_samplerObjects.data());
    for (uint32_t i = 0; i < MaxStages; i++)
        m_gl.BindSampler(i, m_samplerObjects[i]);
    m_gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // The variant of nearly every 2D draw, built now so that a driver that cannot build the
    // fixed program stops start-up; the others are built when a state first asks for them.
    m_fixed = FixedProgram(FixedFeature::Textured, &error);
    if (!m_fixed)
        return DeviceResult::InvalidCall;

    if (!MakeBackBuffer(params)) {
        error = "the back buffer cannot be made";
        return DeviceResult::InvalidCall;
    }
    ResetState();
    return DeviceResult::Ok;
}

void CGLDevice::AllocateRenderbuffer(SurfaceObject &surface) {
    if (!surface.renderbuffer)
        m_gl.GenRenderbuffers(1, &surface.renderbuffer);
    GLenum internal = GL_RGBA8;
    if (surface.format == PixelFormat::A4R4G4B4)
        internal = GL_RGBA4;
    else if (surface.format == PixelFormat::D24S8)
        internal = GL_DEPTH24_STENCIL8;
    else if (surface.format == PixelFormat::D16)
        internal = GL_DEPTH_COMPONENT16;
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffer);
    m_gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(surface.samples), internal,
                                        static_cast<GLsizei>(surface.width),
                                        static_cast<GLsizei>(surface.height));
}

// Gives the bound depth-stencil surface its storage when it has none yet.
void CGLDevice::MakeDepthStorage() {
    SurfaceObject *depth = m_depth ? m_surfaces.Find(m_depth) : nullptr;
    if (!depth || !depth->deferred)
        return;
    depth->deferred = false;
    AllocateRenderbuffer(*depth);
    m_dirty |= Dirty::Framebuffer;
    if (!depth->pendingClear)
        return;
    depth->pendingClear = false;
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    m_gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    m_gl.DrawBuffers(1, std::array<GLenum, 1>{GL_NONE}.data());
    AttachDepth(GL_DRAW_FRAMEBUFFER, depth);
    m_gl.DepthMask(GL_TRUE);
    m_gl.StencilMask(0xFF);
    m_gl.ClearDepth(depth->clearDepth);
    m_gl.ClearStencil(static_cast<GLint>(depth->clearStencil));
    m_gl.Enable(GL_SCISSOR_TEST);
    m_gl.Scissor(static_cast<GLint>(depth->clearLeft), static_cast<GLint>(depth->clearTop),
                 static_cast<GLsizei>(depth->clearRight - depth->clearLeft),
                 static_cast<GLsizei>(depth->clearBottom - depth->clearTop));
    m_gl.Clear(GL_DEPTH_BUFFER_BIT | (depth->format == PixelFormat::D24S8 ? GL_STENCIL_BUFFER_BIT : 0));
    m_gl.Disable(GL_SCISSOR_TEST);
    AttachDepth(GL_DRAW_FRAMEBUFFER, nullptr);
    m_gl.DrawBuffers(1, std::array<GLenum, 1>{GL_COLOR_ATTACHMENT0}.data());
    m_dirty |= Dirty::Depth | Dirty::Stencil;
}

// A clear of every part of a depth-stencil surface that has no storage yet is kept for when it is
// made, if it covers the one already kept (what lies outside both is the new storage's either
// way) or repeats its values inside it; true when nothing else is left to clear of it.
bool CGLDevice::DeferClear(uint32_t flags, float z, uint32_t stencil) {
    SurfaceObject *depth = m_depth ? m_surfaces.Find(m_depth) : nullptr;
    if (!depth || !depth->deferred)
        return false;
    uint32_t parts = depth->format == PixelFormat::D24S8 ? (ClearFlags::ZBuffer | ClearFlags::Stencil)
                                                         : ClearFlags::ZBuffer;
    if ((flags & parts) != parts)
        return false;
    // The viewport's part of the surface.
    uint32_t left = std::min(m_viewport.x, depth->width), top = std::min(m_viewport.y, depth->height);
    uint32_t right =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_viewport.x) + m_viewport.width, depth->width));
    uint32_t bottom =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_viewport.y) + m_viewport.height, depth->height));
    if (left >= right || top >= bottom)
        return true; // a clear of none of it
    z = std::clamp(z, 0.0f, 1.0f);
    stencil &= 0xFF;
    if (depth->pendingClear) {
        bool inside = left >= depth->clearLeft && top >= depth->clearTop && right <= depth->clearRight &&
                      bottom <= depth->clearBottom;
        if (inside && z == depth->clearDepth && stencil == depth->clearStencil)
            return true; // it holds these values there already
        bool covers = left <= depth->clearLeft && top <= depth->clearTop && right >= depth->clearRight &&
                      bottom >= depth->clearBottom;
        if (!covers)
            return false;
    }
    depth->clearLeft = left, depth->clearTop = top, depth->clearRight = right, depth->clearBottom = bottom;
    depth->pendingClear = true;
    depth->clearDepth = z;
    depth->clearStencil = stencil;
    return true;
}

bool CGLDevice::MakeBackBuffer(const PresentParams &params) {
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
        params.backBufferFormat != PixelFormat::A8R8G8B8)
        return false;
    uint32_t samples = params.multiSampleCount;
    if (samples > static_cast<uint32_t>(m_maxSamples))
        return false;
    m_params = params;
    auto make = [&](uint32_t &id, SurfaceObject::Kind kind, PixelFormat format) {
        SurfaceObject *surface = id ? m_surfaces.Find(id) : nullptr;
        if (!surface) {
            auto created = std::make_unique<SurfaceObject>();
            surface = created.get();
            id = m_surfaces.Add(std::move(created));
        }
        surface->kind = kind;
        surface->format = format;
        surface->width = params.backBufferWidth;
        surface->height = params.backBufferHeight;
        surface->samples = samples;
        if (kind == SurfaceObject::Kind::DepthStencil) { // made when first used, as any other
            if (surface->renderbuffer)
                m_gl.DeleteRenderbuffers(1, &surface->renderbuffer);
            surface->renderbuffer = 0;
            surface->deferred = true;
            surface->pendingClear = false;
            m_dirty |= Dirty::Framebuffer;
        } else {
            AllocateRenderbuffer(*surface);
        }
    };
    make(m_backBuffer, SurfaceObject::Kind::Colour, PixelFormat::A8R8G8B8);
    if (params.autoDepthStencil) {
        PixelFormat depth =
            params.autoDepthStencilFormat == PixelFormat::D16 ? PixelFormat::D16 : PixelFormat::D24S8;
        make(m_autoDepth, SurfaceObject::Kind::DepthStencil, depth);
    } else if (m_autoDepth) {
        ReleaseSurface(m_autoDepth);
        m_autoDepth = 0;
    }
    SDL_GL_SetSwapInterval(params.presentInterval == PresentIntervalImmediate ? 0 : 1);
    m_window.SetFullscreen(!params.windowed);
    return m_gl.GetError() == GL_NO_ERROR;
}

// A fresh or reset device: every state at its default, the back buffer as the only target.
void CGLDevice::ResetState() {
    DefaultRenderStates(m_rs, m_params.autoDepthStencil);
    for (auto &stage : m_samplerStates)
        stage = {static_cast<uint32_t>(TextureAddress::Wrap), static_cast<uint32_t>(TextureAddress::Wrap),
                 static_cast<uint32_t>(TextureFilter::Point), static_cast<uint32_t>(TextureFilter::Point)};
    for (uint32_t i = 0; i < MaxStages; i++) {
        m_gl.SamplerParameteri(m_samplerObjects[i], GL_TEXTURE_WRAP_S, GL_REPEAT);
        m_gl.SamplerParameteri(m_samplerObjects[i], GL_TEXTURE_WRAP_T, GL_REPEAT);
        m_gl.SamplerParameteri(m_samplerObjects[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_gl.SamplerParameteri(m_samplerObjects[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    for (auto &stage : m_stageStates)
        stage = {0,
                 static_cast<uint32_t>(TextureOp::Disable),
                 static_cast<uint32_t>(TextureArg::Texture),
                 static_cast<uint32_t>(TextureArg::Current),
                 static_cast<uint32_t>(TextureOp::Disable),
                 static_cast<uint32_t>(TextureArg::Texture),
                 static_cast<uint32_t>(TextureArg::Current)};
    m_stageStates[0][1] = static_cast<uint32_t>(TextureOp::Modulate);
    m_stageStates[0][4] = static_cast<uint32_t>(TextureOp::SelectArg1);
    for (uint32_t i = 0; i < MaxStages; i++)
        SetTexture(i, HostTexture::None);
    SetRenderTarget(0, static_cast<HostSurface>(m_backBuffer));
    for (uint32_t i = 1; i < MaxTargets; i++)
        SetRenderTarget(i, HostSurface::None);
    SetDepthStencilSurface(static_cast<HostSurface>(m_autoDepth));
    m_world = m_view = m_projection = Identity();
    m_lights = {};
    m_lightOn = {};
    m_material = {};
    m_fvf = 0;
    m_useDecl = false;
    Release(static_cast<HostVertexDecl>(m_decl));
    m_decl = 0;
    SetStreamSource(0, HostVertexBuffer::None, 0, 0);
    SetProgram(HostProgram::None);
    m_dirty = Dirty::All;
    m_dirtyTextures = 0xFFFF;
}

void CGLDevice::GetCaps(DeviceCaps &caps) {
    caps = m_caps;
}

DeviceResult CGLDevice::Reset(const PresentParams &params) {
    if (!MakeBackBuffer(params)) {
        DebugConsole.Output("device: reset to %ux%u with %u samples refused\n", params.backBufferWidth,
                            params.backBufferHeight, params.multiSampleCount);
        return DeviceResult::InvalidCall;
    }
    m_inScene = false;
    ResetState();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::BeginScene() {
    if (m_inScene)
        return DeviceResult::InvalidCall;
    m_inScene = true;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::EndScene() {
    if (!m_inScene)
        return DeviceResult::InvalidCall;
    m_inScene = false;
    m_gl.Flush();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::Present() {
    SurfaceObject *back = m_surfaces.Find(m_backBuffer);
    if (!back)
        return DeviceResult::InvalidCall;
    // Copying the frame into a window that is never shown would cost a full-screen pass (a
    // third of a small scene's frame on a software renderer) for nothing any read-back sees.
    if (m_windowShown) {
        int windowWidth = 0, windowHeight = 0;
        m_window.GetClientSize(windowWidth, windowHeight);
        BindReadSurface(*back);
        m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        GLint w = static_cast<GLint>(back->width), h = static_cast<GLint>(back->height);
        bool same = w == windowWidth && h == windowHeight;
        // Turned the right way up here, and stretched over the window as the platform does.
        m_gl.BlitFramebuffer(0, 0, w, h, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                             same ? GL_NEAREST : GL_LINEAR);
    }
    {
        CHostGLDriverClock clock;
        SDL_GL_SwapWindow(static_cast<SDL_Window *>(m_window.NativeHandle()));
    }
    m_dirty |= Dirty::Framebuffer;
    return DeviceResult::Ok;
}

} // namespace HostGL

using HostGL::CGLDevice;

std::unique_ptr<IHostDevice> HostDevice_Create(CHostWindow &window, uint32_t adapter, uint32_t behaviour,
                                               const PresentParams &params, DeviceResult &result) {
    (void)adapter;
    (void)behaviour;
    auto device = std::make_unique<CGLDevice>(window);
    std::string error;
    result = device->Init(params, error);
    if (result != DeviceResult::Ok) {
        ErrorConsole.Output("device: %s\n", error.c_str());
        return nullptr;
    }
    return device;
}

std::string HostDevice_AdapterDescription(int display) {
    (void)display; // every display is drawn by the same renderer here
    static bool asked = false;
    static std::string renderer;
    if (asked)
        return renderer;
    asked = true;
    std::string error;
    std::unique_ptr<CHostWindow> window = CHostWindow::Create("", 1, 1, WindowFlags::Hidden, error);
    if (!window)
        return renderer;
    SDL_Window *sdl = static_cast<SDL_Window *>(window->NativeHandle());
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window *previousWindow = SDL_GL_GetCurrentWindow();
    if (SDL_GLContext context = SDL_GL_CreateContext(sdl)) {
        HostGL_KeepDriverLoaded();
        auto getString = reinterpret_cast<const GLubyte *(*)(GLenum)>(SDL_GL_GetProcAddress("glGetString"));
        const GLubyte *text = getString ? getString(GL_RENDERER) : nullptr;
        if (text)
            renderer = reinterpret_cast<const char *>(text);
        SDL_GL_MakeCurrent(sdl, nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (previous)
        SDL_GL_MakeCurrent(previousWindow, previous);
    return renderer;
}

bool HostDevice_CheckMultiSample(uint32_t samples) {
    return samples == 0 || (samples <= HostGL::g_maxSamples && (samples & (samples - 1)) == 0);
}
