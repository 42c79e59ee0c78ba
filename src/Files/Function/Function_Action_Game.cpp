// The actions on instances, sprites, sounds, rooms, timing, messages, the screen and resources.
#include "Files/Background/Background_Main.h"
#include "Files/Base/Random.h"
#include "Files/Base/String.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Code/Code_MessageBox.h"
#include "Files/Function/Function_Action_Builtins.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowBuiltins.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Host/Host_Process.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

using namespace action_args;

namespace {

constexpr int kObjectSlots = 4;

// Shared by the message, info and video actions, each of which ends by clearing input through the
// error services.
void ClearInput() {
    Error_Services().ClearInput();
}

// The instance made with its Create event; motion (speed, then direction) set before it.
void CreateInstance(CInstance *self, int object, const ScriptValue &x, const ScriptValue &y,
                    const ScriptValue *motion) {
    // The object is checked before the room, so a bad index is reported even when no room is
    // running. With no room, the call returns without any message.
    if (!Object_Exists(object)) {
        Error_Runtime(Run_MessageWithNumber("Creating instance for non-existing object: ", object), false);
        return;
    }
    if (Run_Room == nullptr)
        return;
    // Both coordinates are resolved through PositionX and PositionY with self, so the result
    // depends on self as well as on the arguments.
    CInstance *instance = Run_Room->AddInstance(PositionX(self, x), PositionY(self, y), object);
    // Motion is set before the Create event runs, so that event sees the new speed and direction
    // and can override them.
    if (motion != nullptr) {
        instance->SetSpeed(Single(motion[0]));
        instance->SetDirection(Single(motion[1]));
    }
    // The new instance is both self and other in its own Create event. creationDone is set only
    // after the event returns.
    PerformEvent_Instance(instance, instance, kEventCreate, 0);
    instance->creationDone = 1;
}

} // namespace

void F_ActionCreateObject(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // Passing nullptr as motion leaves speed and direction as AddInstance left them.
    CreateInstance(self, Truncated(args[0]), args[1], args[2], nullptr);
}

void F_ActionCreateObjectMotion(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // args + 3 hands over args[3] as the speed and args[4] as the direction.
    CreateInstance(self, Truncated(args[0]), args[1], args[2], args + 3);
}

void F_ActionCreateObjectRandom(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // This returns unless at least one of args[0] to args[3] names an existing object. The redraw
    // loop below depends on that, since it only stops on an existing object.
    if (std::none_of(args, args + kObjectSlots,
                     [](const ScriptValue &v) { return Object_Exists(Truncated(v)); }))
        return;
    // Slots are redrawn until one holds an existing object. If only slots 1 and 3 exist, for
    // example, each ends up chosen about half the time.
    int slot;
    do
        slot = Random_Int(kObjectSlots);
    while (!Object_Exists(Truncated(args[slot])));
    // Only the position in args[4] and args[5] is passed, so the instance gets no motion.
    CreateInstance(self, Truncated(args[slot]), args[4], args[5], nullptr);
}

void F_ActionChangeObject(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // args[1] works as a flag with a cut at 0.5: 0.4 gives false and 0.5 or 1 gives true.
    Instance_Change(self, Truncated(args[0]), Single(args[1]) >= 0.5f);
}

void F_ActionKillObject(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    Instance_Destroy(self);
}

void F_ActionKillPosition(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Instance_PositionDestroy(PositionX(self, args[0]), PositionY(self, args[1]));
}

// --- sprite and drawing state

