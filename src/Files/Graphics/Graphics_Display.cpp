// The graphics device and display, and the frame cycle.
#include "Files/Graphics/Graphics_Display.h"

#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Graphics/Graphics_RenderState.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Command-line switches read during device creation: software forces software vertex processing,
// intel forces manual clears on both entries, and vanillaGFX skips the adapter-description check
// for manual clears.
GraphicsSwitches Graphics_Switches;

namespace {

// The display state every function in this file reads and writes; Display_State hands out a
// reference to it.
DisplayState g_display;
// Owns the device, while g_GraphicsDevice is a plain alias to it that is set only after a creation
// succeeds and nulled before the device is destroyed.
std::unique_ptr<IHostDevice> g_device;

// A null window gives InvalidCall and no device, so the host layer is never handed a null
// reference.
std::unique_ptr<IHostDevice> CreateHostDevice(CHostWindow *window, uint32_t adapter, uint32_t behaviour,
                                              const PresentParams &params, DeviceResult &result) {
    if (!window) {
        result = DeviceResult::InvalidCall;
        return nullptr;
    }
    return HostDevice_Create(*window, adapter, behaviour, params, result);
}

void ShowDialogMessage(const char *text) {
    Dialog_Backend().ShowMessage(text);
}

// std::exit runs static destructors and atexit handlers before ending the process.
[[noreturn]] void ExitProcess(int code) {
    std::exit(code);
}

// The platform calls this file goes through, in the member order of GraphicsPlatform;
// Graphics_Platform returns a reference, so any entry can be swapped before the device is made.
GraphicsPlatform g_platform = {
    CreateHostDevice,     HostDevice_AdapterDescription, HostDisplay_Count, HostDisplay_GetInfo,
    HostDisplay_GetModes, HostDevice_CheckMultiSample,   ShowDialogMessage, ExitProcess};

// The primary screen's size (the first display's desktop), 640 × 480 when it cannot be read.
void PrimaryScreen(int &width, int &height, int *bitsPerPixel = nullptr) {
    // Zero-initialised, so fields the platform leaves untouched read as zero.
    DisplayInfo info{};
    if (g_platform.displayInfo(0, info)) {
        width = info.desktop.width;
        height = info.desktop.height;
        // The depth is optional; callers that only need the size pass no pointer.
        if (bitsPerPixel)
            *bitsPerPixel = info.desktop.bitsPerPixel;
    } else {
        // Fallback when the first display cannot be read; the depth then reads as 32, so
        // GR_D3D_Init's depth check passes.
        width = 640;
        height = 480;
        if (bitsPerPixel)
            *bitsPerPixel = 32;
    }
}

// Only whether the display can be read matters here; the information itself is discarded.
bool ReadDesktopMode(int display) {
    DisplayInfo info{};
    return g_platform.displayInfo(display, info);
}

// The old texture is freed first, and each side is raised to at least 1, so a zero or negative
// size still asks for a 1 × 1 target; on failure the screen is left null.
bool CreateScreenTexture(int width, int height) {
    NativeTexture_Free(g_display.screen);
    g_display.screen = NativeTexture_CreateTarget(static_cast<uint32_t>(std::max(width, 1)),
                                                  static_cast<uint32_t>(std::max(height, 1)));
    return g_display.screen != nullptr;
}

void SetDrawingSize(int width, int height) {
    if (Graphics_Hooks.setDrawingSize)
        Graphics_Hooks.setDrawingSize(width, height);
}

} // namespace

DisplayState &Display_State() {
    return g_display;
}

GraphicsPlatform &Graphics_Platform() {
    return g_platform;
}

// Batched primitives are flushed first so they draw before the clear rather than landing on the
// freshly cleared buffers; without a device nothing happens.
void Graphics_ClearAll(uint32_t colour, float depth, uint32_t stencil) {
    if (!g_GraphicsDevice)
        return;
    Graphics_Flush();
    g_GraphicsDevice->Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, colour, depth,
                            stencil);
}

// A null text is shown as an empty message rather than passed on.
void Graphics_ShowMessage(const char *text) {
    g_platform.showMessage(text ? text : "");
}

void Graphics_GetScreenSize(int &width, int &height) {
    width = g_display.screenWidth;
    height = g_display.screenHeight;
}

// The requested size is clamped to the primary desktop, so asking for 1920 × 1080 on a 1280 × 1024
// desktop gives 1280 × 1024; the frame-statistics hook runs even when device creation failed.
bool GR_D3D_Init(CHostWindow *window, int width, int height, uint32_t flags) {
    int screenWidth, screenHeight, bits;
    PrimaryScreen(screenWidth, screenHeight, &bits);
    width = std::min(width, screenWidth);
    height = std::min(height, screenHeight);
    g_display.screenWidth = width;
    g_display.screenHeight = height;
    // The depth check comes after the screen size is stored but before any device exists, so a
    // refusal leaves no device to release.
    if (bits != 16 && bits != 32) {
        g_platform.showMessage(
            "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please "
            "change this in your display properties and run again.");
        return false;
    }
    // A failed creation either exits through the platform callback or returns false; the steps
    // below then find no device, and ClearAll does nothing.
    bool created = Graphics_CreateDevice(window, width, height, flags);
    if (Graphics_Hooks.clearTextureTable)
        Graphics_Hooks.clearTextureTable();
    Graphics_RestoreRenderStates();
    Graphics_ClearAll(0, 1.0f, 0);
    if (g_GraphicsDevice) {
        Graphics_Flush();
        if (Graphics_Hooks.resetView)
            Graphics_Hooks.resetView(g_display.appWidth, g_display.appHeight);
    }
    if (Graphics_Hooks.initFrameStats)
        Graphics_Hooks.initFrameStats();
    return created;
}

