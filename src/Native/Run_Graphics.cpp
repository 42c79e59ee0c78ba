// The graphics side of the front door.
#include "Native/Run_Graphics.h"

#include "Native/Run_CommandLine.h"

#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_HighScore.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Model.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Registrar.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/Graphics/Graphics_TexturePrefetch.h"
#include "Files/Graphics/Graphics_VertexBuilder.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowBuiltins.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Graphics.h"
#include "Files/Run/IO_Gamepad.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Profiler.h"
#include "Files/Run/Run_Transition.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Sprite/Sprite_Builtins.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Host/Host_Events.h"
#include "Host/Host_Font.h"
#include "Host/Host_Window.h"

#include <array>
#include <cstdint>

namespace {

// The window's variables, with the frame rate from the profiler and the platform's from the
// platform services.
class CRunnerVariableServices final : public CWindowVariableServices {
public:
    double FPSReal() override { return Profiler_Fps(); }
    // Always -1 here.
    double OsDevice() override { return -1; }
    double OsVersion() override { return Platform_Backend().OSVersion(); }
    double BrowserWidth() override { return Window_GetClientWidth(); }
    double BrowserHeight() override { return Window_GetClientHeight(); }
};
// The one instance handed to Variable_SetBuiltinServices; it lives for the whole process.
CRunnerVariableServices g_variables;

// Culling compares each sprite with the view being drawn.
void SetSpriteView() {
    const RoomRect &view = RoomDraw_VisibleRect();
    // The view's integer edges become floats. This is set again before every sprite draw, because
    // the visible rectangle can change from one view to the next.
    g_SpriteDrawView = {float(view.left), float(view.top), float(view.right), float(view.bottom)};
}

void InstallRoomDrawing() {
    RoomDraw_Hooks.spriteExists = Sprite_Exists;
    // Each drawing hook looks the resource up first; a sprite or background that is missing draws
    // nothing.
    RoomDraw_Hooks.drawSpriteSimple = [](int sprite, int frame, float x, float y) {
        SetSpriteView();
        if (CSprite *data = Sprite_Data(sprite))
            data->DrawSimple(frame, x, y);
    };
    RoomDraw_Hooks.drawSprite = [](int sprite, int frame, float x, float y, float xscale, float yscale,
                                   float angle, uint32_t blend, float alpha) {
        SetSpriteView();
        if (CSprite *data = Sprite_Data(sprite))
            data->Draw(frame, x, y, xscale, yscale, angle, blend, alpha);
    };
    RoomDraw_Hooks.backgroundExists = [](int index) { return Background_Exists(index); };
    RoomDraw_Hooks.drawBackgroundTiled = [](int index, float x, float y, float xscale, float yscale,
                                            bool htiled, bool vtiled, uint32_t blend, float alpha) {
        // A tiled background gets the visible area as left, top, width and height: a rectangle
        // with left 100 and right 740 gives a width of 640.
        const RoomRect &area = RoomDraw_VisibleRect();
        if (const CBackground *background = Background_Data(index))
            background->DrawTiled(x, y, xscale, yscale, htiled, vtiled, float(area.left), float(area.top),
                                  float(area.right - area.left), float(area.bottom - area.top), blend, alpha);
    };
    RoomDraw_Hooks.drawBackgroundPart = [](int index, int left, int top, int width, int height, float x,
                                           float y, float xscale, float yscale, uint32_t blend, float alpha) {
        if (const CBackground *background = Background_Data(index))
            background->DrawPart(float(left), float(top), float(width), float(height), x, y, xscale, yscale,
                                 blend, alpha);
    };
    RoomDraw_Hooks.surfaceTexture = [](int surface) -> NativeTexture * {
        // A surface that does not exist gives a null texture.
        return Surface_Exists(surface) ? Texture_GetD3DTexture(Surface_GetTexture(surface)) : nullptr;
    };
    RoomDraw_Hooks.particleTopDepth = ParticleSystem_GetTopDepth;
    RoomDraw_Hooks.particleNextDepth = ParticleSystem_GetNextDepth;
    RoomDraw_Hooks.particleDrawAtDepth = ParticleSystem_DrawAtDepth;
}

// Sprite fonts draw their glyphs as sprite frames.
void InstallSpriteFonts() {
    Font_SpriteHooks.frameCount = Sprite_FrameCount;
    Font_SpriteHooks.width = [](int sprite) {
        const CSprite *data = Sprite_Data(sprite);
        return data != nullptr ? int(data->width) : 0;
    };
    Font_SpriteHooks.height = [](int sprite) {
        const CSprite *data = Sprite_Data(sprite);
        return data != nullptr ? int(data->height) : 0;
    };
    // Returns false for a missing sprite or one with no frames. Otherwise left and right take
    // elements 0 and 2 of the frame's box.
    Font_SpriteHooks.frameExtent = [](int sprite, int frame, int &left, int &right) {
        const CSprite *data = Sprite_Data(sprite);
        if (data == nullptr || data->frames <= 0)
            return false;
        std::array<int32_t, 4> box = data->GetFrameBox(frame);
        left = box[0];
        right = box[2];
        return true;
    };
    Font_SpriteHooks.draw = Sprite_DrawFrame;
    Font_SpriteHooks.drawGeneral = [](int sprite, int frame, float left, float top, float width, float height,
                                      float x, float y, float xscale, float yscale, float angle,
                                      const uint32_t colours[4], float alpha) {
        // The four colours of the array are passed on in their order.
        if (CSprite *data = Sprite_Data(sprite))
            data->DrawGeneral(frame, left, top, width, height, x, y, xscale, yscale, angle, colours[0],
                              colours[1], colours[2], colours[3], alpha);
    };
}

} // namespace