void F_ActionSetSprite(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    self->SetSprite(Rounded(args[0]));
    // A scale of 0 or less leaves both image scales untouched. A positive one sets both axes
    // alike, so a sprite at 2 by 1 given 3 becomes 3 by 3.
    float scale = Single(args[1]);
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

void F_ActionSpriteSet(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    self->SetSprite(Rounded(args[0]));
    // A negative subimage such as -1 keeps the current imageIndex. The speed in args[2] is set in
    // every case.
    if (args[1].real >= 0)
        self->imageIndex = Single(args[1]);
    self->imageSpeed = Single(args[2]);
}

void F_ActionSpriteTransform(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    float xscale = Single(args[0]), yscale = Single(args[1]);
    // args[3] chooses the mirroring: 1 flips x, 2 flips y and 3 flips both. With scales 2 and 1
    // and mirror 3, the result is -2 and -1. Any other value, such as 0 or 4, mirrors nothing.
    double mirror = args[3].real;
    if (mirror == 1 || mirror == 3)
        xscale = -xscale;
    if (mirror == 2 || mirror == 3)
        yscale = -yscale;
    self->SetImageXScale(xscale);
    self->SetImageYScale(yscale);
    self->SetImageAngle(Single(args[2]));
}

void F_ActionSpriteColour(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    // The colour is rounded and then cast to uint32_t before it is stored as the blend.
    self->imageBlend = uint32_t(Rounded(args[0]));
    self->imageAlpha = Single(args[1]);
}

// --- sounds

namespace {

const char *FileName(const CSound *sound) {
    // A sound with no file name passes nullptr to the hardware calls, which then have only the
    // sound id to go on.
    return sound->fileName ? sound->fileName->c_str() : nullptr;
}

CSound *LegacySound(const ScriptValue &index) {
    int sound = Rounded(index);
    return Sound_Exists(sound) ? Sound_Get(sound) : nullptr;
}

} // namespace

void F_ActionSound(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int index = Rounded(args[0]);
    bool loop = Flag(args[1]);
    // With the audio system enabled, only the asset table is used. An unknown index is ignored
    // without an error, and the legacy sounds are never consulted.
    if (Audio_SystemEnabled() != 0) {
        if (const AudioAsset *asset = Audio_GetAsset(index)) {
            // Stream assets go to the music channel. All other assets play as simple sounds, with
            // the loop flag passed as 1 or 0.
            if (asset->IsStream())
                Audio_PlayMusic(index, loop);
            else
                Audio_PlaySimpleSound(index, 1, loop ? 1 : 0);
        }
        return;
    }
    // Only the legacy path reports a missing sound.
    CSound *sound = LegacySound(args[0]);
    if (sound == nullptr) {
        Error_Runtime("Trying to play non-existing sound.", false);
        return;
    }
    Sound_HardwarePlay(FileName(sound), sound->GetSoundId(), loop);
}

void F_ActionEndSound(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int index = Rounded(args[0]);
    if (Audio_SystemEnabled() != 0) {
        if (const AudioAsset *asset = Audio_GetAsset(index)) {
            // For a stream asset, all music is stopped, not only this index.
            if (asset->IsStream())
                Audio_StopMusic();
            else
                Audio_StopSound(index);
        }
        return;
    }
    CSound *sound = LegacySound(args[0]);
    if (sound == nullptr) {
        Error_Runtime("Trying to stop non-existing sound.", false);
        return;
    }
    Sound_HardwareStop(FileName(sound), sound->GetSoundId());
}

void F_ActionIfSound(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (Audio_SystemEnabled() != 0) {
        // With the audio system enabled, the answer comes from Audio_IsPlaying alone. On the
        // legacy path a missing sound simply answers false, with no error.
        Answer(result, Audio_IsPlaying(Rounded(args[0])));
        return;
    }
    CSound *sound = LegacySound(args[0]);
    Answer(result, sound != nullptr && Sound_HardwareIsPlaying(FileName(sound), sound->GetSoundId()));
}

// --- rooms: the runner's room change, with the transition handed on

namespace {

// Each room action calls its room function first and then stores the rounded transition, so the
// transition is recorded after the change has been requested.
void HandTransition(const ScriptValue &transition) {
    Run_Variables.transitionKind = Rounded(transition);
}

} // namespace

void F_ActionPreviousRoom(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Room_GotoPrevious();
    HandTransition(args[0]);
}

void F_ActionNextRoom(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Room_GotoNext();
    HandTransition(args[0]);
}

void F_ActionCurrentRoom(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Room_Restart();
    HandTransition(args[0]);
}

void F_ActionAnotherRoom(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Room_Goto(Rounded(args[0]));
    HandTransition(args[1]);
}

void F_ActionIfPreviousRoom(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // True unless the current room is the first one, meaning there is a room to go back to.
    Answer(result, Run_RoomIndex != Room_First());
}

void F_ActionIfNextRoom(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    Answer(result, Run_RoomIndex != Room_Last());
}

void F_ActionEndGame(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Game_End();
}

void F_ActionRestartGame(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Game_Restart();
}

void F_ActionSaveGame(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // A non-string name is ignored, and nothing is saved or reported.
    if (ScriptValue_Kind(args[0]) == kKindString)
        Game_Save(ScriptValue_Chars(args[0]));
}

void F_ActionLoadGame(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (ScriptValue_Kind(args[0]) == kKindString)
        Game_Load(ScriptValue_Chars(args[0]));
}

// --- timing

void F_ActionSetAlarm(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    // args[0] holds the step count and args[1] the alarm number. In relative mode the steps are
    // added only to a running alarm: current 10 with steps 5 gives 15, but current -1 gives 5.
    int alarm = Rounded(args[1]);
    int steps = Rounded(args[0]);
    int current = self->GetAlarm(alarm);
    self->SetAlarm(alarm, Relative() && current >= 0 ? current + steps : steps);
}

void F_ActionSleep(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // When args[1] is set, one frame is drawn and presented before the wait, and a new frame is
    // started. Each hook is called only if it is installed.
    if (Flag(args[1])) {
        if (Run_Hooks.drawRoom != nullptr)
            Run_Hooks.drawRoom();
        if (Run_Hooks.endFrame != nullptr)
            Run_Hooks.endFrame(true);
        if (Run_Hooks.startFrame != nullptr)
            Run_Hooks.startFrame();
    }
    // The wait is args[0] times 1000, rounded to a 64-bit integer, so 1.5 becomes 1500.
    Timing_Wait(Real_RoundInt64(args[0].real * 1000.0));
}

void F_ActionSetTimeline(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    InstanceExtra &e = self->EditExtra();
    // The position is rounded to a whole step before it is stored as a float. Setting a timeline
    // this way also starts it running.
    e.timelineIndex = Rounded(args[0]);
    e.timelinePosition = float(Rounded(args[1]));
    e.timelineRunning = 1;
}

void F_ActionSetTimelinePosition(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    float position = float(Rounded(args[0]));
    InstanceExtra &e = self->EditExtra();
    // In relative mode the rounded amount is added: position 10 with argument 2.6 gives 13.
    e.timelinePosition = Relative() ? e.timelinePosition + position : position;
}

void F_ActionSetTimelineSpeed(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        self->EditExtra().timelineSpeed = Relative(self->Extra().timelineSpeed, args[0]);
}

void F_ActionTimelineSet(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    InstanceExtra &e = self->EditExtra();
    e.timelineIndex = Rounded(args[0]);
    e.timelinePosition = float(Rounded(args[1]));
    // A value of 0 in args[2] starts the timeline running, and any other value leaves it paused.
    // Looping is on only when args[3] is exactly 1.
    e.timelineRunning = Rounded(args[2]) == 0 ? 1 : 0;
    e.timelineLoop = Rounded(args[3]) == 1 ? 1 : 0;
}

void F_ActionTimelineStart(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    if (self != nullptr)
        self->EditExtra().timelineRunning = 1;
}

void F_ActionTimelinePause(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    if (self != nullptr)
        self->EditExtra().timelineRunning = 0;
}

void F_ActionTimelineStop(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    if (self == nullptr)
        return;
    InstanceExtra &e = self->EditExtra();
    // Unlike pause, stop also resets the position to 0.
    e.timelinePosition = 0;
    e.timelineRunning = 0;
}

// --- information and screen

// A real shows as printf's "%e" would: six decimals and an exponent of at least two digits.
std::string Action_MessageText(const ScriptValue &value) {
    if (ScriptValue_Kind(value) == kKindString) {
        std::string text = ScriptValue_Chars(value);
        // String_ConvertHashToNewline edits the buffer in place, so the length is measured again
        // up to the first NUL. Anything after that NUL is dropped.
        String_ConvertHashToNewline(text.data());
        text.resize(std::char_traits<char>::length(text.c_str()));
        return text;
    }
    char text[64];
    // This gives six decimals in scientific form, so 1234.5 becomes "1.234500e+03". 64 characters
    // leave room for any double in this format.
    auto done = std::to_chars(text, text + sizeof text, value.real, std::chars_format::scientific, 6);
    return std::string(text, done.ptr);
}

// The box shows a copy: the caller's string keeps its '#' characters.
void F_ActionMessage(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The result is 1 in every case, even when no box is shown.
    ScriptValue_SetReal(result, 1);
    std::string text = Action_MessageText(args[0]);
    // An empty string shows no box and leaves input alone. A real number always shows a box, even
    // when it is 0.
    if (ScriptValue_Kind(args[0]) == kKindString && text.empty())
        return;
    ShowMessageBox(text.c_str());
    ClearInput();
}

void F_ActionShowInfo(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    ClearInput();
}

// The splash player of this system shows nothing and answers success, so "Video file not found
// (or name too long)." is never reported.
void F_ActionShowVideo(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // A rounded args[1] greater than 0 sets the splash flags; 0 or less clears them.
    Interaction_SetSplashShowFlags(Rounded(args[1]) > 0);
    ClearInput();
}

void F_ActionSetCursor(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The cursor sprite is stored either way. A shown cursor passes 0 to Window_SetCursor and a
    // hidden one passes -1.
    Run_Variables.cursorSprite = Rounded(args[0]);
    bool show = Flag(args[1]);
    Window_State().cursorShown = show;
    Window_SetCursor(show ? 0 : -1);
}

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b); });
}

} // namespace

