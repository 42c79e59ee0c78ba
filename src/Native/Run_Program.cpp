// The one front door: every subsystem's services and hooks are installed here, in one place, and
// the process runs start-up, the main loop and shutdown in their fixed order.
#include "Native/Run_Program.h"

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Builtins.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/DPlay/DPlay_Main.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Extension/Extension_Services.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/Function/Function_HighScore.h"
#include "Files/Function/Function_Input.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Motion.h"
#include "Files/Function/Function_Object.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Room.h"
#include "Files/Function/Function_Script.h"
#include "Files/Function/Function_Win8.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_BuiltinImages.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBuilder.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_SafePath.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Particle/Particle_Builtins.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/Physics_Builtins.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Physics/Physics_World.h"
#include "Files/RemoteDebug/Debug_Link.h"
#include "Files/RemoteDebug/Debug_Server.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/IO_Events.h"
#include "Files/Run/IO_Joystick.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/IO_Window.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_Textures.h"
#include "Files/Runner/Runner_Compiled.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Builtins.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/DS_Builtins.h"
#include "Files/Support/Support_File.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "Game/Game_Table.h"
#include "Host/Host_Dialog.h"
#include "Host/Host_Events.h"
#include "Host/Host_Files.h"
#include "Host/Host_Font.h"
#include "Host/Host_Window.h"
#include "Native/Run_CommandLine.h"
#include "Native/Run_Errors.h"
#include "Native/Run_Flatten.h"
#include "Native/Run_Graphics.h"
#include "Native/Run_Hooks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

// The asset file's path, empty until found: Runner_Main sets it to a data.win beside the program
// when one opens for reading, and Run_ParseCommandLine, which receives it, may replace it. While
// it stays empty, a linked game is played if the program carries one.
std::string Run_DataFileName;
// Filled by Run_StartUp from std::time only after the file has loaded, so it stays 0 for a run
// whose load failed.
int64_t Run_StartTime = 0;

