// The source pool and its voices: start-up and shutdown, allocation and stealing, plays, stops,
// pauses and the music voice.
#include "Files/Base/Console.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Option/Options_Main.h"
#include "Files/Sound/Audio_State.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// The one shared audio state. Audio_Tick.cpp and this file both read and write it.
AudioSystem g_Audio;
// Optional callbacks. A null roomSpeed falls back to 30, and null legacy music hooks make pause
// and resume do nothing.
AudioHooks Audio_Hooks;

namespace {

// Each play takes the next id, even one whose start later fails. A stopped play's id therefore
// never names a later play unless the counter wraps.
int32_t g_nextPlayId = kAudioFirstPlayId; // never reset, not even by a channel-count change

// A voice with an out-of-range source index maps to source name 0.
uint32_t SourceOf(const AudioVoice *voice) {
    return Audio_SourceName(voice->sourceIndex);
}

HostSourceState StateOf(const AudioVoice *voice) {
    return HostAudio_GetSourceState(SourceOf(voice));
}

// The asset a voice plays is kept in memory unless its asset says otherwise.
bool PlaysStream(const AudioVoice *voice) {
    const AudioAsset *asset = Audio_GetAsset(voice->assetIndex);
    return asset != nullptr && asset->IsStream();
}

void LogMissingAsset(int assetIndex) {
    DebugConsole.Output("Error: no sound exists for soundid %d\n", assetIndex);
}

// The message is passed through "%s", so a '%' inside it is printed rather than read as a format.
void LogPendingError(const char *message) {
    if (HostAudio_GetError() != 0)
        DebugConsole.Output("%s", message);
}

// Step 4 of every play: the voice takes the next play id and starts afresh.
void SetUpVoice(AudioVoice *voice, int assetIndex, int loop, double priority) {
    voice->playId = g_nextPlayId++;
    voice->gain = 1.0f;
    voice->assetIndex = assetIndex;
    voice->fadeFrames = 0;
    voice->loop = loop > 0 ? 1 : 0;
    voice->priority = float(priority);
}

// An asset id reaches every pooled voice of that asset, in use or not. Each action checks inUse
// itself. The music voice is not included. A play id reaches only the in-use pooled voice holding
// it, so the music play id matches nothing here.
template <typename Action> void ForVoicesOf(int32_t id, Action action) {
    if (!g_Audio.enabled)
        return;
    if (Audio_IsAssetId(id)) {
        for (int i = 0; i < g_Audio.voices.Length(); i++)
            if (g_Audio.voices[i]->assetIndex == id)
                action(g_Audio.voices[i]);
    } else if (AudioVoice *voice = Audio_FindVoice(id)) {
        action(voice);
    }
}

// A test aid: with RUNNER_SOUND_LOG naming a file, each start of a sound appends "FRAME NAME" to
// it, so a played-back game's sounds can be checked step by step.
void OpenStartLog() {
    // The file is opened once, in append mode. A later Audio_Init keeps the file that is already
    // open.
    const char *file = std::getenv("RUNNER_SOUND_LOG");
    if (file == nullptr || *file == '\0' || g_Audio.startLog != nullptr)
        return;
    g_Audio.startLog = std::fopen(file, "a");
    if (g_Audio.startLog == nullptr)
        DebugConsole.Output("Audio_Init: cannot open the sound log %s\n", file);
}

// The name is the sound's file name without its extension, as audio lookups by name take it.
void LogStart(const AudioVoice *voice) {
    // Example: "boom.ogg" logs as "boom". A name without a dot is kept whole, and a missing asset
    // or name logs as "?".
    const AudioAsset *asset = Audio_GetAsset(voice->assetIndex);
    std::string name = asset != nullptr && asset->name ? *asset->name : "?";
    name = name.substr(0, name.rfind('.'));
    std::fprintf(g_Audio.startLog, "%llu %s\n", static_cast<unsigned long long>(g_Audio.frame), name.c_str());
    std::fflush(g_Audio.startLog);
}

// Voices are unhooked from their emitters before the host sources go away. The voice objects
// themselves are left in the list.
void DestroySources() {
    for (int i = 0; i < g_Audio.voices.Length(); i++)
        if (AudioEmitter *emitter = g_Audio.voices[i]->emitter)
            emitter->RemoveVoice(g_Audio.voices[i]);
    g_Audio.sources.Release();
}

} // namespace