// Only web addresses are opened, and by xdg-open with the address as its one argument: a
// script's text never reaches a shell and cannot name a local program or file.
bool Action_OpenWebpage(const char *address) {
    std::string_view text = address;
    if (!StartsWithNoCase(text, "http://") && !StartsWithNoCase(text, "https://"))
        return false;
    Host_ReapProcesses();
    int64_t pid = 0;
    // Success means only that the spawn returned 0. The pid is not kept, and whether a page
    // actually opens is not checked.
    return Host_SpawnProcess({"xdg-open", std::string(text)}, &pid) == 0;
}

void F_ActionWebpage(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // A refused scheme and a failed spawn both give the same error.
    if (!Action_OpenWebpage(ScriptValue_Chars(args[0])))
        Error_Runtime("Failed to open the webpage.", false);
}

void F_ActionFullscreen(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int mode = Rounded(args[0]);
    // Mode 1 forces windowed, mode 2 forces fullscreen, and any other value, such as 0, toggles
    // the current state.
    Window_SetFullscreen(mode == 1 ? false : mode == 2 ? true : !Window_GetFullscreen());
}

void F_ActionSnapshot(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The whole window is saved, from 0,0 at its current width and height.
    Screen_Save(ScriptValue_Chars(args[0]), 0, 0, Window_GetWidth(), Window_GetHeight());
}

