// The game window's state and back-ends, and the view records of the mouse mapping.
#include "Files/Graphics/Graphics_Window.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Option/Options_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Runner/Form_Header.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>

namespace {

// Holds all window state; Window_Reset replaces it with a default-built WindowState.
WindowState g_window;

constexpr double kPi = 3.1415927410125732;

// Several script values share a shape: 0 and -2 give the arrow, and -13 to -18 give No. An unknown
// value sets known to false and returns the arrow, and Window_SetCursor then stores the value
// without changing the shown shape.
CursorShape CursorFor(int32_t value, bool &known) {
    known = true;
    switch (value) {
    case 0:
    case -2:
        return CursorShape::Arrow;
    case -1:
    case -5:
        return CursorShape::None;
    case -3:
        return CursorShape::Cross;
    case -4:
        return CursorShape::IBeam;
    case -6:
        return CursorShape::SizeNESW;
    case -7:
        return CursorShape::SizeNS;
    case -8:
        return CursorShape::SizeNWSE;
    case -9:
        return CursorShape::SizeWE;
    case -10:
        return CursorShape::UpArrow;
    case -11:
        return CursorShape::Wait;
    case -12:
    case -21:
        return CursorShape::Hand;
    case -13:
    case -14:
    case -15:
    case -16:
    case -17:
    case -18:
        return CursorShape::No;
    case -19:
        return CursorShape::AppStarting;
    case -20: // the window set-up's extra handle: the help shape stands in
        return CursorShape::Help;
    case -22:
        return CursorShape::SizeAll;
    default:
        known = false;
        return CursorShape::Arrow;
    }
}

// Before a window exists this falls back to the display's application size, so the mouse mappings
// below still have a size to divide by.
void ClientSize(int &width, int &height) {
    if (g_window.window) {
        g_window.window->GetClientSize(width, height);
        return;
    }
    width = Display_State().appWidth;
    height = Display_State().appHeight;
}

} // namespace

WindowState &Window_State() {
    return g_window;
}

void Window_Reset() {
    g_window = WindowState();
}

WindowHooks Window_Hooks;

// Alt+Enter only flips the recorded fullscreen flag and marks a change. The window switches later,
// in Window_ApplyChanges.
void Window_HostEvent(HostWindowEvent event) {
    switch (event) {
    case HostWindowEvent::FocusGained:
        g_window.focus = g_window.appActive = true;
        break;
    case HostWindowEvent::FocusLost:
        g_window.focus = g_window.appActive = false;
        if (Window_Hooks.osPause)
            Window_Hooks.osPause();
        break;
    case HostWindowEvent::AltEnter:
        if (Options_IsOn(OPTION_ALT_ENTER_FULLSCREEN))
            Window_SetFullscreen(!Window_GetFullscreen());
        break;
    }
}

