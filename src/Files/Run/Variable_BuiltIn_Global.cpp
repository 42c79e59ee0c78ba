// The global built-in variables: script arguments, the current room with its backgrounds and
// views, score, lives and health, input, the clock, the running event, errors and identity.
#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_UTF8.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Support/Support_File.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <cstring>
#include <ctime>
#include <iterator>

using namespace builtin_detail;

// The one run state every global getter and setter here reads and writes. Its field defaults are
// score 0, lives -1, health 100 and the score shown. RunVariables_ResetForStart puts back only
// score, lives, cursor sprite and transition kind, so health, the show flags and the captions keep
// whatever a previous run left.
RunVariables Run_Variables;
// Starts at 0, so delta_time reads 0 until the main loop stores the first step's interval.
int64_t Run_DeltaTime = 0;

namespace {

// Numbers within kEventOther, sent to every instance by Set_lives and Set_health when the value
// crosses from positive to zero or below.
constexpr int kEventNoMoreLives = 6;
constexpr int kEventNoMoreHealth = 9;

// The no-window services are the fallback. Variable_SetBuiltinServices turns null back into this
// object, so g_services is never null and the getters call through it without a check.
IBuiltinVariableServices g_defaultServices;
IBuiltinVariableServices *g_services = &g_defaultServices;

// Stores a real and returns true, so a getter can report success and its value in one return
// expression.
bool Real(ScriptValue &out, double value) {
    ScriptValue_SetReal(out, value);
    return true;
}
bool Text(ScriptValue &out, const char *text) {
    ScriptValue_SetString(out, text);
    return true;
}

// Arguments.
bool Get_argument_relative(CInstance *, int, ScriptValue &out) {
    // Any nonzero Action_Relative reads as 1; zero reads as 0.
    return Real(out, Action_Relative != 0 ? 1 : 0);
}
bool Get_argument(CInstance *, int index, ScriptValue &out) {
    // Three bounds apply: a negative index, an index past the arguments this call received, or one
    // past the slot storage. A script called with 2 arguments that reads argument[2] fails the
    // second test.
    if (index < 0 || index >= VM_ArgumentCount || index >= kArgumentSlotCount) {
        Error_Runtime("illegal access of argument, argument is not provided to script", true);
        return Real(out, 0); // the report ends the game; a neutral value
    }
    ScriptValue_Copy(&out, &VM_ArgumentSlot(index));
    return true;
}
bool Set_argument(CInstance *, int index, const ScriptValue &v) {
    // The argument count is not checked, so a script may write slots it was not passed. An index
    // outside the slot storage, such as -1, writes slot 0 instead.
    ScriptValue_Copy(VM_ArgumentSlotForWrite(index >= 0 && index < kArgumentSlotCount ? index : 0), &v);
    return true;
}
// Slot picks the argumentN variable, and index is the array element within it. When the call holds
// no value for the slot, the element is taken from a zeroed value. Reading argument5 past the
// passed arguments therefore never raises the error that argument[5] does.
template <int Slot> bool Get_ArgumentSlot(CInstance *, int index, ScriptValue &out) {
    if (ScriptValue *held = VM_HeldArgument(Slot))
        return ScriptValue_GetElement(&out, held, index);
    ScriptValue zero{}; // a slot past the call's arguments
    return ScriptValue_GetElement(&out, &zero, index);
}
template <int Slot> bool Set_ArgumentSlot(CInstance *, int index, const ScriptValue &v) {
    // The element is written whether or not the call passed this slot.
    ScriptValue_SetElement(VM_ArgumentSlotForWrite(Slot), &v, index);
    return true;
}
bool Get_argument_count(CInstance *, int, ScriptValue &out) {
    return Real(out, VM_ArgumentCount);
}
bool Get_debug_mode(CInstance *, int, ScriptValue &out) {
    // Reads 1 while bit 0 of debuggerDisabled is clear, and 0 when it is set.
    return Real(out, (Form_Header.debuggerDisabled & 1) == 0 ? 1 : 0);
}

// Room and run.
bool Get_room(CInstance *, int, ScriptValue &out) {
    return Real(out, Run_RoomIndex);
}
bool Set_room(CInstance *, int, const ScriptValue &v) {
    // The value is rounded ties-to-even before the room change, so 2.5 goes to room 2. The default
    // services call Room_Goto, but installed services decide for themselves how and when the
    // change happens.
    g_services->RoomGoto(WholeDouble(v.real));
    return true;
}
bool Get_room_first(CInstance *, int, ScriptValue &out) {
    return Real(out, Room_First());
}
bool Get_room_last(CInstance *, int, ScriptValue &out) {
    return Real(out, Room_Last());
}
bool Get_transition_kind(CInstance *, int, ScriptValue &out) {
    return Real(out, Run_Variables.transitionKind);
}
bool Set_transition_kind(CInstance *, int, const ScriptValue &v) {
    Run_Variables.transitionKind = WholeDouble(v.real);
    DebugConsole.Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                        "SV_TransitionKind() .\n");
    Run_Variables.transitionKind = 0;
    return true;
}
bool Get_transition_steps(CInstance *, int, ScriptValue &out) {
    return Real(out, g_services->TransitionGetSteps());
}
bool Set_transition_steps(CInstance *, int, const ScriptValue &v) {
    g_services->TransitionSetSteps(WholeDouble(v.real));
    return true;
}
bool Get_score(CInstance *, int, ScriptValue &out) {
    return Real(out, Run_Variables.score);
}
bool Set_score(CInstance *, int, const ScriptValue &v) {
    // Rounds ties-to-even, so 10.5 stores 10 and 11.5 stores 12.
    Run_Variables.score = WholeDouble(v.real);
    return true;
}
bool Get_lives(CInstance *, int, ScriptValue &out) {
    return Real(out, Run_Variables.lives);
}
bool Set_lives(CInstance *, int, const ScriptValue &v) {
    // The old value is kept so that only a crossing fires the event. Going from 1 to 0 fires it.
    // Going from 0 to -1, or from the start value -1 to 0, does not.
    int32_t previous = Run_Variables.lives;
    Run_Variables.lives = WholeDouble(v.real);
    if (previous >= 1 && Run_Variables.lives <= 0)
        PerformEvent_All(kEventOther, kEventNoMoreLives);
    return true;
}
bool Get_health(CInstance *, int, ScriptValue &out) {
    return Real(out, Run_Variables.health);
}
bool Set_health(CInstance *, int, const ScriptValue &v) {
    // Health is stored unrounded. Going from 5 to 0 fires the no-more-health event; a later 0 to
    // -3 does not fire it again.
    double previous = Run_Variables.health;
    Run_Variables.health = v.real;
    if (previous > 0 && Run_Variables.health <= 0)
        PerformEvent_All(kEventOther, kEventNoMoreHealth);
    return true;
}
bool Get_game_id(CInstance *, int, ScriptValue &out) {
    // Read from the game file's header, not from Run_Variables.gameId.
    return Real(out, Form_Header.gameId);
}
bool Get_game_guid(CInstance *, int, ScriptValue &out) {
    // Always reads as empty text.
    return Text(out, "");
}
bool Get_working_directory(CInstance *, int, ScriptValue &out) {
    // Empty until Variable_SetWorkingDirectory runs. After that it keeps the trailing separator.
    return Text(out, Run_Variables.workingDirectory.c_str());
}
bool Get_temp_directory(CInstance *, int, ScriptValue &out) {
    return Text(out, File_GetTempDirectory().c_str());
}
bool Get_program_directory(CInstance *, int, ScriptValue &out) {
    std::string folder = g_services->ProgramDirectory();
    // Drops one trailing separator, so "C:\Games\" reads "C:\Games". An empty answer stays empty.
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return Text(out, folder.c_str());
}
bool Get_instance_count(CInstance *, int, ScriptValue &out) {
    // The count of the current room's active instances, or 0 when no room is current.
    return Real(out, Run_Room != nullptr ? Run_Room->active.count : 0);
}
bool Get_instance_id(CInstance *, int index, ScriptValue &out) {
    // Walks index steps from the head of the active list, so each read costs time linear in the
    // index. A negative index, no room, or running off the end reads -4. With two instances, index
    // 2 reaches null and reads -4.
    CInstance *instance = Run_Room != nullptr && index >= 0 ? Run_Room->active.head : nullptr;
    for (int i = 0; instance != nullptr && i < index; ++i)
        instance = instance->next;
    return Real(out, instance != nullptr ? instance->id : -4);
}

