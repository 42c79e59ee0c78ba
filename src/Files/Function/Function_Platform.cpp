// The platform-service builtins that do real work here (URLs, language and region, the clock,
// mouse devices, virtual keys, the GUI size, pause events, Base64 and digests, analytics), the
// achievement queue's builtins, the platform constants and the family's start-up, step and
// shutdown hooks.
#include "Files/Function/Function_Platform.h"

#include "Files/Base/Base64.h"
#include "Files/Base/Console.h"
#include "Files/Base/MD5.h"
#include "Files/Base/SHA1.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_UTF8.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_VertexBuilder.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Run/IO_Main.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Support/DS_Builtins.h"
#include "Host/Host_Platform.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <strings.h>
#include <vector>

std::span<const BuiltinRow> PlatformLacking_Rows(); // Function_PlatformLacking.cpp

namespace {

// The default back-end answers through the host functions below until another one is set.
IPlatformBackend g_defaultBackend;
// This pointer is never null, because Platform_SetBackend falls back to the default back-end.
IPlatformBackend *g_backend = &g_defaultBackend;

// A raised pause is held here until the next tick moves it into g_paused.
uint8_t g_pauseRaised = 0;
// This flag is set for one tick after a raise and is what os_is_paused reads.
uint8_t g_paused = 0;

constexpr char kCount[] = "Illegal argument count";
constexpr char kType[] = "Illegal argument type";

bool IsReal(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindReal;
}
bool IsString(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString;
}
double RealAt(int argc, const ScriptValue *args, int i) {
    // A missing or non-real argument reads as 0, so the builtins that use this never report bad
    // arguments.
    return i < argc && IsReal(args[i]) ? args[i].real : 0.0;
}

// The language table: the code of each row, in the table's order (the rows' language
// identifiers are the order's own; a locale names its language by code directly).
constexpr const char *kLanguageCodes[] = {
    "af",  "sq", "gsw", "am",  "ar", "hy",  "as", "az",  "ba",  "eu",  "be",  "bn", "br",  "bg",  "ku",
    "chr", "ca", "zh",  "co",  "hr", "cs",  "da", "prs", "dv",  "nl",  "en",  "et", "fo",  "fil", "fi",
    "fr",  "fy", "gl",  "ka",  "de", "el",  "kl", "gu",  "ha",  "haw", "he",  "hi", "hu",  "is",  "ig",
    "id",  "iu", "ga",  "xh",  "zu", "it",  "ja", "kn",  "kk",  "kh",  "qut", "rw", "kok", "ko",  "ky",
    "lo",  "lv", "lt",  "dsb", "lb", "mk",  "ms", "ml",  "mt",  "mi",  "arn", "mr", "moh", "mn",  "ne",
    "no",  "oc", "or",  "ps",  "pl", "pt",  "ff", "pa",  "quz", "ro",  "rm",  "ru", "sah", "smn", "sa",
    "nso", "tn", "si",  "sk",  "sl", "es",  "sw", "sv",  "syr", "tg",  "tzm", "ta", "tt",  "te",  "th",
    "bo",  "ti", "tr",  "tk",  "uk", "hsb", "ur", "ug",  "uz",  "ca",  "vi",  "cy", "wo",  "ii",  "yo"};
// The table length is checked at compile time because row positions stand for language
// identifiers.
static_assert(std::size(kLanguageCodes) == 120);

// Languages that share one row's identifier with a listed language, and old codes: a locale
// naming them answers that row's code (the first row of a shared identifier wins).
struct LanguageAlias {
    const char *language;
    const char *code;
};
// Aliases are searched before the table, so "nb" answers "no" without reaching the main list.
constexpr LanguageAlias kLanguageAliases[] = {
    {"nb", "no"},  {"nn", "no"},   {"km", "kh"},   {"hsb", "dsb"}, {"sr", "hr"}, {"bs", "hr"},
    {"se", "smn"}, {"sma", "smn"}, {"smj", "smn"}, {"sms", "smn"}, {"iw", "he"}, {"in", "id"},
    {"ckb", "ku"}, {"quc", "qut"}, {"tl", "fil"},  {"fa", "prs"},
};

// Result helpers.
void SetZero(ScriptValue &result) {
    // Each checked builtin sets 0 first, so every early return still leaves a defined answer.
    ScriptValue_SetReal(result, 0);
}

// Achievement queue builtins.

void F_AchievementAvailable(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    SetZero(result);
    if (argc != 0) {
        Error_Runtime(kCount, false);
        return;
    }
    // The queue's availability is turned into 1 or 0.
    ScriptValue_SetReal(result, AchievementCache_Available() != 0 ? 1 : 0);
}

bool CheckPost(ScriptValue &result, int argc, const ScriptValue *args) {
    // The checks run in order: exactly two arguments, then a string followed by a real. Only when
    // both hold and the achievement queue is available does the caller go on, so posting while it
    // is unavailable silently does nothing.
    SetZero(result);
    if (argc != 2) {
        Error_Runtime(kCount, false);
        return false;
    }
    if (!IsString(args[0]) || !IsReal(args[1])) {
        Error_Runtime(kType, false);
        return false;
    }
    return AchievementCache_Available() != 0;
}

void F_AchievementPost(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CheckPost(result, argc, args))
        Platform_Backend().PostAchievement(ScriptValue_Chars(args[0]), float(args[1].real));
}