bool Graphics_CreateDevice(CHostWindow *window, int width, int height, uint32_t flags) {
    DisplayState &s = g_display;
    s.window = window;
    // The game draws at the size it asked for, whatever size the back buffer takes (the desktop's
    // in full screen); the screen texture is made at it below.
    s.appWidth = std::max(width, 1);
    // The application size is never below 1, so the screen texture and the aspect divisions later
    // always get a positive size.
    s.appHeight = std::max(height, 1);
    // The compositor's library is always there on this system and its calls do nothing, so the
    // 9Ex path (default pool, lost devices reset at frame start) is the one taken.
    DebugConsole.Output("Enable DwmEnableMMCSS\n");
    s.is9Ex = true;

    s.vsync = flags & GraphicsInitFlags::Vsync;
    uint32_t interval = s.vsync ? PresentIntervalDefault : PresentIntervalImmediate;
    s.interpolate = flags & GraphicsInitFlags::Interpolate;
    // Remembered so that Display_DrawScreenTexture can sample the screen texture with the
    // interpolation chosen at creation, whatever stage 0 is later set to.
    Graphics_SetCreationInterpolation(s.interpolate);
    // Either the init flag or the software switch selects software vertex processing; the fallback
    // attempt below always uses it.
    bool software = (flags & GraphicsInitFlags::SoftwareVertexProcessing) || Graphics_Switches.software;
    uint32_t behaviour =
        DeviceBehaviour::FpuPreserve |
        (software ? DeviceBehaviour::SoftwareVertexProcessing : DeviceBehaviour::HardwareVertexProcessing);
    s.keepAspect = flags & GraphicsInitFlags::KeepAspect;

    DebugConsole.Output("Create D3D9Ex interface\n");
    DebugConsole.Output("Enumerate Adapters\n");
    // Modes must be enumerated first: the manual-clear check reads the first adapter's
    // description, and Display_FindMode searches the first adapter's modes.
    Display_EnumerateModes();
    Display_DetectManualClear();
    if (Graphics_Switches.intel)
        s.manualClear[0] = s.manualClear[1] = true;

    // Modes are searched only on the first enumerated display, so the adapter is that display's
    // ordinal, or 0 when no mode matches or none were listed.
    const DisplayModeRecord *mode = Display_FindMode(width, height);
    uint32_t adapter = mode ? mode->adapter : 0;
    bool fullscreen = flags & GraphicsInitFlags::Fullscreen;
    // In full screen the back buffer takes the first display's desktop size, while the application
    // size stays as asked; the screen texture made at that size is stretched onto it.
    if (fullscreen && !s.adapters.empty()) {
        width = s.adapters[0].width;
        height = s.adapters[0].height;
    }
    DebugConsole.Output("Selected Resolution: %dx%d\n", width, height);
    DebugConsole.Output("Get Current Desktop Display Mode\n");
    // Failing to read the desktop mode returns false before any device is created.
    if (!ReadDesktopMode(static_cast<int>(adapter))) {
        Graphics_ShowMessage("Failed to retrieve display mode.");
        return false;
    }

    DebugConsole.Output("Prepare to create device\n");
    PresentParams p;
    p.backBufferWidth = static_cast<uint32_t>(width);
    p.backBufferHeight = static_cast<uint32_t>(height);
    p.backBufferFormat = PixelFormat::A8R8G8B8;
    p.backBufferCount = 1;
    p.multiSampleCount = 0;
    s.multiSample = 0;
    // The first attempt uses Copy without multisampling; Display_SetAntialias may later switch to
    // Discard, and that is applied at the next reset.
    p.swapEffect = s.swapEffect = SwapEffect::Copy;
    p.autoDepthStencil = true;
    p.autoDepthStencilFormat = PixelFormat::D24S8;
    p.presentInterval = interval;
    p.windowed = !fullscreen;
    s.fullscreen = fullscreen;
    DebugConsole.Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                        software ? "Software vertex processing" : "Hardware vertex processing");
    DeviceResult result;
    g_device = g_platform.createDevice(window, adapter, behaviour, p, result);
    // The fallback drops to a 16-bit depth buffer, Discard, and software vertex processing
    // whatever was asked; a second failure ends the process.
    if (!g_device) {
        p.autoDepthStencilFormat = PixelFormat::D16;
        p.swapEffect = s.swapEffect = SwapEffect::Discard;
        DebugConsole.Output(
            "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        g_device = g_platform.createDevice(
            window, adapter, DeviceBehaviour::FpuPreserve | DeviceBehaviour::SoftwareVertexProcessing, p,
            result);
        if (!g_device) {
            Graphics_ShowMessage("Failed to create Direct3D Screen requirements and that your drivers are "
                                 "up-to-date. If your graphics card has little memory, try switching your "
                                 "computer to a lower resolution.");
            // The return is reached only if the installed exit callback comes back.
            g_platform.exitProcess(-1);
            return false;
        }
    }
    g_GraphicsDevice = g_device.get();
    // Kept, so that Display_Reset can adjust these parameters and not rebuild them from scratch.
    s.params = p;

    DebugConsole.Output("Creating screen render target\n");
    // The drawing-size hook is given the application size, not the back-buffer size, since the
    // game draws into the screen texture at that size.
    SetDrawingSize(s.appWidth, s.appHeight);
    s.backWidth = width;
    s.backHeight = height;
    // A failure here shows the back-buffer size in the message, although the texture was asked for
    // at the application size.
    if (!CreateScreenTexture(s.appWidth, s.appHeight)) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Unable to create a screen that is %d x %d - please ensure settings are correct",
                      s.backWidth, s.backHeight);
        Graphics_ShowMessage(text);
        g_platform.exitProcess(-1);
        return false;
    }

    DebugConsole.Output("Get Device Caps\n");
    g_GraphicsDevice->GetCaps(s.caps);
    s.sampleMask = 0;
    // The sample counts are distinct bits, so each supported count sets its own bit; for example 4
    // and 8 supported gives a mask of 12.
    for (uint32_t samples : {2u, 4u, 8u, 16u})
        if (g_platform.checkMultiSample(samples))
            s.sampleMask |= samples;
    Graphics_SetSimultaneousTargets(std::min(s.caps.simultaneousRenderTargets, 4u));
    // A size of -1 means no resize is pending; Display_Reset treats any other value as one to
    // apply.
    s.pendingWidth = s.pendingHeight = -1;
    DebugConsole.Output("Graphics initialisation end...\n");
    return true;
}