// The current room's fields. Decided here: without a current room they read 0 (or an empty
// text) and assignments do nothing.
#define ROOM_GET(name, expr)                                                                                 \
    bool Get_##name(CInstance *, int, ScriptValue &out) {                                                    \
        CRoom *r = Run_Room;                                                                                 \
        return Real(out, r != nullptr ? double(expr) : 0.0);                                                 \
    }
// The statement runs only when a room is current. The setter still returns true, so assigning
// without a room is not reported as a failure.
#define ROOM_SET(name, statement)                                                                            \
    bool Set_##name(CInstance *, int, const ScriptValue &v) {                                                \
        CRoom *r = Run_Room;                                                                                 \
        if (r != nullptr) {                                                                                  \
            statement;                                                                                       \
        }                                                                                                    \
        return true;                                                                                         \
    }
ROOM_GET(room_width, r->width)
ROOM_GET(room_height, r->height)
bool Get_room_caption(CInstance *, int, ScriptValue &out) {
    return Text(out, Run_Room != nullptr ? Run_Room->caption.c_str() : "");
}
// A value that is not a string passes null to SetCaption.
ROOM_SET(room_caption, r->SetCaption(ScriptValue_Kind(v) == kKindString ? v.string : nullptr))
ROOM_GET(room_speed, r->speed)
bool Set_room_speed(CInstance *, int, const ScriptValue &v) {
    // Rounding comes first, so 0.4 becomes 0 and is rejected, while 0.6 becomes 1 and is accepted.
    // The check runs before the room test, so a bad speed is reported even with no room. The error
    // is raised with false, and the setter returns false.
    int32_t speed = WholeDouble(v.real);
    if (speed <= 0) {
        Error_Runtime("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (Run_Room != nullptr)
        Run_Room->speed = speed;
    return true;
}
// FlagOneOrMore rounds and then tests above 0.5. So 0.5 stores false, 0.6 and 1.5 store true, and
// a negative value stores false.
ROOM_GET(room_persistent, r->persistent ? 1 : 0)
ROOM_SET(room_persistent, r->persistent = FlagOneOrMore(v.real) != 0)
ROOM_GET(background_color, r->colour)
ROOM_SET(background_color, r->colour = uint32_t(Real_RoundInt64(v.real)))
ROOM_GET(background_showcolor, r->showColour ? 1 : 0)
ROOM_SET(background_showcolor, r->showColour = FlagOneOrMore(v.real) != 0)

// Background layers and views: an index outside 0..7 is entry 0.
int Entry(int index) {
    // Backgrounds and views both use this clamp. An out-of-range index such as 9 or -1 reads or
    // writes entry 0, not nothing.
    return index >= 0 && index < kRoomBackgroundCount ? index : 0;
}
// With no current room the getter reads 0 and never touches the list.
#define LAYER_GET(name, list, expr)                                                                          \
    bool Get_##name(CInstance *, int index, ScriptValue &out) {                                              \
        if (Run_Room == nullptr)                                                                             \
            return Real(out, 0);                                                                             \
        auto &e = Run_Room->list[size_t(Entry(index))];                                                      \
        return Real(out, double(expr));                                                                      \
    }
// The setter does nothing and still returns true when no room is current.
#define LAYER_SET(name, list, statement)                                                                     \
    bool Set_##name(CInstance *, int index, const ScriptValue &v) {                                          \
        if (Run_Room != nullptr) {                                                                           \
            auto &e = Run_Room->list[size_t(Entry(index))];                                                  \
            statement;                                                                                       \
        }                                                                                                    \
        return true;                                                                                         \
    }