void F_AchievementIncrement(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CheckPost(result, argc, args))
        Platform_Backend().IncrementAchievement(ScriptValue_Chars(args[0]), float(args[1].real));
}

void F_AchievementPostScore(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CheckPost(result, argc, args))
        Platform_Backend().PostScore(ScriptValue_Chars(args[0]), Real_TruncInt32(args[1].real));
}

// URLs.

void F_UrlOpen(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SetZero(result);
    if (argc != 1) {
        Error_Runtime(kCount, false);
        return;
    }
    if (!IsString(args[0])) {
        Error_Runtime(kType, false);
        return;
    }
    const char *url = ScriptValue_Chars(args[0]);
    // A URL starting with "file:/", compared without regard to case, is dropped silently and the
    // answer stays 0.
    if (strncasecmp(url, "file:/", 6) == 0)
        return;
    Platform_Backend().OpenURL(url);
}

void F_UrlOpenExt(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args) {
    // At most one argument is passed on, so the extra arguments of the ext and full forms are
    // ignored. A call with no arguments reaches F_UrlOpen with 0 and is reported there.
    F_UrlOpen(result, self, other, argc < 1 ? argc : 1, args);
}

void F_UrlGetDomain(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // The answer is a fixed domain, whatever argument is given.
    ScriptValue_SetString(result, "localhost");
}

// System.

void F_OsGetConfig(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    // The answer starts as the empty string, so a count error or a null config name both answer
    // "".
    ScriptValue_SetString(result, "");
    if (argc != 0) {
        Error_Runtime(kCount, false);
        return;
    }
    if (Form_Header.configName != nullptr)
        ScriptValue_SetString(result, Form_Header.configName);
}

// The builtins that only check for no arguments, then answer a real.
template <double (*Answer)()>
void F_CountedReal(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    // These builtins share one shape: answer 0, report any argument, then answer the function's
    // value.
    SetZero(result);
    if (argc != 0) {
        Error_Runtime(kCount, false);
        return;
    }
    ScriptValue_SetReal(result, Answer());
}
double TimerNow() {
    // The timer value from Timing_Time is widened to a double for scripts.
    return double(Timing_Time());
}
double One() {
    return 1;
}
double Paused() {
    // The answer is 1 only during the tick after a raise, as set by BivoFunctions_Tick.
    return g_paused != 0 ? 1 : 0;
}

void F_OsGetLanguage(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // The back-end's code is a two-letter or longer language code, or "--" when the locale's
    // language is not known.
    ScriptValue_SetString(result, Platform_Backend().LanguageCode().c_str());
}

void F_OsGetRegion(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetString(result, Platform_Backend().RegionCode().c_str());
}

// Decided: the dots per inch are always 96, the value scripts were written against, whatever
// the screen measures.
void F_DisplayGetDpi(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 96);
}

void F_DisplaySetGuiSize(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SetZero(result);
    // Missing or non-real arguments become 0 through RealAt before being truncated.
    RoomDraw_SetGUISize(Real_TruncInt32(RealAt(argc, args, 0)), Real_TruncInt32(RealAt(argc, args, 1)));
}

