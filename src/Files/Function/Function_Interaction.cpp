// The interaction builtins: messages, questions, input and login dialogs, file dialogs, splash
// and show commands, and the input builtins this family registers; one table in their order.
#include "Files/Function/Function_Interaction.h"

#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Base/String.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_MessageBox.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Function/Function_Dialog.h"
#include "Files/Function/Function_HighScore.h"
#include "Files/IO/IO_LoadSave.h"
#include "Platform/CLocale.h"
#include "Platform/RealConvert.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>

namespace {

// These are the fallback services that answer as if no input occurred. Because
// Interaction_SetServices swaps a null argument for this object, g_services is never null.
IInteractionServices g_defaultServices;
IInteractionServices *g_services = &g_defaultServices;
// This caption is passed to the questions, the async messages, the input queries and the text
// input dialogs. show_message does not pass it, and neither does get_login_async.
// Interaction_SetDialogCaption replaces it.
std::string g_caption = "Vantrelle:Tarvik";

// Kept for the splash builtins; this system shows no splash.
struct SplashSettings {
    // This holds nullopt when splash_set_caption was given a value that is not a string.
    std::optional<std::string> caption;
    // The splash builtins and the show commands write these flags, but nothing in this file reads
    // them back.
    bool fullscreen = false, border = false, top = false, adapt = false, main = false, cursor = false;
    bool interrupt = false, stopKey = false, stopMouse = false;
    int32_t width = 0, height = 0, colour = 0;
    double scale = 0;
};
// This is the one shared settings record. The splash builtins, SetShowFlags and
// Interaction_SetSplashShowFlags all write to it.
SplashSettings g_splash;

// Fixed2 cuts its text to this many characters.
constexpr size_t kNumberText = 63; // the characters a shown number may take

// Clearing goes through the error services. Most dialog builtins below call this only after their
// dialog has returned, so the clear comes after the dialog is gone.
void ClearInput() {
    Error_Services().ClearInput();
}

bool IsString(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString;
}

// A string argument that holds no text.
bool IsEmptyString(const ScriptValue &v) {
    // A real never counts as empty here. Only a string whose first character is the terminator
    // does.
    return IsString(v) && *ScriptValue_Chars(v) == '\0';
}

// This writes the number in fixed notation with two decimals, so 3.14159 becomes "3.14". If
// to_chars fails, the result is an empty string instead.
std::string Fixed2(double value) {
    char text[512];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // A value like 1e100 has 101 integer digits plus ".00". The check below keeps only its first
    // 63 characters.
    std::string shown = error == std::errc() ? std::string(text, end) : std::string();
    // Decided: a number whose text needs more than the buffer's 63 characters shows the first 63.
    if (shown.size() > kNumberText)
        shown.resize(kNumberText);
    return shown;
}

// The value is rounded by Real_RoundInt32 before it is printed, so 2.7 shows as "3".
std::string WholeNumber(double value) {
    return std::to_string(Real_RoundInt32(value));
}

// A string is shown with "#" as a line break, on a copy: the caller's string stays as it was.
std::string ConvertedCopy(const ScriptValue &v) {
    // The text is copied first so that the in-place conversion works on this buffer and not on the
    // script's own string.
    std::string text = ScriptValue_Chars(v);
    String_ConvertHashToNewline(text.data());
    // If the conversion shortens the text, the std::string would keep its old size. This resize
    // cuts it at the first terminator so the size matches the visible text again.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

// What show_message and show_message_async show of a value.
std::string ShownValue(const ScriptValue &v) {
    if (IsString(v))
        return ConvertedCopy(v);
    // A real with no fraction is shown as a whole number, so 5.0 shows as "5". Any other real gets
    // two decimals, so 2.5 shows as "2.50".
    return v.real == std::nearbyint(v.real) ? WholeNumber(v.real) : Fixed2(v.real);
}

// Despite the name, the value is stored unrounded as a real. The async builtins pass their request
// results through this unchanged.
void SetInt(ScriptValue &result, double value) {
    ScriptValue_SetReal(result, value);
}

// --- messages and questions -------------------------------------------------------------------

void F_ShowMessage(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The result is set to 1 before the check, so an empty string returns 1 without showing a box
    // and without clearing input.
    SetInt(result, 1);
    if (IsEmptyString(args[0]))
        return;
    ShowMessageBox(ShownValue(args[0]).c_str());
    ClearInput();
}

void F_ShowQuestion(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The result is 1 when Dialog_Question answers true and 0 otherwise.
    bool yes = Dialog_Question(g_caption.c_str(), ScriptValue_Chars(args[0]));
    ClearInput();
    SetInt(result, yes ? 1 : 0);
}

void F_ShowMessageAsync(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // An empty string returns 1 here and queues nothing. Otherwise the result is replaced by
    // whatever DialogRequest_QueueMessage returns.
    SetInt(result, 1);
    if (IsEmptyString(args[0]))
        return;
    std::string shown = ShownValue(args[0]);
    // Full screen is left before the request is queued.
    Error_Services().LeaveFullscreen();
    SetInt(result, DialogRequest_QueueMessage(g_caption.c_str(), shown.c_str()));
    ClearInput();
}

void F_ShowQuestionAsync(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Unlike show_message_async, this has no empty-string check. Every call leaves full screen and
    // queues a question.
    Error_Services().LeaveFullscreen();
    SetInt(result, DialogRequest_QueueQuestion(g_caption.c_str(), ScriptValue_Chars(args[0])));
    ClearInput();
}

void F_ShowError(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The second argument becomes a boolean at the 0.5 threshold, so 0.4 passes false and 0.5
    // passes true. The result is set only once Error_Runtime returns.
    Error_Runtime(ScriptValue_Chars(args[0]), args[1].real >= 0.5);
    SetInt(result, 0);
}

// Builtins this platform does not provide: one line in the log, then their fixed result.
template <const char *Line, int Result, bool Clears>
void F_Unsupported(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Line is a namespace-scope constexpr array, so one instantiation exists per message. Result
    // is the fixed answer the table gives each builtin, and Clears decides whether the input is
    // cleared.
    DebugConsole.Output("%s", Line);
    if (Clears)
        ClearInput();
    SetInt(result, Result);
}

template <const char *Line>
void F_UnsupportedText(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // These always clear the input and always answer with an empty string.
    DebugConsole.Output("%s", Line);
    ClearInput();
    ScriptValue_SetString(result, "");
}

// Each text must be a named constexpr array to be usable as a template argument of F_Unsupported
// or F_UnsupportedText.
constexpr char kShowInfo[] = "show_info(str) not supported\n";
constexpr char kLoadInfo[] = "load_info(str) not supported\n";
constexpr char kShowMessageExt[] = "show_message_ext(str,but1,but2,but3) not impleneted\n";
constexpr char kShowMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kShowMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kGetColor[] = "get_color(def) is not implemented\n";
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";
constexpr char kMessageBackground[] = "message_background(back) not impleneted\n";
constexpr char kMessageButton[] = "message_button(spr) not impleneted\n";
constexpr char kMessageAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMessageTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
constexpr char kMessageButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kMessageInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kMessageMouseColor[] = "message_mouse_color(col) not impleneted\n";
constexpr char kMessageInputColor[] = "message_input_color(col) not impleneted\n";
constexpr char kMessagePosition[] = "message_position(x,y) not impleneted\n";
constexpr char kMessageSize[] = "message_size(w,h)not impleneted\n";
constexpr char kMessageCaption[] = "message_caption(show,str) not impleneted\n";

// --- text input ---------------------------------------------------------------------------------

// The proposed answer of the input builtins: a string converted like a message, a real as the
// builtin writes it.
std::string Proposed(const ScriptValue &v, bool wholeNumber) {
    // get_string passes false and writes a real default with two decimals, so 7 shows as "7.00".
    // The other callers pass true and round instead.
    if (IsString(v))
        return ConvertedCopy(v);
    return wholeNumber ? WholeNumber(v.real) : Fixed2(v.real);
}

void F_GetString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The result starts empty. An empty default, a cancelled query or a refused query therefore
    // all answer "".
    ScriptValue_SetString(result, "");
    // With an empty default, no dialog is shown and the input is not cleared.
    if (IsEmptyString(args[1]))
        return;
    std::string proposed = Proposed(args[1], false);
    std::string entered;
    // The typed text becomes the result only when InputQuery_Show returns true.
    if (InputQuery_Show(g_caption.c_str(), ScriptValue_Chars(args[0]), proposed.c_str(), entered))
        ScriptValue_SetString(result, entered.c_str());
    ClearInput();
}

void F_GetInteger(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The result starts as the default rounded, so a default of 2.6 answers 3 if the query is not
    // accepted.
    SetInt(result, Real_RoundInt32(args[1].real));
    if (IsEmptyString(args[1]))
        return;
    std::string proposed = Proposed(args[1], true);
    std::string entered;
    if (InputQuery_Show(g_caption.c_str(), ScriptValue_Chars(args[0]), proposed.c_str(), entered))
        SetInt(result, CLocale_StrToD(entered.c_str()));
    ClearInput();
}

void F_GetStringAsync(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // get_integer_async and get_string_async both use this function. An empty default answers 0
    // and queues nothing.
    SetInt(result, 0);
    if (IsEmptyString(args[1]))
        return;
    // Both builtins round a real default, so 3.7 is proposed as "4". Unlike the blocking builtins,
    // this path does not clear the input.
    std::string proposed = Proposed(args[1], true);
    Error_Services().LeaveFullscreen();
    SetInt(result, DialogRequest_QueueInput(g_caption.c_str(), ScriptValue_Chars(args[0]), proposed.c_str()));
}

void F_GetLoginAsync(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Both arguments must be strings. If either is not, the builtin answers 0, clears the input
    // and queues nothing. This request carries no caption.
    SetInt(result, 0);
    if (!IsString(args[0]) || !IsString(args[1])) {
        ClearInput();
        return;
    }
    Error_Services().LeaveFullscreen();
    SetInt(result, DialogRequest_QueueLogin(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1])));
}