#define LAYER_FLAG(name, list, field)                                                                        \
    LAYER_GET(name, list, e.field ? 1 : 0)                                                                   \
    LAYER_SET(name, list, e.field = FlagOneOrMore(v.real) != 0)
// Rounds ties-to-even, then casts to whatever type the field has.
#define LAYER_WHOLE(name, list, field)                                                                       \
    LAYER_GET(name, list, e.field)                                                                           \
    LAYER_SET(name, list, e.field = decltype(e.field)(WholeDouble(v.real)))
// Narrowed to single precision, so 0.1 reads back as about 0.10000000149.
#define LAYER_FLOAT(name, list, field)                                                                       \
    LAYER_GET(name, list, e.field)                                                                           \
    LAYER_SET(name, list, e.field = Single(v.real))

LAYER_FLAG(background_visible, backgrounds, visible)
LAYER_FLAG(background_foreground, backgrounds, foreground)
LAYER_WHOLE(background_index, backgrounds, index)
LAYER_FLOAT(background_x, backgrounds, x)
LAYER_FLOAT(background_y, backgrounds, y)
template <bool Height> bool Get_BackgroundSize(CInstance *, int index, ScriptValue &out) {
    // The size is asked of Room_Hooks for the background resource this layer shows. It reads 0
    // when there is no room, no hook is installed, or the hook answers false.
    int width = 0, height = 0;
    if (Run_Room == nullptr || Room_Hooks.backgroundSize == nullptr ||
        !Room_Hooks.backgroundSize(Run_Room->backgrounds[size_t(Entry(index))].index, width, height))
        return Real(out, 0);
    return Real(out, Height ? height : width);
}
LAYER_FLAG(background_htiled, backgrounds, htiled)
LAYER_FLAG(background_vtiled, backgrounds, vtiled)
LAYER_FLOAT(background_xscale, backgrounds, xscale)
LAYER_FLOAT(background_yscale, backgrounds, yscale)
LAYER_FLOAT(background_hspeed, backgrounds, hspeed)
LAYER_FLOAT(background_vspeed, backgrounds, vspeed)
LAYER_WHOLE(background_blend, backgrounds, blend)
LAYER_FLOAT(background_alpha, backgrounds, alpha)

