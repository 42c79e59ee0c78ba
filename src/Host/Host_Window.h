// The main window and the displays it can go on, behind a small interface of our own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class CursorShape {
    Arrow,
    None,
    Cross,
    IBeam,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    UpArrow,
    Wait,
    Hand,
    No,
    AppStarting,
    Help,
    SizeAll,
};

namespace WindowFlags {
constexpr uint32_t Hidden = 1;    // shown later with Show()
constexpr uint32_t Resizable = 2; // the user may drag the frame
constexpr uint32_t Fullscreen = 4;
} // namespace WindowFlags

// Opens the display for the whole run, before anything else is done, so that a run without one
// ends before it writes anything: false with the reason when none a person can see answers.
// HostVideo_Stop lets it go.
bool HostVideo_Start(std::string &error);
void HostVideo_Stop();

// A window that an OpenGL device can draw into. Under SDL_VIDEODRIVER=offscreen it has no
// on-screen presence but everything else works; that driver (or "dummy") is taken only when
// asked for by name, never as SDL's fallback.
class CHostWindow {
public:
    // Null with the reason in error when the video system or the window cannot be had.
    static std::unique_ptr<CHostWindow> Create(const char *title, int width, int height, uint32_t flags,
                                               std::string &error);
    ~CHostWindow();
    CHostWindow(const CHostWindow &) = delete;
    CHostWindow &operator=(const CHostWindow &) = delete;

    void SetCaption(const char *utf8);
    std::string Caption();
    void Show();
    void Move(int x, int y);                               // top-left of the frame, size kept
    void GetRect(int &x, int &y, int &width, int &height); // frame rectangle on the desktop
    void GetClientSize(int &width, int &height);           // drawable area in pixels
    void SetClientSize(int width, int height);
    void SetStyle(bool bordered, bool resizable);
    bool SetFullscreen(bool fullscreen); // borderless at the desktop's size
    bool IsFullscreen();
    bool HasInputFocus();
    void ClientToDesktop(int &x, int &y);
    void WarpCursor(int x, int y); // client coordinates
    void SetCursorShape(CursorShape shape);
    uint32_t Id(); // matches the window id of input events

    void *NativeHandle() const { return m_window; } // for the device only

private:
    CHostWindow() = default;
    void *m_window = nullptr;
    void *m_cursor = nullptr;
};

// Displays (adapters). Bits per pixel are bytes per pixel × 8, so a 24-bit colour mode counts as
// 32 as it does on the platform the engine was written for.
struct DisplayModeInfo {
    int width, height, bitsPerPixel, refreshRate; // refresh 0 when the system does not say
};

struct DisplayInfo {
    std::string description; // the display's name
    std::string deviceName;  // the video driver and display index
    int x, y;                // desktop position
    DisplayModeInfo desktop;
};

int HostDisplay_Count();
bool HostDisplay_GetInfo(int display, DisplayInfo &info);
std::vector<DisplayModeInfo> HostDisplay_GetModes(int display);
// A change of the desktop mode is not made on this system; only asking for the current mode
// (or a subset of it: zero fields are not asked for) succeeds.
bool HostDisplay_ChangeMode(int width, int height, int refreshRate, int bitsPerPixel, bool testOnly);
bool HostDisplay_GetCursorPos(int &x, int &y);
void HostDisplay_SetCursorPos(int x, int y);
