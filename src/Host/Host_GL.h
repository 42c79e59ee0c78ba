// OpenGL 3.3 core entry points, loaded from the current context (only src/Host includes this).
#pragma once

#include <GL/glcorearb.h>

// ORDER GLFUNCS: one line per entry point that the device calls.
#define HOST_GL_FUNCTIONS(X)                                                                                 \
    X(PFNGLGETSTRINGPROC, GetString)                                                                         \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLGETERRORPROC, GetError)                                                                           \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                           \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                                                                       \
    X(PFNGLSCISSORPROC, Scissor)                                                                             \
    X(PFNGLCLEARPROC, Clear)                                                                                 \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                       \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                                       \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                                                                   \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                                         \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                         \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                         \
    X(PFNGLSTENCILFUNCPROC, StencilFunc)                                                                     \
    X(PFNGLSTENCILOPPROC, StencilOp)                                                                         \
    X(PFNGLSTENCILMASKPROC, StencilMask)                                                                     \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                         \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                                                 \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                                                       \
    X(PFNGLCULLFACEPROC, CullFace)                                                                           \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                                                     \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                                                             \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                       \
    X(PFNGLFLUSHPROC, Flush)                                                                                 \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                     \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                               \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                     \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                       \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                                 \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                 \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                                                     \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                                               \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                                                     \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                                         \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                 \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                                               \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                                                     \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                       \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                           \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                               \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                             \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                             \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                               \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                                                     \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                                       \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                             \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                     \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                           \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample)                               \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                       \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                                                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                                                       \
    X(PFNGLUNIFORM2IVPROC, Uniform2iv)                                                                       \
    X(PFNGLUNIFORM3IVPROC, Uniform3iv)                                                                       \
    X(PFNGLUNIFORM4IVPROC, Uniform4iv)                                                                       \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                         \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                         \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                         \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv)                                                                       \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                                                       \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                                                       \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                                       \
    X(PFNGLUNIFORMMATRIX2FVPROC, UniformMatrix2fv)                                                           \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)

// Entry points that only newer contexts have; null when missing.
#define HOST_GL_OPTIONAL_FUNCTIONS(X)                                                                        \
    X(PFNGLGETPROGRAMRESOURCEINDEXPROC, GetProgramResourceIndex)                                             \
    X(PFNGLGETPROGRAMRESOURCEIVPROC, GetProgramResourceiv)

// One pointer member per line of both lists, in list order, each null until HostGL_Load fills it.
// Adding a line to HOST_GL_FUNCTIONS adds the member, its loading by name, its Entry value and its
// timing wrapper in one step. The type in the line must be the glcorearb pointer type for the
// name, because the loader casts the looked-up address to it without any check.
struct HostGLTable {
// The default of nullptr lets a table that was never loaded, or whose optional functions are
// missing, be tested member by member.
#define HOST_GL_MEMBER(type, name) type name = nullptr;
    HOST_GL_FUNCTIONS(HOST_GL_MEMBER)
    HOST_GL_OPTIONAL_FUNCTIONS(HOST_GL_MEMBER)
#undef HOST_GL_MEMBER
};

// Fills the table from the current context; false, naming the first missing entry point in
// missing, when the context lacks one that the device needs.
bool HostGL_Load(HostGLTable &gl, const char *&missing);

// Timing the driver, for the start-up bench to tell its time from ours: once on, each table
// loaded afterwards calls through wrappers that add the time of every call to a sum, and so does
// each frame presented. Off (the default), the table holds the driver's own entry points.
void HostGL_TimeDriverCalls();
// The sum since timing was turned on, in milliseconds; it stays 0 while timing is off, and it goes
// on adding across frames and tables.
double HostGL_DriverMilliseconds();

// Adds the time from its making to its end to the driver's sum, when timing is on.
class CHostGLDriverClock {
public:
    // Reads the clock only when timing is on, so an untimed run pays a flag check and no clock
    // read.
    CHostGLDriverClock();
    // Adds the time since the clock was made to the driver's sum; made around a call, it counts
    // that call.
    ~CHostGLDriverClock();
    // A copy would add the same span to the sum a second time, so copying is not allowed.
    CHostGLDriverClock(const CHostGLDriverClock &) = delete;
    CHostGLDriverClock &operator=(const CHostGLDriverClock &) = delete;

private:
    // Steady-clock nanoseconds at the clock's making, or 0 when timing was off then.
    long long m_start;
};

// Sanitized builds only: Mesa unloads its software driver with the last context, and the leak
// check at exit then counts the driver's static blocks, now unmapped, as leaked. Once a context
// has loaded the driver, it stays. Every context's loading of the table calls it.
void HostGL_KeepDriverLoaded();