namespace {

// The process's exit status: the game ended by itself, could not start, or stopped on an error
// (the interpreter's fatal exit of -1 gives the same).
constexpr int kExitGameEnded = 0;
// Returned both when ProblemBeforeStart finds a problem and when Run_StartUp fails.
constexpr int kExitNotStarted = 1;
// Runner_Main returns this when GameQuitting is non-zero once the loop has ended and shutdown has
// run.
constexpr int kExitStoppedOnError = 255;

// The line for a switch's file that could not be opened, errno saying why.
std::string FileProblem(const char *switchName, const char *verb, const std::string &path) {
    // errno is read before any other call, because building the strings below may allocate and so
    // change it.
    const int why = errno;
    // For example, FileProblem("-output", "write", "log.txt") gives: -output: cannot write
    // "log.txt": followed by the strerror text.
    return std::string(switchName) + ": cannot " + verb + " \"" + path + "\": " + std::strerror(why);
}

// Each run writes its own logs: the files named by -output and -debugoutput start empty. False,
// with the reason in `error`, when one cannot be written: its texts would be lost.
bool StartLogFiles(std::string &error) {
    // Each switch name is paired with a pointer to its path, so the message names the switch that
    // was given.
    const std::pair<const char *, const std::string *> logs[] = {
        {"-output", &Run_Switches.outputFile}, {"-debugoutput", &Run_Switches.debugOutputFile}};
    for (const auto &[name, path] : logs) {
        // A switch that was not given leaves its path empty and is not touched.
        if (path->empty())
            continue;
        // Opening with "wb" truncates an existing file to zero length. The file is closed at once
        // because only that truncation is wanted here.
        std::FILE *file = std::fopen(path->c_str(), "wb");
        if (file == nullptr) {
            // The first file that cannot be opened stops the loop, so a later log is not checked.
            error = FileProblem(name, "write", *path);
            return false;
        }
        std::fclose(file);
    }
    return true;
}

// What ends the run before anything is loaded or written: a switch given wrong, a log file that
// cannot be written, or, for a run in a window, no display to show it on. Empty when none.
std::string ProblemBeforeStart() {
    // A parse problem from the switches wins. The log files and the display are checked only while
    // no problem has been found.
    std::string problem = Run_Switches.problem;
    if (problem.empty())
        StartLogFiles(problem);
    // The display is started only for a run in a window. The hint is appended to whatever
    // HostVideo_Start wrote into problem.
    if (problem.empty() && !Run_Switches.headless && !HostVideo_Start(problem))
        problem += "; -headless plays without a window";
    return problem;
}

// "-screenshot" files go where screen_save would put them; one it would refuse is named before
// the game runs, not skipped in silence when its frame comes.
bool CheckScreenshotFiles(std::string &error) {
    // Only the file half of each (frame, file) pair is checked, and the first refused file ends
    // the check.
    for (const auto &[frame, file] : Run_Switches.screenshots)
        if (LoadSave_SafeSavePath(file.c_str()).empty()) {
            error = "-screenshot: \"" + file + "\" is outside the save area";
            return false;
        }
    return true;
}

// Created in Run_StartUp and destroyed in Run_Shutdown, only after the graphics device has been
// released and Window_Reset has run.
std::unique_ptr<CHostWindow> g_window;
// A quit message waiting for the pump: a fatal error at load posts it before the game starts.
bool g_quitPosted = false;
// Exists only for a run in a window. Run_Shutdown clears the dialog backend before resetting this,
// so the backend never points at a freed object.
std::unique_ptr<CHostDialogBackend> g_dialogs;
// One line that names the failed start-up step. It is written by the failing step in Run_StartUp
// or by Prepare_Hooks.showMessage, and Runner_Main prints it when the game did not start.
std::string g_startUpError;

// Scripts and extension functions for the interpreter, and the message pump for long loops.
class CRunnerVMServices final : public CExtensionVMServices {
public:
    // The :: is needed because the member's own name would otherwise hide the free function.
    void ProcessMessages() override { ::ProcessMessages(); }
};
// Handed to VM_SetServices in InstallServices and withdrawn with a null pointer near the end of
// Run_Shutdown.
CRunnerVMServices g_vmServices;

// The interaction builtins read the input state and the score through this.
class CRunnerInteraction final : public IInteractionServices {
public:
    // Each key and mouse method forwards straight to the IO_ function of the same kind, with its
    // arguments unchanged.
    bool KeyDown(int key) override { return IO_Key_Down(key); }
    bool KeyPressed(int key) override { return IO_Key_Pressed(key); }
    bool KeyReleased(int key) override { return IO_Key_Released(key); }
    void KeyClear(int key) override { IO_Key_Clear(key); }
    void KeyMapSet(int key, int mapped) override { IO_KeyMap_Set(key, mapped); }
    int KeyMapGet(int key) override { return IO_KeyMap_Get(key); }
    void KeyMapReset() override { IO_KeyMap_Reset(); }
    bool MouseDown(int button, int device) override { return IO_Mouse_Down(button, device); }
    bool MousePressed(int button, int device) override { return IO_Mouse_Pressed(button, device); }
    bool MouseReleased(int button, int device) override { return IO_Mouse_Released(button, device); }
    void MouseClear(int button, int device) override { IO_Mouse_Clear(button, device); }
    bool WheelUp(int device) override { return IO_Wheel_Up(device); }
    bool WheelDown(int device) override { return IO_Wheel_Down(device); }
    // The score is read from the run's variables each time it is asked for, never cached.
    int Score() override { return Run_Variables.score; }
};
// Registered through Interaction_SetServices in InstallServices.
CRunnerInteraction g_interaction;

// Start-up and builtin registration write one word per line to the debug console through this.
void Log(const char *word) {
    DebugConsole.Output("%s\n", word);
}

// 30 is the speed given when no room is current, both to the audio layer and to the particle room
// callbacks.
int CurrentRoomSpeed() {
    return Run_Room != nullptr ? Run_Room->speed : 30;
}

// The room's physics world is made by the physics layer (Physics_Init); the step and the world
// reach the runner through these.
void InstallPhysics() {
    // The step hook passes the world, the room speed and the path flag straight on to
    // CPhysicsWorld::Update.
    Step_Hooks.physicsStep = [](CPhysicsWorld *world, int roomSpeed, bool anyWithPath) {
        world->Update(roomSpeed, anyWithPath);
    };
    PhysicsRunnerHooks hooks;
    // The runner's collision pairs are handed to the physics layer as a read-only span each time
    // it asks.
    hooks.collisionPairs = [] {
        return std::span<const std::pair<int32_t, int32_t>>(ObjectLists_CollisionPairs());
    };
    // Null while no room is current, so the physics layer has no list to walk.
    hooks.activeList = []() -> CActiveList * { return Run_Room != nullptr ? &Run_Room->active : nullptr; };
    hooks.performEvent = PerformEvent_Instance;
    Physics_SetRunnerHooks(hooks);
}

bool PrepareConstants() {
    // Constants without a name are skipped, so the count passed on may be smaller than the number
    // of options.
    std::vector<const char *> names;
    for (const OptionConstant &constant : Options_Constants())
        if (constant.name)
            names.push_back(constant.name->c_str());
    // The count is narrowed to int32_t to match Code_Constant_Prepare.
    return Code_Constant_Prepare(names.data(), int32_t(names.size()));
}

bool PrepareSounds() {
    // The hardware is started first. Sound_PrepareAll and Audio_PrepareSounds then work on the
    // loaded sound bytes, which are dropped only after both have run. The step always reports
    // success.
    Sound_HardwareInit();
    Sound_PrepareAll();
    Audio_PrepareSounds();
    Sound_DropLoadedBytes();
    return true;
}

// Every hook between the subsystems, before anything is loaded.
void InstallServices() {
    // The error services are installed first, so every later step can report. Headless mode is
    // passed on to them.
    Run_InstallErrorServices(Run_Switches.headless);
    Code_InstallCompiler();
    VM_SetServices(&g_vmServices);
    Timing_SetMessagePump(ProcessMessages);
    File_SetMessagePump(ProcessMessages);
    // The interaction builtins reach the input state and the score only through g_interaction.
    Interaction_SetServices(&g_interaction);
    Misc_SetEventHooks({PerformEvent, PerformEvent_Instance});
    Code_Constant_SetPlatformHook(PlatformConstants_Add);
    Window_Hooks.osPause = OS_RaisePauseEvent;
    Function_SetLookups({Script_Find, Extension_FindFunctionId, Extension_GetArgCount});

    // The asset file's chunk readers and the loader's calls out.
    Object_RegisterChunk();
    TimeLine_RegisterChunk();
    Path_RegisterChunk();
    Script_RegisterChunk();
    Room_RegisterChunk();
    Extension_RegisterChunk();
    // Extension start and end functions run with a stand-in that no list holds, as room creation
    // code does.
    Extension_Hooks.createInstance = [] { return new CInstance(0, 0, 0, 0, false); };
    Extension_Hooks.removeInstance = [](CInstance *instance) { delete instance; };
    Sound_RegisterChunks();
    // The loader calls Function_RegisterAll through this hook, so the order of registration, and
    // with it each builtin's index, is set there.
    Form_Hooks.registerBuiltins = Function_RegisterAll;
    // The game's own compiled code, for the files that name its entries.
    Compiled_SetRunnerGame(&Game_CompiledGame());
    RunnerLoad_Hooks.loadVirtualKeys = [](IniFile &ini) { IO_VirtualKey_LoadIni(ini); };
    Options_Hooks.setWindowColour = Window_SetColour;

    // One hook for each preparation step. Assigning them in this order does not decide the order
    // in which they are called.
    Prepare_Hooks.prepareExtensions = Extension_Prepare;
    Prepare_Hooks.prepareConstants = PrepareConstants;
    Prepare_Hooks.prepareScripts = Script_Prepare;
    Prepare_Hooks.prepareTimeLines = TimeLine_Prepare;
    Prepare_Hooks.prepareObjects = Object_Prepare;
    Prepare_Hooks.prepareRooms = Room_Prepare;
    Prepare_Hooks.prepareSounds = PrepareSounds;
    // The text is kept as the start-up error as well as shown, so Run_StartUp can use it as the
    // reason when Run_Start fails.
    Prepare_Hooks.showMessage = [](const char *text) {
        g_startUpError = text;
        Dialog_Backend().ShowMessage(text);
    };

    // The frame and the step.
    Run_Hooks.soundUpdate = Sound_Update;
    Run_Hooks.clearInput = IO_Clear;
    Run_Hooks.clearVirtualKeys = IO_VirtualKey_ClearAll;
    Run_Hooks.clearEffects = Effect_Clear;
    Run_Hooks.pumpMessages = ProcessMessages;
    Run_Hooks.setCursor = Window_SetCursor;
    // The step hook and Run_Hooks.loadPendingGame below both run Game_PerformQueuedLoad.
    Step_Hooks.queuedLoad = [] { Game_PerformQueuedLoad(); };
    // The step counts as frozen only when the freeze-inactive option is on and the window lacks
    // focus.
    Step_Hooks.frozen = [] { return Options_IsOn(OPTION_FREEZE_INACTIVE) && !Window_State().focus; };
    // The network poll, then the Steam pump.
    Step_Hooks.networkTick = [] {
        Network_Process();
        Steam_Tick();
    };
    // IO_Step runs before BivoFunctions_Tick, so the Bivo tick sees the input of this step.
    Step_Hooks.inputUpdate = [] {
        IO_Step();
        BivoFunctions_Tick();
    };
    Step_Hooks.keyboard = Keyboard_StepEvents;
    Step_Hooks.joystick = Joystick_StepEvents;
    // Mouse events are generated only while the window is visible, using the mouse position in
    // view 0.
    Step_Hooks.mouse = [] {
        if (Window_State().visible)
            Mouse_StepEvents(Window_ViewsMouseGetX(0), Window_ViewsMouseGetY(0));
    };
    // The room callbacks are set again before every update, so the particle layer reads the
    // current room's speed, the frame rate and the room size. Width and height are 0 when no room
    // is current.
    Step_Hooks.particles = [] {
        Effect_SetRoom({CurrentRoomSpeed, [] { return float(Run_Fps); },
                        [] { return Run_Room != nullptr ? int(Run_Room->width) : 0; },
                        [] { return Run_Room != nullptr ? int(Run_Room->height) : 0; }});
        ParticleSystem_UpdateAll();
    };
    Run_Hooks.loadPendingGame = [] { Game_PerformQueuedLoad(); };
    Audio_Hooks.roomSpeed = CurrentRoomSpeed;
    MP3_InstallHooks();
    // The four display values are forwarded unchanged to Display_SetAll.
    Prepare_Hooks.setDisplayMode = [](int width, int height, int frequency, int colourDepth) {
        Display_SetAll(width, height, frequency, colourDepth);
    };
    InstallPhysics();
    Run_InstallGraphics();
    Debug_InstallWindow();
    Run_Hooks.debugPoll = Debug_Poll;
    // The debugger form is hidden if one exists, and then the quit is posted. The main loop ends
    // at the next ProcessMessages.
    Run_Hooks.stopOutsideDebug = [] {
        if (g_DebuggerForm != nullptr)
            g_DebuggerForm->Show(false);
        Run_PostQuit();
    };
}

// The run's resource lists, empty.
void Run_ClearLists() {
    // Physics_Init runs last, after the object, timeline, room and instance lists have been
    // emptied.
    Object_Init();
    TimeLine_Init();
    Room_Init();
    Instance_Init();
    Physics_Init();
}

} // namespace

