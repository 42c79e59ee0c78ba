// The sound_* builtins drive the legacy layer (and only while the audio system is off), the
// audio_* builtins the audio system, the cd_* builtins and MCI_command the command strings.
#include "Files/Sound/Sound_Builtins.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// Rounds the argument's real field to a 32-bit int through Real_RoundInt32; sound indices, emitter
// ids, CD tracks and positions, and counts all pass through here before reaching the sound, CD or
// audio calls.
int Int(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}

// Narrows the argument's double to float for the calls that take floats (listener and emitter
// vectors, gains, pitch); the arguments that go to those calls as `.real` keep full double
// precision.
float Float(const ScriptValue &v) {
    return float(v.real);
}

// Normalises a script loop argument to 0 or 1: any value that rounds above zero gives 1. For
// example, 2 gives 1, while 0 and -1 both give 0.
int Loop(const ScriptValue &v) {
    return Int(v) > 0 ? 1 : 0;
}

// Script booleans are reals, so each true/false answer is handed back as 1.0 or 0.0.
double Flag(bool on) {
    return on ? 1.0 : 0.0;
}

// Yields null when the sound carries no file name, and that null is passed on as is to the
// hardware play, stop and is-playing calls.
const char *FileName(const CSound *sound) {
    return sound->fileName ? sound->fileName->c_str() : nullptr;
}

// The sound the first argument names, or null (reported, unless `quiet`).
CSound *Named(const ScriptValue &index, bool quiet = false) {
    // Sound_Get is reached only for an index that Sound_Exists accepted, so a bad index never
    // reaches it; callers treat the null return as "do nothing".
    CSound *sound = Sound_Exists(Int(index)) ? Sound_Get(Int(index)) : nullptr;
    if (sound == nullptr && !quiet)
        Error_Runtime("Sound does not exist.", false);
    return sound;
}

// True when the audio system reports enabled (any nonzero value) or the no-audio switch is set; in
// either case the legacy sound_* builtins return without acting.
bool LegacyOff() {
    return Audio_SystemEnabled() != 0 || Audio_NoAudioSwitch();
}

// The legacy sound named by the first argument, or null while the layer is off.
CSound *Legacy(const ScriptValue &index, bool quiet = false) {
    // The off check comes first, so while the legacy layer is off even a nonexistent index raises
    // no "Sound does not exist." error.
    return LegacyOff() ? nullptr : Named(index, quiet);
}

// After starting playback, the sound's stored volume is applied to the id, so a volume set earlier
// by sound_volume carries over to each new play or loop.
void PlayLegacy(ScriptValue *args, bool loop) {
    if (CSound *sound = Legacy(args[0])) {
        int id = sound->GetSoundId();
        Sound_HardwarePlay(FileName(sound), id, loop);
        Sound_HardwareSetVolume(id, sound->volume, 1);
    }
}

void F_SoundPlay(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PlayLegacy(args, false);
}

void F_SoundLoop(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PlayLegacy(args, true);
}

// Stops by both file name and sound id, mirroring the pair that PlayLegacy started with.
void F_SoundStop(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CSound *sound = Legacy(args[0]))
        Sound_HardwareStop(FileName(sound), sound->GetSoundId());
}

// No sound argument here, so the layer check is made directly rather than through Legacy.
void F_SoundStopAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    if (!LegacyOff())
        Sound_HardwareStopAll();
}

// Quiet lookup: a missing sound reports no error. When the sound is missing or the layer is off,
// result is never written and keeps whatever value it arrived with.
void F_SoundIsPlaying(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CSound *sound = Legacy(args[0], true))
        ScriptValue_SetReal(result, Flag(Sound_HardwareIsPlaying(FileName(sound), sound->GetSoundId())));
}

// The new volume is stored on the sound before being applied, so later plays reuse it through
// PlayLegacy.
void F_SoundVolume(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CSound *sound = Legacy(args[0])) {
        sound->volume = args[1].real;
        Sound_HardwareSetVolume(sound->GetSoundId(), args[1].real, 1);
    }
}