// The requested size is clamped to the display: asking for 1920x1200 on a 1920x1080 display gives
// 1920x1080. The clamped size becomes the drawing size. The window is resizable only if the header
// is sizeable and not fullscreen. On failure the reason goes to the console and to *error if
// given, and null is returned.
std::unique_ptr<CHostWindow> Window_Create(int width, int height, uint32_t extraFlags, std::string *error) {
    int screenWidth = Display_GetWidth(), screenHeight = Display_GetHeight();
    width = std::min(width, screenWidth);
    height = std::min(height, screenHeight);
    g_window.drawingWidth = width;
    g_window.drawingHeight = height;

    uint32_t info = Form_Header.infoFlags;
    uint32_t flags = extraFlags;
    if (!(info & HEADER_INFO_FULLSCREEN) && (info & HEADER_INFO_SIZEABLE))
        flags |= WindowFlags::Resizable;
    DebugConsole.Output("AdjustWindowRectEx\n");
    DebugConsole.Output("RegisterClassEx\n");
    DebugConsole.Output("CreateWindowEx\n");
    std::string reason;
    std::unique_ptr<CHostWindow> window = CHostWindow::Create("", width, height, flags, reason);
    if (!window) {
        DebugConsole.Output("%s\n", reason.c_str());
        if (error != nullptr)
            *error = reason;
        return nullptr;
    }
    if (info & HEADER_INFO_FULLSCREEN) // a popup window: no frame
        window->SetStyle(false, false);
    // Centres on the display using the clamped client size.
    window->Move((screenWidth - width) / 2, (screenHeight - height) / 2);
    g_window.window = window.get();
    Display_State().window = window.get();

    const char *caption = "Vantrelle:Tarvik";
    // From data version 10 the caption is the header's display name, or empty when there is none.
    if (Form_Header.dataVersion >= 10)
        caption = Form_Header.displayName != nullptr ? Form_Header.displayName : "";
    Window_SetCaption(caption, true);

    bool showCursor = (info & HEADER_INFO_SHOW_CURSOR) != 0;
    // 0 and -1 are the values CursorFor maps to the arrow and to no cursor, so the stored value
    // agrees with the shape set just below.
    g_window.cursor = showCursor ? 0 : -1;
    g_window.cursorShown = showCursor;
    window->SetCursorShape(showCursor ? CursorShape::Arrow : CursorShape::None);
    return window;
}

