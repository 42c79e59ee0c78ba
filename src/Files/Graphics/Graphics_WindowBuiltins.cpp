// The display_*, window_*, screen_save* and draw_getpixel* builtins.
#include "Files/Graphics/Graphics_WindowBuiltins.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/Run_Transition.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Rounds a script real to a 32-bit integer, the form every integer argument here is read in.
int Int(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}

// A real of 0.5 or more is true, so 0.49 turns fullscreen off and 0.5 turns it on.
bool Flag(const ScriptValue &v) {
    return v.real >= 0.5;
}

void Set(ScriptValue &result, double value) {
    ScriptValue_SetReal(result, value);
}

// Every builtin has the same signature, so each can sit in a BuiltinRow table. The two instance
// pointers go unnamed because none of these builtins reads them. UNUSED_ARGS quiets the warnings
// for whichever parameters a body ignores.
#define BUILTIN(name) void name(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args)
#define UNUSED_ARGS (void)result, (void)argc, (void)args

BUILTIN(F_DisplayGetWidth) {
    UNUSED_ARGS;
    Set(result, Display_GetWidth());
}
BUILTIN(F_DisplayGetHeight) {
    UNUSED_ARGS;
    Set(result, Display_GetHeight());
}
BUILTIN(F_DisplayGetColourDepth) {
    UNUSED_ARGS;
    Set(result, Display_GetColourDepth());
}
BUILTIN(F_DisplayGetFrequency) {
    UNUSED_ARGS;
    Set(result, Display_GetFrequency());
}
// A desktop display is landscape.
BUILTIN(F_DisplayGetOrientation) {
    UNUSED_ARGS;
    Set(result, 0);
}
// The device is reset straight after the display change, whether or not it succeeded. The script
// gets 1 or 0 for the outcome; the three setters below follow the same pattern.
BUILTIN(F_DisplaySetSize) {
    UNUSED_ARGS;
    bool ok = Display_SetSize(Int(args[0]), Int(args[1]));
    Graphics_ResetDevice();
    Set(result, ok ? 1 : 0);
}
BUILTIN(F_DisplaySetColourDepth) {
    UNUSED_ARGS;
    bool ok = Display_SetColourDepth(Int(args[0]));
    Graphics_ResetDevice();
    Set(result, ok ? 1 : 0);
}
BUILTIN(F_DisplaySetFrequency) {
    UNUSED_ARGS;
    bool ok = Display_SetFrequency(Int(args[0]));
    Graphics_ResetDevice();
    Set(result, ok ? 1 : 0);
}
BUILTIN(F_DisplaySetAll) {
    UNUSED_ARGS;
    bool ok = Display_SetAll(Int(args[0]), Int(args[1]), Int(args[2]), Int(args[3]));
    Graphics_ResetDevice();
    Set(result, ok ? 1 : 0);
}
BUILTIN(F_DisplayTestAll) {
    UNUSED_ARGS;
    Set(result, Display_TestAll(Int(args[0]), Int(args[1]), Int(args[2]), Int(args[3])) ? 1 : 0);
}
// Antialias takes the low 8 bits of the truncated first argument. Vsync is on only when the
// truncated second argument is at least 1, so 0.9 leaves it off. Nothing is reset here: raising
// windowChanged leaves the device reset to Window_ApplyChanges at the start of the next frame.
BUILTIN(F_DisplayReset) {
    UNUSED_ARGS;
    Display_SetAntialias(Real_TruncInt32(args[0].real) & 0xFF);
    Display_SetVsync(Real_TruncInt32(args[1].real) >= 1);
    Window_State().windowChanged = true;
}
BUILTIN(F_DisplayMouseGetX) {
    UNUSED_ARGS;
    Set(result, Display_MouseGetX());
}
BUILTIN(F_DisplayMouseGetY) {
    UNUSED_ARGS;
    Set(result, Display_MouseGetY());
}
BUILTIN(F_DisplayMouseSet) {
    UNUSED_ARGS;
    Display_MouseSet(Int(args[0]), Int(args[1]));
}

