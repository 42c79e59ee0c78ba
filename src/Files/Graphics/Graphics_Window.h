// The game window as scripts and room drawing see it: its creation, caption, colour, cursor,
// size and fullscreen requests, the drawing size kept in step with the room, and the 32 view
// records through which window (mouse) coordinates map into room coordinates.
#pragma once

#include "Host/Host_Events.h"
#include "Host/Host_Window.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr int kViewRecordCount = 32;

struct ViewRecord {
    bool active = false;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float angle = 0;
    int32_t extra = 0; // given with the view and kept (the view's surface)
};

// One for the run. The fullscreen flag, the pending size and the window-rect-known flag are the
// display's (Display_State()).
struct WindowState {
    CHostWindow *window = nullptr; // not owned
    std::string caption;
    uint32_t colour = 0xFF000000; // script colour with the top byte 0xFF
    int32_t cursor = 0;           // the last cr_* value set
    bool cursorShown = true;
    bool visible = true; // nothing changes it
    bool focus = true;
    bool appActive = true;
    bool windowChanged = false; // applied by Window_ApplyChanges at the next frame
    int drawingWidth = 0, drawingHeight = 0;
    float portScaleX = 1, portScaleY = 1; // kept by room drawing
    ViewRecord views[kViewRecordCount];
    int activeViews = 0;
};
WindowState &Window_State();

// What the window needs of the layers above: the OS pause event raised when the game loses the
// user's attention. An empty entry does nothing.
struct WindowHooks {
    void (*osPause)() = nullptr;
};
extern WindowHooks Window_Hooks;
// The window's focus changes and Alt+Enter (installed with HostEvents_SetWindowHandler): focus
// and activity flags kept, a pause event on losing focus, and Alt+Enter toggling fullscreen while
// the game's Alt+Enter option is on.
void Window_HostEvent(HostWindowEvent event);
// Back to the start state, the window forgotten (tests and shutdown).
void Window_Reset();

// Creates the main window for the game header: clamped to the screen and centred, the style from
// the header's full-screen and sizeable flags, the caption (the display name from data version
// 10, else the product name), the cursor shown or hidden by the header. Null when no window can
// be had, with the reason in `error` when given; the caller owns the window, which also becomes
// Window_State().window.
std::unique_ptr<CHostWindow> Window_Create(int width, int height, uint32_t extraFlags = 0,
                                           std::string *error = nullptr);
// Clamps to the display and keeps it as the screen size; with a device, flushes and resets the
// viewport and the 2-D projection to it.
void Window_SetScreenSize(int width, int height);
// The drawing size room drawing and the mouse mapping use (installed as setDrawingSize).
void Window_SetDrawingSize(int width, int height);
// The room's drawing size: the union of the enabled ports (at least 8 x 8) or the room.
void Room_UpdateScreenSize();
// At the start of a frame: a raised window-changed flag is lowered and the device reset.
void Window_ApplyChanges();

int Window_GetWidth(); // the application size
int Window_GetHeight();
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
void Window_SetCaption(const char *text, bool force);
const std::string &Window_GetCaption();
void Window_Center();
void Window_SetPosition(int x, int y);
int Window_GetX();
int Window_GetY();
int Window_GetClientWidth();
int Window_GetClientHeight();
void Window_SetSize(int width, int height);
void Window_SetRectangle(int x, int y, int width, int height);
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();     // low 24 bits
uint32_t Window_GetColourARGB(); // installed as windowColour: the letterbox fill
int Window_GetMouseX();
int Window_GetMouseY();
void Window_MouseSet(int x, int y);
int Window_ViewMouseGetX(int view);
int Window_ViewMouseGetY(int view);
int Window_ViewsMouseGetX(int device); // 0 for devices other than 0 to 4
int Window_ViewsMouseGetY(int device);
void Window_SetCursor(int32_t value);
int32_t Window_GetCursor();
// GUI coordinates of a window point, through the letterbox of the screen texture.
void Window_MouseToGUI(int x, int y, int &outX, int &outY);

void View_Set(int index, float portX, float portY, float portWidth, float portHeight, float viewX,
              float viewY, float viewWidth, float viewHeight, float angle, int32_t extra);
void View_Clear(int index);
void View_ClearAll();
// Outputs are left untouched unless the view is active with a non-zero port.
void View_WindowToRoom(int view, int windowX, int windowY, int &outX, int &outY);
void Window_ViewsToRoom(int windowX, int windowY, int &outX, int &outY);
void View_RoomToWindow(int view, float x, float y, int &outX, int &outY);
inline void Window_FinaliseStub() {}