void Run_InitGlobals() {
    Run_Variables.captionScore = "Score: '";
    Run_Variables.captionLives = "Lives: ";
    Run_Variables.captionHealth = "Health: ";
    // The running flag starts clear. Only a successful start sets the game going.
    Run_Running = 0;
    Run_Paused = 0;
    Run_Variables.transitionKind = 0;
    Run_Variables.score = 0;
    Run_Variables.showScore = 1;
    Run_Variables.showLives = 0;
    Run_Variables.showHealth = 0;
    Run_StepCount = 0;
    Run_Variables.lives = -1;
    Run_Variables.health = 100.0;
    Run_Variables.cursorSprite = -1;
    Run_DrawEventEnabled = 1;
    // No room change is pending at the start.
    Run_NewRoom = kRoomNone;
}

bool Run_InitSubsystems() {
    // A quit posted during an earlier run must not end this one at its first pump.
    g_quitPosted = false;
    // The embedded images are set before any service is installed.
    Graphics_SetEmbeddedImages(kBuiltinImages, kBuiltinImagesSize);
    // Every hook is in place before the temp directory, the constants and the variables are set up
    // below.
    InstallServices();
    File_InitTempDirectory();
    Draw_InitCirclePrecision();
    Code_Constant_Init(Run_ExternalCallsForbidden);
    Particle_Init();
    Run_InitGlobals();
    Sound_PlatformInit();
    Variable_Init();
    Variable_InitBuiltins();
    Path_Init();
    HighScore_Clear();
    Run_ClearLists();
    ProcessMessages();
    // No step reports failure, so the result is always true.
    return true;
}