void F_DisplayGetGuiWidth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    int32_t width = -1, height = -1;
    RoomDraw_GetGUISize(width, height);
    // A width below zero falls back to the window's client width; the height getter below does the
    // same.
    ScriptValue_SetReal(result, width >= 0 ? width : Window_GetClientWidth());
}

void F_DisplayGetGuiHeight(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    int32_t width = -1, height = -1;
    RoomDraw_GetGUISize(width, height);
    ScriptValue_SetReal(result, height >= 0 ? height : Window_GetClientHeight());
}

void F_OsIsNetworkConnected(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Platform_Backend().NetworkConnected() ? 1 : 0);
}

void F_WindowHasFocus(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Focus is always reported as held.
    ScriptValue_SetReal(result, 1);
}

// Mouse devices.

template <bool (*Check)(int button, int device)>
void F_DeviceMouseButton(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Scripts pass the device first and the button second, while the checker takes the button
    // first.
    const int device = Real_RoundInt32(RealAt(argc, args, 0));
    const int button = Real_RoundInt32(RealAt(argc, args, 1));
    ScriptValue_SetReal(result, Check(button, device) ? 1 : 0);
}

void F_DeviceMouseX(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The device is rounded, and a missing argument reads device 0.
    ScriptValue_SetReal(result, Window_ViewsMouseGetX(Real_RoundInt32(RealAt(argc, args, 0))));
}

void F_DeviceMouseY(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, Window_ViewsMouseGetY(Real_RoundInt32(RealAt(argc, args, 0))));
}

// Devices 0 to 5 of the raw table; the input layer keeps five, so the sixth reads 0.
void F_DeviceMouseRawX(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Raw positions truncate the device index, while device_mouse_x rounds it; outside 0 to 5 the
    // answer is 0.
    const int device = Real_TruncInt32(RealAt(argc, args, 0));
    ScriptValue_SetReal(result, device >= 0 && device <= 5 ? IO_DeviceX(device) : 0);
}

void F_DeviceMouseRawY(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const int device = Real_TruncInt32(RealAt(argc, args, 0));
    ScriptValue_SetReal(result, device >= 0 && device <= 5 ? IO_DeviceY(device) : 0);
}

// Virtual keys.

void F_VirtualKeyAdd(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SetZero(result);
    // All five arguments must be reals, otherwise the call is reported and no slot is taken.
    if (argc != 5) {
        Error_Runtime(kCount, false);
        return;
    }
    for (int i = 0; i < 5; ++i)
        if (!IsReal(args[i])) {
            Error_Runtime(kType, false);
            return;
        }
    VirtualKey *key = IO_VirtualKey_Add();
    // When no slot is free the answer stays 0 with no report.
    if (key == nullptr)
        return;
    const int32_t x = Real_TruncInt32(args[0].real), y = Real_TruncInt32(args[1].real);
    const int32_t width = Real_TruncInt32(args[2].real), height = Real_TruncInt32(args[3].real);
    // The slot's index is saved before the slot is reset and then written back, because the reset
    // would clear it.
    const uint16_t index = key->index;
    *key = VirtualKey{};
    key->flags = kVirtualKeyInUse;
    key->index = index;
    key->left = x;
    key->top = y;
    // Right and bottom are derived from the size. For example, x 10 with width 32 gives right 42.
    key->right = x + width;
    key->bottom = y + height;
    key->width = width;
    key->height = height;
    key->key = Real_TruncInt32(args[4].real);
    // Handles are the slot index plus one, so handle 0 never names a slot.
    ScriptValue_SetReal(result, index + 1);
}

// The slot a handle names after the checks, or null (reported).
VirtualKey *KeyForHandle(ScriptValue &result, int argc, const ScriptValue *args) {
    SetZero(result);
    if (argc != 1) {
        Error_Runtime(kCount, false);
        return nullptr;
    }
    if (!IsReal(args[0])) {
        Error_Runtime("Illegal argument", false);
        return nullptr;
    }
    const int32_t handle = Real_TruncInt32(args[0].real);
    // Handle 1 names slot 0. A handle outside 1 to kIOVirtualKeyCount, or a slot the input layer
    // does not return, is reported.
    VirtualKey *key = handle >= 1 && handle <= kIOVirtualKeyCount ? IO_VirtualKey_Get(handle - 1) : nullptr;
    if (key == nullptr)
        Error_Runtime("Illegal virtual key handle", false);
    return key;
}