// The application size always changes, but the screen texture is remade only when a device and a
// screen exist and the size differs; for example a screen of 800 × 600 and a request for 1024 ×
// 768 remakes it.
void Display_SetApplicationSize(int width, int height) {
    DisplayState &s = g_display;
    s.appWidth = std::max(width, 1);
    s.appHeight = std::max(height, 1);
    if (!g_GraphicsDevice || !s.screen ||
        (static_cast<int>(s.screen->width) == s.appWidth &&
         static_cast<int>(s.screen->height) == s.appHeight))
        return;
    Graphics_Flush();
    // During a frame the old screen texture is bound on the stack; everything is popped so the
    // freed texture is no longer bound.
    bool open = s.frameDepth > 0;
    if (open)
        Texture_PopAllRenderTargets();
    if (!CreateScreenTexture(s.appWidth, s.appHeight))
        return; // as after a failed reset: the next frames draw with no screen texture
    // Cleared as the reset clears the one it makes; an open frame draws on into it, bound as the
    // frame's start binds it.
    Texture_PushRenderTargets();
    Texture_SetRenderTarget(0, s.screen);
    Graphics_ClearAll(0, 1.0f, 0);
    if (!open)
        Texture_PopRenderTargets();
}

// Rebuilds the adapter list from scratch each time it is called.
void Display_EnumerateModes() {
    DisplayState &s = g_display;
    s.adapters.clear();
    int count = g_platform.displayCount();
    for (int ordinal = 0; ordinal < count; ordinal++) {
        AdapterRecord a;
        DisplayInfo info{};
        // A display that cannot be read is skipped, so a position in s.adapters need not equal its
        // ordinal; the ordinal is stored for that reason.
        if (!g_platform.displayInfo(ordinal, info))
            continue; // no device of its own to draw with
        a.description = g_platform.adapterDescription(ordinal);
        a.deviceName = info.deviceName;
        a.ordinal = static_cast<uint32_t>(ordinal);
        a.x = info.x;
        a.y = info.y;
        // The desktop size, depth and rate are copied only when both sides are positive; otherwise
        // the record keeps its defaults.
        if (info.desktop.width > 0 && info.desktop.height > 0) {
            a.width = info.desktop.width;
            a.height = info.desktop.height;
            a.bitsPerPixel = info.desktop.bitsPerPixel;
            a.refreshRate = info.desktop.refreshRate;
        }
        // The index counts every mode the platform lists, skipped depths included, so it stays a
        // position in the platform's own list; for example in [8-bit, 32-bit] the 32-bit mode gets
        // index 1.
        uint16_t index = 0;
        for (const DisplayModeInfo &m : g_platform.displayModes(ordinal)) {
            if (m.bitsPerPixel == 16 || m.bitsPerPixel == 32)
                a.modes.push_back({static_cast<int16_t>(m.width), static_cast<int16_t>(m.height),
                                   static_cast<uint8_t>(m.bitsPerPixel), static_cast<uint8_t>(m.refreshRate),
                                   index, a.ordinal});
            index++;
        }
        // Bit 1 marks a display whose desktop is taller than it is wide.
        if (a.width < a.height)
            a.flags |= 1;
        // Every display here is its own adapter: groups have one member and no subordinates.
        a.groupCount = 1;
        s.adapters.push_back(std::move(a));
    }
}

