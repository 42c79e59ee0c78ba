/*
 * Draws the debug overlay straight into the batcher in window pixels. Overlay_BeginWindowSpace
 * flushes queued vertices, saves the view, projection and five render states, and sets a y-down
 * pixel projection; Overlay_EndWindowSpace flushes again and puts them back. The drawing functions
 * here do not set up that space themselves, so callers wrap them in the pair, as
 * IO_VirtualKey_Draw does. Text is laid out glyph by glyph from the default font's box table onto
 * a texture made on first use, while rectangles and tick lines go in as untextured vertices.
 * Overlay_Install points the profiler's hooks here, and its frame-rate hook keeps the batch and
 * texture-change totals between calls so it can report differences.
 */
#include "Files/Graphics/Graphics_Overlay.h"

#include "Files/Font/Font_DefaultData.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_BuiltinImages.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Option/Options_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Runner/Form_Header.h"

#include <cstdarg>
#include <cstdio>

// Optional hook: while it is null or returns false, the banner ends in a blank instead of '*'.
bool (*Overlay_LoaderFlag)() = nullptr;

namespace {

// Depth of all overlay text, rectangles and ticks. The window-space eye sits 16000 in front of z
// 0, so 0.7 is well inside the 1 to 32000 clip range.
constexpr float kTextZ = 0.7f;
// Opaque ARGB white and black. SwapRedBlue leaves both unchanged, so they can go into vertices as
// they are.
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
// The render states window space changes: culling, depth test, lighting, fog, blending.
constexpr uint32_t kStates[5] = {8, 1, 21, 13, 12};

// What Begin overwrites and End restores. There is a single saved copy, so Begin and End must
// alternate: a second Begin would save window-space values over the originals.
struct WindowSpace {
    Matrix view{}, projection{};
    uint32_t states[5] = {};
};
WindowSpace g_saved;
// Made by the first Overlay_DrawString that needs it; Overlay_FreeFont releases it.
NativeTexture *g_font = nullptr;
// Counter totals at the previous frame-rate line; the next line reports the change from these.
uint32_t g_lastBatches = 0, g_lastSwaps = 0;

// Swaps bytes 0 and 2 and keeps alpha and green: 0xFF112233 becomes 0xFF332211.
uint32_t SwapRedBlue(uint32_t c) {
    return (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
}

// Two triangles of one colour over the rectangle, written at v.
void PutQuad(BatchVertex16 *v, float left, float top, float right, float bottom, float z,
             uint32_t vertexColour) {
    // Top-left, top-right, bottom-right, then bottom-right again, bottom-left, top-left: two
    // triangles that share the diagonal.
    v[0] = {left, top, z, vertexColour};
    v[1] = {right, top, z, vertexColour};
    v[2] = {right, bottom, z, vertexColour};
    v[3] = v[2];
    v[4] = {left, bottom, z, vertexColour};
    v[5] = v[0];
}

// An untextured quad at the text depth. It is skipped when the batcher has no room.
void Rectangle(float left, float top, float right, float bottom, uint32_t vertexColour) {
    auto *v = static_cast<BatchVertex16 *>(
        Graphics_AllocVerts(kBatchTriangleList, nullptr, sizeof(BatchVertex16), 6));
    if (v)
        PutQuad(v, left, top, right, bottom, kTextZ, vertexColour);
}

// A glyph box is four bytes: source x and y in the font texture, then width and height in pixels,
// as DrawString reads them. Characters outside the table fall back to entry 0.
const uint8_t *Glyph(unsigned char c) {
    int index = int(c) - kDefaultFontFirst;
    if (index < 0 || index >= kDefaultFontGlyphs)
        index = 0; // the space
    return kDefaultFontBoxes[index];
}

void VPrint(float x, float y, uint32_t colour, const char *format, va_list args) {
    // vsnprintf cuts output longer than 2047 characters.
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    Overlay_DrawString(x, y, text, colour);
}

} // namespace

void Overlay_WindowSize(int &width, int &height) {
    const DisplayState &s = Display_State();
    // A client dimension of 0 or less falls back to the application size.
    width = s.clientWidth > 0 ? s.clientWidth : s.appWidth;
    height = s.clientHeight > 0 ? s.clientHeight : s.appHeight;
}

void Overlay_BeginWindowSpace() {
    // Flush first, so vertices already queued draw with the transforms and states they were queued
    // under.
    Graphics_BatchFlush();
    Graphics_GetMatrix(Matrix_View, g_saved.view);
    Graphics_GetMatrix(Matrix_Projection, g_saved.projection);
    // Records the values requested through Wanted, which End hands back to SetRenderState.
    for (int i = 0; i < 5; i++)
        g_saved.states[i] = g_RenderStates.Wanted(kStates[i]);
    int width, height;
    Overlay_WindowSize(width, height);
    const float w = float(width), h = float(height);
    // Looking down the z axis at the window's centre with y down, as the 2D view does; the
    // half-pixel offset comes with the projection.
    Matrix view, projection;
    Matrix_BuildLookAt(view, {w * 0.5f, h * 0.5f, -16000.0f}, {w * 0.5f, h * 0.5f, 0}, {0, 1, 0});
    // The negative height makes y grow downward. The near and far planes, 1 and 32000, bracket z
    // 0, which lies 16000 from the eye.
    Matrix_BuildOrtho(projection, w, -h, 1.0f, 32000.0f);
    Graphics_SetMatrix(Matrix_View, view);
    Graphics_SetMatrix(Matrix_Projection, projection);
    // The first four entries of kStates are turned off, and the fifth, blending, is turned on.
    for (uint32_t state : {8u, 1u, 21u, 13u})
        g_RenderStates.SetRenderState(state, 0);
    g_RenderStates.SetRenderState(12, 1);
}

void Overlay_EndWindowSpace() {
    // Flush so the overlay's queued vertices draw in window space before the saved transforms
    // return.
    Graphics_BatchFlush();
    Graphics_SetMatrix(Matrix_View, g_saved.view);
    // The saved projection already holds the half-pixel offset: set it back as it was.
    const bool halfPixel = Graphics_HalfPixel();
    Graphics_SetHalfPixel(false);
    Graphics_SetMatrix(Matrix_Projection, g_saved.projection);
    Graphics_SetHalfPixel(halfPixel);
    for (int i = 0; i < 5; i++)
        g_RenderStates.SetRenderState(kStates[i], g_saved.states[i]);
}

int Overlay_TextWidth(const char *text) {
    int width = 0;
    // Sums each glyph's width byte. This is the same advance DrawString uses, spaces and unknown
    // characters included, so the result is the pixel width DrawString covers.
    for (const char *c = text; *c; c++)
        width += Glyph(static_cast<unsigned char>(*c))[2];
    return width;
}

void Overlay_DrawString(float x, float y, const char *text, uint32_t colour) {
    // A failed creation leaves g_font null and is retried on the next call; until then, text draws
    // nothing.
    if (!g_font)
        g_font = Graphics_CreateEmbeddedTexture(kBuiltinImageDebugFont);
    if (!g_font || !*text)
        return;
    const uint32_t vertexColour = SwapRedBlue(colour);
    // Converts pixels to texture coordinates. On a 256-wide font texture, a glyph at x 16 with
    // width 8 spans u 0.0625 to 0.09375.
    const float su = 1.0f / float(g_font->width), sv = 1.0f / float(g_font->height);
    for (const char *c = text; *c; c++) {
        const uint8_t *box = Glyph(static_cast<unsigned char>(*c));
        const float w = box[2], h = box[3];
        // Spaces emit no vertices but still advance by their box width.
        if (*c != ' ') {
            auto *v = static_cast<BatchVertex24 *>(
                Graphics_AllocVerts(kBatchTriangleList, g_font, sizeof(BatchVertex24), 6));
            // Once the batcher has no room, the rest of the string is dropped.
            if (!v)
                return;
            const float u0 = box[0] * su, v0 = box[1] * sv, u1 = (box[0] + w) * su, v1 = (box[1] + h) * sv;
            v[0] = {x, y, kTextZ, vertexColour, u0, v0};
            v[1] = {x + w, y, kTextZ, vertexColour, u1, v0};
            v[2] = {x + w, y + h, kTextZ, vertexColour, u1, v1};
            v[3] = v[2];
            v[4] = {x, y + h, kTextZ, vertexColour, u0, v1};
            v[5] = v[0];
        }
        x += w;
    }
}

void Overlay_Printf(float x, float y, uint32_t colour, const char *format, ...) {
    va_list args;
    va_start(args, format);
    VPrint(x, y, colour, format, args);
    va_end(args);
}

void Overlay_PrintfOutlined(float x, float y, uint32_t outline, uint32_t fill, const char *format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Four shifted copies in the outline colour go down first; the fill copy, drawn last, lands on
    // top.
    Overlay_DrawString(x - 1, y, text, outline);
    Overlay_DrawString(x + 1, y, text, outline);
    Overlay_DrawString(x, y - 1, text, outline);
    Overlay_DrawString(x, y + 2, text, outline);
    Overlay_DrawString(x, y, text, fill);
}

void Overlay_PrintfCentred(float y, uint32_t colour, const char *format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    int width, height;
    Overlay_WindowSize(width, height);
    // The integer halving rounds odd differences up. For width 640 and text width 101: (641 - 101)
    // / 2 = 270.
    Overlay_DrawString(float((width + 1 - Overlay_TextWidth(text)) / 2), y, text, colour);
}

// Decided here: a marker still open (ended before it started) is drawn to the frame's end.
void Overlay_DrawBars(const ProfilerMarker *markers, int count, uint64_t frameStart, uint64_t frameEnd) {
    int width, height;
    Overlay_WindowSize(width, height);
    // One kProfilerTargetFrame of ticks spans the whole width, so half a target frame ends at x
    // 400 on an 800-wide window. A frame longer than the target runs past the right edge.
    const double scale = double(width) / double(kProfilerTargetFrame);
    auto at = [&](uint64_t time) { return float((double(time) - double(frameStart)) * scale); };
    // The white background runs from 0 to the frame's end. Markers are then drawn over it in array
    // order, each later marker over the earlier ones.
    Rectangle(0, 10, at(frameEnd), 20, kWhite);
    for (int i = 0; i < count; i++) {
        const ProfilerMarker &m = markers[i];
        // Rectangle takes vertex colours, so the marker's ARGB colour is swapped here.
        Rectangle(at(m.start), 10, at(m.end >= m.start ? m.end : frameEnd), 20, SwapRedBlue(m.colour));
    }
    auto *v =
        static_cast<BatchVertex16 *>(Graphics_AllocVerts(kBatchLineList, nullptr, sizeof(BatchVertex16), 10));
    if (!v)
        return;
    // Five ticks from y 8 to 20 at each quarter of the width: on an 800-wide window, at 0, 200,
    // 400, 600 and 800. That makes ten line-list vertices.
    const int quarter = width / 4;
    for (int i = 0; i < 5; i++) {
        const float x = float(i * quarter);
        v[2 * i] = {x, 8, kTextZ, kWhite};
        v[2 * i + 1] = {x, 20, kTextZ, kWhite};
    }
}

void Overlay_DrawFrameRate(int fps, int batches, int textureSwaps) {
    Overlay_PrintfOutlined(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)", fps, batches, textureSwaps);
}

void Overlay_DrawPanel() {
    int width, height;
    Overlay_WindowSize(width, height);
    // A 100-pixel black band with alpha 0xC0 behind the panel text.
    Rectangle(0, 0, float(width), 100, 0xC0000000);
    const bool flag = Overlay_LoaderFlag && Overlay_LoaderFlag();
    Overlay_PrintfCentred(40, kWhite, "Bivo Games Runner v%d.%d(%d)[%s]%c", 1, 2, 0, "r0", flag ? '*' : ' ');
    // The game line appears only once the form header holds a data version.
    if (Form_Header.dataVersion != 0)
        Overlay_PrintfCentred(54, kWhite, "Game : %s v%d.%d", Form_Header.gameName.c_str(),
                              Options_VersionMajor, Options_VersionMinor);
    Overlay_Printf(float(width - 80), 80, kWhite, "CLOSE");
    // The FPS state is shown only while the second-gesture bit is set.
    if ((Run_DebugOverlay & kOverlaySecondGesture) != 0)
        Overlay_Printf(10, 10, kWhite, "%s",
                       (Run_DebugOverlay & kOverlayFrameRate) != 0 ? "FPS : ON" : "FPS : OFF");
}

bool Overlay_LeftRelease(int &x, int &y, int &width, int &height) {
    const IOState &io = IO_Current();
    // On false, none of the four outputs is written.
    if (io.mouseReleased[0] == 0)
        return false;
    int windowWidth, windowHeight;
    Overlay_WindowSize(windowWidth, windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0)
        return false;
    width = windowWidth;
    height = windowHeight;
    // With no room, the window size stays as the game area, so the mapping is 1:1.
    if (const CRoom *room = Run_Room) {
        const RoomView &first = room->views[0];
        const bool byPort = room->viewsEnabled && first.visible;
        width = byPort ? first.wport : room->width;
        height = byPort ? first.hport : room->height;
    }
    // The product is taken in 64 bits before dividing. Mouse x 320 in a 640-wide window with a
    // 1024-wide room gives 512.
    x = int(int64_t(io.mouseX) * width / windowWidth);
    y = int(int64_t(io.mouseY) * height / windowHeight);
    return true;
}

void IO_VirtualKey_Draw() {
    int shown = 0;
    // Counted first so the allocation holds exactly one quad per shown key, and window space is
    // not entered when no key is shown.
    for (int i = 0; i < kIOVirtualKeyCount; i++)
        if (const VirtualKey *key = IO_VirtualKey_Get(i);
            key != nullptr && (key->flags & kVirtualKeyShown) != 0)
            shown++;
    if (shown == 0)
        return;
    Overlay_BeginWindowSpace();
    int windowWidth, windowHeight;
    Overlay_WindowSize(windowWidth, windowHeight);
    int32_t guiWidth, guiHeight;
    RoomDraw_GetGUISize(guiWidth, guiHeight);
    // A GUI size of -1 falls back to the window size, which gives a 1:1 scale.
    if (guiWidth == -1)
        guiWidth = windowWidth;
    if (guiHeight == -1)
        guiHeight = windowHeight;
    // The keys are plain white: untextured vertices draw the same as white ones with no texture.
    auto *v = static_cast<BatchVertex16 *>(
        Graphics_AllocVerts(kBatchTriangleList, nullptr, sizeof(BatchVertex16), uint32_t(6 * shown)));
    if (v != nullptr && guiWidth != 0 && guiHeight != 0) {
        // Scales GUI units to window pixels. With a GUI width of 480 and a window of 960, a key at
        // left 10 is drawn at 20.
        const float sx = float(windowWidth) / float(guiWidth), sy = float(windowHeight) / float(guiHeight);
        constexpr float kKeyZ = 0.5f;
        for (int i = 0; i < kIOVirtualKeyCount; i++) {
            const VirtualKey *key = IO_VirtualKey_Get(i);
            // The same test as the counting loop, so the quads written match the quads allocated.
            if (key == nullptr || (key->flags & kVirtualKeyShown) == 0)
                continue;
            const float left = float(key->left) * sx, top = float(key->top) * sy;
            const float right = float(key->right) * sx, bottom = float(key->bottom) * sy;
            PutQuad(v, left, top, right, bottom, kKeyZ, kWhite);
            v += 6;
        }
    }
    Overlay_EndWindowSpace();
}

void Overlay_FreeFont() {
    // The next Overlay_DrawString makes the font again.
    Texture_Free(g_font);
    g_font = nullptr;
}

void Overlay_Install() {
    Profiler_Hooks.beginOverlay = Overlay_BeginWindowSpace;
    Profiler_Hooks.endOverlay = Overlay_EndWindowSpace;
    Profiler_Hooks.drawBars = Overlay_DrawBars;
    // The counters are the vertex batches and texture changes since the previous line.
    Profiler_Hooks.drawFrameRate = [](int fps) {
        const uint32_t batches = Graphics_BatcherState().batches, swaps = g_TextureSwaps.count;
        Overlay_DrawFrameRate(fps, int(batches - g_lastBatches), int(swaps - g_lastSwaps));
        g_lastBatches = batches;
        g_lastSwaps = swaps;
    };
    Profiler_Hooks.drawPanel = Overlay_DrawPanel;
    Profiler_Hooks.leftRelease = Overlay_LeftRelease;
}