void F_VirtualKeyDelete(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (VirtualKey *key = KeyForHandle(result, argc, args))
        IO_VirtualKey_Delete(key->index);
}

void F_VirtualKeyShow(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (VirtualKey *key = KeyForHandle(result, argc, args))
        key->flags |= kVirtualKeyShown;
}

void F_VirtualKeyHide(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The complement is cast back to 16 bits, because ~ on the flag yields an int.
    if (VirtualKey *key = KeyForHandle(result, argc, args))
        key->flags &= uint16_t(~kVirtualKeyShown);
}

// Base64 and digests: wrong arguments give the empty string, never a report.

const char *OneString(int argc, const ScriptValue *args) {
    // A call that is not exactly one string argument gives null, which each caller turns into "".
    return argc == 1 && IsString(args[0]) ? ScriptValue_Chars(args[0]) : nullptr;
}

void F_Base64Encode(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const char *text = OneString(argc, args);
    if (text == nullptr) {
        ScriptValue_SetString(result, "");
        return;
    }
    const size_t n = std::strlen(text);
    // The buffer holds 4n/3 plus 8 zeroed chars. For example, 3 bytes give 12 chars for 4 encoded
    // ones, with the zeros ending the text.
    std::vector<char> out(4 * n / 3 + 8, 0);
    Base64_Encode(reinterpret_cast<const uint8_t *>(text), int(n), out.data());
    ScriptValue_SetString(result, out.data());
}

void F_Base64Decode(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const char *text = OneString(argc, args);
    if (text == nullptr) {
        ScriptValue_SetString(result, "");
        return;
    }
    const size_t n = std::strlen(text);
    // The decoded data is shorter than the text, and the buffer is zero-filled, so the result
    // always ends. A zero byte inside the decoded data ends the string there.
    std::vector<uint8_t> out(n + 2, 0);
    Base64_Decode(text, int(out.size()), out.data(), true);
    ScriptValue_SetString(result, reinterpret_cast<const char *>(out.data()));
}

std::string Md5Hex(const uint8_t *data, size_t n) {
    MD5Context context;
    MD5_Init(&context);
    MD5_Update(&context, data, uint32_t(n));
    MD5_Final(&context);
    char text[33];
    // Each of the 16 digest bytes becomes two lowercase hex digits. The snprintf size of 3 leaves
    // room for the terminator that ends the final 32-char text.
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", context.digest[i]);
    return text;
}

std::string Sha1Hex(const uint8_t *data, size_t n) {
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, data, uint32_t(n));
    SHA1_Result(&context);
    char text[41];
    // The five 32-bit words are printed as eight hex digits each, giving 40 chars plus the
    // terminator.
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", context.intermediateHash[i]);
    return text;
}

// The text as UTF-16 code units, little-endian.
std::vector<uint8_t> Utf16Bytes(const char *text) {
    std::vector<uint8_t> bytes;
    const char *p = text;
    while (*p != 0) {
        uint32_t c = uint32_t(UTF8_GetChar(&p));
        auto put = [&](uint32_t unit) {
            bytes.push_back(uint8_t(unit));
            bytes.push_back(uint8_t(unit >> 8));
        };
        // A code point above the 16-bit range is split into a surrogate pair. For example, U+1F600
        // minus 0x10000 is 0xF600, giving 0xD83D then 0xDE00, each written low byte first.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            // Other values keep only their low 16 bits as one unit.
            put(c & 0xFFFF);
        }
    }
    return bytes;
}

// The file's bytes from the save area, else from the bundle; null when in neither.
uint8_t *LoadNamedFile(const char *name, int32_t *size) {
    // The save area is searched before the bundle, so a saved copy of a name shadows the bundled
    // one.
    uint8_t *data = LoadSave_LoadSaveFile(name, size);
    return data != nullptr ? data : LoadSave_LoadBundleFile(name, size);
}

