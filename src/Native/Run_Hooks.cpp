// Every entry of the hook records by name. Each record is checked whole: an entry added to a
// record without a line here stops the build at its record's static_assert.
#include "Native/Run_Hooks.h"

#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics_DeviceState.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Profiler.h"
#include "Files/Run/Run_Step.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Sound/Audio_Main.h"

#include <cstring>

namespace {

// Entries a full run leaves empty on purpose, each with its reason.
struct Waiting {
    // `name` must match HOOK's text "Record.entry" exactly, or the reason is never attached.
    const char *name;
    const char *reason;
};
constexpr Waiting kWaiting[] = {
    {"Options_Hooks.installPhysicsAssertHandler",
     "empty on purpose: Box2D 2.4 offers no assertion callback (a failed check ends the process), so "
     "every value is checked before it reaches the library"},
    {"Form_Hooks.exitProcess", "empty on purpose: the process ends with std::exit"},
    {"RunnerLoad_Hooks.openFileDialog", "empty on purpose: a run without a game file names -game instead"},
    {"Prepare_Hooks.displayReady", "empty on purpose: nothing waits for the display here"},
    {"Graphics_Hooks.showHiddenWindow", "empty on purpose: the window is shown when it is made"},
    {"Options_Hooks.setAllowedOrientations", "empty on purpose: nothing turns on this platform"},
};

template <typename Record> constexpr bool AllEntries(size_t count) {
    // Holds only when the record is exactly `count` entries, each the size of a plain function
    // pointer, with nothing else in it. Adding an entry changes sizeof and fails the assert.
    // Example: 17 entries of 8 bytes make 136 bytes for RunHooks.
    return sizeof(Record) == count * sizeof(void (*)());
}

// The name is stringized, for example "Step_Hooks.queuedLoad". `installed` is read when the list
// is built, and the reason stays null until it is matched against kWaiting.
#define HOOK(record, entry)                                                                                  \
    { #record "." #entry, record.entry != nullptr, nullptr }

} // namespace

// The list reflects the records as they are at the moment of the call, so it means something only
// after every install function has run.
std::vector<HookEntry> Run_HookEntries() {
    static_assert(AllEntries<StepHooks>(10));
    static_assert(AllEntries<RunHooks>(17));
    static_assert(AllEntries<ProfilerHooks>(6));
    static_assert(AllEntries<PathHooks>(1));
    static_assert(AllEntries<FormHooks>(4));
    static_assert(AllEntries<RunnerLoadHooks>(2));
    static_assert(AllEntries<PrepareHooks>(14));
    static_assert(AllEntries<GraphicsHooks>(19));
    static_assert(AllEntries<RoomDrawHooks>(10));
    static_assert(AllEntries<WindowHooks>(1));
    static_assert(AllEntries<ExtensionHooks>(2));
    static_assert(AllEntries<MotionHooks>(3));
    static_assert(AllEntries<RoomHooks>(5));
    static_assert(AllEntries<AudioHooks>(3));
    static_assert(AllEntries<OptionsHooks>(3));
    // The asserts check each record's size, not this list. After a count is raised, the matching
    // HOOK line must be added by hand, or that entry is never reported.
    std::vector<HookEntry> entries = {
        HOOK(Step_Hooks, queuedLoad),
        HOOK(Step_Hooks, inputUpdate),
        HOOK(Step_Hooks, frozen),
        HOOK(Step_Hooks, networkTick),
        HOOK(Step_Hooks, keyboard),
        HOOK(Step_Hooks, joystick),
        HOOK(Step_Hooks, mouse),
        HOOK(Step_Hooks, physicsStep),
        HOOK(Step_Hooks, particles),
        HOOK(Step_Hooks, debugRefresh),

        HOOK(Run_Hooks, soundUpdate),
        HOOK(Run_Hooks, resetDevice),
        HOOK(Run_Hooks, startFrame),
        HOOK(Run_Hooks, endFrame),
        HOOK(Run_Hooks, endStepInput),
        HOOK(Run_Hooks, debugPoll),
        HOOK(Run_Hooks, clearInput),
        HOOK(Run_Hooks, clearVirtualKeys),
        HOOK(Run_Hooks, clearEffects),
        HOOK(Run_Hooks, updateScreenSize),
        HOOK(Run_Hooks, drawRoom),
        HOOK(Run_Hooks, loadPendingGame),
        HOOK(Run_Hooks, pumpMessages),
        HOOK(Run_Hooks, stopOutsideDebug),
        HOOK(Run_Hooks, setCursor),
        HOOK(Run_Hooks, debugFormCreate),
        HOOK(Run_Hooks, debugFormClose),

        HOOK(Profiler_Hooks, beginOverlay),
        HOOK(Profiler_Hooks, endOverlay),
        HOOK(Profiler_Hooks, drawBars),
        HOOK(Profiler_Hooks, drawFrameRate),
        HOOK(Profiler_Hooks, drawPanel),
        HOOK(Profiler_Hooks, leftRelease),

        HOOK(Path_Hooks, drawLineStrip),

        HOOK(Form_Hooks, registerBuiltins),
        HOOK(Form_Hooks, createGlobalSlots),
        HOOK(Form_Hooks, linkCompiledCode),
        HOOK(Form_Hooks, exitProcess),

        HOOK(RunnerLoad_Hooks, openFileDialog),
        HOOK(RunnerLoad_Hooks, loadVirtualKeys),

        HOOK(Prepare_Hooks, setDisplayMode),
        HOOK(Prepare_Hooks, initDevice),
        HOOK(Prepare_Hooks, initBackgroundTextures),
        HOOK(Prepare_Hooks, initSpriteTextures),
        HOOK(Prepare_Hooks, initFontTextures),
        HOOK(Prepare_Hooks, displayReady),
        HOOK(Prepare_Hooks, prepareExtensions),
        HOOK(Prepare_Hooks, prepareConstants),
        HOOK(Prepare_Hooks, prepareScripts),
        HOOK(Prepare_Hooks, prepareTimeLines),
        HOOK(Prepare_Hooks, prepareObjects),
        HOOK(Prepare_Hooks, prepareRooms),
        HOOK(Prepare_Hooks, prepareSounds),
        HOOK(Prepare_Hooks, showMessage),

        HOOK(Graphics_Hooks, flush),
        HOOK(Graphics_Hooks, endBatchFrame),
        HOOK(Graphics_Hooks, freeAllSurfaces),
        HOOK(Graphics_Hooks, clearTextureTable),
        HOOK(Graphics_Hooks, clearTexture),
        HOOK(Graphics_Hooks, resetView),
        HOOK(Graphics_Hooks, initFrameStats),
        HOOK(Graphics_Hooks, freeDebugFont),
        HOOK(Graphics_Hooks, windowColour),
        HOOK(Graphics_Hooks, setDrawingSize),
        HOOK(Graphics_Hooks, setScreenSize),
        HOOK(Graphics_Hooks, profilerStartFrame),
        HOOK(Graphics_Hooks, profilerEndFrame),
        HOOK(Graphics_Hooks, profilerReportFps),
        HOOK(Graphics_Hooks, advanceFrameTimer),
        HOOK(Graphics_Hooks, beginOverlay),
        HOOK(Graphics_Hooks, endOverlay),
        HOOK(Graphics_Hooks, showHiddenWindow),
        HOOK(Graphics_Hooks, sizeableWindow),

        HOOK(RoomDraw_Hooks, spriteExists),
        HOOK(RoomDraw_Hooks, drawSpriteSimple),
        HOOK(RoomDraw_Hooks, drawSprite),
        HOOK(RoomDraw_Hooks, backgroundExists),
        HOOK(RoomDraw_Hooks, drawBackgroundTiled),
        HOOK(RoomDraw_Hooks, drawBackgroundPart),
        HOOK(RoomDraw_Hooks, surfaceTexture),
        HOOK(RoomDraw_Hooks, particleTopDepth),
        HOOK(RoomDraw_Hooks, particleNextDepth),
        HOOK(RoomDraw_Hooks, particleDrawAtDepth),

        HOOK(Window_Hooks, osPause),

        HOOK(Extension_Hooks, createInstance),
        HOOK(Extension_Hooks, removeInstance),

        HOOK(Motion_Hooks, drawRectangleColour),
        HOOK(Motion_Hooks, transitionDefine),
        HOOK(Motion_Hooks, transitionExists),

        HOOK(Room_Hooks, createWorld),
        HOOK(Room_Hooks, copyWorld),
        HOOK(Room_Hooks, setGravity),
        HOOK(Room_Hooks, deleteWorld),
        HOOK(Room_Hooks, backgroundSize),

        HOOK(Audio_Hooks, roomSpeed),
        HOOK(Audio_Hooks, legacyPauseMusic),
        HOOK(Audio_Hooks, legacyResumeMusic),

        HOOK(Options_Hooks, setWindowColour),
        HOOK(Options_Hooks, installPhysicsAssertHandler),
        HOOK(Options_Hooks, setAllowedOrientations),
    };
    // Each entry is compared with every waiting name; if a name were listed twice, the later
    // reason would win.
    for (HookEntry &entry : entries)
        for (const Waiting &waiting : kWaiting)
            if (std::strcmp(entry.name, waiting.name) == 0)
                entry.waitingFor = waiting.reason;
    return entries;
}

#undef HOOK

// Two kinds of problem: an empty entry that has no listed reason, and an installed entry that is
// still listed as waiting. An empty result means every entry matches its listing. Example:
// installing Form_Hooks.exitProcess would report it as installed but listed as "empty on purpose:
// the process ends with std::exit".
std::vector<std::string> Run_HookProblems() {
    std::vector<std::string> problems;
    for (const HookEntry &entry : Run_HookEntries()) {
        if (!entry.installed && entry.waitingFor == nullptr)
            problems.push_back(std::string(entry.name) + " is not installed");
        else if (entry.installed && entry.waitingFor != nullptr)
            problems.push_back(std::string(entry.name) + " is installed but listed as: " + entry.waitingFor);
    }
    return problems;
}