// --- file dialogs -------------------------------------------------------------------------------

void ChooseFile(ScriptValue &result, int argc, ScriptValue *args, bool save) {
    // Any argument that is not a string ends the call at once, after the input is cleared.
    for (int i = 0; i < argc; ++i) {
        if (!IsString(args[i])) {
            ClearInput();
            return;
        }
    }
    DialogFileRequest request;
    request.save = save;
    // Argument 0 is the filter and argument 1 the file name. Only the four-argument _ext forms
    // fill folder and title; the two-argument forms keep the defaults of DialogFileRequest.
    request.filter = ScriptValue_Chars(args[0]);
    request.name = ScriptValue_Chars(args[1]);
    if (argc == 4) {
        request.folder = ScriptValue_Chars(args[2]);
        request.title = ScriptValue_Chars(args[3]);
    }
    Error_Services().LeaveFullscreen();
    std::string path;
    // An empty path counts as not chosen, even when the backend returns true.
    bool chosen = Dialog_Backend().ChooseFile(request, path) && !path.empty();
    // A chosen path may be opened wherever it lies; the save list lets the script write it.
    if (chosen && save)
        LoadSave_AddSaveDialogPath(path.c_str());
    else if (chosen)
        LoadSave_AddOpenDialogPath(path.c_str());
    // Nothing chosen answers an empty string, and neither load/save list is touched.
    ScriptValue_SetString(result, chosen ? path.c_str() : "");
    ClearInput();
}