// Unlike sound_volume, the fade target is not stored in sound->volume. For example, after
// sound_volume(s, 1) and sound_fade(s, 0, t), the next sound_play(s) starts again at volume 1.
void F_SoundFade(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CSound *sound = Legacy(args[0]))
        Sound_HardwareSetVolume(sound->GetSoundId(), args[1].real, Int(args[2]));
}

// Accepted and prepared, without an audible effect (panning and effects are not mixed).
void F_SoundPrepareOnly(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Only args[0] is read; the remaining arguments that each row declares (up to eight for the
    // chorus and flanger effects) are ignored. GetSoundId is called for its effect and its result
    // is discarded.
    if (CSound *sound = Legacy(args[0]))
        sound->GetSoundId();
}

// Takes no action in either layer and writes no result; it backs sound_background_tempo and
// sound_set_search_directory.
void F_SoundNothing(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}

void F_SoundGlobalVolume(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Nothing changes while the audio system is on or the no-audio switch is set.
    if (LegacyOff())
        return;
    // Sound_Hardware can yield null, in which case the master volume is simply not set.
    if (SoundHardware *hardware = Sound_Hardware())
        hardware->SetMasterVolume(Float(args[0]));
}

// The 3D settings prepare whichever layer is in use.
void F_Sound3dPrepare(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Uses Named rather than Legacy, so it runs and reports missing sounds even while the audio
    // system is enabled.
    if (CSound *sound = Named(args[0]))
        sound->GetSoundId();
}

// The cd_* builtins forward straight to the CD_ layer, with no checks here: integer arguments are
// rounded through Int, and answers come back as reals, booleans as 1 or 0.
void F_CdInit(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_Init();
}
void F_CdPresent(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Flag(CD_Present()));
}
void F_CdNumber(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, CD_Count());
}
void F_CdPlaying(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Flag(CD_IsPlaying()));
}
void F_CdPaused(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Flag(CD_IsPaused()));
}
void F_CdTrack(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, CD_Track());
}
void F_CdLength(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, CD_Length());
}
void F_CdTrackLength(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The track number is rounded before the lookup; the returned length goes to script unchanged
    // as a real.
    ScriptValue_SetReal(result, CD_TrackLength(Int(args[0])));
}
void F_CdPosition(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, CD_Position());
}
void F_CdTrackPosition(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, CD_TrackPosition());
}
void F_CdPlay(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Both arguments are rounded and passed in the order they were given.
    CD_Play(Int(args[0]), Int(args[1]));
}
void F_CdStop(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_Stop();
}
void F_CdPause(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_Pause();
}
void F_CdResume(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_Resume();
}
void F_CdSetPosition(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CD_SetPosition(Int(args[0]));
}
void F_CdSetTrackPosition(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CD_SetTrackPosition(Int(args[0]));
}
void F_CdOpenDoor(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_OpenDoor();
}
void F_CdCloseDoor(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CD_CloseDoor();
}

void F_MciCommand(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The reply string stays alive until SetString has copied it. The length is taken from the
    // std::string rather than from a terminator.
    std::string reply = MCI_command(ScriptValue_Chars(args[0]));
    ScriptValue_SetString(result, reply.c_str(), reply.size());
}

// The listener and emitter setters pass every coordinate as a float; emitter setters also take the
// emitter id rounded first.
void F_AudioListenerPosition(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetListenerPosition(Float(args[0]), Float(args[1]), Float(args[2]));
}
void F_AudioListenerVelocity(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetListenerVelocity(Float(args[0]), Float(args[1]), Float(args[2]));
}
void F_AudioListenerOrientation(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The six floats are passed in argument order, the first three and then the last three.
    Audio_SetListenerOrientation(Float(args[0]), Float(args[1]), Float(args[2]), Float(args[3]),
                                 Float(args[4]), Float(args[5]));
}
void F_AudioEmitterPosition(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetEmitterPosition(Int(args[0]), Float(args[1]), Float(args[2]), Float(args[3]));
}
void F_AudioEmitterVelocity(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetEmitterVelocity(Int(args[0]), Float(args[1]), Float(args[2]), Float(args[3]));
}
void F_AudioSystem(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // The value of Audio_SystemEnabled goes out directly, not through Flag, so script sees
    // whatever number it returns.
    ScriptValue_SetReal(result, Audio_SystemEnabled());
}
void F_AudioEmitterCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // The new emitter's id is returned as a real; scripts pass it back to the emitter builtins,
    // where Int rounds it.
    ScriptValue_SetReal(result, Audio_CreateEmitter());
}
void F_AudioEmitterFree(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_FreeEmitter(Int(args[0]));
}