// Only the first adapter's modes are searched; null when no adapter or no mode exists.
const DisplayModeRecord *Display_FindMode(int width, int height) {
    if (g_display.adapters.empty())
        return nullptr;
    const std::vector<DisplayModeRecord> &modes = g_display.adapters[0].modes;
    const DisplayModeRecord *best = nullptr;
    // Sentinels larger than any real difference, so the first mode that fits always wins at first.
    int bestW = 999999999, bestH = 999999999;
    for (const DisplayModeRecord &m : modes) {
        int dw = m.width - width, dh = m.height - height;
        // First pass: a mode must be at least as large on both sides and must shrink both
        // leftovers at once to replace the best, so one smaller only in width does not; asking for
        // 800 × 600 with 1024 × 768 and 800 × 600 listed picks 800 × 600.
        if (dw >= 0 && dh >= 0 && dw < bestW && dh < bestH) {
            best = &m;
            bestW = dw;
            bestH = dh;
        }
    }
    if (best)
        return best;
    // Second pass, when nothing is large enough: the mode whose area is closest in ratio wins;
    // asking for 2000 × 1500 (area 3,000,000), 1920 × 1080 scores 0.309 and beats 1600 × 1200 at
    // 0.36.
    double bestRatio = 99999999.0, area = static_cast<double>(width) * height;
    for (const DisplayModeRecord &m : modes) {
        double ratio = std::fabs(1.0 - static_cast<double>(m.width) * m.height / area);
        if (ratio < bestRatio) {
            best = &m;
            bestRatio = ratio;
        } else if (ratio == bestRatio && best) {
            if (m.bitsPerPixel == 32 && best->bitsPerPixel != 32)
                best = &m;
            else if (m.bitsPerPixel == 32 && best->bitsPerPixel == 32 &&
                     std::abs(m.refreshRate - 60) < std::abs(best->refreshRate - 60))
                best = &m;
        }
    }
    return best;
}

// The first adapter's description is lower-cased, so the match ignores case; a match turns on
// manual clears for both entries.
void Display_DetectManualClear() {
    if (Graphics_Switches.vanillaGFX || g_display.adapters.empty())
        return;
    std::string description = g_display.adapters[0].description;
    for (char &c : description)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (description.find("intel") != std::string::npos) {
        g_display.manualClear[0] = g_display.manualClear[1] = true;
        DebugConsole.Output("Switching to manual clears\n");
    }
}