template <std::string (*Hex)(const uint8_t *, size_t)>
void F_DigestUtf8(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const char *text = OneString(argc, args);
    // The UTF-8 forms hash the string's own bytes up to its terminator.
    ScriptValue_SetString(
        result,
        text != nullptr ? Hex(reinterpret_cast<const uint8_t *>(text), std::strlen(text)).c_str() : "");
}

template <std::string (*Hex)(const uint8_t *, size_t)>
void F_DigestUnicode(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const char *text = OneString(argc, args);
    if (text == nullptr) {
        ScriptValue_SetString(result, "");
        return;
    }
    // The unicode forms hash the UTF-16LE bytes, so "A" is hashed as the two bytes 0x41 and 0x00.
    std::vector<uint8_t> bytes = Utf16Bytes(text);
    ScriptValue_SetString(result, Hex(bytes.data(), bytes.size()).c_str());
}

template <std::string (*Hex)(const uint8_t *, size_t)>
void F_DigestFile(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const char *name = OneString(argc, args);
    int32_t size = 0;
    uint8_t *data = name != nullptr ? LoadNamedFile(name, &size) : nullptr;
    // A bad argument and a file found nowhere both answer the empty string.
    if (data == nullptr) {
        ScriptValue_SetString(result, "");
        return;
    }
    ScriptValue_SetString(result, Hex(data, size_t(size)).c_str());
    // The loaded buffer belongs to this builtin and is freed once its digest has been set as the
    // answer.
    MemoryManager::Free(data);
}

// Analytics.

void F_AnalyticsEvent(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SetZero(result);
    const char *name = OneString(argc, args);
    // The answer is 0 for a bad argument and "" once the event has been passed to the back-end.
    if (name == nullptr)
        return;
    Platform_Backend().AnalyticsEvent(name);
    ScriptValue_SetString(result, "");
}

void F_AnalyticsEventExt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SetZero(result);
    if (argc < 1 || !IsString(args[0]))
        return;
    // The arguments after the name are read as key and value pairs. An odd leftover is ignored, so
    // 4 arguments give one pair and the fourth is dropped.
    const int pairs = (argc - 1) / 2;
    std::vector<const char *> keys;
    std::vector<double> values;
    for (int i = 0; i < pairs; ++i) {
        const ScriptValue &key = args[1 + 2 * i], &value = args[2 + 2 * i];
        if (!IsString(key) || !IsReal(value)) {
            Error_Message("malformed analytics parameter must be string, number pair", false);
            // One bad pair sends nothing at all and leaves the answer 0.
            return;
        }
        keys.push_back(ScriptValue_Chars(key));
        values.push_back(value.real);
    }
    if (pairs > 0)
        Platform_Backend().AnalyticsEventExt(ScriptValue_Chars(args[0]), pairs, keys.data(), values.data());
    else
        Platform_Backend().AnalyticsEvent(ScriptValue_Chars(args[0]));
    ScriptValue_SetString(result, "");
}

// Release mode: the unchecked grid accessors and vertex writers for a flag above 0.5.
void F_ReleaseMode(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SetZero(result);
    // The message appears when the argument is missing or not a real. Only a missing argument
    // stops the call.
    if (argc != 1 || !IsReal(args[0]))
        Error_Message("Too few arguments to vtl_release_mode()", false);
    if (argc < 1)
        return;
    // Release means strictly above 0.5, so exactly 0.5 keeps the checked accessors and writers.
    const bool release = args[0].real > 0.5;
    DS_RegisterGridAccessors(!release);
    Vertex_BindFastBuiltins(release ? 0 : 1);
}

// Each Bivo_ row is a second name for the same routine and argument count as the row above it.
constexpr BuiltinRow kAchievementRows[] = {
    {"achievement_available", F_AchievementAvailable, 0},
    {"Bivo_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_post", F_AchievementPost, 2},
    {"Bivo_PostAchievement", F_AchievementPost, 2},
    {"achievement_increment", F_AchievementIncrement, 2},
    {"achievement_post_score", F_AchievementPostScore, 2},
    {"Bivo_PostScore", F_AchievementPostScore, 2},
};