// The window operations this system does not have; registered so that games calling them run.
BUILTIN(F_WindowNothing) {
    UNUSED_ARGS;
}
BUILTIN(F_WindowGetVisible) {
    UNUSED_ARGS;
    Set(result, Window_State().visible ? 1 : 0);
}
BUILTIN(F_WindowSetFullscreen) {
    UNUSED_ARGS;
    Window_SetFullscreen(Flag(args[0]));
}
BUILTIN(F_WindowGetFullscreen) {
    UNUSED_ARGS;
    Set(result, Window_GetFullscreen() ? 1 : 0);
}
BUILTIN(F_WindowSetCaption) {
    UNUSED_ARGS;
    Window_SetCaption(ScriptValue_Chars(args[0]), false);
}
BUILTIN(F_WindowGetCaption) {
    UNUSED_ARGS;
    ScriptValue_SetString(result, Window_GetCaption().c_str());
}
// A cursor value of -1 hides the cursor, and any other value shows it. The value itself is kept
// either way, so window_get_cursor returns the -1.
BUILTIN(F_WindowSetCursor) {
    UNUSED_ARGS;
    int32_t cursor = Int(args[0]);
    Window_SetCursor(cursor);
    Window_State().cursorShown = cursor != -1;
}
BUILTIN(F_WindowGetCursor) {
    UNUSED_ARGS;
    Set(result, Window_GetCursor());
}
// The real is rounded to 64 bits and then cut to its low 32 bits. A negative or oversized colour
// therefore wraps instead of being clamped.
BUILTIN(F_WindowSetColour) {
    UNUSED_ARGS;
    Window_SetColour(static_cast<uint32_t>(Real_RoundInt64(args[0].real)));
}
BUILTIN(F_WindowGetColour) {
    UNUSED_ARGS;
    Set(result, Window_GetColour());
}
BUILTIN(F_WindowSetPosition) {
    UNUSED_ARGS;
    Window_SetPosition(Int(args[0]), Int(args[1]));
}
BUILTIN(F_WindowSetSize) {
    UNUSED_ARGS;
    Window_SetSize(Int(args[0]), Int(args[1]));
}
BUILTIN(F_WindowSetRectangle) {
    UNUSED_ARGS;
    Window_SetRectangle(Int(args[0]), Int(args[1]), Int(args[2]), Int(args[3]));
}
BUILTIN(F_WindowCenter) {
    UNUSED_ARGS;
    Window_Center();
}
BUILTIN(F_WindowGetX) {
    UNUSED_ARGS;
    Set(result, Window_GetX());
}
BUILTIN(F_WindowGetY) {
    UNUSED_ARGS;
    Set(result, Window_GetY());
}
// Returns the client area's size, which differs from Window_GetWidth's application size used by
// screen_save.
BUILTIN(F_WindowGetWidth) {
    UNUSED_ARGS;
    Set(result, Window_GetClientWidth());
}
BUILTIN(F_WindowGetHeight) {
    UNUSED_ARGS;
    Set(result, Window_GetClientHeight());
}
BUILTIN(F_WindowMouseGetX) {
    UNUSED_ARGS;
    Set(result, Window_GetMouseX());
}
BUILTIN(F_WindowMouseGetY) {
    UNUSED_ARGS;
    Set(result, Window_GetMouseY());
}
BUILTIN(F_WindowMouseSet) {
    UNUSED_ARGS;
    Window_MouseSet(Int(args[0]), Int(args[1]));
}
BUILTIN(F_WindowViewMouseGetX) {
    UNUSED_ARGS;
    Set(result, Window_ViewMouseGetX(Int(args[0])));
}
BUILTIN(F_WindowViewMouseGetY) {
    UNUSED_ARGS;
    Set(result, Window_ViewMouseGetY(Int(args[0])));
}
// The script form takes no device argument, so it always asks about device 0.
BUILTIN(F_WindowViewsMouseGetX) {
    UNUSED_ARGS;
    Set(result, Window_ViewsMouseGetX(0));
}
BUILTIN(F_WindowViewsMouseGetY) {
    UNUSED_ARGS;
    Set(result, Window_ViewsMouseGetY(0));
}

// A name that is not a string, or is empty, raises a runtime error and saves nothing. Otherwise
// the whole application area is saved, and Screen_Save does the clipping.
BUILTIN(F_ScreenSave) {
    UNUSED_ARGS;
    if (ScriptValue_Kind(args[0]) != kKindString || *ScriptValue_Chars(args[0]) == '\0') {
        Error_Runtime("Trying to save screen to empty image file name.", false);
        return;
    }
    Screen_Save(ScriptValue_Chars(args[0]), 0, 0, Window_GetWidth(), Window_GetHeight());
}
BUILTIN(F_ScreenSavePart) {
    UNUSED_ARGS;
    if (ScriptValue_Kind(args[0]) != kKindString || *ScriptValue_Chars(args[0]) == '\0') {
        Error_Runtime("Trying to save screen to empty image file name.", false);
        return;
    }
    Screen_Save(ScriptValue_Chars(args[0]), Int(args[1]), Int(args[2]), Int(args[3]), Int(args[4]));
}
// Masking with 0xFFFFFF drops the alpha byte, leaving 0xBBGGRR. draw_getpixel_ext below keeps
// alpha.
BUILTIN(F_DrawGetPixel) {
    UNUSED_ARGS;
    Set(result,
        Screen_GetPixel(static_cast<float>(args[0].real), static_cast<float>(args[1].real)) & 0xFFFFFFu);
}
BUILTIN(F_DrawGetPixelExt) {
    UNUSED_ARGS;
    Set(result, Screen_GetPixel(static_cast<float>(args[0].real), static_cast<float>(args[1].real)));
}

#undef BUILTIN
#undef UNUSED_ARGS