ROOM_GET(view_enabled, r->viewsEnabled ? 1 : 0)
ROOM_SET(view_enabled, r->viewsEnabled = FlagOneOrMore(v.real) != 0)
bool Get_view_current(CInstance *, int, ScriptValue &out) {
    // The no-window default answers view 0.
    return Real(out, g_services->ViewCurrent());
}
LAYER_FLAG(view_visible, views, visible)
LAYER_WHOLE(view_xview, views, xview)
LAYER_WHOLE(view_yview, views, yview)
LAYER_WHOLE(view_wview, views, wview)
LAYER_WHOLE(view_hview, views, hview)
LAYER_WHOLE(view_xport, views, xport)
LAYER_WHOLE(view_yport, views, yport)
LAYER_WHOLE(view_wport, views, wport)
LAYER_WHOLE(view_hport, views, hport)
LAYER_FLOAT(view_angle, views, angle)
LAYER_WHOLE(view_hborder, views, hborder)
LAYER_WHOLE(view_vborder, views, vborder)
LAYER_WHOLE(view_hspeed, views, hspeed)
LAYER_WHOLE(view_vspeed, views, vspeed)
LAYER_WHOLE(view_object, views, objectFollowed)
LAYER_WHOLE(view_surface_id, views, surface)

// Input.
bool Get_mouse_x(CInstance *, int, ScriptValue &out) {
    // The mouse position in room coordinates comes from the installed services; the default
    // answers 0 for both axes.
    return Real(out, g_services->MouseRoomX());
}
bool Get_mouse_y(CInstance *, int, ScriptValue &out) {
    return Real(out, g_services->MouseRoomY());
}
// The input state itself (mouse device 0); the setters store only what is in range.
bool Get_mouse_button(CInstance *, int, ScriptValue &out) {
    return Real(out, IO_Mouse_Button(0));
}
bool Set_mouse_button(CInstance *, int, const ScriptValue &v) {
    // Rounded ties-to-even and passed to the IO layer with device 0.
    IO_Mouse_SetButton(WholeDouble(v.real), 0);
    return true;
}
bool Get_mouse_lastbutton(CInstance *, int, ScriptValue &out) {
    return Real(out, IO_Mouse_LastButton(0));
}
bool Set_mouse_lastbutton(CInstance *, int, const ScriptValue &v) {
    IO_Mouse_SetLastButton(WholeDouble(v.real), 0);
    return true;
}
bool Get_keyboard_key(CInstance *, int, ScriptValue &out) {
    return Real(out, IO_GetKey());
}
bool Set_keyboard_key(CInstance *, int, const ScriptValue &v) {
    IO_SetKey(WholeDouble(v.real));
    return true;
}
bool Get_keyboard_lastkey(CInstance *, int, ScriptValue &out) {
    return Real(out, IO_GetLastKey());
}
bool Set_keyboard_lastkey(CInstance *, int, const ScriptValue &v) {
    IO_SetLastKey(WholeDouble(v.real));
    return true;
}
bool Get_keyboard_lastchar(CInstance *, int, ScriptValue &out) {
    // The zeroed buffer ends the encoded character with a zero byte. With no character yet, the
    // buffer stays empty.
    char text[8] = {};
    char *end = text;
    if (IO_GetLastChar() != 0) // decided: no character yet reads an empty text
        UTF8_PutChar(&end, int(IO_GetLastChar()));
    return Text(out, text);
}
bool Set_keyboard_lastchar(CInstance *, int, const ScriptValue &v) {
    IO_SetLastChar(ScriptValue_Chars(v));
    return true;
}
bool Get_keyboard_string(CInstance *, int, ScriptValue &out) {
    return Text(out, IO_GetString());
}
bool Set_keyboard_string(CInstance *, int, const ScriptValue &v) {
    IO_SetString(ScriptValue_Chars(v));
    return true;
}

