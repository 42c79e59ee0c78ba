// Loading the OpenGL entry points through SDL.
#include "Host/Host_GL.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

void HostGL_KeepDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool kept =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE) != nullptr;
    (void)kept;
#endif
}

bool HostGL_Load(HostGLTable &gl, const char *&missing) {
    HostGL_KeepDriverLoaded();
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