void Function_RegisterAll() {
    // The high-score table is loaded as part of registration, before any builtin group is added.
    Log("HighScore..");
    HighScore_Load();
    Log("Game..");
    Motion_RegisterBuiltins();
    Log("Math..");
    Math_RegisterBuiltins();
    Log("Graphic..");
    Run_RegisterGraphicBuiltins();
    Log("Action..");
    Action_RegisterBuiltins();
    Log("File..");
    File_RegisterBuiltins();
    Log("Resource..");
    // The four resource row tables are set before the resource builtins are registered.
    ResourceScript_SetRows();
    ResourceTimeline_SetRows();
    ResourceObject_SetRows();
    ResourceRoom_SetRows();
    Resource_RegisterBuiltins();
    Log("Interaction..");
    Interaction_RegisterBuiltins();
    // A header without a display name gives dialogs an empty caption.
    Interaction_SetDialogCaption(Form_Header.displayName != nullptr ? Form_Header.displayName : "");
    Input_RegisterBuiltins();
    Log("3D..");
    D3D_RegisterBuiltins();
    Log("Particle..");
    Particle_RegisterBuiltins();
    Log("Misc..");
    Misc_RegisterBuiltins();
    Log("DS..");
    DS_RegisterBuiltins();
    Log("Sound..");
    Sound_RegisterBuiltins();
    Log("DPlay..");
    MPlay_InitFunctions();
    Log("Physics..");
    Physics_RegisterBuiltins();
    Log("Gamepad..");
    Gamepad_RegisterBuiltins();
    Log("Buffers..");
    Buffer_RegisterBuiltins();
    Vertex_RegisterBuiltins();
    Log("Networking..");
    Networking_InitFunctions();
    Log("Shaders..");
    Shader_RegisterBuiltins();
    VertexFormat_RegisterBuiltins();
    Steam_InitFunctions();
    Log("Bivo..");
    BivoFunctions_Init();
    Win8_InitFunctions();
    DebugConsole.Output("Fini\n");
}

