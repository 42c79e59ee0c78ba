// RunnerLoadGame, InitGraphics and PrepareGame: the logged steps around the chunk walks.
#include "Files/Runner/Runner_Load.h"
#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Object.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Option/Options_Main.h"
#include "Files/Runner/Form_Main.h"

#include <filesystem>
#include <memory>

// Both tables start empty; every entry is tested for null before it is called, so a missing one is
// skipped.
RunnerLoadHooks RunnerLoad_Hooks;
PrepareHooks Prepare_Hooks;

namespace {

// Kept for the rest of the run so RunnerLoad_OptionsIni can hand it out; a second read replaces
// it.
std::unique_ptr<IniFile> g_optionsIni;

// The data file's folder is the bundle: names beside it resolve there.
void SetGameFolder(const std::string &dataFile) {
    // Example: "/games/x/data.win" gives "/games/x" for both the bundle and the working directory.
    std::string folder = std::filesystem::path(dataFile).parent_path().string();
    LoadSave_SetBundleDirectory(folder.c_str());
    LoadSave_SetWorkingDirectory(folder.c_str());
}

// The data file named on the command line, as a full path. It is resolved through the bundle
// rule once its own folder is the bundle (resolving it against the old bundle would double any
// folder part of a relative name).
std::string DataFilePath(const std::string &name) {
    std::error_code error;
    // Example: "./b/../c/data.win" from "/home/u" becomes "/home/u/c/data.win". If absolute fails,
    // the name comes back as given and the folder is not changed.
    std::string full = std::filesystem::absolute(name, error).lexically_normal().string();
    if (error)
        return name;
    SetGameFolder(full);
    // An empty resolution falls back to the normalised full path.
    std::string resolved = LoadSave_BundlePath(full.c_str());
    return resolved.empty() ? full : resolved;
}

// The copy of `path` with everything from the last `separator` on replaced; empty when the path
// has none.
std::string ReplaceFromLast(const std::string &path, const char *separators, const char *replacement) {
    // Separators are tried in the order given, so a later one is used only when no earlier one
    // occurs. Example: "games/run.win" with "." and ".bvdebug" gives "games/run.bvdebug".
    for (const char *separator = separators; *separator; separator++)
        if (size_t at = path.rfind(*separator); at != std::string::npos)
            return path.substr(0, at) + replacement;
    return {};
}

void ReadOptionsIni(const std::string &dataFile) {
    // The last '/' wins; only a path without one looks for '\'.
    std::string iniPath = ReplaceFromLast(dataFile, "/\\", "/options.ini");
    // A bare file name has no folder part, and then no options.ini is looked for.
    if (iniPath.empty())
        return;
    DebugConsole.Output("Checking if INIFile %s Exists\n", iniPath.c_str());
    if (!LoadSave_BundleFileExists(iniPath.c_str())) {
        DebugConsole.Output("!!!!No INI File %s\n", iniPath.c_str());
        return;
    }
    LoadSave_NoOpA();
    g_optionsIni = std::make_unique<IniFile>();
    g_optionsIni->Load(iniPath.c_str(), true);
    // The virtual keys are read from the same ini before the options are applied.
    if (RunnerLoad_Hooks.loadVirtualKeys)
        RunnerLoad_Hooks.loadVirtualKeys(*g_optionsIni);
    Options_LoadIni(*g_optionsIni);
    LoadSave_NoOpB();
}

void ReadDebugCompanion(const std::string &dataFile) {
    std::string debugPath = ReplaceFromLast(dataFile, ".", ".bvdebug");
    // A missing companion is passed over without a log line, and so is one that fails to load.
    if (debugPath.empty() || !LoadSave_BundleFileExists(debugPath.c_str()))
        return;
    int32_t size = 0;
    if (uint8_t *data = LoadSave_LoadBundleFile(debugPath.c_str(), &size))
        Form_LoadDebugFile(data, size_t(size));
}

} // namespace