// The back-buffer flags are reset first because a reset leaves the buffer's contents unknown.
bool Display_Reset() {
    g_display.backCleared = false;
    g_display.backOverwritten = false;
    DisplayState &s = g_display;
    DebugConsole.Output("--Reset Begin\n");
    DebugConsole.Output("Restore Target\n");
    // Targets are popped before the screen texture is freed below, so nothing freed stays bound.
    Texture_PopAllRenderTargets();
    if (!g_GraphicsDevice)
        return false;
    DebugConsole.Output("Check Display Mode\n");
    if (!ReadDesktopMode(0))
        return false;
    // A sample count the device does not accept is dropped, along with the Discard swap effect
    // that came with it.
    if (!g_platform.checkMultiSample(s.multiSample)) {
        s.multiSample = 0;
        s.swapEffect = SwapEffect::Copy;
    }
    // Vsync set by Display_SetVsync takes effect only here.
    s.params.presentInterval = s.vsync ? PresentIntervalDefault : PresentIntervalImmediate;

    DebugConsole.Output("Free Screen Texture\n");
    // -1 marks that there was no screen; with no pending size the back buffer then asks for 1 × 1
    // through the clamp below.
    int oldWidth = -1, oldHeight = -1;
    bool hadScreen = s.screen != nullptr;
    if (s.screen) {
        oldWidth = static_cast<int>(s.screen->width);
        oldHeight = static_cast<int>(s.screen->height);
        NativeTexture_Free(s.screen);
        s.screen = nullptr;
    }

    DebugConsole.Output("Toggle Fullscreen/windowed mode settings\n");
    // Either side other than -1 counts as pending, and both are then used as the new size.
    bool pending = s.pendingWidth != -1 || s.pendingHeight != -1;
    int newWidth = pending ? s.pendingWidth : oldWidth, newHeight = pending ? s.pendingHeight : oldHeight;
    bool sizeable = Graphics_Hooks.sizeableWindow && Graphics_Hooks.sizeableWindow();
    // Full screen takes the first display's desktop size for the back buffer; windowed mode uses
    // the window style from the sizeable-window hook.
    if (s.fullscreen) {
        s.params.windowed = false;
        if (s.window)
            s.window->SetStyle(false, false);
        if (!s.adapters.empty()) {
            newWidth = s.adapters[0].width;
            newHeight = s.adapters[0].height;
        }
        s.backWidth = newWidth;
        s.backHeight = newHeight;
    } else {
        s.params.windowed = true;
        if (s.window)
            s.window->SetStyle(true, sizeable);
    }
    s.params.multiSampleCount = s.multiSample;
    s.params.swapEffect = s.swapEffect;
    s.params.backBufferWidth = static_cast<uint32_t>(std::max(newWidth, 1));
    s.params.backBufferHeight = static_cast<uint32_t>(std::max(newHeight, 1));
    DebugConsole.Output("Execute Reset()\n");
    DeviceResult result = g_GraphicsDevice->Reset(s.params);
    // One retry with Discard and no multisampling; a second failure returns false with no screen
    // texture and the render states not restored.
    if (result != DeviceResult::Ok) {
        DebugConsole.Output("Reset() Failed: %X\n", static_cast<uint32_t>(result));
        s.params.swapEffect = s.swapEffect = SwapEffect::Discard;
        s.params.multiSampleCount = s.multiSample = 0;
        DebugConsole.Output("Change SWAP+Multisample type effect, try Reset() again\n");
        if (g_GraphicsDevice->Reset(s.params) != DeviceResult::Ok)
            return false;
    }

    // A pending size also becomes the size the screen texture is remade at, replacing the old
    // texture's size.
    if (pending) {
        SetDrawingSize(s.pendingWidth, s.pendingHeight);
        oldWidth = s.pendingWidth;
        oldHeight = s.pendingHeight;
        if (Graphics_Hooks.setScreenSize)
            Graphics_Hooks.setScreenSize(s.pendingWidth, s.pendingHeight);
    }
    // In windowed mode the back buffer matches the application size and the window's client area
    // is set to it.
    if (!s.fullscreen) {
        DebugConsole.Output("WindowedMode: Setup window prefs\n");
        if (pending) {
            s.appWidth = s.pendingWidth;
            s.appHeight = s.pendingHeight;
        }
        s.backWidth = s.appWidth;
        s.backHeight = s.appHeight;
        if (s.window) {
            int left, top, w, h;
            s.window->GetRect(left, top, w, h);
            // With no known window position the window is centred on the primary screen; an app of
            // 800 × 600 on 1920 × 1080 goes to 560, 240.
            if (!s.windowRectKnown) {
                int screenWidth, screenHeight;
                PrimaryScreen(screenWidth, screenHeight);
                left = (screenWidth - s.appWidth) / 2;
                top = (screenHeight - s.appHeight) / 2;
            }
            s.window->SetClientSize(s.appWidth, s.appHeight);
            s.window->Move(left, top);
        }
        // Cleared after each windowed reset, so the next reset centres the window again unless
        // something sets it before then.
        s.windowRectKnown = false;
    } else if (pending) {
        s.appWidth = s.pendingWidth;
        s.appHeight = s.pendingHeight;
    }

    // The screen is remade only if one existed; during an open frame it is pushed and bound again,
    // as the frame's start does, since the stack was emptied above. A failed remake leaves the
    // screen null.
    if (hadScreen) {
        DebugConsole.Output("Recreate screen texture\n");
        CreateScreenTexture(oldWidth, oldHeight);
        if (s.frameDepth > 0) {
            Texture_PushRenderTargets();
            Texture_SetRenderTarget(0, s.screen);
        }
    }
    Graphics_ClearAll(0, 1.0f, 0);
    s.pendingWidth = s.pendingHeight = -1;
    DebugConsole.Output("--Reset End\n");
    // The render-state shadows are sent again because the reset leaves the device's states
    // unknown.
    Graphics_RestoreRenderStates();
    return true;
}

// Surfaces are freed before the reset; clearing and restoring again after Display_Reset repeats
// what it already did on success.
bool Graphics_ResetDevice() {
    DebugConsole.Output("Free all surfaces\n");
    if (Graphics_Hooks.freeAllSurfaces)
        Graphics_Hooks.freeAllSurfaces();
    DebugConsole.Output("Graphics::Reset()\n");
    if (!Display_Reset())
        return false;
    DebugConsole.Output("Graphics::Clear()\n");
    Graphics_ClearAll(0, 1.0f, 0);
    DebugConsole.Output("D3D Settings Init\n");
    Graphics_RestoreRenderStates();
    return true;
}

// False when no hook is installed.
bool Display_ShowWindow() {
    return Graphics_Hooks.showHiddenWindow && Graphics_Hooks.showHiddenWindow();
}

// The window is shown in every case; when not in full screen the result is whether it was hidden.
bool Graphics_LeaveFullscreen() {
    bool shown = Display_ShowWindow();
    if (!g_display.fullscreen)
        return shown;
    g_display.fullscreen = false;
    bool open = g_display.frameDepth > 0;
    // An open frame is ended without presenting, the device is reset, and a new frame is started;
    // the result is then true whether or not the reset succeeded.
    if (open)
        Graphics_EndFrame(false);
    bool reset = Display_Reset();
    if (open) {
        Graphics_StartFrame();
        return true;
    }
    return reset;
}

// Only 2, 4, 8 or 16 samples are accepted, paired with Discard; anything else means no
// multisampling and Copy. The setting reaches the device at the next reset, which may still drop
// it.
void Display_SetAntialias(int samples) {
    if (samples == 2 || samples == 4 || samples == 8 || samples == 16) {
        g_display.multiSample = static_cast<uint32_t>(samples);
        g_display.swapEffect = SwapEffect::Discard;
    } else {
        g_display.multiSample = 0;
        g_display.swapEffect = SwapEffect::Copy;
    }
}