// Each row gives the script name, the function and a third count that matches how many arguments
// the function reads. For example, display_set_all reads args[0] to args[3] and has 4.
constexpr BuiltinRow kDisplayBuiltins[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_set_size", F_DisplaySetSize, 2},
    {"display_set_colordepth", F_DisplaySetColourDepth, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1},
    {"display_set_all", F_DisplaySetAll, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    {"display_reset", F_DisplayReset, 2},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
};
// Pins the row count, so adding or removing a row also means changing this number.
static_assert(std::size(kDisplayBuiltins) == 14);

// The window_* entries that do nothing are registered as F_WindowNothing, so a script calling them
// runs on. Their getters leave the result untouched. Both spellings of colour share one function.
constexpr BuiltinRow kWindowBuiltins[] = {
    {"window_set_visible", F_WindowNothing, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_WindowNothing, 1},
    {"window_get_showborder", F_WindowNothing, 0},
    {"window_set_showicons", F_WindowNothing, 1},
    {"window_get_showicons", F_WindowNothing, 0},
    {"window_set_stayontop", F_WindowNothing, 1},
    {"window_get_stayontop", F_WindowNothing, 0},
    {"window_set_sizeable", F_WindowNothing, 1},
    {"window_get_sizeable", F_WindowNothing, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_WindowNothing, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_WindowNothing, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_WindowNothing, 2},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
};
// Pins the row count, so adding or removing a row also means changing this number.
static_assert(std::size(kWindowBuiltins) == 42);

} // namespace

// Negative origins are clipped first. For example, x = -10 with width 100 becomes x = 0 with width
// 90. The width is then capped to what is left of the window: in a 640-wide window, x = 600 with
// width 100 gives 40. It is capped again to the screen texture when there is one.
bool Screen_Save(const char *name, int x, int y, int width, int height) {
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, Window_GetWidth() - x);
    height = std::min(height, Window_GetHeight() - y);
    const DisplayState &s = Display_State();
    NativeTexture *screen = s.screen;
    if (screen) {
        width = std::min(width, static_cast<int>(screen->width) - x);
        height = std::min(height, static_cast<int>(screen->height) - y);
    }
    // A rectangle lying wholly outside the window, or having no device to read from, saves nothing
    // and returns false.
    if (width < 1 || height < 1 || !g_GraphicsDevice)
        return false;
    // One 32-bit word per pixel, row by row, filled in by the read below.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // Batched drawing is flushed first so the read sees everything drawn so far.
    Graphics_Flush();
    // The frame's screen texture, whatever the script's target is.
    bool pushed = screen && Texture_PushRenderTargets();
    if (pushed)
        Texture_SetRenderTarget(0, screen);
    // When there is no screen texture, or the push failed, the pixels come from whatever target is
    // current. The pop is tied to `pushed` so the target stack stays balanced.
    bool read = Graphics_ReadTargetPixels(x, y, width, height, pixels.data());
    if (pushed)
        Texture_PopRenderTargets();
    // A failed read writes no file.
    if (!read)
        return false;
    // ARGB words are B, G, R, A in memory; the writer takes R, G, B, A.
    for (uint32_t &p : pixels)
        p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    // After the swap, each word 0xAARRGGBB has become 0xAABBGGRR. Its bytes are then R, G, B, A in
    // memory, which is the order the PNG writer takes.
    return write_png_file(name, reinterpret_cast<const uint8_t *>(pixels.data()),
                          static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// The room point is mapped through the view now being drawn into window pixels, and then read back
// from the target.
uint32_t Screen_GetPixel(float x, float y) {
    int wx, wy;
    // View_RoomToWindow leaves wx and wy unset for an inactive view or a zero port, so the read
    // then uses uninitialised coordinates.
    View_RoomToWindow(RoomDraw_ViewCurrent(), x, y, wx, wy);
    return Graphics_GetPixel(wx, wy);
}

// Registered apart from the window family so that draw_enable_drawevent can be added between the
// two.
void Display_RegisterBuiltins() {
    Function_AddTable(kDisplayBuiltins);
}

void Window_RegisterBuiltins() {
    Function_AddTable(kWindowBuiltins);
}

// The supported multisample counts, each count's own bit (2, 4, 8, 16).
int32_t CWindowVariableServices::DisplayAA() {
    return static_cast<int32_t>(Display_State().sampleMask);
}

int32_t CWindowVariableServices::TransitionGetSteps() {
    return Transition_GetSteps();
}

void CWindowVariableServices::TransitionSetSteps(int32_t steps) {
    Transition_SetSteps(steps);
}

int32_t CWindowVariableServices::ViewCurrent() {
    return RoomDraw_ViewCurrent();
}

// mouse_x is the same value window_views_mouse_get_x returns: device 0's window position mapped
// into the room through the views.
double CWindowVariableServices::MouseRoomX() {
    return Window_ViewsMouseGetX(0);
}

// mouse_y is the same value window_views_mouse_get_y returns: device 0's window position mapped
// into the room through the views.
double CWindowVariableServices::MouseRoomY() {
    return Window_ViewsMouseGetY(0);
}