void Audio_SetNoAudioSwitch(bool on) {
    g_Audio.noAudioSwitch = on;
}

bool Audio_NoAudioSwitch() {
    return g_Audio.noAudioSwitch;
}

// The same test Audio_Init uses to decide whether to start.
bool Audio_Wanted() {
    return Options_IsOn(OPTION_NEW_AUDIO) && !g_Audio.noAudioSwitch;
}

// legacy is stored even when the system stays off, because the music pause and resume calls fall
// back on it. The listener is created once and kept. Each start resets it to the origin, facing +z
// with +y up, and sets the Inverse distance model.
void Audio_Init(SoundHardware *legacy) {
    g_Audio.legacy = legacy;
    g_Audio.enabled = false;
    if (g_Audio.noAudioSwitch || !Options_IsOn(OPTION_NEW_AUDIO))
        return;
    // The legacy layer normally brings the device up first; without one we open it ourselves.
    // No device means no audio system: the game runs silent.
    if (!HostAudio_HasContext()) {
        std::string error;
        g_Audio.device = CHostAudioDevice::Open(&error);
        if (!g_Audio.device) {
            DebugConsole.Output("Audio_Init: %s\n", error.c_str());
            return;
        }
    }
    g_Audio.enabled = true;
    OpenStartLog();
    if (!g_Audio.listener)
        g_Audio.listener = std::make_unique<AudioListener>();
    Audio_CreateSources(kAudioDefaultChannels);
    HostAudio_SetDistanceModel(HostDistanceModel::Inverse);
    AudioListener &listener = *g_Audio.listener;
    listener.x = listener.y = listener.z = 0.0f;
    listener.atX = 0.0f, listener.atY = 0.0f, listener.atZ = 1.0f;
    listener.upX = 0.0f, listener.upY = 1.0f, listener.upZ = 0.0f;
    Audio_ReportALError("Audio_Init");
}

// The last source carries the music. It is listener-relative at the origin with no velocity, so
// listener movement never pans it. A fresh music voice replaces any old one, and queued music is
// cleared. The source setup is skipped when the music index maps to name 0.
void Audio_CreateSources(int count) {
    g_Audio.channelCount = count;
    if (int code = g_Audio.sources.Create(count))
        DebugConsole.Output("Error creating audio sources %d\n", code);
    int musicSource = count - 1;
    if (uint32_t source = Audio_SourceName(musicSource)) {
        HostAudio_SetSourceRelative(source, true);
        HostAudio_SetSourceVector(source, HostVector::Position, 0.0f, 0.0f, 0.0f);
        HostAudio_SetSourceVector(source, HostVector::Velocity, 0.0f, 0.0f, 0.0f);
        HostAudio_SetSourceFloat(source, HostSourceFloat::Gain, 1.0f);
    }
    g_Audio.music = std::make_unique<AudioVoice>();
    g_Audio.music->playId = kAudioMusicPlayId;
    g_Audio.music->sourceIndex = musicSource;
    g_Audio.pendingMusic = -1;
    g_Audio.pendingFlag = false;
    g_Audio.ogg.Init(4, count, musicSource);
    Audio_ReportALError("Audio_CreateSources");
}

// The minimum is 2: one ordinary voice plus the music source. The teardown order matters. Voices
// and music stop, any queued piece is cancelled, streams shut down, emitter links are cut, and
// sources are released. Only then are the music voice and voice list dropped and rebuilt. Play ids
// keep counting.
void Audio_SetChannelCount(int count) {
    if (!g_Audio.enabled)
        return;
    count = std::max(count, 2);
    if (count == g_Audio.channelCount)
        return;
    DebugConsole.Output("Audio setting channel count to %d\n", count);
    Audio_StopAll();
    g_Audio.pendingFlag = false;
    Audio_StopVoice(g_Audio.music.get());
    g_Audio.ogg.Shutdown();
    DestroySources();
    g_Audio.music.reset();
    g_Audio.voices.SetLength(0);
    Audio_CreateSources(count);
}

int Audio_ChannelCount() {
    return g_Audio.channelCount;
}