void F_GetOpenFilename(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ChooseFile(result, argc, args, false);
}

void F_GetSaveFilename(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ChooseFile(result, argc, args, true);
}

// --- splash and show ----------------------------------------------------------------------------

// Decided: this system has no splash display; the step shows nothing and succeeds, so its
// failure texts are never reported.
void SplashStep(ScriptValue &result) {
    // Every splash and show builtin ends here. Each clears the input and answers 0.
    ClearInput();
    SetInt(result, 0);
}

void F_SplashShow(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    SplashStep(result);
}

void SetShowFlags(const ScriptValue &full) {
    // Any real above zero means full screen, so 0.3 counts as full screen. The in-main-window flag
    // is always set to the opposite.
    g_splash.fullscreen = full.real > 0;
    g_splash.main = !g_splash.fullscreen;
}

void F_ShowImageOrVideo(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    SetShowFlags(args[1]);
    SplashStep(result);
}

void F_ShowText(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    SetShowFlags(args[1]);
    // The colour comes from the third argument and is rounded to an integer.
    g_splash.colour = Real_RoundInt32(args[2].real);
    SplashStep(result);
}

void F_SplashSetCaption(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // A string argument stores a copy of its text. Any other kind of value clears the caption to
    // nullopt.
    g_splash.caption =
        IsString(args[0]) ? std::optional<std::string>(ScriptValue_Chars(args[0])) : std::nullopt;
    SetInt(result, 0);
}