// Several routines are listed with more arguments than they read; url_get_domain, for example,
// ignores its one argument.
constexpr BuiltinRow kServiceRows[] = {
    {"url_open", F_UrlOpen, 1},
    {"Bivo_OpenURL", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpenExt, 2},
    {"Bivo_OpenURL_ext", F_UrlOpenExt, 2},
    {"url_open_full", F_UrlOpenExt, 3},
    {"Bivo_OpenURL_full", F_UrlOpenExt, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"os_get_config", F_OsGetConfig, 0},
    {"get_timer", F_CountedReal<TimerNow>, 0},
    {"Bivo_GetTimer", F_CountedReal<TimerNow>, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"display_get_dpi_x", F_DisplayGetDpi, 0},
    {"display_get_dpi_y", F_DisplayGetDpi, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"code_is_compiled", F_CountedReal<One>, 0},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0},
    {"os_is_paused", F_CountedReal<Paused>, 0},
    {"Bivo_OSPauseEvent", F_CountedReal<Paused>, 0},
    {"window_has_focus", F_WindowHasFocus, 0},
    {"device_mouse_check_button", F_DeviceMouseButton<IO_Mouse_Down>, 2},
    {"Bivo_MouseCheckButton", F_DeviceMouseButton<IO_Mouse_Down>, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseButton<IO_Mouse_Pressed>, 2},
    {"Bivo_MouseCheckButtonPressed", F_DeviceMouseButton<IO_Mouse_Pressed>, 2},
    {"device_mouse_check_button_released", F_DeviceMouseButton<IO_Mouse_Released>, 2},
    {"Bivo_MouseCheckButtonReleased", F_DeviceMouseButton<IO_Mouse_Released>, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"Bivo_MouseX", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"Bivo_MouseY", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"Bivo_MouseXRaw", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"Bivo_MouseYRaw", F_DeviceMouseRawY, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"Bivo_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"Bivo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"Bivo_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"Bivo_HideVirtualKey", F_VirtualKeyHide, 1},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_utf8", F_DigestUtf8<Md5Hex>, 1},
    {"md5_string_unicode", F_DigestUnicode<Md5Hex>, 1},
    {"md5_file", F_DigestFile<Md5Hex>, 1},
    {"sha1_string_utf8", F_DigestUtf8<Sha1Hex>, 1},
    {"sha1_string_unicode", F_DigestUnicode<Sha1Hex>, 1},
    {"sha1_file", F_DigestFile<Sha1Hex>, 1},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, kArgCountAny},
    {"vtl_release_mode", F_ReleaseMode, 1},
};

struct PlatformConstant {
    // Each row becomes a named real constant in scripts through PlatformConstants_Add.
    const char *name;
    double value;
};
constexpr PlatformConstant kConstants[] = {
    {"os_unknown", -1},
    {"os_win32", 0},
    {"os_windows", 0},
    {"os_macosx", 1},
    {"os_psp", 2},
    {"os_ios", 3},
    {"os_android", 4},
    {"os_symbian", 5},
    {"os_linux", 6},
    {"os_winphone", 7},
    {"os_tizen", 8},
    {"os_win8native", 9},
    {"os_llvm_win32", 65536},
    {"os_llvm_macosx", 65537},
    {"os_llvm_psp", 65538},
    {"os_llvm_ios", 65539},
    {"os_llvm_android", 65540},
    {"os_llvm_symbian", 65541},
    {"os_llvm_linux", 65542},
    {"os_llvm_winphone", 65543},
    {"device_ios_unknown", -1},
    {"device_ios_iphone", 0},
    {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3},
    {"device_ios_iphone5", 4},
    {"device_emulator", 256},
    {"device_tablet", 2},
    {"browser_not_a_browser", -1},
    {"browser_unknown", 0},
    {"browser_ie", 1},
    {"browser_firefox", 2},
    {"browser_chrome", 3},
    {"browser_safari", 4},
    {"browser_safari_mobile", 5},
    {"browser_opera", 6},
    {"browser_android_default", 7},
    {"browser_windows_store", 8},
    {"browser_tizen", 9},
    {"browser_ie_mobile", 10},
    {"of_challenge_win", 0},
    {"of_challenge_lose", 1},
    {"of_challenge_tie", 2},
    {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1},
    {"achievement_our_info", 1002},
    {"achievement_friends_info", 1003},
    {"achievement_leaderboard_info", 1004},
    {"achievement_achievement_info", 1005},
    {"achievement_pic_loaded", 1006},
    {"achievement_challenge_completed", 1007},
    {"achievement_challenge_completed_by_remote", 1008},
    {"achievement_challenge_received", 1009},
    {"achievement_challenge_list_received", 1010},
    {"achievement_challenge_launched", 1011},
    {"achievement_filter_all_players", 0},
    {"achievement_filter_friends_only", 1},
    {"achievement_type_achievement_challenge", 0},
    {"achievement_type_achievement_score", 1},
    {"asset_unknown", -1},
    {"asset_object", 0},
    {"asset_sprite", 1},
    {"asset_sound", 2},
    {"asset_room", 3},
    {"asset_background", 4},
    {"asset_path", 5},
    {"asset_script", 6},
    {"asset_font", 7},
    {"asset_timeline", 8},
    {"ds_type_map", 1},
    {"ds_type_list", 2},
    {"ds_type_stack", 3},
    {"ds_type_queue", 4},
};

} // namespace