// Works in three passes. First it reuses a voice: one not in use, an in-memory voice whose source
// is Stopped or Initial, or a finished stream voice when the new asset also streams. Next it adds
// a voice while there are fewer than channelCount − 1. Last it steals the lowest-priority voice
// strictly below the request.
AudioVoice *Audio_AllocVoice(float priority, int assetIndex) {
    const AudioAsset *asset = Audio_GetAsset(assetIndex);
    bool stream = asset != nullptr && asset->IsStream();
    CArray<AudioVoice> &voices = g_Audio.voices;
    for (int i = 0; i < voices.Length(); i++) {
        AudioVoice *voice = voices[i];
        if (!voice->inUse) {
            // A voice whose start failed may still sit on an emitter; it must not follow it.
            if (voice->emitter)
                voice->emitter->RemoveVoice(voice);
            return voice;
        }
        if (!voice->streamVoice) {
            HostSourceState state = StateOf(voice);
            if (state == HostSourceState::Stopped || state == HostSourceState::Initial) {
                Audio_ReleaseVoice(voice);
                return voice;
            }
        } else if (voice->finished && stream) {
            if (voice->emitter)
                voice->emitter->RemoveVoice(voice);
            return voice;
        }
    }
    // Example: with 8 channels the pool grows to 7 voices on sources 0 to 6, and source 7 is left
    // for the music. Voice i always plays on source i.
    if (voices.Length() < g_Audio.channelCount - 1) {
        auto *voice = new AudioVoice;
        voice->sourceIndex = voices.Length();
        voices.SetLength(voices.Length() + 1);
        voices[voices.Length() - 1] = voice;
        return voice;
    }
    // Example: voices at priorities 1, 3 and 2 and a request at 2.5 give the one at 1. An equal
    // priority is never stolen, and a stream voice is only taken for a stream asset. Returns null
    // when no candidate exists.
    AudioVoice *candidate = nullptr;
    for (int i = 0; i < voices.Length(); i++) {
        AudioVoice *voice = voices[i];
        if (voice->streamVoice && !stream)
            continue;
        if (voice->priority < priority && (candidate == nullptr || voice->priority < candidate->priority))
            candidate = voice;
    }
    if (candidate)
        Audio_StopVoice(candidate);
    return candidate;
}

// An in-memory asset needs a buffer id of 1 or more. A stream asset with no path gets one looked
// up once in the bundle, but only for names up to 1024 characters and only when the file exists.
// On a false return the voice is not marked in use. The play id the caller returns then finds no
// voice.
bool Audio_StartVoice(AudioAsset *asset, AudioVoice *voice) {
    uint32_t source = SourceOf(voice);
    if (!asset->IsStream()) {
        if (asset->buffer < 1)
            return false;
        HostAudio_SetSourceBuffer(source, asset->buffer);
        if (HostAudio_GetError() != 0)
            DebugConsole.Output("Error setting sample buffer\n");
        HostAudio_SetSourceLooping(source, voice->loop != 0);
        HostAudio_Play(source);
    } else {
        if (asset->streamed && !asset->path && asset->name && asset->name->size() <= 1024) {
            std::string path = LoadSave_BundlePath(asset->name->c_str());
            if (!path.empty() && LoadSave_BundleFileExists(asset->name->c_str()))
                asset->path = path;
        }
        if (!g_Audio.ogg.Play(voice->sourceIndex, asset, voice->loop != 0))
            return false;
    }
    voice->finished = 0;
    voice->streamVoice = asset->IsStream() ? 1 : 0;
    voice->inUse = 1;
    if (g_Audio.startLog != nullptr)
        LogStart(voice);
    return true;
}

namespace {

struct AssetAndVoiceResult {
    AudioAsset *asset = nullptr;
    AudioVoice *voice = nullptr;
    int32_t failed = 0; // what a play answers without a voice: 0 for a missing asset, -1 when none is free
};

// The asset a play names and a voice for it.
AssetAndVoiceResult AssetAndVoice(int assetIndex, double priority) {
    AssetAndVoiceResult r;
    r.asset = Audio_GetAsset(assetIndex);
    if (r.asset == nullptr) {
        LogMissingAsset(assetIndex);
        return r;
    }
    r.voice = Audio_AllocVoice(float(priority), assetIndex);
    if (r.voice == nullptr)
        r.failed = -1;
    return r;
}

} // namespace

