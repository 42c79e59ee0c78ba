// The options record: defaults, the OPTN chunk, and the "DEFAULT" section of options.ini.
#include "Files/Option/Options_Main.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Runner/Form_View.h"

#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>

uint32_t OptionsRecord[OPTION_WORD_COUNT];
int Options_VersionMajor = 0;
int Options_VersionMinor = 0;

bool Run_DebugMode = false;
int Run_DebugOverlay = 0;
bool Run_Trace = false;
bool Run_InAWindow = false;
bool Run_CursorShown = true;
bool Run_ExternalCallsForbidden = false;

OptionsHooks Options_Hooks;

namespace {

std::vector<OptionConstant> g_constants;

// The default of each word, set by the reset. Words 2, 26 and 34 keep what they hold; 24, 25 and
// 30 are never read.
constexpr int64_t kKeep = -1;
// Indexed by word number. Options_Reset writes every entry except kKeep, so those three words
// carry their values across resets.
constexpr int64_t kDefaults[] = {
    0,     0, kKeep, 0, 1,     100,   0,     0, 0xffffff, 0, // 0 to 9
    0,     0, 0,     0, 0,     1,     1,     1, 1,        1, // 10 to 19
    1,     0, 0,     1, kKeep, kKeep, kKeep, 0, 255,      1, // 20 to 29
    kKeep, 0, 0,     0, kKeep, 0,                            // 30 to 35
};
// Keeps the table the same length as OptionsRecord.
static_assert(std::size(kDefaults) == OPTION_WORD_COUNT);

// The OPTION_DATA_VERSION_5 word is only in files of data version 5 and later. Older files leave
// it at its reset value.
bool IsReadFromChunk(int word, uint8_t dataVersion) {
    if (word == 24 || word == 25 || word == 30)
        return false;
    return word != OPTION_DATA_VERSION_5 || dataVersion >= 5;
}

// "Read as a decimal integer": leading digits, 0 when there are none; held to the int range.
int DecimalValue(const std::string &text) {
    // strtol returns a long, which may be wider than int, so the result is clamped. "12abc" gives
    // 12, "-5x" gives -5, and "99999999999" gives INT_MAX.
    long value = std::strtol(text.c_str(), nullptr, 10);
    return int(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

// Keeps a missing string (null) apart from an empty one.
std::optional<std::string> CopyString(const char *text) {
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

} // namespace

const std::vector<OptionConstant> &Options_Constants() {
    return g_constants;
}

void Options_Reset() {
    for (int word = 0; word < OPTION_WORD_COUNT; word++)
        if (kDefaults[word] != kKeep)
            OptionsRecord[word] = uint32_t(kDefaults[word]);
    g_constants.clear();
    // Each reset turns error display back on, whatever the previous game set.
    Error_ShowErrors = 1;
}

bool Options_LoadChunk(const CFormView &file, const FormChunk &chunk, uint8_t dataVersion) {
    CFormView payload = file.Payload(chunk);
    // Word n sits at chunk.offset + 4n. The words that are skipped keep what Options_Reset left.
    for (int word = 0; word < OPTION_WORD_COUNT; word++)
        if (IsReadFromChunk(word, dataVersion))
            OptionsRecord[word] = payload.U32(chunk.offset + 4 * uint64_t(word));
    // Running in a window overrides the file's fullscreen word after it is read.
    if (Run_InAWindow)
        OptionsRecord[OPTION_FULLSCREEN] = 0;
    Run_CursorShown = Options_IsOn(OPTION_SHOW_CURSOR);
    if (Options_Hooks.setWindowColour)
        Options_Hooks.setWindowColour(OptionsRecord[OPTION_WINDOW_COLOUR]);

    // The constant count comes from the words just read. The pairs follow the words, each as 8
    // bytes holding a name offset and a value offset, so 2 constants need 16 bytes.
    uint32_t count = OptionsRecord[OPTION_CONSTANT_COUNT];
    uint64_t pairs = chunk.offset + 4 * uint64_t(OPTION_WORD_COUNT);
    payload.Require(pairs, uint64_t(count) * 8, "option constants"); // before anything is allocated
    g_constants.assign(count, {});
    for (uint32_t i = 0; i < count; i++) {
        OptionConstant &constant = g_constants[i];
        constant.name = CopyString(payload.String(payload.U32(pairs + 8 * uint64_t(i))));
        constant.value = CopyString(payload.String(payload.U32(pairs + 8 * uint64_t(i) + 4)));
        // A missing name is nullopt and matches neither string. A missing value reads as "", which
        // gives 0.
        if (constant.name == "VersionMajor")
            Options_VersionMajor = DecimalValue(constant.value.value_or(""));
        else if (constant.name == "VersionMinor")
            Options_VersionMinor = DecimalValue(constant.value.value_or(""));
    }
    return true;
}

void Options_SetDebugMode(bool on) {
    Run_DebugMode = on;
    if (!on)
        return;
    Run_DebugOverlay = 2;
    if (Options_Hooks.installPhysicsAssertHandler)
        Options_Hooks.installPhysicsAssertHandler();
}

void Options_LoadIni(IniFile &ini) {
    // A missing key allows the orientation. A present key allows it unless its value reads as 0,
    // so "0" and "no" both forbid it.
    auto allowed = [&](const char *key) {
        const IniKey *entry = ini.FindKey("DEFAULT", key);
        return entry == nullptr || DecimalValue(entry->value) != 0;
    };
    bool landscape = allowed("OrientLandscape");
    bool landscapeFlipped = allowed("OrientLandscapeFlipped");
    bool portrait = allowed("OrientPortrait");
    bool portraitFlipped = allowed("OrientPortraitFlipped");
    if (Options_Hooks.setAllowedOrientations)
        Options_Hooks.setAllowedOrientations(landscape, portrait, landscapeFlipped, portraitFlipped);
    // Debug and Trace only change when their key is present. Turning debug off clears only
    // Run_DebugMode, and the overlay keeps its earlier value.
    if (const IniKey *debug = ini.FindKey("DEFAULT", "Debug"))
        Options_SetDebugMode(DecimalValue(debug->value) != 0);
    if (const IniKey *trace = ini.FindKey("DEFAULT", "Trace"))
        Run_Trace = DecimalValue(trace->value) != 0;
}