// The clamp is repeated here because callers other than Room_UpdateScreenSize may pass sizes
// larger than the display.
void Window_SetScreenSize(int width, int height) {
    width = std::min(width, Display_GetWidth());
    height = std::min(height, Display_GetHeight());
    DisplayState &s = Display_State();
    if (width != s.screenWidth || height != s.screenHeight) {
        s.screenWidth = width;
        s.screenHeight = height;
    }
    // The frame, its read-back and the window's picture are all of this size: the screen texture
    // follows it, and the window shows it over its client area, stretched or letterboxed.
    Window_SetDrawingSize(width, height);
    Display_SetApplicationSize(width, height);
    if (!g_GraphicsDevice)
        return;
    // Graphics_Flush runs before the viewport and projection change, so both are set only after
    // pending drawing has been flushed.
    Graphics_Flush();
    Graphics_SetViewPort(0, 0, width, height);
    Graphics_SetViewProjection(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

void Window_SetDrawingSize(int width, int height) {
    g_window.drawingWidth = width;
    g_window.drawingHeight = height;
}

// With views enabled, the size is the bounding extent of the visible ports, never below 8x8. For
// example, ports (0,0,640,480) and (640,0,320,240) give 960x480. Otherwise the room's size is
// used. Window_SetScreenSize is called only when the result differs from the current screen size.
void Room_UpdateScreenSize() {
    if (!Run_Room)
        return;
    const CRoom &room = *Run_Room;
    int width = room.width, height = room.height;
    if (room.viewsEnabled) {
        width = height = 8;
        for (const RoomView &view : room.views)
            if (view.visible) {
                width = std::max(width, view.xport + view.wport);
                height = std::max(height, view.yport + view.hport);
            }
    }
    width = std::min(width, Display_GetWidth());
    height = std::min(height, Display_GetHeight());
    const DisplayState &s = Display_State();
    if (width != s.screenWidth || height != s.screenHeight)
        Window_SetScreenSize(width, height);
}

// The flag is cleared first, so one batch of changes triggers one device reset. The window's
// fullscreen state is synced to the recorded flag before the reset.
void Window_ApplyChanges() {
    if (!g_window.windowChanged)
        return;
    g_window.windowChanged = false;
    DisplayState &s = Display_State();
    if (g_window.window && g_window.window->IsFullscreen() != s.fullscreen)
        g_window.window->SetFullscreen(s.fullscreen);
    if (g_GraphicsDevice)
        Graphics_ResetDevice();
}

int Window_GetWidth() {
    return Display_State().appWidth;
}

int Window_GetHeight() {
    return Display_State().appHeight;
}

// Only recorded here; it takes effect in Window_ApplyChanges.
void Window_SetFullscreen(bool on) {
    Display_State().fullscreen = on;
    g_window.windowChanged = true;
}

bool Window_GetFullscreen() {
    return Display_State().fullscreen;
}

// force: the caption is set whether or not it changed; nothing here skips an unchanged one.
void Window_SetCaption(const char *text, bool /*force*/) {
    g_window.caption = text != nullptr ? text : "";
    if (g_window.window)
        g_window.window->SetCaption(g_window.caption.c_str());
}

const std::string &Window_GetCaption() {
    return g_window.caption;
}

// Uses the whole window rectangle from GetRect, frame included, so the frame is centred too.
void Window_Center() {
    if (!g_window.window)
        return;
    int x, y, width, height;
    g_window.window->GetRect(x, y, width, height);
    g_window.window->Move((Display_GetWidth() - width) / 2, (Display_GetHeight() - height) / 2);
}

void Window_SetPosition(int x, int y) {
    if (g_window.window)
        g_window.window->Move(x, y);
}

// Returns 0 when no window exists.
int Window_GetX() {
    int x = 0, y = 0, width, height;
    if (g_window.window)
        g_window.window->GetRect(x, y, width, height);
    return x;
}

int Window_GetY() {
    int x = 0, y = 0, width, height;
    if (g_window.window)
        g_window.window->GetRect(x, y, width, height);
    return y;
}

int Window_GetClientWidth() {
    int width, height;
    ClientSize(width, height);
    return width;
}

int Window_GetClientHeight() {
    int width, height;
    ClientSize(width, height);
    return height;
}

// The request is compared with the drawing size when fullscreen and with the client size
// otherwise. The pending size is always stored, but a change is marked only if the size differs,
// so requesting the current size triggers no device reset.
void Window_SetSize(int width, int height) {
    DisplayState &s = Display_State();
    int currentWidth, currentHeight;
    if (s.fullscreen) {
        currentWidth = g_window.drawingWidth;
        currentHeight = g_window.drawingHeight;
    } else {
        ClientSize(currentWidth, currentHeight);
    }
    s.pendingWidth = width;
    s.pendingHeight = height;
    if (width != currentWidth || height != currentHeight) {
        g_window.windowChanged = true;
        s.windowRectKnown = true;
    }
}

// windowRectKnown is set even when the size matched and Window_SetSize left it alone.
void Window_SetRectangle(int x, int y, int width, int height) {
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    Display_State().windowRectKnown = true;
}

// Keeps the low 24 bits and forces alpha to 0xFF. For example, 0x12345678 is stored as 0xFF345678
// and read back by Window_GetColour as 0x345678.
void Window_SetColour(uint32_t colour) {
    g_window.colour = (colour & 0xFFFFFFu) | 0xFF000000u;
}

uint32_t Window_GetColour() {
    return g_window.colour & 0xFFFFFFu;
}

// Swaps the lowest and third bytes of the stored colour: 0xFF345678 comes out as 0xFF785634.
uint32_t Window_GetColourARGB() {
    uint32_t c = g_window.colour;
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

int Window_GetMouseX() {
    return IO_Current().mouseX;
}

int Window_GetMouseY() {
    return IO_Current().mouseY;
}

// The cursor is moved only while the window has input focus.
void Window_MouseSet(int x, int y) {
    if (g_window.window && g_window.window->HasInputFocus())
        g_window.window->WarpCursor(x, y);
}

// If the view is out of range, inactive or has a zero port, View_WindowToRoom leaves x and y
// untouched, so these return 0.
int Window_ViewMouseGetX(int view) {
    int x = 0, y = 0;
    View_WindowToRoom(view, Window_GetMouseX(), Window_GetMouseY(), x, y);
    return x;
}

int Window_ViewMouseGetY(int view) {
    int x = 0, y = 0;
    View_WindowToRoom(view, Window_GetMouseX(), Window_GetMouseY(), x, y);
    return y;
}

// A device index outside 0 to kIODeviceCount-1 gives 0 without mapping.
int Window_ViewsMouseGetX(int device) {
    if (device < 0 || device >= kIODeviceCount)
        return 0;
    int x = 0, y = 0;
    Window_ViewsToRoom(IO_DeviceX(device), IO_DeviceY(device), x, y);
    return x;
}

int Window_ViewsMouseGetY(int device) {
    if (device < 0 || device >= kIODeviceCount)
        return 0;
    int x = 0, y = 0;
    Window_ViewsToRoom(IO_DeviceX(device), IO_DeviceY(device), x, y);
    return y;
}

void Window_SetCursor(int32_t value) {
    g_window.cursor = value;
    bool known;
    CursorShape shape = CursorFor(value, known);
    if (known && g_window.window)
        g_window.window->SetCursorShape(shape);
}

int32_t Window_GetCursor() {
    return g_window.cursor;
}

// Maps a client point onto the header's base window size, taking off one letterbox bar and
// dividing by the client size less both bars. For example, client 1280x720 with no bars and base
// 640x360 maps x 640 to 320.
void Window_MouseToGUI(int x, int y, int &outX, int &outY) {
    int ox, oy;
    Display_GetLetterboxOffsets(ox, oy);
    int clientWidth, clientHeight;
    ClientSize(clientWidth, clientHeight);
    double baseWidth = Form_Header.windowWidth, baseHeight = Form_Header.windowHeight;
    outX = Real_TruncInt32((x - ox) * baseWidth / (clientWidth - 2 * ox));
    outY = Real_TruncInt32((y - oy) * baseHeight / (clientHeight - 2 * oy));
}

// The port comes first in the arguments but is stored after the view in the record. activeViews
// grows only when an inactive record turns active, so setting a view twice counts it once.
void View_Set(int index, float portX, float portY, float portWidth, float portHeight, float viewX,
              float viewY, float viewWidth, float viewHeight, float angle, int32_t extra) {
    if (index < 0 || index >= kViewRecordCount)
        return;
    ViewRecord &v = g_window.views[index];
    if (!v.active)
        g_window.activeViews++;
    v = {true, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, extra};
}

// The count drops only for a record that was active, which keeps activeViews equal to the number
// of active records.
void View_Clear(int index) {
    if (index < 0 || index >= kViewRecordCount)
        return;
    ViewRecord &v = g_window.views[index];
    if (v.active)
        g_window.activeViews--;
    v.active = false;
}

void View_ClearAll() {
    for (ViewRecord &v : g_window.views)
        v.active = false;
    g_window.activeViews = 0;
}

// Window pixels are scaled to application pixels (application size over the client size less both
// bars), divided by the port scale, moved to the port's origin, then scaled by view over port. For
// example, app width 640, client 1280, no bars, port scale 1, windowX 400 gives 200. A view 320
// wide on a port 640 wide then gives 100, and viewX 50 gives 150. Angles of 0.01 degree or more
// rotate by minus the angle about the view centre.
void View_WindowToRoom(int view, int windowX, int windowY, int &outX, int &outY) {
    if (view < 0 || view >= kViewRecordCount)
        return;
    const ViewRecord &v = g_window.views[view];
    if (!v.active || v.portWidth == 0 || v.portHeight == 0)
        return;
    int ox, oy;
    Display_GetLetterboxOffsets(ox, oy);
    int clientWidth, clientHeight;
    ClientSize(clientWidth, clientHeight);
    const DisplayState &s = Display_State();
    int x = Real_TruncInt32(double(s.appWidth) / (clientWidth - 2 * ox) / g_window.portScaleX * windowX);
    int y = Real_TruncInt32(double(s.appHeight) / (clientHeight - 2 * oy) / g_window.portScaleY * windowY);
    x -= Real_TruncInt32(v.portX);
    y -= Real_TruncInt32(v.portY);
    float rx = static_cast<float>(x) * v.viewWidth / v.portWidth;
    float ry = static_cast<float>(y) * v.viewHeight / v.portHeight;
    if (std::fabs(v.angle) < 0.01f) {
        outX = Real_RoundInt32(v.viewX + rx);
        outY = Real_RoundInt32(v.viewY + ry);
        return;
    }
    double a = -double(v.angle) * kPi / 180.0;
    double dx = rx - v.viewWidth * 0.5, dy = ry - v.viewHeight * 0.5;
    outX = Real_RoundInt32(v.viewX + v.viewWidth * 0.5 + std::cos(a) * dx + std::sin(a) * dy);
    outY = Real_RoundInt32(v.viewY + v.viewHeight * 0.5 - std::sin(a) * dx + std::cos(a) * dy);
}

// Active views are tried from the highest index down, and the first whose view rectangle contains
// the mapped point wins. If none contains it, the outputs keep the last mapping written, that of
// the lowest-index active view that passed View_WindowToRoom's checks. With no active views the
// point is scaled by room size over the client area less the bars, or by 1 when no room is loaded.
void Window_ViewsToRoom(int windowX, int windowY, int &outX, int &outY) {
    int ox, oy;
    Display_GetLetterboxOffsets(ox, oy);
    if (g_window.activeViews > 0) {
        for (int i = kViewRecordCount - 1; i >= 0; i--) {
            const ViewRecord &v = g_window.views[i];
            if (!v.active)
                continue;
            View_WindowToRoom(i, windowX - ox, windowY - oy, outX, outY);
            if (v.viewX <= outX && outX < v.viewX + v.viewWidth && v.viewY <= outY &&
                outY < v.viewY + v.viewHeight)
                return;
        }
        return;
    }
    int clientWidth, clientHeight;
    ClientSize(clientWidth, clientHeight);
    double scaleX = 1, scaleY = 1;
    if (Run_Room) {
        scaleX = double(Run_Room->width) / (clientWidth - 2 * ox);
        scaleY = double(Run_Room->height) / (clientHeight - 2 * oy);
    }
    outX = Real_TruncInt32((windowX - ox) * scaleX);
    outY = Real_TruncInt32((windowY - oy) * scaleY);
}

// Left to us: an active record maps the room point through its view and port (and the port
// scales room drawing keeps) into window pixels, rotated about the port centre by the view's
// angle; any other view gives the point rounded. This is what a pixel read while drawing a
// view needs to find the pixel the room point was drawn to.
void View_RoomToWindow(int view, float x, float y, int &outX, int &outY) {
    outX = Real_RoundInt32(x);
    outY = Real_RoundInt32(y);
    if (view < 0 || view >= kViewRecordCount)
        return;
    const ViewRecord &v = g_window.views[view];
    if (!v.active || v.viewWidth == 0 || v.viewHeight == 0)
        return;
    // For example, viewX 100, viewWidth 320, portX 0, portWidth 640 maps room x 260 to port x 320.
    double px = v.portX + (double(x) - v.viewX) * v.portWidth / v.viewWidth;
    double py = v.portY + (double(y) - v.viewY) * v.portHeight / v.viewHeight;
    // Rotates by plus the angle about the port centre, the reverse sense of View_WindowToRoom's
    // turn, before the port scales are applied.
    if (std::fabs(v.angle) >= 0.01f) {
        double cx = v.portX + v.portWidth * 0.5, cy = v.portY + v.portHeight * 0.5;
        double a = double(v.angle) * kPi / 180.0;
        double dx = px - cx, dy = py - cy;
        px = cx + std::cos(a) * dx + std::sin(a) * dy;
        py = cy - std::sin(a) * dx + std::cos(a) * dy;
    }
    outX = Real_RoundInt32(px * g_window.portScaleX);
    outY = Real_RoundInt32(py * g_window.portScaleY);
}