// Display settings.
bool Get_cursor_sprite(CInstance *, int, ScriptValue &out) {
    return Real(out, Run_Variables.cursorSprite);
}
bool Set_cursor_sprite(CInstance *, int, const ScriptValue &v) {
    Run_Variables.cursorSprite = WholeDouble(v.real);
    return true;
}
bool Get_show_score(CInstance *, int, ScriptValue &out) {
    return Real(out, Run_Variables.showScore);
}
bool Set_show_score(CInstance *, int, const ScriptValue &v) {
    // Unlike show_lives and show_health, this setter also raises captionSettings. That flag is not
    // lowered anywhere in this file.
    Run_Variables.showScore = FlagOneOrMore(v.real);
    Run_Variables.captionSettings = 1;
    return true;
}
// Flags store FlagOneOrMore's 0 or 1 and read back as that number.
#define RUN_FLAG(name, field)                                                                                \
    bool Get_##name(CInstance *, int, ScriptValue &out) {                                                    \
        return Real(out, Run_Variables.field);                                                               \
    }                                                                                                        \
    bool Set_##name(CInstance *, int, const ScriptValue &v) {                                                \
        Run_Variables.field = FlagOneOrMore(v.real);                                                         \
        return true;                                                                                         \
    }
RUN_FLAG(show_lives, showLives)
RUN_FLAG(show_health, showHealth)
#define RUN_TEXT(name, field)                                                                                \
    bool Get_##name(CInstance *, int, ScriptValue &out) {                                                    \
        return Text(out, Run_Variables.field.c_str());                                                       \
    }                                                                                                        \
    bool Set_##name(CInstance *, int, const ScriptValue &v) {                                                \
        Run_Variables.field = ScriptValue_Chars(v);                                                          \
        return true;                                                                                         \
    }
RUN_TEXT(caption_score, captionScore)
RUN_TEXT(caption_lives, captionLives)
RUN_TEXT(caption_health, captionHealth)

// Clock.
bool Get_fps(CInstance *, int, ScriptValue &out) {
    // Run_Fps is kept by the main loop; fps_real comes from the services instead.
    return Real(out, Run_Fps);
}
bool Get_fps_real(CInstance *, int, ScriptValue &out) {
    return Real(out, g_services->FPSReal());
}
bool Get_current_time(CInstance *, int, ScriptValue &out) {
    // The integer division drops the remainder before the value becomes a real.
    return Real(out, double(Timing_Time() / 1000));
}
// Field picks a std::tm member, and Offset turns it into the script's numbering: tm_mon counts
// from 0, so January reads 1. Each read calls time and localtime_r afresh, so two reads can
// straddle a change of second, minute or day.
template <int std::tm::*Field, int Offset> bool Get_Calendar(CInstance *, int, ScriptValue &out) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Real(out, local.*Field + Offset);
}

