// The main window and the displays over SDL2.
#include "Host/Host_Window.h"

#include <SDL.h>

namespace {

// The video subsystem is counted by SDL; each user holds one count while it needs it.
struct VideoUse {
    // Records whether this init took a count, so the destructor releases only a count it actually
    // holds.
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ~VideoUse() {
        if (ok)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

SDL_Window *Sdl(void *window) {
    return static_cast<SDL_Window *>(window);
}

DisplayModeInfo ModeInfo(const SDL_DisplayMode &mode) {
    // Bits are derived from bytes per pixel, so a packed 24-bit format stored in 4 bytes reports
    // 32.
    return {mode.w, mode.h, static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8, mode.refresh_rate};
}

SDL_SystemCursor SystemCursor(CursorShape shape) {
    // Arrow, UpArrow and Help fall through to the default arrow. None never reaches here because
    // SetCursorShape hides the cursor instead.
    switch (shape) {
    case CursorShape::Cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorShape::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorShape::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorShape::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorShape::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorShape::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case CursorShape::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case CursorShape::No:
        return SDL_SYSTEM_CURSOR_NO;
    case CursorShape::AppStarting:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case CursorShape::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    default: // SDL has no up arrow or help shape: the arrow stands in
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// SDL falls back to a driver without a screen (offscreen) when no display answers. A window there
// is seen by nobody, so it counts as no window unless that driver was asked for by name.
bool ShowsNobody() {
    const char *driver = SDL_GetCurrentVideoDriver();
    // No current driver means the video system is not running, which counts as showing nobody.
    if (driver == nullptr)
        return true;
    // Any driver other than these two drives a real screen.
    if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)
        return false;
    const char *asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); // the environment's value too
    // A case-insensitive substring test, so "offscreen" named anywhere in the hint counts as asked
    // for. With no hint set, the fallback driver is refused.
    return asked == nullptr || SDL_strcasestr(asked, driver) == nullptr;
}

constexpr const char *kNoDisplay = "no display could be opened";

// Takes one count of the video system, on a display that can be seen.
bool OpenVideo(std::string &error) {
    // A successful return leaves exactly one count held. The screenless path releases the count it
    // just took before failing.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string(kNoDisplay) + " (" + SDL_GetError() + ")";
        return false;
    }
    if (ShowsNobody()) {
        const char *driver = SDL_GetCurrentVideoDriver();
        error = std::string(kNoDisplay) + " (SDL fell back to its \"" + (driver ? driver : "") +
                "\" driver, which has no screen)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// Lets HostVideo_Start take at most one count, and HostVideo_Stop release only that count.
bool g_videoStarted = false;

} // namespace

bool HostVideo_Start(std::string &error) {
    if (!g_videoStarted)
        g_videoStarted = OpenVideo(error);
    return g_videoStarted;
}

void HostVideo_Stop() {
    if (g_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoStarted = false;
}

std::unique_ptr<CHostWindow> CHostWindow::Create(const char *title, int width, int height, uint32_t flags,
                                                 std::string &error) {
    // This count belongs to the window. It is released by the destructor, or below if the window
    // cannot be created.
    if (!OpenVideo(error))
        return nullptr;
    // The device draws into its own framebuffers, so the window's needs neither depth nor stencil.
    SDL_GL_ResetAttributes();
    // Reset first so that settings left by earlier code do not carry over. These attributes must
    // be set before the window is created to take effect.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 sdlFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    sdlFlags |= (flags & WindowFlags::Hidden) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (flags & WindowFlags::Resizable)
        sdlFlags |= SDL_WINDOW_RESIZABLE;
    if (flags & WindowFlags::Fullscreen)
        sdlFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Sizes are clamped to at least 1, so a request for 0 × 0 gives a 1 × 1 window.
    SDL_Window *window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width > 0 ? width : 1, height > 0 ? height : 1, sdlFlags);
    if (!window) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The constructor is private, so every CHostWindow comes from here with a non-null window.
    std::unique_ptr<CHostWindow> host(new CHostWindow());
    host->m_window = window;
    return host;
}

// The cursor is freed before the window. The single quit balances the count Create took.
CHostWindow::~CHostWindow() {
    if (m_cursor)
        SDL_FreeCursor(static_cast<SDL_Cursor *>(m_cursor));
    SDL_DestroyWindow(Sdl(m_window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void CHostWindow::SetCaption(const char *utf8) {
    SDL_SetWindowTitle(Sdl(m_window), utf8 ? utf8 : "");
}

std::string CHostWindow::Caption() {
    return SDL_GetWindowTitle(Sdl(m_window));
}

void CHostWindow::Show() {
    SDL_ShowWindow(Sdl(m_window));
}

void CHostWindow::Move(int x, int y) {
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(Sdl(m_window), &top, &left, nullptr, nullptr);
    // SDL positions the client area, so the border sizes are added. With a left border of 4 and a
    // top of 30, a frame at (100, 100) puts the client at (104, 130). If the border query fails,
    // the borders stay 0.
    SDL_SetWindowPosition(Sdl(m_window), x + left, y + top);
}

void CHostWindow::GetRect(int &x, int &y, int &width, int &height) {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(Sdl(m_window), &top, &left, &bottom, &right);
    SDL_GetWindowPosition(Sdl(m_window), &x, &y);
    SDL_GetWindowSize(Sdl(m_window), &width, &height);
    // The inverse of Move: the client's position and size are widened by the borders into the
    // frame rectangle.
    x -= left;
    y -= top;
    width += left + right;
    height += top + bottom;
}

void CHostWindow::GetClientSize(int &width, int &height) {
    // With ALLOW_HIGHDPI the drawable area can be larger than the window size that SetClientSize
    // takes.
    SDL_GL_GetDrawableSize(Sdl(m_window), &width, &height);
}

void CHostWindow::SetClientSize(int width, int height) {
    SDL_SetWindowSize(Sdl(m_window), width > 0 ? width : 1, height > 0 ? height : 1);
}

void CHostWindow::SetStyle(bool bordered, bool resizable) {
    SDL_SetWindowBordered(Sdl(m_window), bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(Sdl(m_window), resizable ? SDL_TRUE : SDL_FALSE);
}

bool CHostWindow::SetFullscreen(bool fullscreen) {
    return SDL_SetWindowFullscreen(Sdl(m_window), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool CHostWindow::IsFullscreen() {
    return (SDL_GetWindowFlags(Sdl(m_window)) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool CHostWindow::HasInputFocus() {
    return (SDL_GetWindowFlags(Sdl(m_window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void CHostWindow::ClientToDesktop(int &x, int &y) {
    int wx = 0, wy = 0;
    // Adds only the client area's position; the border is not involved.
    SDL_GetWindowPosition(Sdl(m_window), &wx, &wy);
    x += wx;
    y += wy;
}

void CHostWindow::WarpCursor(int x, int y) {
    SDL_WarpMouseInWindow(Sdl(m_window), x, y);
}

void CHostWindow::SetCursorShape(CursorShape shape) {
    // Hiding leaves m_cursor as it is, so the shape last set stays owned until it is replaced or
    // the window is destroyed.
    if (shape == CursorShape::None) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor *cursor = SDL_CreateSystemCursor(SystemCursor(shape));
    // If creation fails, the previous cursor stays in use.
    if (!cursor)
        return;
    // The new cursor is made current before the old one is freed, so the active cursor is never a
    // freed one.
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
    if (m_cursor)
        SDL_FreeCursor(static_cast<SDL_Cursor *>(m_cursor));
    m_cursor = cursor;
}

uint32_t CHostWindow::Id() {
    return SDL_GetWindowID(Sdl(m_window));
}

int HostDisplay_Count() {
    // Each display query takes its own temporary count, so it works whether or not HostVideo_Start
    // ran. When video is already up, this only adds a count and does not restart it.
    VideoUse video;
    return video.ok ? SDL_GetNumVideoDisplays() : 0;
}

bool HostDisplay_GetInfo(int display, DisplayInfo &info) {
    VideoUse video;
    SDL_DisplayMode mode;
    SDL_Rect bounds;
    if (!video.ok || SDL_GetDesktopDisplayMode(display, &mode) != 0 ||
        SDL_GetDisplayBounds(display, &bounds) != 0)
        return false;
    const char *name = SDL_GetDisplayName(display);
    const char *driver = SDL_GetCurrentVideoDriver();
    info.description = name ? name : "";
    // For example "x11:0" for the first display under the x11 driver.
    info.deviceName = std::string(driver ? driver : "") + ":" + std::to_string(display);
    info.x = bounds.x;
    info.y = bounds.y;
    info.desktop = ModeInfo(mode);
    return true;
}

std::vector<DisplayModeInfo> HostDisplay_GetModes(int display) {
    VideoUse video;
    std::vector<DisplayModeInfo> modes;
    int count = video.ok ? SDL_GetNumDisplayModes(display) : 0;
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0)
            modes.push_back(ModeInfo(mode));
    }
    return modes;
}

bool HostDisplay_ChangeMode(int width, int height, int refreshRate, int bitsPerPixel, bool testOnly) {
    (void)testOnly; // nothing is ever changed, so a test and a change answer alike
    DisplayInfo info;
    // Compared against display 0's desktop mode: on a 1920 × 1080 desktop, (1920, 0, 0, 0)
    // succeeds and (1280, 720, 0, 0) fails.
    if (!HostDisplay_GetInfo(0, info))
        return false;
    const DisplayModeInfo &now = info.desktop;
    return (width <= 0 || width == now.width) && (height <= 0 || height == now.height) &&
           (refreshRate <= 0 || refreshRate == now.refreshRate) &&
           (bitsPerPixel <= 0 || bitsPerPixel == now.bitsPerPixel);
}

bool HostDisplay_GetCursorPos(int &x, int &y) {
    VideoUse video;
    if (!video.ok)
        return false;
    // Global mouse state is in desktop coordinates, not relative to a window.
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

void HostDisplay_SetCursorPos(int x, int y) {
    VideoUse video;
    if (video.ok)
        SDL_WarpMouseGlobal(x, y);
}