void Display_SetVsync(bool on) {
    g_display.vsync = on;
}

// Both the vertex and the pixel shader versions must reach 512.
bool Display_ShadersSupported() {
    return g_display.caps.vertexShaderVersion >= 512 && g_display.caps.pixelShaderVersion >= 512;
}

void Display_Free() {
    NativeTexture_Free(g_display.screen);
    g_display.screen = nullptr;
    if (Graphics_Hooks.profilerReportFps)
        Graphics_Hooks.profilerReportFps();
}

// The targets, the debug font and the screen texture are released while the device still exists;
// the alias is nulled before the device is destroyed, the frame depth goes back to 0 so a new
// device can begin frames, and the render-state shadows are forgotten so a new device is sent
// every state.
void Graphics_ReleaseDevice() {
    Texture_PopAllRenderTargets();
    if (Graphics_Hooks.freeDebugFont)
        Graphics_Hooks.freeDebugFont();
    if (g_display.screen) {
        NativeTexture_Free(g_display.screen);
        g_display.screen = nullptr;
    }
    g_GraphicsDevice = nullptr;
    g_device.reset();
    g_display.is9Ex = false;
    g_display.frameDepth = 0;
    Graphics_ForgetRenderStates();
}

// The frame cycle.

bool Graphics_StartFrame() {
    // False without a device; otherwise the frame begins, or is ignored if one is already open.
    if (!g_GraphicsDevice)
        return false;
    Display_BeginFrame();
    return true;
}

bool Graphics_EndFrame(bool present) {
    if (!g_GraphicsDevice)
        return false;
    Display_EndFrame();
    if (present) {
        // The time Present takes is measured in microseconds; a failed Present still returns true.
        auto start = std::chrono::steady_clock::now();
        Display_Present();
        g_display.presentMicroseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
    }
    return true;
}

void Display_BeginFrame() {
    DisplayState &s = g_display;
    IHostDevice *d = g_GraphicsDevice;
    // Only the outermost frame starts; a second start while one is open does nothing.
    if (!d || s.frameDepth != 0)
        return;
    DeviceResult level = d->TestCooperativeLevel();
    // A lost device is reset only on the 9Ex path, which creation always selects; a device that is
    // not reset is reset in either case.
    if (level == DeviceResult::DeviceNotReset || (level == DeviceResult::DeviceLost && s.is9Ex))
        Graphics_ResetDevice();
    d->BeginScene();
    // Emptying the stack leaves the back buffer as target 0, which Display_ClearBackColour needs;
    // the screen texture is then pushed and bound for the game's drawing.
    Texture_PopAllRenderTargets();
    Display_ClearBackColour();
    Texture_PushRenderTargets();
    Texture_SetRenderTarget(0, s.screen);
    if (s.window)
        s.window->GetClientSize(s.clientWidth, s.clientHeight);
    if (Graphics_Hooks.profilerStartFrame)
        Graphics_Hooks.profilerStartFrame();
    s.frameDepth++;
}

namespace {

// Opaque black when no window-colour hook is installed.
uint32_t WindowColour() {
    return Graphics_Hooks.windowColour ? Graphics_Hooks.windowColour() : 0xFF000000u;
}

} // namespace

// Clearing the back buffer's colour just before the screen texture is drawn over it makes a
// software renderer finish that clear before the draw may sample the texture, a wait in every
// frame; cleared here, the clear is long done by then. The back buffer is drawn to only by the
// screen-texture draw, so the pixels are the same.
void Display_ClearBackColour() {
    DisplayState &s = g_display;
    IHostDevice *d = g_GraphicsDevice;
    // False until a clear succeeds, so Display_DrawScreenTexture knows whether the colour clear is
    // still owed.
    s.backCleared = false;
    HostSurface target = HostSurface::None;
    if (!d || !s.screen || s.backWidth <= 0 || s.backHeight <= 0 ||
        d->GetRenderTarget(0, target) != DeviceResult::Ok)
        return;
    // Releases the reference GetRenderTarget added; only the handle is compared after this.
    d->Release(target);
    // Nothing is cleared when the screen texture is the bound target, so the game's picture is
    // never wiped.
    if (target == s.screen->colour)
        return;
    Graphics_Flush();
    d->SetViewport({0, 0, static_cast<uint32_t>(s.backWidth), static_cast<uint32_t>(s.backHeight), 0, 1});
    // The colour is recorded even when the clear is skipped, so a later change of window colour
    // makes the clear owed again.
    s.backClearColour = WindowColour();
    if (s.backOverwritten)
        return; // the screen texture is expected to cover it all again: cleared then if not
    s.backCleared = d->Clear(ClearFlags::Target, s.backClearColour, 1.0f, 0) == DeviceResult::Ok;
}