// Running event and errors.
bool Get_event_type(CInstance *, int, ScriptValue &out) {
    return Real(out, Event_Type);
}
bool Get_event_number(CInstance *, int, ScriptValue &out) {
    return Real(out, Event_Number);
}
bool Get_event_object(CInstance *, int, ScriptValue &out) {
    return Real(out, Event_Object);
}
bool Get_event_action(CInstance *, int, ScriptValue &out) {
    return Real(out, Event_Action);
}
bool Get_secure_mode(CInstance *, int, ScriptValue &out) {
    // Always reads 0.
    return Real(out, 0);
}
bool Get_error_occurred(CInstance *, int, ScriptValue &out) {
    // Any nonzero ErrorOccurred reads as 1.
    return Real(out, ErrorOccurred != 0 ? 1 : 0);
}
bool Set_error_occurred(CInstance *, int, const ScriptValue &v) {
    // A plain threshold with no rounding, so 0.5 sets 1 and 0.49 clears it. FlagOneOrMore would
    // turn 0.5 into 0.
    ErrorOccurred = v.real >= 0.5 ? 1 : 0;
    return true;
}
bool Get_error_last(CInstance *, int, ScriptValue &out) {
    return Text(out, LastErrorText != nullptr ? LastErrorText : "");
}
bool Set_error_last(CInstance *, int, const ScriptValue &v) {
    // The old text is freed first. Assigning anything but a non-null string leaves LastErrorText
    // null, which error_last reads as empty text.
    MemoryManager::Free(LastErrorText);
    LastErrorText = nullptr;
    if (ScriptValue_Kind(v) == kKindString && v.string != nullptr) {
        // The length includes the terminator, so the memcpy also copies the closing zero.
        size_t n = std::strlen(v.string) + 1;
        LastErrorText = static_cast<char *>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
        std::memcpy(LastErrorText, v.string, n);
    }
    return true;
}

// Platform.
bool Get_os_type(CInstance *, int, ScriptValue &out) {
    // os_type always reads 0, and os_browser always reads -1.
    return Real(out, 0);
}
bool Get_os_device(CInstance *, int, ScriptValue &out) {
    return Real(out, g_services->OsDevice());
}
bool Get_os_version(CInstance *, int, ScriptValue &out) {
    return Real(out, g_services->OsVersion());
}
bool Get_os_browser(CInstance *, int, ScriptValue &out) {
    return Real(out, -1);
}
bool Get_browser_width(CInstance *, int, ScriptValue &out) {
    return Real(out, g_services->BrowserWidth());
}
bool Get_browser_height(CInstance *, int, ScriptValue &out) {
    return Real(out, g_services->BrowserHeight());
}

// A registration row. Only the argument slot rows set value; the other rows leave it null.
struct GlobalVariable {
    const char *name;
    BuiltinGetter getter;
    BuiltinSetter setter;
    const ScriptValue *value = nullptr; // see BuiltinVariableEntry::value
};

