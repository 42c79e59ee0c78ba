// Loading the OpenGL entry points through SDL.
#include "Host/Host_GL.h"

#include <SDL.h>

bool HostGL_Load(HostGLTable &gl, const char *&missing) {
    missing = nullptr;
#define HOST_GL_LOAD(type, name)                                                                             \
    gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                     \
    if (!gl.name && !missing)                                                                                \
        missing = "gl" #name;
    HOST_GL_FUNCTIONS(HOST_GL_LOAD)
#undef HOST_GL_LOAD
#define HOST_GL_LOAD_OPTIONAL(type, name) gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    HOST_GL_OPTIONAL_FUNCTIONS(HOST_GL_LOAD_OPTIONAL)
#undef HOST_GL_LOAD_OPTIONAL
    return missing == nullptr;
}