void Display_EndFrame() {
    DisplayState &s = g_display;
    IHostDevice *d = g_GraphicsDevice;
    // Only the frame opened by Display_BeginFrame ends here; with no open frame nothing happens.
    if (!d || s.frameDepth != 1)
        return;
    Graphics_Flush();
    // The profiler overlay is drawn while the screen texture is still bound, so it becomes part of
    // the stretched picture.
    if (Graphics_Hooks.profilerEndFrame)
        Graphics_Hooks.profilerEndFrame();
    if (Graphics_Hooks.advanceFrameTimer)
        Graphics_Hooks.advanceFrameTimer();
    s.frameDepth--;
    Graphics_Flush();
    // Pops the level pushed at the frame's start, so the back buffer is the target the screen
    // texture is drawn onto.
    Texture_PopRenderTargets();
    Display_DrawScreenTexture();
    Graphics_Flush();
    if (Graphics_Hooks.endBatchFrame)
        Graphics_Hooks.endBatchFrame();
    d->EndScene();
    Texture_PopAllRenderTargets();
}

bool Display_Present() {
    // Shows a still-hidden window before the first picture; false without a device or when Present
    // fails.
    Display_ShowWindow();
    return g_GraphicsDevice && g_GraphicsDevice->Present() == DeviceResult::Ok;
}

// With an app of 800 × 600 on a back buffer of 1920 × 1080 the height limits, so x = (1920 − 1440)
// / 2 = 240; on 1280 × 1024 the width limits, so y = (1024 − 960) / 2 = 32.
void Display_GetLetterboxOffsets(int &x, int &y) {
    x = y = 0;
    const DisplayState &s = g_display;
    if (!s.keepAspect || s.appWidth <= 0 || s.appHeight <= 0)
        return;
    float appW = static_cast<float>(s.appWidth), appH = static_cast<float>(s.appHeight);
    float backW = static_cast<float>(s.backWidth), backH = static_cast<float>(s.backHeight);
    float aspect = appW / appH;
    if (backH > backW / aspect)
        y = static_cast<int>((backH - (appH / appW) * backW) * 0.5f);
    else
        x = static_cast<int>((backW - backH * aspect) * 0.5f);
}

namespace {

// The field order matches the Xyz, Diffuse, Tex1 vertex format set for the draw.
struct ScreenVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The screen texture as one quad in back-buffer pixels, opaque white.
// Draws the screen texture's quad; a colour clear still owed to the target is made first unless the
// quad writes every pixel of it. True when it did.
bool DrawTexturedQuad(IHostDevice &d, HostTexture texture, float x0, float y0, float x1, float y1,
                      const uint32_t *owedClear) {
    // Strip order is top-left, top-right, bottom-left, bottom-right, with texture coordinates 0 to
    // 1 covering the whole texture.
    ScreenVertex v[4] = {{x0, y0, 0, 0xFFFFFFFF, 0, 0},
                         {x1, y0, 0, 0xFFFFFFFF, 1, 0},
                         {x0, y1, 0, 0xFFFFFFFF, 0, 1},
                         {x1, y1, 0, 0xFFFFFFFF, 1, 1}};
    d.SetTexture(0, texture);
    d.SetFVF(VertexFVF::Xyz | VertexFVF::Diffuse | VertexFVF::Tex1);
    // The device is asked before drawing whether the quad covers the target, so the owed clear is
    // made only when some pixel would be left showing.
    bool overwrites = d.DrawOverwritesTarget(PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex));
    if (owedClear && !overwrites)
        d.Clear(ClearFlags::Target, *owedClear, 1.0f, 0);
    d.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex));
    // Unbinds the texture so the screen texture is not bound to stage 0 when it becomes a render
    // target again.
    d.SetTexture(0, HostTexture::None);
    return overwrites;
}

} // namespace