template <bool SplashSettings::*Flag>
void F_SplashSetFlag(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Flag is a pointer to a bool member, so one template serves all nine flag builtins. The
    // argument is rounded first and then tested above zero, so 0.4 gives false and 0.6 gives true.
    g_splash.*Flag = Real_RoundInt32(args[0].real) > 0;
    SetInt(result, 0);
}

void F_SplashSetSize(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_splash.width = Real_RoundInt32(args[0].real);
    g_splash.height = Real_RoundInt32(args[1].real);
    SetInt(result, 0);
}

void F_SplashSetColor(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_splash.colour = Real_RoundInt32(args[0].real);
    SetInt(result, 0);
}

void F_SplashSetScale(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The scale is kept as a real, unlike the size and colour, which are rounded.
    g_splash.scale = args[0].real;
    SetInt(result, 0);
}

// --- keyboard, mouse and joystick ---------------------------------------------------------------

using KeyTest = bool (IInteractionServices::*)(int);

// Key 0: no key held; 1: any key; 2 to 255: that key; anything else: 0.
bool CheckKey(KeyTest test, double argument) {
    // Key 0 asks whether no key is held and key 1 whether any key is. Both scan keys 0 to 255 with
    // the given test; key 65 tests only key 65.
    int key = Real_RoundInt32(argument);
    if (key == 0 || key == 1) {
        bool any = false;
        // The scan stops at the first key for which the test is true.
        for (int k = 0; k < 256 && !any; ++k)
            any = (g_services->*test)(k);
        return key == 0 ? !any : any;
    }
    // Values outside 0 to 255, such as -1 or 256, always answer 0 without calling the services.
    return key >= 2 && key <= 255 && (g_services->*test)(key);
}

template <KeyTest Test>
void F_KeyboardCheck(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Test selects KeyDown, KeyPressed or KeyReleased, so held, pressed and released checks share
    // this body.
    SetInt(result, CheckKey(Test, args[0].real) ? 1 : 0);
}

void F_KeyboardSetMap(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_services->KeyMapSet(Real_RoundInt32(args[0].real), Real_RoundInt32(args[1].real));
    SetInt(result, 0);
}

void F_KeyboardGetMap(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The default services return the key unchanged, so with no map set, key 65 answers 65.
    SetInt(result, g_services->KeyMapGet(Real_RoundInt32(args[0].real)));
}

void F_KeyboardUnsetMap(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    g_services->KeyMapReset();
    SetInt(result, 0);
}

void F_MouseWheelUp(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Only device 0 is asked. The same holds for the mouse buttons below.
    SetInt(result, g_services->WheelUp(0) ? 1 : 0);
}

void F_MouseWheelDown(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    SetInt(result, g_services->WheelDown(0) ? 1 : 0);
}

using ButtonTest = bool (IInteractionServices::*)(int, int);

// Button -1: any of 1 to 3; 0: none of them; 1 to 3: that one; anything else: 0.
template <ButtonTest Test>
void F_MouseCheckButton(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Button -1 means any of buttons 1 to 3 and 0 means none of them. Any other value outside 1 to
    // 3, such as 4, answers 0.
    int button = Real_RoundInt32(args[0].real);
    bool set = false;
    if (button == -1 || button == 0) {
        bool any = false;
        for (int b = 1; b <= 3; ++b)
            any = any || (g_services->*Test)(b, 0);
        set = button == -1 ? any : !any;
    } else if (button >= 1 && button <= 3) {
        set = (g_services->*Test)(button, 0);
    }
    SetInt(result, set ? 1 : 0);
}