// RW pairs the getter with a setter, and RO registers no setter.
#define RW(name)                                                                                             \
    { #name, Get_##name, Set_##name }
#define RO(name)                                                                                             \
    { #name, Get_##name, nullptr }
// The slot number is turned into text and joined to "argument", giving names argument0 to
// argument15, each tied to its ArgumentSlots entry.
#define SLOT(n)                                                                                              \
    { "argument" #n, Get_ArgumentSlot<n>, Set_ArgumentSlot<n>, &ArgumentSlots[n] }

// The entries are registered in this order. They come after the instance variables and before the
// six platform ones.
constexpr GlobalVariable kGlobalVariables[] = {
    RO(argument_relative),
    RW(argument),
    SLOT(0),
    SLOT(1),
    SLOT(2),
    SLOT(3),
    SLOT(4),
    SLOT(5),
    SLOT(6),
    SLOT(7),
    SLOT(8),
    SLOT(9),
    SLOT(10),
    SLOT(11),
    SLOT(12),
    SLOT(13),
    SLOT(14),
    SLOT(15),
    RO(argument_count),
    RO(debug_mode),
    RW(room),
    RO(room_first),
    RO(room_last),
    RW(transition_kind),
    RW(transition_steps),
    RW(score),
    RW(lives),
    RW(health),
    RO(game_id),
    RO(game_guid),
    RO(working_directory),
    RO(temp_directory),
    RO(program_directory),
    RO(instance_count),
    RO(instance_id),
    RO(room_width),
    RO(room_height),
    RW(room_caption),
    RW(room_speed),
    RW(room_persistent),
    RW(background_color),
    RW(background_showcolor),
    RW(background_visible),
    RW(background_foreground),
    RW(background_index),
    RW(background_x),
    RW(background_y),
    {"background_width", Get_BackgroundSize<false>, nullptr},
    {"background_height", Get_BackgroundSize<true>, nullptr},
    RW(background_htiled),
    RW(background_vtiled),
    RW(background_xscale),
    RW(background_yscale),
    RW(background_hspeed),
    RW(background_vspeed),
    RW(background_blend),
    RW(background_alpha),
    RW(view_enabled),
    RO(view_current),
    RW(view_visible),
    RW(view_xview),
    RW(view_yview),
    RW(view_wview),
    RW(view_hview),
    RW(view_xport),
    RW(view_yport),
    RW(view_wport),
    RW(view_hport),
    RW(view_angle),
    RW(view_hborder),
    RW(view_vborder),
    RW(view_hspeed),
    RW(view_vspeed),
    RW(view_object),
    RW(view_surface_id),
    RO(mouse_x),
    RO(mouse_y),
    RW(mouse_button),
    RW(mouse_lastbutton),
    RW(keyboard_key),
    RW(keyboard_lastkey),
    RW(keyboard_lastchar),
    RW(keyboard_string),
    RW(cursor_sprite),
    RW(show_score),
    RW(show_lives),
    RW(show_health),
    RW(caption_score),
    RW(caption_lives),
    RW(caption_health),
    RO(fps),
    RO(fps_real),
    RO(current_time),
    {"current_year", Get_Calendar<&std::tm::tm_year, 1900>, nullptr},
    {"current_month", Get_Calendar<&std::tm::tm_mon, 1>, nullptr},
    {"current_day", Get_Calendar<&std::tm::tm_mday, 0>, nullptr},
    {"current_weekday", Get_Calendar<&std::tm::tm_wday, 0>, nullptr},
    {"current_hour", Get_Calendar<&std::tm::tm_hour, 0>, nullptr},
    {"current_minute", Get_Calendar<&std::tm::tm_min, 0>, nullptr},
    {"current_second", Get_Calendar<&std::tm::tm_sec, 0>, nullptr},
    RO(event_type),
    RO(event_number),
    RO(event_object),
    RO(event_action),
    RO(secure_mode),
    RW(error_occurred),
    RW(error_last),
};
// Pins the count at 107, so adding or removing a row must update this assertion.
static_assert(std::size(kGlobalVariables) == 107);

constexpr GlobalVariable kPlatformVariables[] = {
    RO(os_type), RO(os_device), RO(os_version), RO(os_browser), RO(browser_width), RO(browser_height),
};

} // namespace

// The default room change calls Room_Goto directly.
void IBuiltinVariableServices::RoomGoto(int32_t room) {
    Room_Goto(room);
}

// Only the pointer is kept, so installed services must outlive every later variable access.
// Passing null restores the no-window default.
void Variable_SetBuiltinServices(IBuiltinVariableServices *services) {
    g_services = services != nullptr ? services : &g_defaultServices;
}

IBuiltinVariableServices &Variable_BuiltinServices() {
    return *g_services;
}

// Only these four fields are reset. Health, the show flags, captionSettings, the captions and the
// working directory carry over.
void RunVariables_ResetForStart() {
    Run_Variables.score = 0;
    Run_Variables.lives = -1;
    Run_Variables.cursorSprite = -1;
    Run_Variables.transitionKind = 0;
}

void Variable_AddGlobalBuiltins() {
    for (const GlobalVariable &v : kGlobalVariables)
        Variable_RegisterBuiltin(v.name, v.getter, v.setter, v.value);
    PlatformVariables_Add();
}

void PlatformVariables_Add() {
    for (const GlobalVariable &v : kPlatformVariables)
        Variable_RegisterBuiltin(v.name, v.getter, v.setter);
}

// Order matters: the table is emptied first, the instance variables then take ids 0 to 82, and the
// globals follow them.
void Variable_InitBuiltins() {
    Variable_FreeBuiltins();
    Variable_AddInstanceBuiltins();
    Variable_AddGlobalBuiltins();
}

void Variable_SetWorkingDirectory(const char *gameFilePath) {
    // Only the first call has any effect; later calls return before anything changes.
    if (Run_Variables.workingDirectorySet)
        return;
    std::string path = gameFilePath != nullptr ? gameFilePath : "";
    // Cuts at the last '/', and looks for '\' only when there is no '/'. The directory keeps its
    // separator: "data/game.bin" gives "data/". A path with no separator, or a null path, gives an
    // empty directory, and it still counts as set.
    size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        cut = path.rfind('\\');
    Run_Variables.workingDirectory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    Run_Variables.workingDirectorySet = true;
    // The directory is logged between two rule lines.
    const char *rule = "#########################################################################\n";
    DebugConsole.Output("%s", rule);
    DebugConsole.Output("####!!!!$$$$$$ pwd - %s\n", Run_Variables.workingDirectory.c_str());
    DebugConsole.Output("%s", rule);
}