void ProcessMessages() {
    // HostEvents_Pump hands each window message to IO_Window_Message. When it returns false, a
    // close request, the running flag is cleared.
    if (!HostEvents_Pump(IO_Window_Message))
        Run_Running = 0;
    // A posted quit is used up once: the flag is reset, the loop is told to stop, and the debug
    // form is not pumped on this call.
    if (g_quitPosted) {
        g_quitPosted = false;
        Run_Running = 0;
        return;
    }
    DebugForm_Pump();
}

void Run_PostQuit() {
    // Only the flag is set. The loop stops at the next ProcessMessages, however much runs before
    // it.
    g_quitPosted = true;
}

const std::string &Run_StartUpError() {
    return g_startUpError;
}

bool Run_StartUp(const EmbeddedGame *embedded) {
    // Cleared first, so the reason given on failure comes from this attempt alone.
    g_startUpError.clear();
    // A cancelled load means no file was named. Any other result other than Loaded means the named
    // file could not be read.
    RunnerLoadResult loaded = RunnerLoadGame(Run_DataFileName, embedded);
    if (loaded != RunnerLoadResult::Loaded) {
        g_startUpError = loaded == RunnerLoadResult::Cancelled
                             ? "no game file: name one with -game FILE (see --help)"
                             : "cannot read the game file \"" + Run_DataFileName + "\"";
        return false;
    }
    Run_StartTime = int64_t(std::time(nullptr));
    // The working directory is taken from the data file's name.
    Variable_SetWorkingDirectory(Run_DataFileName.c_str());

    Log("Get Resolution");
    const CFormView &file = Form_File();
    // A file without a header chunk holds no game, even when its container is whole.
    if (!Code_Load(file.Base(), file.Size()) || Form_Header.dataVersion == 0) {
        std::string reason = Form_LastError();
        // The loader reads nothing of a container whose length disagrees with the file's.
        if (reason.empty() && file.Size() >= 8 && std::memcmp(file.Base(), "FORM", 4) == 0) {
            // The sum is taken in 64 bits so a length near 2^32 cannot wrap. For example, a length
            // of 1000 gives 1008: a 900-byte file is "cut short (900 of 1008 bytes)", and a
            // 1010-byte file has "2 bytes follow".
            uint64_t holds = uint64_t(file.U32(4)) + 8;
            if (holds > file.Size())
                reason = "the file is cut short (" + std::to_string(file.Size()) + " of " +
                         std::to_string(holds) + " bytes)";
            else if (holds < file.Size())
                reason = std::to_string(file.Size() - holds) + " bytes follow the end of its container";
        }
        // Used when neither the loader nor the size check found a reason.
        if (reason.empty())
            reason = "no game header";
        g_startUpError = "the game file \"" + Run_DataFileName + "\" is malformed: " + reason;
        return false;
    }

    // Screenshot paths are checked after the file has loaded and before any window exists. The
    // check writes its line straight into the start-up error.
    if (!CheckScreenshotFiles(g_startUpError))
        return false;

    Log("Create Window");
    // Without a window the run ends here: a game played where nobody sees it would be a failure
    // reported as success.
    std::string windowError;
    // On failure, Run_CreateWindow writes its reason into windowError.
    g_window = Run_CreateWindow(windowError);
    if (!g_window) {
        g_startUpError = "cannot create the window: " + windowError;
        return false;
    }
    Misc_SetMainWindow(g_window.get());
    // Dialogs are bound to the native SDL window only for a run in a window. A headless run keeps
    // whatever backend is already set.
    if (!Run_Switches.headless) {
        g_dialogs = std::make_unique<CHostDialogBackend>(static_cast<SDL_Window *>(g_window->NativeHandle()));
        Dialog_SetBackend(g_dialogs.get());
    }

    Log("Init Graphics");
    if (!InitGraphics()) {
        g_startUpError = "cannot start the graphics device";
        return false;
    }
    Log("IO Init");
    // The same recordFile is passed as the record path or the playback path, depending on which
    // switch is set. The other argument is null.
    if (!IO_Init(Run_Switches.record ? Run_Switches.recordFile.c_str() : nullptr,
                 Run_Switches.playback ? Run_Switches.recordFile.c_str() : nullptr)) {
        // When both switches are set, the message names -playback.
        g_startUpError = Run_Switches.playback ? FileProblem("-playback", "read", Run_Switches.recordFile)
                                               : FileProblem("-record", "write", Run_Switches.recordFile);
        return false;
    }
    Log("Process Messages");
    ProcessMessages();
    Log("Splash!");
    Log("Start Frame");
    // The frame is started before the particle textures are created.
    Graphics_StartFrame();
    Log("Part Create Textures");
    Particle_CreateTextures();
    Log("Debug Init Remote Interface");
    Debug_InitRemoteInterface();
    Log("VM Init");
    VM_ResetBreakpoints();
    // The debugger server starts only when the header does not disable it. The server pumps
    // messages through ProcessMessages.
    if (Form_Header.debuggerDisabled == 0)
        Debug_StartServer(ProcessMessages);
    Log("Create Score Form");
    Log("Create Load Form");
    Log("Create Error Form");
    Log("Do The Work");
    // The reason is taken in this order: the loader's last error, then a start-up error set along
    // the way (for example by showMessage), then "see the log".
    if (!Run_Start()) {
        std::string reason = !Form_LastError().empty() ? Form_LastError()
                             : !g_startUpError.empty() ? g_startUpError
                                                       : std::string("see the log");
        g_startUpError = "the game \"" + Run_DataFileName + "\" could not be started: " + reason;
        return false;
    }
    // Hook problems are only logged. They never make the start-up fail.
    for (const std::string &problem : Run_HookProblems())
        DebugConsole.Output("Hook check: %s\n", problem.c_str());
    return true;
}