// The one builtin of the family that checks its own arguments.
void F_AudioPlaySound(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Setting -1 before the check means a call that fails Function_CheckArguments against "rrr"
    // still returns -1 to script.
    ScriptValue_SetReal(result, -1.0);
    if (!Function_CheckArguments(argc, args, "rrr"))
        return;
    // The sound index is rounded, the second argument goes through as an unrounded double, and the
    // third is normalised to 0 or 1 by Loop.
    ScriptValue_SetReal(result, Audio_PlaySimpleSound(Int(args[0]), args[1].real, Loop(args[2])));
}

void F_AudioPlaySoundOn(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The first two arguments are rounded to ints, the third is normalised by Loop, and the fourth
    // passes as an unrounded double.
    ScriptValue_SetReal(result, Audio_PlaySound(Int(args[0]), Int(args[1]), Loop(args[2]), args[3].real));
}

void F_AudioPlaySoundAt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Of the nine arguments, only the first is rounded: the next six and the ninth go through as
    // doubles, and the eighth becomes the 0/1 loop flag.
    ScriptValue_SetReal(result, Audio_PlaySoundAt(Int(args[0]), args[1].real, args[2].real, args[3].real,
                                                  args[4].real, args[5].real, args[6].real, Loop(args[7]),
                                                  args[8].real));
}

void F_AudioFalloffSetModel(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetFalloffModel(Int(args[0]));
}
void F_AudioStopSound(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_StopSound(Int(args[0]));
}
void F_AudioPauseSound(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_PauseSound(Int(args[0]));
}
void F_AudioResumeSound(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_ResumeSound(Int(args[0]));
}
void F_AudioPauseAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Audio_PauseAll();
}
void F_AudioResumeAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Audio_ResumeAll();
}
void F_AudioIsPlaying(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The three query builtins that follow turn their boolean answers into 1.0 or 0.0 through
    // Flag.
    ScriptValue_SetReal(result, Flag(Audio_IsPlaying(Int(args[0]))));
}
void F_AudioIsPaused(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Flag(Audio_IsPaused(Int(args[0]))));
}
void F_AudioExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Flag(Audio_Exists(Int(args[0]))));
}
void F_AudioMasterGain(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetMasterGain(Float(args[0]));
}
void F_AudioEmitterExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Flag(Audio_EmitterExists(Int(args[0]))));
}
void F_AudioGetType(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Audio_GetType's number is returned as is, not as a flag.
    ScriptValue_SetReal(result, Audio_GetType(Int(args[0])));
}
void F_AudioEmitterGain(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetEmitterGain(Int(args[0]), Float(args[1]));
}
void F_AudioEmitterPitch(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetEmitterPitch(Int(args[0]), Float(args[1]));
}
void F_AudioEmitterFalloff(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetEmitterFalloff(Int(args[0]), Float(args[1]), Float(args[2]), Float(args[3]));
}
void F_AudioChannelNum(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The channel count is rounded before it is set; no range check is made here.
    Audio_SetChannelCount(Int(args[0]));
}
void F_AudioPlayMusic(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Loop yields 0 or 1, and the comparison turns that into the bool Audio_PlayMusic takes.
    Audio_PlayMusic(Int(args[0]), Loop(args[1]) != 0);
}
void F_AudioStopMusic(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Audio_StopMusic();
}
void F_AudioPauseMusic(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Audio_PauseMusic();
}
void F_AudioResumeMusic(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Audio_ResumeMusic();
}
void F_AudioMusicIsPlaying(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Flag(Audio_MusicIsPlaying()));
}
void F_AudioMusicGain(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The gain is narrowed to float and the second argument is rounded to an int.
    Audio_SetMusicGain(Float(args[0]), Int(args[1]));
}
void F_AudioSoundGain(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The sound index and the third argument are rounded; the gain between them is narrowed to
    // float.
    Audio_SetSoundGain(Int(args[0]), Float(args[1]), Int(args[2]));
}
void F_AudioSoundPitch(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Audio_SetSoundPitch(Int(args[0]), Float(args[1]));
}
void F_AudioStopAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Audio_StopAll();
}
void F_AudioSoundLength(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The length comes back to script as a real.
    ScriptValue_SetReal(result, Audio_GetSoundLength(Int(args[0])));
}