// The drawing, frame and loading hooks are set here, so the other modules reach the window and the
// device only through them. Prepare_Hooks.initDevice points at Run_InitDevice, so the device is
// made at that stage of loading, not here.
void Run_InstallGraphics() {
    Run_Hooks.startFrame = [] { Graphics_StartFrame(); };
    Run_Hooks.endFrame = [](bool present) {
        // A static count of every endFrame call in the process, presented or not, starting at 1;
        // it is the N of "-screenshot N FILE".
        static int64_t drawn = 0;
        ++drawn;
        // The save comes before Graphics_EndFrame, so the frame is captured before it is
        // presented. It covers the whole window size, and each entry naming this frame is saved.
        for (const auto &[frame, file] : Run_Switches.screenshots)
            if (frame == drawn)
                Screen_Save(file.c_str(), 0, 0, Window_GetWidth(), Window_GetHeight());
        Graphics_EndFrame(present);
    };
    Run_Hooks.drawRoom = Room_Draw;
    Run_Hooks.endStepInput = IO_VirtualKey_Draw;
    TexturePrefetch_Install(); // pages decode while the window and the device are made
    Run_Hooks.updateScreenSize = Room_UpdateScreenSize;
    Run_Hooks.resetDevice = Window_ApplyChanges;
    HostEvents_SetWindowHandler(Window_HostEvent);
    // The third hook reports the window's client size through its two references.
    IO_SetHooks({Gamepad_Poll, RoomDraw_GetGUISize, [](int32_t &width, int32_t &height) {
                     width = Window_GetClientWidth();
                     height = Window_GetClientHeight();
                 }});
    Variable_SetBuiltinServices(&g_variables);
    InstallRoomDrawing();
    InstallSpriteFonts();
    Particle_InstallGraphics();
    // Text for the high-score table goes through Draw_Text and Text_StringWidth, with -1 passed
    // for their extra arguments.
    HighScore_SetDrawHooks({[](float x, float y, const char *text) { Draw_Text(x, y, text, -1, -1); },
                            [](const char *text) { return float(Text_StringWidth(text, -1)); }});
    Sprite_InstallServices();
    Sprite_DrawingToSurface = Surface_TargetActive;
    // Texture page entry handles given out for sprites, backgrounds and fonts.
    Draw_TexturePageFromHandle = [](int64_t handle) -> const TexturePageEntry * {
        // A handle above INT32_MAX gives null instead of being truncated to a 32-bit handle.
        return handle <= INT32_MAX ? TexturePage_FromHandle(int32_t(handle)) : nullptr;
    };
    Vertex_TextureLookup = [](int32_t texture) -> const NativeTexture * {
        const TexturePageEntry *entry = TexturePage_FromHandle(texture);
        // A texture-page handle resolves to its page's texture; any other value is used as a
        // texture number itself.
        return Texture_GetD3DTexture(entry != nullptr ? entry->texture : texture);
    };
    Shader_PageEntryTexture = [](int32_t handle) {
        const TexturePageEntry *entry = TexturePage_FromHandle(handle);
        // -1 when the handle names no page entry.
        return entry != nullptr ? entry->texture : -1;
    };
    Motion_Hooks.drawRectangleColour = Draw_RectangleColour;
    Motion_Hooks.transitionDefine = Transition_Define;
    Motion_Hooks.transitionExists = TransFunctionExists;

    // The chunk readers are registered before anything is loaded, so the loader can find them.
    Sprite_RegisterChunk();
    Background_RegisterChunk();
    Background_InstallHooks();
    Font_RegisterChunk();
    Shader_RegisterChunk();
    Prepare_Hooks.initDevice = Run_InitDevice;
    Prepare_Hooks.initSpriteTextures = Sprite_InitTextures;
    Prepare_Hooks.initBackgroundTextures = Background_InitTextures;
    Prepare_Hooks.initFontTextures = Font_InitTextures;
}

