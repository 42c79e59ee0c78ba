// The game's options: the OPTN chunk's words and constants, "options.ini", and the run switches
// they share with the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CFormView;
class IniFile;
struct FormChunk;

// The words of the options record, by position in the OPTN chunk. Booleans are non-zero for on.
// Words without a name here are kept and read by nothing.
enum OptionWord : int {
    OPTION_FULLSCREEN = 0,       // forced off by "-inawindow"
    OPTION_NEW_AUDIO = 2,        // picks the audio system and the SOND and AUDO readers
    OPTION_SHOW_CURSOR = 4,      // Run_CursorShown
    OPTION_WINDOW_COLOUR = 8,    // a colour value
    OPTION_SET_DISPLAY_MODE = 9, // InitGraphics changes the display mode
    OPTION_COLOUR_DEPTH = 10,    // code: 1 is 16 bits, 2 is 32 bits
    OPTION_RESOLUTION = 11,      // code 1 to 6
    OPTION_FREQUENCY = 12,       // code 1 to 5
    OPTION_ALT_ENTER_FULLSCREEN = 15,
    OPTION_FREEZE_INACTIVE = 22,      // the step stops while the window is not active
    OPTION_FILE_OFFSET = 26,          // a file offset, kept as the offset
    OPTION_ABORT_ON_ERROR = 32,       // every runtime error ends the game
    OPTION_UNSET_VARIABLE_ERROR = 33, // reading an unset variable is an error
    OPTION_DATA_VERSION_5 = 34,       // read only from data version 5 on
    OPTION_CONSTANT_COUNT = 35,
    OPTION_WORD_COUNT = 36,
};

extern uint32_t OptionsRecord[OPTION_WORD_COUNT];
inline bool Options_IsOn(OptionWord word) {
    return OptionsRecord[word] != 0;
}

// The option constants of the OPTN chunk: names become script constants with the value 0; the
// value texts are kept, not evaluated. An absent string leaves its slot empty.
struct OptionConstant {
    std::optional<std::string> name;
    std::optional<std::string> value;
};
const std::vector<OptionConstant> &Options_Constants();
extern int Options_VersionMajor; // from the constants "VersionMajor" and "VersionMinor"
extern int Options_VersionMinor;

// Run switches: set by the command line, and some by the options and the header too.
extern bool Run_DebugMode;              // "-debug", or "Debug" in options.ini
extern int Run_DebugOverlay;            // debug overlay mode: 2 shows it
extern bool Run_Trace;                  // "-trace", or "Trace" in options.ini
extern bool Run_InAWindow;              // "-inawindow": OPTN word 0 is forced off
extern bool Run_CursorShown;            // from OPTN word 4 and window_set_cursor
extern bool Run_ExternalCallsForbidden; // the Steam flag: "-steam" or header bit 0x1000

// What reading the options hands to other areas; an empty entry is skipped.
struct OptionsHooks {
    void (*setWindowColour)(uint32_t colour) = nullptr; // OPTN word 8, when read
    void (*installPhysicsAssertHandler)() = nullptr;    // debug mode from options.ini
    void (*setAllowedOrientations)(bool landscape, bool portrait, bool landscapeFlipped,
                                   bool portraitFlipped) = nullptr; // nothing on this platform
};
extern OptionsHooks Options_Hooks;

void Options_Reset(); // the defaults, before each walk
// OPTN, read after the header; true
bool Options_LoadChunk(const CFormView &file, const FormChunk &chunk, uint8_t dataVersion);
void Options_LoadIni(IniFile &ini); // section "DEFAULT"
void Options_SetDebugMode(bool on); // as "-debug": overlay mode 2 and the physics assertion handler