// Each row gives the script name, its handler and the argument count registered with it. Several
// handlers are shared across rows: F_SoundPrepareOnly serves ten names and F_SoundNothing two.
// Those shared handlers read fewer arguments than their rows declare.
constexpr BuiltinRow kBuiltins[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundPrepareOnly, 2},
    {"sound_background_tempo", F_SoundNothing, 1},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_set_search_directory", F_SoundNothing, 1},
    {"sound_effect_set", F_SoundPrepareOnly, 2},
    {"sound_effect_chorus", F_SoundPrepareOnly, 8},
    {"sound_effect_compressor", F_SoundPrepareOnly, 7},
    {"sound_effect_echo", F_SoundPrepareOnly, 6},
    {"sound_effect_flanger", F_SoundPrepareOnly, 8},
    {"sound_effect_gargle", F_SoundPrepareOnly, 3},
    {"sound_effect_equalizer", F_SoundPrepareOnly, 4},
    {"sound_effect_reverb", F_SoundPrepareOnly, 5},
    {"sound_3d_set_sound_position", F_SoundPrepareOnly, 4},
    {"sound_3d_set_sound_velocity", F_Sound3dPrepare, 4},
    {"sound_3d_set_sound_distance", F_Sound3dPrepare, 3},
    {"sound_3d_set_sound_cone", F_Sound3dPrepare, 7},
    {"cd_init", F_CdInit, 0},
    {"cd_present", F_CdPresent, 0},
    {"cd_number", F_CdNumber, 0},
    {"cd_playing", F_CdPlaying, 0},
    {"cd_paused", F_CdPaused, 0},
    {"cd_track", F_CdTrack, 0},
    {"cd_length", F_CdLength, 0},
    {"cd_track_length", F_CdTrackLength, 1},
    {"cd_position", F_CdPosition, 0},
    {"cd_track_position", F_CdTrackPosition, 0},
    {"cd_play", F_CdPlay, 2},
    {"cd_stop", F_CdStop, 0},
    {"cd_pause", F_CdPause, 0},
    {"cd_resume", F_CdResume, 0},
    {"cd_set_position", F_CdSetPosition, 1},
    {"cd_set_track_position", F_CdSetTrackPosition, 1},
    {"cd_open_door", F_CdOpenDoor, 0},
    {"cd_close_door", F_CdCloseDoor, 0},
    {"MCI_command", F_MciCommand, 1},
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_system", F_AudioSystem, 0},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_play_sound", F_AudioPlaySound, 3},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_is_paused", F_AudioIsPaused, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_play_music", F_AudioPlayMusic, 2},
    {"audio_stop_music", F_AudioStopMusic, 0},
    {"audio_pause_music", F_AudioPauseMusic, 0},
    {"audio_resume_music", F_AudioResumeMusic, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_music_gain", F_AudioMusicGain, 2},
    {"audio_sound_gain", F_AudioSoundGain, 3},
    {"audio_sound_pitch", F_AudioSoundPitch, 2},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_sound_length", F_AudioSoundLength, 1},
};
// Pins the table at 79 rows to match the header: adding or removing a row fails to compile until
// this number changes too.
static_assert(std::size(kBuiltins) == 79);

} // namespace

void Sound_RegisterBuiltins() {
    // Registers the whole table in one call; this must run before scripts can call any of these
    // names.
    Function_AddTable(kBuiltins);
}