std::unique_ptr<CHostWindow> Run_CreateWindow(std::string &error) {
    return Window_Create(Form_Header.windowWidth, Form_Header.windowHeight, 0, &error);
}

// The frame hooks and the Graphics_Hooks entries are set before GR_D3D_Init, and the vertex
// formats, views and form textures only after it succeeds. A failure returns false with the hooks
// left installed.
bool Run_InitDevice() {
    Graphics_InstallFrameHooks();
    Graphics_Hooks.clearTextureTable = Texture_ClearTable;
    Graphics_Hooks.clearTexture = [] { Texture_Set(0, nullptr); };
    Graphics_Hooks.windowColour = Window_GetColourARGB;
    Graphics_Hooks.setScreenSize = Window_SetScreenSize;
    Graphics_Hooks.setDrawingSize = Window_SetDrawingSize;
    Graphics_Hooks.profilerStartFrame = Profiler_StartFrame;
    Graphics_Hooks.profilerEndFrame = Profiler_EndFrame;
    Graphics_Hooks.profilerReportFps = Profiler_ReportFPS;
    Graphics_Hooks.beginOverlay = Overlay_BeginWindowSpace;
    Graphics_Hooks.endOverlay = Overlay_EndWindowSpace;
    Graphics_Hooks.sizeableWindow = [] { return (Form_Header.infoFlags & HEADER_INFO_SIZEABLE) != 0; };
    Shader_Install();
    Draw_InstallPathHook();
    Surface_InstallHooks();
    Profiler_Init();
    Overlay_Install();
    uint32_t options = 0;
    // Bit 1 is set only when the full-screen option is on and -inawindow was not given; bit 4
    // comes from -software.
    if (Options_IsOn(OPTION_FULLSCREEN) && !Run_InAWindow)
        options |= 1;
    if (Graphics_Switches.software)
        options |= 4;
    if (!GR_D3D_Init(Window_State().window, Form_Header.windowWidth, Form_Header.windowHeight, options))
        return false;
    VertexFormat_Init();
    View_ClearAllWrapper();
    TexturePage_InstallFormTextures();
    return true;
}

void Run_RegisterGraphicBuiltins() {
    Graphic_RegisterBuiltins();
}

// Models, shaders, vertex data, surfaces, sprites, backgrounds, text and fonts are freed before
// Texture_FreeAll; the transitions are freed last.
void Run_ShutdownGraphics() {
    D3DModel_DestroyAll();
    Shader_FreeAll();
    Vertex_Shutdown();
    VertexFormat_Shutdown();
    Display_Free();
    Surface_FreeAll();
    Surface_ClearTable();
    Sprite_FreeAll();
    Background_Finalise();
    Text_Finalise();
    Font_Finalise();
    HostFont_Shutdown();
    Texture_FreeAll();
    Sprite_FinaliseStub();
    Transition_Free();
}