void F_KeyboardClear(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Messages are processed before the key is cleared. The same order is used by mouse_clear,
    // io_clear and io_handle.
    VM_Services().ProcessMessages();
    g_services->KeyClear(Real_RoundInt32(args[0].real));
    SetInt(result, 0);
}

void F_MouseClear(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    VM_Services().ProcessMessages();
    // This truncates where the other builtins round, so 1.9 clears button 1. Any value except -1
    // is passed on as it is.
    int button = Real_TruncInt32(args[0].real);
    if (button == -1) {
        for (int b = 1; b <= 3; ++b)
            g_services->MouseClear(b, 0);
    } else {
        g_services->MouseClear(button, 0);
    }
    SetInt(result, 0);
}

void F_IoClear(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    VM_Services().ProcessMessages();
    ClearInput();
    SetInt(result, 0);
}

void F_IoHandle(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    VM_Services().ProcessMessages();
    SetInt(result, 0);
}

void F_DeviceMouseDbclickEnable(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Only a real argument changes the flag, with true above 0.5. A string leaves the flag as it
    // was, and the builtin still answers 0.
    if (ScriptValue_Kind(args[0]) == kKindReal)
        g_services->SetDoubleClick(args[0].real > 0.5);
    SetInt(result, 0);
}

void F_KeyboardCheckDirect(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Unlike keyboard_check, 0 and 1 carry no any/none meaning here. Key 0 tests key 0 itself, and
    // anything outside 0 to 255 answers 0.
    int key = Real_RoundInt32(args[0].real);
    SetInt(result, key >= 0 && key <= 255 && g_services->KeyDown(key) ? 1 : 0);
}

// Decided: the builtins whose bodies talk to the keyboard and joystick devices answer as with no
// device until the input layer puts its own routines in their place (Function_Replace): Num Lock
// off, synthetic keys dropped, no joystick, and the waits return at once.
template <int Result> void F_NoDevice(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Result is the fixed answer. The table uses 0 for most builtins, 101 for joystick_direction
    // and -1 for joystick_pov.
    SetInt(result, Result);
}

void F_NoDeviceName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetString(result, "");
}

// The wait builtins leave the result as the caller passed it.
void F_NoWait(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}