// A listener-relative source at the origin with no velocity, so the sound sits on the listener and
// ignores its position. Returns -1 while disabled.
int32_t Audio_PlaySimpleSound(int assetIndex, double priority, int loop) {
    if (!g_Audio.enabled)
        return -1;
    auto [asset, voice, failed] = AssetAndVoice(assetIndex, priority);
    if (voice == nullptr)
        return failed;
    LogPendingError("Error before playing sample\n");
    SetUpVoice(voice, assetIndex, loop, priority);
    uint32_t source = SourceOf(voice);
    HostAudio_SetSourceFloat(source, HostSourceFloat::MaxDistance, kAudioDefaultMaxDistance);
    HostAudio_SetSourceFloat(source, HostSourceFloat::Gain, asset->gain);
    HostAudio_SetSourceFloat(source, HostSourceFloat::Pitch, asset->pitch);
    HostAudio_SetSourceRelative(source, true);
    HostAudio_SetSourceVector(source, HostVector::Position, 0.0f, 0.0f, 0.0f);
    HostAudio_SetSourceVector(source, HostVector::Velocity, 0.0f, 0.0f, 0.0f);
    Audio_StartVoice(asset, voice);
    LogPendingError("Error playing simple sound\n");
    return voice->playId;
}

// A world-space source fixed at (x, y, z) with no emitter, so nothing moves it later. The double
// arguments are narrowed to float.
int32_t Audio_PlaySoundAt(int assetIndex, double x, double y, double z, double falloffReference,
                          double falloffMax, double falloffFactor, int loop, double priority) {
    if (!g_Audio.enabled)
        return -1;
    auto [asset, voice, failed] = AssetAndVoice(assetIndex, priority);
    if (voice == nullptr)
        return failed;
    SetUpVoice(voice, assetIndex, loop, priority);
    LogPendingError("Error prior to playing sample\n");
    uint32_t source = SourceOf(voice);
    HostAudio_SetSourceRelative(source, false);
    HostAudio_SetSourceFloat(source, HostSourceFloat::Gain, asset->gain);
    HostAudio_SetSourceFloat(source, HostSourceFloat::Pitch, asset->pitch);
    LogPendingError("Error setting sample buffer\n");
    HostAudio_SetSourceFloat(source, HostSourceFloat::MaxDistance, float(falloffMax));
    LogPendingError("Error playing sample\n");
    HostAudio_SetSourceFloat(source, HostSourceFloat::ReferenceDistance, float(falloffReference));
    HostAudio_SetSourceFloat(source, HostSourceFloat::RolloffFactor, float(falloffFactor));
    HostAudio_SetSourceVector(source, HostVector::Position, float(x), float(y), float(z));
    HostAudio_SetSourceVector(source, HostVector::Velocity, 0.0f, 0.0f, 0.0f);
    LogPendingError("Error updating sample position\n");
    Audio_StartVoice(asset, voice);
    return voice->playId;
}

// The emitter is checked before a voice is taken, so a bad emitter uses up no voice and no play
// id. The voice is attached before it starts, so the next tick moves it with the emitter and
// scales it by the emitter's gain.
int32_t Audio_PlaySound(int emitterIndex, int assetIndex, int loop, double priority) {
    if (!g_Audio.enabled)
        return -1;
    LogPendingError("Error prior to playing sample 2\n");
    if (emitterIndex < 0 || emitterIndex >= g_Audio.emitters.Length())
        return -1;
    AudioEmitter *emitter = g_Audio.emitters[emitterIndex];
    if (emitter == nullptr || !emitter->active) {
        DebugConsole.Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n",
                            emitterIndex);
        return -1;
    }
    auto [asset, voice, failed] = AssetAndVoice(assetIndex, priority);
    if (voice == nullptr)
        return failed;
    SetUpVoice(voice, assetIndex, loop, priority);
    emitter->AddVoice(voice);
    LogPendingError("Error prior to playing sample\n");
    uint32_t source = SourceOf(voice);
    HostAudio_SetSourceRelative(source, false);
    HostAudio_SetSourceFloat(source, HostSourceFloat::MaxDistance, emitter->falloffMax);
    HostAudio_SetSourceFloat(source, HostSourceFloat::Gain, emitter->gain * asset->gain);
    HostAudio_SetSourceFloat(source, HostSourceFloat::Pitch, asset->pitch * emitter->pitch);
    HostAudio_SetSourceFloat(source, HostSourceFloat::ReferenceDistance, emitter->falloffReference);
    HostAudio_SetSourceFloat(source, HostSourceFloat::RolloffFactor, emitter->falloffFactor);
    HostAudio_SetSourceVector(source, HostVector::Position, emitter->x, emitter->y, emitter->z);
    HostAudio_SetSourceVector(source, HostVector::Velocity, emitter->vx, emitter->vy, emitter->vz);
    Audio_StartVoice(asset, voice);
    LogPendingError("Error playing sample\n");
    return voice->playId;
}