void Display_DrawScreenTexture() {
    DisplayState &s = g_display;
    IHostDevice *d = g_GraphicsDevice;
    if (!d)
        return;
    Graphics_Flush();
    bool stageInterpolation = Texture_GetInterpolation();
    // While the overlay hooks run the application size reads as the back-buffer size; the real
    // size is put back before returning.
    int appWidth = s.appWidth, appHeight = s.appHeight;
    s.appWidth = s.backWidth;
    s.appHeight = s.backHeight;
    if (Graphics_Hooks.beginOverlay)
        Graphics_Hooks.beginOverlay();
    Graphics_SetRenderState(12, 0);
    // The screen texture is sampled with the creation-time interpolation; stage 0's own setting is
    // saved above and restored after the draw.
    Texture_SetStageInterpolation(0, Graphics_CreationInterpolation());
    g_RenderStates.Apply();
    Viewport viewport{0, 0, static_cast<uint32_t>(s.backWidth), static_cast<uint32_t>(s.backHeight), 0, 1};
    d->SetViewport(viewport);
    // The colour clear, when the frame's start did not make it, is owed to the quad: a quad that
    // covers the whole back buffer leaves nothing of it to see.
    uint32_t colour = WindowColour();
    // The colour clear is owed when the frame's start did not make it or the window colour has
    // changed since then.
    bool owed = !s.backCleared || colour != s.backClearColour;
    // With a screen the colour clear is left to the quad and only depth and stencil are cleared;
    // without a screen no quad is drawn, so the colour is cleared here.
    if (!owed || s.screen) {
        Graphics_Flush();
        d->Clear(ClearFlags::ZBuffer | ClearFlags::Stencil, colour, 1.0f, 0);
    } else {
        Graphics_ClearAll(colour, 1.0f, 0);
    }
    s.backCleared = false;

    float bw = static_cast<float>(s.backWidth), bh = static_cast<float>(s.backHeight);
    // Moves the origin to the back buffer's centre; for a width of 1280 that is an x shift of
    // −640.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -bw * 0.5f, -bh * 0.5f, 16000.0f, 1};
    // The orthographic projection of width bw and height -bh over depth 1 to 32000, nudged by half
    // a pixel of the back buffer onto the device's pixel centres. A nudge of half a texel of the
    // screen texture would move a frame stretched twice or more by a whole pixel, and leave the
    // back buffer's last row or column in the window colour.
    float projection[16] = {2.0f / bw,
                            0,
                            0,
                            0,
                            0,
                            2.0f / -bh,
                            0,
                            0,
                            0,
                            0,
                            1.0f / (32000.0f - 1.0f),
                            0,
                            0,
                            0,
                            1.0f / (1.0f - 32000.0f),
                            1};
    // In clip space, which spans 2 units across bw pixels, 1 / bw is half a pixel; for 1280 that
    // is 1/1280.
    projection[12] -= 1.0f / bw;
    projection[13] += 1.0f / bh;
    d->SetTransform(TransformKind::View, view);
    d->SetTransform(TransformKind::Projection, projection);
    Graphics_SetRenderState(12, 0);

    float x0 = 0, y0 = 0, x1 = bw, y1 = bh;
    // Letterboxing matches Display_GetLetterboxOffsets: 800 × 600 on 1920 × 1080 gives a quad from
    // x 240 to 1680; equal aspects keep the full quad.
    if (s.keepAspect) {
        float aspect = static_cast<float>(appWidth) / static_cast<float>(appHeight);
        if (bh > bw / aspect) {
            float scaled = (static_cast<float>(appHeight) / static_cast<float>(appWidth)) * bw;
            y0 = (bh - scaled) * 0.5f;
            y1 = y0 + scaled;
        } else if (bw / aspect > bh) {
            float scaled = bh * aspect;
            x0 = (bw - scaled) * 0.5f;
            x1 = x0 + scaled;
        }
    }
    // Records whether the quad covered the whole back buffer; the next frame's start then skips
    // its colour clear. Without a screen this is false.
    s.backOverwritten =
        s.screen && DrawTexturedQuad(*d, s.screen->texture, x0, y0, x1, y1, owed ? &colour : nullptr);
    // Only the horizontal offset is kept; the top origin is always 0, even when the picture is
    // letterboxed vertically.
    s.originLeft = static_cast<int>(x0);
    s.originTop = 0;

    Graphics_Flush();
    Texture_SetStageInterpolation(0, stageInterpolation);
    if (Graphics_Hooks.endOverlay)
        Graphics_Hooks.endOverlay();
    Graphics_SetRenderState(12, 1);
    s.appWidth = appWidth;
    s.appHeight = appHeight;
    g_RenderStates.ResetStages();
}

// The display back-ends.

int Display_GetWidth() {
    // The primary desktop's width, or 640 when the display cannot be read; the height below falls
    // back to 480.
    int w, h;
    PrimaryScreen(w, h);
    return w;
}

int Display_GetHeight() {
    int w, h;
    PrimaryScreen(w, h);
    return h;
}

// -1 when the first display cannot be read.
int Display_GetColourDepth() {
    DisplayInfo info{};
    return g_platform.displayInfo(0, info) ? info.desktop.bitsPerPixel : -1;
}

int Display_GetFrequency() {
    DisplayInfo info{};
    return g_platform.displayInfo(0, info) ? info.desktop.refreshRate : -1;
}

// Negative values are raised to 0; the last argument true only tests the mode, while
// Display_SetAll applies it.
bool Display_TestAll(int width, int height, int frequency, int depth) {
    return HostDisplay_ChangeMode(std::max(width, 0), std::max(height, 0), std::max(frequency, 0),
                                  std::max(depth, 0), true);
}

bool Display_SetAll(int width, int height, int frequency, int depth) {
    return HostDisplay_ChangeMode(std::max(width, 0), std::max(height, 0), std::max(frequency, 0),
                                  std::max(depth, 0), false);
}

bool Display_SetSize(int width, int height) {
    return Display_SetAll(width, height, 0, 0);
}

bool Display_SetFrequency(int frequency) {
    return Display_SetAll(0, 0, frequency, 0);
}

bool Display_SetColourDepth(int depth) {
    return Display_SetAll(0, 0, 0, depth);
}

// Reads 0 if the host call leaves the position untouched.
int Display_MouseGetX() {
    int x = 0, y = 0;
    HostDisplay_GetCursorPos(x, y);
    return x;
}

int Display_MouseGetY() {
    int x = 0, y = 0;
    HostDisplay_GetCursorPos(x, y);
    return y;
}

// The cursor moves only while a window exists and has input focus.
void Display_MouseSet(int x, int y) {
    if (g_display.window && g_display.window->HasInputFocus())
        HostDisplay_SetCursorPos(x, y);
}