RunnerLoadResult RunnerLoadGame(std::string &dataFileName, const EmbeddedGame *embedded) {
    DebugConsole.Output("RunnerLoadGame: %s\n", dataFileName.c_str());
    // An embedded game's program path is used as it is, without the absolute and bundle resolution
    // a named file gets.
    if (embedded != nullptr) {
        dataFileName = embedded->programPath;
        SetGameFolder(dataFileName);
    } else if (!dataFileName.empty()) {
        dataFileName = DataFilePath(dataFileName);
        DebugConsole.Output("RunnerLoadGame() - %s\n", dataFileName.c_str());
    } else {
        std::string chosen;
        // No dialog hook counts as a cancel.
        if (RunnerLoad_Hooks.openFileDialog == nullptr || !RunnerLoad_Hooks.openFileDialog(chosen))
            return RunnerLoadResult::Cancelled;
        DebugConsole.Output("RunnerLoadGame() - %s\n", chosen.c_str());
        LoadSave_AddOpenDialogPath(chosen.c_str());
        dataFileName = chosen;
        SetGameFolder(dataFileName);
    }

    // Options and the debug companion are read before the data, so they are read even when the
    // data then fails with NoData.
    ReadOptionsIni(dataFileName);
    ReadDebugCompanion(dataFileName);

    DebugConsole.Output("Reading File %s\n", dataFileName.c_str());
    if (embedded != nullptr) {
        Form_SetEmbeddedFile(embedded->data, embedded->size);
    } else {
        int32_t size = 0;
        uint8_t *data = LoadSave_LoadBundleFile(dataFileName.c_str(), &size);
        if (data == nullptr) {
            DebugConsole.Output("FAILED to load File %s\n", dataFileName.c_str());
            return RunnerLoadResult::NoData;
        }
        DebugConsole.Output("Loaded File %s\n", dataFileName.c_str());
        Form_SetFile(data, size_t(size));
    }
    const CFormView &file = Form_File();
    // Holds is asked first because U32 throws CFormError on a file shorter than four bytes; the
    // check only logs and never changes the result.
    if (file.Holds(0, 4) && (file.U32(0) == 0x4d524f46 || file.U32(0) == 0x464f524d))
        DebugConsole.Output("IFF wad found\n");
    return RunnerLoadResult::Loaded;
}

IniFile *RunnerLoad_OptionsIni() {
    return g_optionsIni.get();
}

DisplayMode InitGraphics_DisplayMode() {
    // Option codes index these tables; pick sends any code past the end to entry 0, whose -1
    // leaves that value unchanged. Example: resolution code 3 gives 800x600, code 9 gives -1, -1.
    static constexpr int kDepths[] = {-1, 16, 32};
    static constexpr int kSizes[][2] = {{-1, -1},    {320, 240},   {640, 480},  {800, 600},
                                        {1024, 768}, {1280, 1024}, {1600, 1200}};
    static constexpr int kFrequencies[] = {-1, 60, 70, 85, 100, 120};
    auto pick = [](uint32_t code, size_t count) { return code < count ? code : 0; };
    uint32_t size = pick(OptionsRecord[OPTION_RESOLUTION], std::size(kSizes));
    return {kSizes[size][0], kSizes[size][1],
            kFrequencies[pick(OptionsRecord[OPTION_FREQUENCY], std::size(kFrequencies))],
            kDepths[pick(OptionsRecord[OPTION_COLOUR_DEPTH], std::size(kDepths))]};
}

// The display mode is set only when its option is on; a failed device start returns false before
// any texture step, and each texture step is logged even when its hook is empty.
bool InitGraphics() {
    if (Options_IsOn(OPTION_SET_DISPLAY_MODE) && Prepare_Hooks.setDisplayMode) {
        DisplayMode mode = InitGraphics_DisplayMode();
        Prepare_Hooks.setDisplayMode(mode.width, mode.height, mode.frequency, mode.colourDepth);
    }
    DebugConsole.Output("GR_D3D_Init()\n");
    if (Prepare_Hooks.initDevice && !Prepare_Hooks.initDevice())
        return false;
    struct Step {
        const char *log;
        void (*run)();
    };
    const Step steps[] = {
        {"Background_InitTextures()\n", Prepare_Hooks.initBackgroundTextures},
        {"Sprite_InitTextures()\n", Prepare_Hooks.initSpriteTextures},
        {"Font_InitTextures()\n", Prepare_Hooks.initFontTextures},
    };
    for (const Step &step : steps) {
        DebugConsole.Output("%s", step.log);
        if (step.run)
            step.run();
    }
    if (Prepare_Hooks.displayReady)
        Prepare_Hooks.displayReady();
    return true;
}

// Code_BeginLoadIndices comes first; the steps then run in table order, and the first that returns
// false shows its message, if a message hook is set, and stops the rest. An empty hook counts as
// success.
bool PrepareGame() {
    struct Step {
        const char *log;
        bool (*run)();
        const char *failure;
    };
    Code_BeginLoadIndices();
    const Step steps[] = {
        {"Extension_Prepare() \n", Prepare_Hooks.prepareExtensions, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Prepare_Hooks.prepareConstants, "Failed to define the constants."},
        {"Script_Prepare() \n", Prepare_Hooks.prepareScripts, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", Prepare_Hooks.prepareTimeLines,
         "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Prepare_Hooks.prepareObjects,
         "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Prepare_Hooks.prepareRooms, "Failed to compile the actions in the objects."},
        {"Sound_Prepare() \n", Prepare_Hooks.prepareSounds, "Failed to prepare the sounds."},
    };
    for (const Step &step : steps) {
        DebugConsole.Output("%s", step.log);
        if (step.run && !step.run()) {
            if (Prepare_Hooks.showMessage)
                Prepare_Hooks.showMessage(step.failure);
            return false;
        }
    }
    DebugConsole.Output("InitGraphics() \n");
    DebugConsole.Output("Finished PrepareGame() \n");
    return true;
}