// The desktop back-end.

void IPlatformBackend::OpenURL(const char *url) {
    // The window leaves fullscreen before the host is asked to open the URL.
    Graphics_LeaveFullscreen();
    Host_OpenUrl(url); // a URL nothing opens gives no message
}

int IPlatformBackend::OSVersion() {
    return Host_OsVersion();
}

std::string IPlatformBackend::LanguageCode() {
    std::string language, territory;
    // Only the language part of the locale is used, mapped through the alias and code tables.
    Host_UserLocale(language, territory);
    return Platform_LanguageCodeFor(language);
}

std::string IPlatformBackend::RegionCode() {
    std::string language, territory;
    Host_UserLocale(language, territory);
    // The territory is returned exactly as the host reports it.
    return territory;
}

bool IPlatformBackend::NetworkConnected() {
    return Host_NetworkConnected();
}

void Platform_SetBackend(IPlatformBackend *backend) {
    // Passing null restores the default back-end.
    g_backend = backend != nullptr ? backend : &g_defaultBackend;
}

IPlatformBackend &Platform_Backend() {
    return *g_backend;
}

// The lookup is exact and case-sensitive. For example, "nb" gives "no", "en" gives "en", and "xx"
// gives "--".
std::string Platform_LanguageCodeFor(const std::string &language) {
    for (const LanguageAlias &alias : kLanguageAliases)
        if (language == alias.language)
            return alias.code;
    for (const char *code : kLanguageCodes)
        if (language == code)
            return code;
    return "--";
}

void BivoFunctions_Init() {
    // The queue, store-event and script-callback locks are no-ops on this single-threaded path.
    AchievementCache_Load();
    AchievementCache_SetAvailable(Platform_Backend().AchievementsAvailable() ? 1 : 0);
    Function_AddTable(kAchievementRows);
    Function_AddTable(kServiceRows);
    // The rows for services without real work here are added last, after the achievement and
    // service tables.
    Function_AddTable(PlatformLacking_Rows());
}

void BivoFunctions_Tick() {
    // The achievement queue is processed on every tick, before the pause state changes.
    AchievementCache_Process();
    // After a raise, the next tick sets paused and clears the raise, and the tick after that
    // clears paused. So os_is_paused reads 1 for a single frame per raise.
    if (g_pauseRaised != 0) {
        DebugConsole.Output("Pause event has been registered for this frame\n");
        g_paused = 1;
        g_pauseRaised = 0;
    } else if (g_paused != 0) {
        DebugConsole.Output("Pause event has been unregistered\n");
        g_paused = 0;
    }
}

void BivoFunctions_Shutdown() {
    // The cache is saved before it is cleared, and both pause flags are reset for a later start.
    AchievementCache_Save();
    AchievementCache_Clear();
    g_pauseRaised = g_paused = 0;
}

void OS_RaisePauseEvent() {
    DebugConsole.Output("OS has raised a pause event\n");
    // Only the raise flag is set here; the pause takes effect at the next BivoFunctions_Tick.
    g_pauseRaised = 1;
}

void PlatformConstants_Add() {
    // Every row of kConstants is added in table order, including names that share a value.
    for (const PlatformConstant &constant : kConstants)
        Code_Constant_AddReal(constant.name, constant.value);
}