// Each row gives the script name, the function and the argument count. Several rows share a
// function: the three splash_show rows share F_SplashShow, and get_integer_async uses
// F_GetStringAsync.
constexpr BuiltinRow kBuiltins[] = {
    {"splash_show_video", F_SplashShow, 2},
    {"splash_show_image", F_SplashShow, 2},
    {"splash_show_text", F_SplashShow, 2},
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashSetFlag<&SplashSettings::fullscreen>, 1},
    {"splash_set_border", F_SplashSetFlag<&SplashSettings::border>, 1},
    {"splash_set_adapt", F_SplashSetFlag<&SplashSettings::adapt>, 1},
    {"splash_set_top", F_SplashSetFlag<&SplashSettings::top>, 1},
    {"splash_set_main", F_SplashSetFlag<&SplashSettings::main>, 1},
    {"splash_set_cursor", F_SplashSetFlag<&SplashSettings::cursor>, 1},
    {"splash_set_interrupt", F_SplashSetFlag<&SplashSettings::interrupt>, 1},
    {"splash_set_stop_key", F_SplashSetFlag<&SplashSettings::stopKey>, 1},
    {"splash_set_stop_mouse", F_SplashSetFlag<&SplashSettings::stopMouse>, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_color", F_SplashSetColor, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"show_image", F_ShowImageOrVideo, 3},
    {"show_video", F_ShowImageOrVideo, 3},
    {"show_text", F_ShowText, 4},
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_Unsupported<kShowInfo, 0, true>, 0},
    {"load_info", F_Unsupported<kLoadInfo, 0, false>, 1},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"draw_highscore", F_DrawHighscore, 4},
    {"show_message_ext", F_Unsupported<kShowMessageExt, 1, true>, 4},
    {"message_background", F_Unsupported<kMessageBackground, 0, false>, 1},
    {"message_button", F_Unsupported<kMessageButton, 0, false>, 1},
    {"message_alpha", F_Unsupported<kMessageAlpha, 0, false>, 1},
    {"message_text_font", F_Unsupported<kMessageTextFont, 0, false>, 4},
    {"message_button_font", F_Unsupported<kMessageButtonFont, 0, false>, 4},
    {"message_input_font", F_Unsupported<kMessageInputFont, 0, false>, 4},
    {"message_mouse_color", F_Unsupported<kMessageMouseColor, 0, false>, 1},
    {"message_input_color", F_Unsupported<kMessageInputColor, 0, false>, 1},
    {"message_position", F_Unsupported<kMessagePosition, 0, false>, 2},
    {"message_size", F_Unsupported<kMessageSize, 0, false>, 2},
    {"message_caption", F_Unsupported<kMessageCaption, 0, false>, 2},
    {"show_menu", F_Unsupported<kShowMenu, 0, true>, 2},
    {"show_menu_pos", F_Unsupported<kShowMenuPos, 0, true>, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_color", F_Unsupported<kGetColor, 0, true>, 1},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilename, 4},
    {"get_save_filename_ext", F_GetSaveFilename, 4},
    {"get_directory", F_UnsupportedText<kGetDirectory>, 1},
    {"get_directory_alt", F_UnsupportedText<kGetDirectoryAlt>, 2},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"keyboard_check", F_KeyboardCheck<&IInteractionServices::KeyDown>, 1},
    {"keyboard_check_pressed", F_KeyboardCheck<&IInteractionServices::KeyPressed>, 1},
    {"keyboard_check_released", F_KeyboardCheck<&IInteractionServices::KeyReleased>, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_get_numlock", F_NoDevice<0>, 0},
    {"keyboard_set_numlock", F_NoDevice<0>, 1},
    {"keyboard_key_press", F_NoDevice<0>, 1},
    {"keyboard_key_release", F_NoDevice<0>, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"mouse_check_button", F_MouseCheckButton<&IInteractionServices::MouseDown>, 1},
    {"mouse_check_button_pressed", F_MouseCheckButton<&IInteractionServices::MousePressed>, 1},
    {"mouse_check_button_released", F_MouseCheckButton<&IInteractionServices::MouseReleased>, 1},
    {"joystick_exists", F_NoDevice<0>, 1},
    {"joystick_direction", F_NoDevice<101>, 1},
    {"joystick_name", F_NoDeviceName, 1},
    {"joystick_axes", F_NoDevice<0>, 1},
    {"joystick_buttons", F_NoDevice<0>, 1},
    {"joystick_has_pov", F_NoDevice<0>, 1},
    {"joystick_check_button", F_NoDevice<0>, 2},
    {"joystick_xpos", F_NoDevice<0>, 1},
    {"joystick_ypos", F_NoDevice<0>, 1},
    {"joystick_zpos", F_NoDevice<0>, 1},
    {"joystick_rpos", F_NoDevice<0>, 1},
    {"joystick_upos", F_NoDevice<0>, 1},
    {"joystick_vpos", F_NoDevice<0>, 1},
    {"joystick_pov", F_NoDevice<-1>, 1},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1},
    {"keyboard_wait", F_NoWait, 0},
    {"mouse_wait", F_NoWait, 0},
};
// Adding or removing a row breaks the build until this count is changed to match.
static_assert(std::size(kBuiltins) == 102, "the interaction family registers 102 builtins");

} // namespace

void Interaction_SetServices(IInteractionServices *services) {
    // A null argument puts the default services back.
    g_services = services != nullptr ? services : &g_defaultServices;
}

IInteractionServices &Interaction_Services() {
    // This hands out the current services. The reference stays valid because g_services is never
    // null.
    return *g_services;
}

void Interaction_SetDialogCaption(const char *caption) {
    // A null caption becomes an empty one.
    g_caption = caption != nullptr ? caption : "";
}

const char *Interaction_DialogCaption() {
    return g_caption.c_str();
}

void Interaction_SetSplashShowFlags(bool fullscreen) {
    // This is the same pairing SetShowFlags makes, but it takes a boolean instead of a real.
    g_splash.fullscreen = fullscreen;
    g_splash.main = !fullscreen;
}

void Interaction_RegisterBuiltins() {
    // The whole table is handed to Function_AddTable in one call.
    Function_AddTable(kBuiltins);
}