// An in-memory voice is stopped on the host and released at once. A stream voice is only handed to
// the stream player. It stays in use, marked finished, which lets Audio_AllocVoice reuse it for
// another stream.
void Audio_StopVoice(AudioVoice *voice) {
    if (voice == nullptr || !voice->inUse)
        return;
    voice->finished = 1;
    if (!PlaysStream(voice)) {
        HostAudio_Stop(SourceOf(voice));
        if (int code = HostAudio_GetError())
            DebugConsole.Output("Error stopping sound %d error code %d\n", voice->assetIndex, code);
        Audio_ReleaseVoice(voice);
    } else {
        g_Audio.ogg.Stop(voice->sourceIndex);
    }
}

// A voice whose asset is gone is skipped. An in-memory voice is paused only if its source is
// Playing at that moment.
void Audio_PauseVoice(AudioVoice *voice) {
    if (voice == nullptr || !voice->inUse || Audio_GetAsset(voice->assetIndex) == nullptr)
        return;
    if (PlaysStream(voice)) {
        g_Audio.ogg.Pause(voice->sourceIndex);
    } else if (StateOf(voice) == HostSourceState::Playing) {
        HostAudio_Pause(SourceOf(voice));
        if (int code = HostAudio_GetError())
            DebugConsole.Output("Error pausing sound %d error code %d\n", voice->assetIndex, code);
    }
}

// An in-memory voice is restarted only if its source is Paused, so this cannot start a stopped
// one.
void Audio_ResumeVoice(AudioVoice *voice) {
    if (voice == nullptr || !voice->inUse || Audio_GetAsset(voice->assetIndex) == nullptr)
        return;
    if (PlaysStream(voice)) {
        g_Audio.ogg.Resume(voice->sourceIndex);
    } else if (StateOf(voice) == HostSourceState::Paused) {
        HostAudio_Play(SourceOf(voice));
        if (int code = HostAudio_GetError())
            DebugConsole.Output("Error resuming sound %d error code %d\n", voice->assetIndex, code);
    }
}

// An in-use stream voice always counts as playing. An in-memory voice counts when its source is
// Playing or Paused, so a paused sound still reads as playing.
bool Audio_VoiceIsPlaying(const AudioVoice *voice) {
    if (voice == nullptr || !voice->inUse)
        return false;
    if (PlaysStream(voice))
        return true;
    HostSourceState state = StateOf(voice);
    return state == HostSourceState::Playing || state == HostSourceState::Paused;
}

// Reads the host source state even for stream voices.
bool Audio_VoiceIsPaused(const AudioVoice *voice) {
    return voice != nullptr && voice->inUse && StateOf(voice) == HostSourceState::Paused;
}

// Only in-use pooled voices are searched; the music voice is never returned.
AudioVoice *Audio_FindVoice(int32_t playId) {
    for (int i = 0; i < g_Audio.voices.Length(); i++)
        if (g_Audio.voices[i]->inUse && g_Audio.voices[i]->playId == playId)
            return g_Audio.voices[i];
    return nullptr;
}

// Leaves the host source as it is; callers stop it first when needed.
void Audio_ReleaseVoice(AudioVoice *voice) {
    voice->inUse = 0;
    voice->finished = 0;
    if (voice->emitter)
        voice->emitter->RemoveVoice(voice);
}

AudioVoice *Audio_GetVoice(int index) {
    return index >= 0 && index < g_Audio.voices.Length() ? g_Audio.voices[index] : nullptr;
}