bool Run_Start() {
    // A fixed seed makes each run's sequence from std::rand start the same.
    std::srand(2101988);
    if (!LoadGameData()) { // logs "LoadGameData()"
        DebugConsole.Output("Failed to load the game\n");
        return false;
    }
    // The variables are initialised again now that the game data has loaded.
    Variable_Init();
    // The room layer's tile and instance id counters take the header's last ids.
    Room_SetLastTileId(int32_t(Form_Header.lastTileId));
    Room_SetLastInstanceId(int32_t(Form_Header.lastInstanceId));
    Room_LoadOrder();
    DebugConsole.Output("PrepareGame()\n");
    // A failed preparation returns before Run_Continue, so the game is not started.
    if (!PrepareGame())
        return false;
    DebugConsole.Output("Run_Start\n");
    Run_Continue();
    return true;
}

void Run_Shutdown() {
    // Shutdown begins with the debug server, the network, Bivo and Steam, and the high scores are
    // saved before any list is freed.
    Debug_StopServer();
    Network_Shutdown();
    BivoFunctions_Shutdown();
    Steam_Shutdown();
    HighScore_Save();
    Code_Constant_Free();
    Function_Shutdown();
    ObjectLists_Free();
    Room_FreeStored();
    Room_Free();
    Instance_Shutdown();
    Physics_Shutdown();
    Object_Free();
    TimeLine_Init();
    Path_Free();
    Grid_FreeAll();
    Particle_FreeAll();
    // The temp directory made in Run_InitSubsystems is removed here.
    File_RemoveTempDirectory();
    Run_ShutdownGraphics();
    Script_Shutdown();
    Variable_Shutdown();
    File_CloseAll();
    Form_FreeTextures();
    Form_Release();
    Compiled_FreeGlobals();
    Sound_Free();
    Extension_Clear();
    DPlay_PlayerTable_Destroy();
    DPlay_StaticTable_Destroy();
    IO_End();
    // The main window and the dialog backend are cleared before the objects they point to are
    // destroyed. The device is released before Window_Reset runs and the window is destroyed.
    Misc_SetMainWindow(nullptr);
    Dialog_SetBackend(nullptr);
    g_dialogs.reset();
    Graphics_ReleaseDevice();
    Window_Reset();
    g_window.reset();
    Misc_Shutdown();
    // The interpreter's services and then the error services are removed last, mirroring the order
    // in which InstallServices set them up.
    VM_SetServices(nullptr);
    Run_RemoveErrorServices();
}