void F_ActionEffect(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // args[5] is inverted into the first parameter: 0 passes true and 1 passes false.
    Effect_Create(args[5].real < 0.5, Rounded(args[0]), PositionX(self, args[1]), PositionY(self, args[2]),
                  Rounded(args[3]), Rounded(args[4]));
}

void F_ActionCdPlay(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CD_Play(Rounded(args[0]), Rounded(args[1]));
}

void F_ActionCdStop(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_Stop();
}

void F_ActionCdPause(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_Pause();
}

void F_ActionCdResume(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_Resume();
}

void F_ActionCdPresent(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    Answer(result, CD_Present());
}

void F_ActionCdPlaying(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    Answer(result, CD_IsPlaying());
}

// --- replacing resources from files

namespace {

// The resource is checked before the file; both failures are reported, not fatal.
bool CanReplace(bool exists, const ScriptValue &file) {
    // The caller passes the result of the resource's own existence check, so one helper serves
    // sprites, sounds and backgrounds.
    if (!exists) {
        Error_Runtime("Trying to replace non-existing resource.", false);
        return false;
    }
    const char *name = ScriptValue_Chars(file);
    // The file can sit either in the save area or in the bundle.
    if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name)) {
        Error_Runtime("File does not exist.", false);
        return false;
    }
    return true;
}

} // namespace

void F_ActionReplaceSprite(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int index = Rounded(args[0]);
    if (!CanReplace(Sprite_Exists(index), args[1]))
        return;
    // Sprite_Data is read only after the existence check. Every setting except the file and the
    // count in args[2] is carried over from the current sprite.
    const CSprite *sprite = Sprite_Data(index);
    Sprite_Replace(index, ScriptValue_Chars(args[1]), Rounded(args[2]), sprite->precise, sprite->transparent,
                   sprite->smooth, sprite->preload, sprite->xorigin, sprite->yorigin);
}

void F_ActionReplaceSound(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int index = Rounded(args[0]);
    if (!CanReplace(Sound_Exists(index), args[1]))
        return;
    const CSound *sound = Sound_Get(index);
    // The sound keeps its kind and preload setting, and only the file changes.
    Sound_Replace(index, ScriptValue_Chars(args[1]), sound->kind, sound->preload);
}

void F_ActionReplaceBackground(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int index = Rounded(args[0]);
    if (!CanReplace(Background_Exists(index), args[1]))
        return;
    const CBackground *background = Background_Data(index);
    // The background keeps its transparent, smooth and preload settings.
    Background_Replace(index, ScriptValue_Chars(args[1]), background->GetTransparent(),
                       background->GetSmooth(), background->GetPreload());
}
