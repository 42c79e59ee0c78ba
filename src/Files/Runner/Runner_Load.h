// Finding and reading the game's data file, and the two preparation sequences after loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IniFile;

// What finding the data file needs of the dialogs and the input layer; an empty entry is skipped
// (no dialog: a program without a data file ends as if it had been cancelled).
struct RunnerLoadHooks {
    bool (*openFileDialog)(std::string &path) = nullptr; // the chosen path; false when cancelled
    void (*loadVirtualKeys)(IniFile &ini) = nullptr;     // the virtual buttons of options.ini
};
extern RunnerLoadHooks RunnerLoad_Hooks;

// A game linked into the program, taken in place of a file.
struct EmbeddedGame {
    const uint8_t *data = nullptr;
    size_t size = 0;
    std::string programPath; // becomes the data file name
};

// Loaded: the data is kept (Form_File). NoData: the file could not be read; start-up stops there
// in order. Cancelled: no file was named and the dialog was cancelled; the process exits with 1.
enum class RunnerLoadResult { Loaded, NoData, Cancelled };

// Reads options.ini and the ".bvdebug" companion beside the data file, then the data file.
// `dataFileName` is the name given (or empty) and becomes the file's full path; its folder
// becomes the bundle and the working directory of the file layer.
RunnerLoadResult RunnerLoadGame(std::string &dataFileName, const EmbeddedGame *embedded = nullptr);
IniFile *RunnerLoad_OptionsIni(); // options.ini as read, null when there was none

// Where preparation calls into areas built elsewhere; an empty entry succeeds.
struct PrepareHooks {
    void (*setDisplayMode)(int width, int height, int frequency, int colourDepth) = nullptr; // Display_SetAll
    bool (*initDevice)() = nullptr;                                                          // GR_D3D_Init
    void (*initBackgroundTextures)() = nullptr;
    void (*initSpriteTextures)() = nullptr;
    void (*initFontTextures)() = nullptr;
    void (*displayReady)() = nullptr;
    bool (*prepareExtensions)() = nullptr;
    bool (*prepareConstants)() = nullptr;
    bool (*prepareScripts)() = nullptr;
    bool (*prepareTimeLines)() = nullptr;
    bool (*prepareObjects)() = nullptr;
    bool (*prepareRooms)() = nullptr;
    bool (*prepareSounds)() = nullptr; // hardware, legacy sounds (its result), then audio assets
    void (*showMessage)(const char *text) = nullptr; // ShowMessageBox
};
extern PrepareHooks Prepare_Hooks;

// The display mode the option codes ask for; -1 leaves a value as it is.
struct DisplayMode {
    int width;
    int height;
    int frequency;
    int colourDepth;
};
DisplayMode InitGraphics_DisplayMode();

bool InitGraphics();
bool PrepareGame();