int Runner_Main(int argc, char **argv, LinkedGame linked) {
    std::string commandLine = Run_JoinCommandLine(argc, argv);

    // When the program's folder is empty, no flattened files are restored and no data.win is
    // looked for.
    std::string program = Host_GetExecutablePath();
    std::string folder = std::filesystem::path(program).parent_path().string();
    if (!folder.empty()) {
        Run_RestoreFlattenedFiles(folder);
        // A data.win beside the program is taken only if it opens for reading, and it is closed
        // again at once.
        std::string beside = (std::filesystem::path(folder) / "data.win").string();
        if (std::FILE *data = std::fopen(beside.c_str(), "rb")) {
            std::fclose(data);
            Run_DataFileName = beside;
        }
    }

    // Switches are parsed after the data.win search, so a game named with -game can replace the
    // file found there.
    Run_ParseCommandLine(commandLine.c_str(), Run_DataFileName);
    // Help prints the usage and exits with 0 without starting anything.
    if (Run_Switches.help) {
        Run_PrintUsage(stdout);
        return 0;
    }
    if (Run_Switches.headless)
        HostVideo_UseOffscreen();
    // A problem here exits with 1 before any subsystem is initialised, so no shutdown runs.
    if (const std::string problem = ProblemBeforeStart(); !problem.empty()) {
        std::fprintf(stderr, "runner: %s\n", problem.c_str());
        return kExitNotStarted;
    }
    Console_SetDebugEcho(Run_Switches.debugConsole);
    Run_Unpaced = Run_Switches.unpaced;
    File_SetParameters(argc, argv);

    EmbeddedGame embedded{linked.data, linked.size, program};
    // The linked game is used only when the program carries one and no file name was found.
    const bool useLinked = linked.data != nullptr && Run_DataFileName.empty();
    bool started = false;
    if (Run_InitSubsystems()) {
        // When start-up fails, the running flag stays clear and the loop below does not run.
        started = Run_StartUp(useLinked ? &embedded : nullptr);
        int64_t frames = 0;
        while (Run_Running != 0) {
            Run_Frame();
            ProcessMessages();
            // The frame count is kept only when a limit is set. With a limit of 3, the loop ends
            // after the third frame.
            if (Run_Switches.frameLimit > 0 && ++frames >= Run_Switches.frameLimit)
                Run_Running = 0;
        }
        if (!Run_StoredRooms.empty()) // the game ran and Run_Stop did not end it already
            EndGame();
    }
    // Sound hardware is stopped and Run_Shutdown runs even when start-up failed, because
    // Run_InitSubsystems always succeeds.
    Sound_HardwareQuit();
    Run_Shutdown();
    HostVideo_Stop();
    // The failed step is reported only after everything has been shut down.
    if (!started) {
        std::fprintf(stderr, "runner: %s\n", g_startUpError.c_str());
        return kExitNotStarted;
    }
    if (GameQuitting != 0) {
        std::fprintf(stderr, "runner: the game stopped on an error\n");
        return kExitStoppedOnError;
    }
    return kExitGameEnded;
}