int Audio_VoiceCount() {
    return g_Audio.voices.Length();
}

AudioVoice *Audio_MusicVoice() {
    return g_Audio.enabled ? g_Audio.music.get() : nullptr;
}

// Name 0 stands for no source, for any index outside the created sources.
uint32_t Audio_SourceName(int sourceIndex) {
    return sourceIndex >= 0 && sourceIndex < g_Audio.sources.Count() ? g_Audio.sources[sourceIndex] : 0;
}

void Audio_StopSound(int32_t id) {
    ForVoicesOf(id, Audio_StopVoice);
}

void Audio_PauseSound(int32_t id) {
    ForVoicesOf(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int32_t id) {
    ForVoicesOf(id, Audio_ResumeVoice);
}

namespace {

// Whether the voice an id names, or any voice (music included) of the asset it names, is in a state.
bool AnyVoiceOf(int32_t id, bool (*state)(const AudioVoice *)) {
    // A play id that names no in-use voice passes null, which both state tests answer with false.
    // For an asset id, the music voice is checked only after every pooled voice.
    if (!g_Audio.enabled)
        return false;
    if (!Audio_IsAssetId(id))
        return state(Audio_FindVoice(id));
    for (int i = 0; i < g_Audio.voices.Length(); i++)
        if (g_Audio.voices[i]->assetIndex == id && state(g_Audio.voices[i]))
            return true;
    return g_Audio.music->assetIndex == id && state(g_Audio.music.get());
}

} // namespace

bool Audio_IsPlaying(int32_t id) {
    return AnyVoiceOf(id, Audio_VoiceIsPlaying);
}

bool Audio_IsPaused(int32_t id) {
    return AnyVoiceOf(id, Audio_VoiceIsPaused);
}

// For a play id whose voice is no longer playing, the same number is then looked up as an asset
// index.
bool Audio_Exists(int32_t id) {
    if (!g_Audio.enabled)
        return false;
    if (!Audio_IsAssetId(id) && Audio_VoiceIsPlaying(Audio_FindVoice(id)))
        return true;
    return Audio_GetAsset(id) != nullptr;
}

// The three calls below cover the pooled voices only; the music voice is left alone.
void Audio_StopAll() {
    if (!g_Audio.enabled)
        return;
    for (int i = 0; i < g_Audio.voices.Length(); i++)
        Audio_StopVoice(g_Audio.voices[i]);
}

void Audio_PauseAll() {
    if (!g_Audio.enabled)
        return;
    for (int i = 0; i < g_Audio.voices.Length(); i++)
        Audio_PauseVoice(g_Audio.voices[i]);
}

void Audio_ResumeAll() {
    if (!g_Audio.enabled)
        return;
    for (int i = 0; i < g_Audio.voices.Length(); i++)
        Audio_ResumeVoice(g_Audio.voices[i]);
}

// The current music is stopped first. A stream piece then starts at once. The music voice keeps
// its play id and its faded gain across pieces, because SetUpVoice is not used. A second in-memory
// request while one is queued replaces it.
void Audio_PlayMusic(int assetIndex, bool loop) {
    if (!g_Audio.enabled)
        return;
    AudioAsset *asset = Audio_GetAsset(assetIndex);
    if (asset == nullptr) {
        LogMissingAsset(assetIndex);
        return;
    }
    AudioVoice *music = g_Audio.music.get();
    Audio_StopVoice(music);
    // A stream still winding down holds the music source: an in-memory piece waits for the tick.
    if (music->inUse && !asset->IsStream()) {
        g_Audio.pendingMusic = assetIndex;
        g_Audio.pendingLoop = loop;
        g_Audio.pendingFlag = true;
        return;
    }
    music->loop = loop ? 1 : 0;
    music->assetIndex = assetIndex;
    music->priority = 0.0f;
    uint32_t source = SourceOf(music);
    HostAudio_SetSourceFloat(source, HostSourceFloat::Gain, music->gain * asset->gain);
    HostAudio_SetSourceFloat(source, HostSourceFloat::Pitch, asset->pitch);
    Audio_StartVoice(asset, music);
}

void Audio_StopMusic() {
    if (!g_Audio.enabled)
        return;
    // Cancels any queued piece, so the next tick does not start it after the stop.
    g_Audio.pendingFlag = false;
    Audio_StopVoice(g_Audio.music.get());
}

// The legacy hook is used only while the system is off, a legacy layer was given, and the hook is
// set.
void Audio_PauseMusic() {
    if (g_Audio.enabled)
        Audio_PauseVoice(g_Audio.music.get());
    else if (g_Audio.legacy && Audio_Hooks.legacyPauseMusic)
        Audio_Hooks.legacyPauseMusic();
}

void Audio_ResumeMusic() {
    if (g_Audio.enabled)
        Audio_ResumeVoice(g_Audio.music.get());
    else if (g_Audio.legacy && Audio_Hooks.legacyResumeMusic)
        Audio_Hooks.legacyResumeMusic();
}

bool Audio_MusicIsPlaying() {
    return g_Audio.enabled && Audio_VoiceIsPlaying(g_Audio.music.get());
}

void Audio_SetMusicGain(float gain, int timeMs) {
    if (g_Audio.enabled)
        Audio_SetVoiceFade(g_Audio.music.get(), gain, timeMs);
}

// Example: room speed 60 gives 1000/60 = 16 ms per frame, so 500 ms is 31 frames. A speed of 0
// counts as 1. The ms-per-frame and the frame count are both at least 1.
int Audio_FadeFrames(int timeMs) {
    int speed = Audio_Hooks.roomSpeed ? Audio_Hooks.roomSpeed() : 30;
    int msPerFrame = std::max(1000 / std::max(speed, 1), 1);
    return std::max(timeMs / msPerFrame, 1);
}

// Zero time sets the gain at once, unclamped, and stops any fade. Example: from gain 1 to 0 over
// 500 ms at speed 30 gives 500/33 = 15 frames with a step of −0.0667. StepFade clamps the result.
void Audio_SetVoiceFade(AudioVoice *voice, float target, int timeMs) {
    if (voice == nullptr)
        return;
    if (timeMs == 0) {
        voice->gain = target;
        voice->fadeFrames = 0;
        return;
    }
    int frames = Audio_FadeFrames(timeMs);
    voice->gainStep = (target - voice->gain) / float(frames);
    voice->fadeFrames = frames;
}

int Audio_SystemEnabled() {
    return g_Audio.enabled ? 1 : 0;
}

void Audio_ReportALError(const char *label) {
    if (int code = HostAudio_GetError()) {
        if (label)
            DebugConsole.Output("OpenAL error: %d (%s)\n", code, label);
        else
            DebugConsole.Output("OpenAL error: %d\n", code);
    }
}

// While enabled, the order is: stop and cancel, shut streams down, then cut every emitter–voice
// link from the emitter side, release sources, clear assets and drop the music. The rest runs even
// when disabled, so a later Audio_Init finds empty lists, no device and no open log.
void Audio_Quit() {
    if (g_Audio.enabled) {
        Audio_StopAll();
        g_Audio.pendingFlag = false;
        Audio_StopVoice(g_Audio.music.get());
        g_Audio.ogg.Shutdown();
        for (int i = 0; i < g_Audio.emitters.Length(); i++)
            if (AudioEmitter *emitter = g_Audio.emitters[i])
                for (int slot = 0; slot < emitter->voiceCount; slot++)
                    if (AudioVoice *voice = emitter->voices[slot]) {
                        voice->emitter = nullptr;
                        emitter->voices[slot] = nullptr;
                    }
        g_Audio.sources.Release();
        Audio_ClearAssets();
        g_Audio.music.reset();
    }
    // What the program's exit would free; emptied here too so that a later start-up begins clean.
    g_Audio.emitters.SetLength(0);
    g_Audio.voices.SetLength(0);
    g_Audio.listener.reset();
    g_Audio.enabled = false;
    g_Audio.device.reset();
    if (g_Audio.startLog != nullptr) {
        std::fclose(g_Audio.startLog);
        g_Audio.startLog = nullptr;
    }
}

#ifdef RUNNER_TESTING
// Sets the next play id handed out; later plays count up from it.
void Audio_TestSetNextPlayId(int32_t playId) {
    g_nextPlayId = playId;
}
#endif
