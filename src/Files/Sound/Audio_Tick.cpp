// The audio system's frame: fades, voice gains and emitters; the emitters, the listener, the
// master gain and the distance model.
#include "Files/Base/Console.h"
#include "Files/Platform/Array.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/Sound_Main.h"

#include <iterator>

namespace {

// When every emitter slot is taken, the emitter array grows by this many slots at once. Only the
// first new slot gets an emitter; the rest stay null until a later Audio_CreateEmitter scan fills
// them.
constexpr int kEmitterGrowth = 8;

// One frame of a running fade; the sum is taken in double precision and stored as a float.
void StepFade(float &gain, float step, int32_t &frames) {
    // A count of zero or less means no fade is running, so the gain is left alone. Example: gain
    // 0.95 with step 0.1 sums to 1.05, is clamped to 1.0, and one frame is used up.
    if (frames <= 0)
        return;
    double next = double(gain) + double(step);
    gain = float(next < 0.0 ? 0.0 : next > 1.0 ? 1.0 : next);
    frames--;
}

// The fade is stepped even for a voice that is not in use. Only an in-use voice that has a source
// gets its host gain set. That gain is the voice gain times the asset gain, times the emitter gain
// when the voice is attached. Example: 0.5 × 0.8 × 0.5 gives 0.2. The tick reapplies this every
// frame, so it overwrites the gain a play set at start.
void ApplyVoiceGain(AudioVoice *voice) {
    StepFade(voice->gain, voice->gainStep, voice->fadeFrames);
    if (!voice->inUse || voice->sourceIndex < 0)
        return;
    float gain = voice->gain * Audio_GetAssetGain(voice->assetIndex);
    if (voice->emitter)
        gain *= voice->emitter->gain;
    HostAudio_SetSourceFloat(Audio_SourceName(voice->sourceIndex), HostSourceFloat::Gain, gain);
}

// Copies the emitter's position and velocity onto the source of each attached voice that is still
// playing. A voice that has stopped is freed and unhooked here, so its slot turns null and
// AddVoice can reuse it.
void MoveEmitterVoices(AudioEmitter *emitter) {
    for (int slot = 0; slot < emitter->voiceCount; slot++) {
        AudioVoice *voice = emitter->voices[slot];
        if (voice == nullptr)
            continue;
        if (Audio_VoiceIsPlaying(voice)) {
            uint32_t source = Audio_SourceName(voice->sourceIndex);
            HostAudio_SetSourceVector(source, HostVector::Position, emitter->x, emitter->y, emitter->z);
            HostAudio_SetSourceVector(source, HostVector::Velocity, emitter->vx, emitter->vy, emitter->vz);
            if (HostAudio_GetError() != 0)
                DebugConsole.Output("Error updating emitter\n");
        } else {
            // This clears the same fields Audio_ReleaseVoice clears, but it nulls only this slot
            // rather than searching the slots through RemoveVoice.
            voice->inUse = 0;
            voice->finished = 0;
            voice->emitter = nullptr;
            emitter->voices[slot] = nullptr;
        }
    }
}

// Skips null slots only. The action also receives voices that are no longer in use, so each caller
// checks inUse or the play state itself.
template <typename Action> void ForAttachedVoices(AudioEmitter *emitter, Action action) {
    for (int slot = 0; slot < emitter->voiceCount; slot++)
        if (AudioVoice *voice = emitter->voices[slot])
            action(voice);
}

} // namespace

AudioEmitter::AudioEmitter() = default;

// A voice is unhooked only if its back-pointer still names this emitter. A voice that now belongs
// to another emitter keeps that link. The slot array itself comes from MemoryManager, not from
// new.
AudioEmitter::~AudioEmitter() {
    for (int slot = 0; slot < voiceCount; slot++)
        if (voices[slot] && voices[slot]->emitter == this)
            voices[slot]->emitter = nullptr;
    MemoryManager::Free(voices);
}

// The back-pointer is set first. The first slot that is empty or holds a voice not in use is
// overwritten. Only when no such slot exists does the array grow by exactly one slot, so
// voiceCount never shrinks.
void AudioEmitter::AddVoice(AudioVoice *voice) {
    voice->emitter = this;
    for (int slot = 0; slot < voiceCount; slot++)
        if (voices[slot] == nullptr || !voices[slot]->inUse) {
            voices[slot] = voice;
            return;
        }
    voices = static_cast<AudioVoice **>(
        MemoryManager::Realloc(voices, size_t(voiceCount + 1) * sizeof(AudioVoice *), __FILE__, __LINE__));
    voices[voiceCount++] = voice;
}

// Every slot holding the voice is cleared, not just the first, so a duplicate entry cannot
// survive.
void AudioEmitter::RemoveVoice(AudioVoice *voice) {
    for (int slot = 0; slot < voiceCount; slot++)
        if (voices[slot] == voice)
            voices[slot] = nullptr;
    voice->emitter = nullptr;
}

// Does nothing without a host audio context. The orientation goes to the host as six floats: the
// "at" vector first, then the "up" vector. Each of the three pushes is checked for an error on its
// own.
void AudioListener::Apply() const {
    if (!HostAudio_HasContext())
        return;
    HostAudio_SetListenerVector(HostVector::Position, x, y, z);
    if (int code = HostAudio_GetError())
        DebugConsole.Output("Error setting listener position %d\n", code);
    HostAudio_SetListenerVector(HostVector::Velocity, vx, vy, vz);
    if (int code = HostAudio_GetError())
        DebugConsole.Output("Error setting listener velocity %d\n", code);
    const float orientation[6] = {atX, atY, atZ, upX, upY, upZ};
    HostAudio_SetListenerOrientation(orientation);
    if (int code = HostAudio_GetError())
        DebugConsole.Output("Error setting listener orientation %d\n", code);
}

// The frame counter is raised before either tick runs. Sound-start log lines written during or
// after this update therefore carry the new frame number. The legacy hardware ticks before the new
// audio system.
void Sound_Update() {
    ++g_Audio.frame;
    Sound_HardwareTick();
    Audio_Tick();
}

// The order matters. The listener is pushed first. The stream player then advances, which can free
// the music voice. The queued music starts only after that. Fades are stepped before gains are
// pushed. Emitters move last, which also frees their voices that have finished.
void Audio_Tick() {
    if (!g_Audio.enabled)
        return;
    if (g_Audio.listener)
        g_Audio.listener->Apply();
    Audio_ReportALError("Audio_Tick Start");
    g_Audio.ogg.Tick(g_Audio.voices, g_Audio.music.get());
    // pendingFlag is set only by Audio_PlayMusic, when an in-memory piece must wait for the music
    // source. Once the music voice is free, Audio_PlayMusic sees it not in use and starts the
    // piece, so the flag can be dropped.
    if (g_Audio.pendingFlag && !g_Audio.music->inUse) {
        Audio_PlayMusic(g_Audio.pendingMusic, g_Audio.pendingLoop);
        g_Audio.pendingFlag = false;
    }
    for (int i = 0; i < g_Audio.assets.Length(); i++)
        if (AudioAsset *asset = g_Audio.assets[i])
            StepFade(asset->gain, asset->gainStep, asset->fadeFrames);
    for (int i = 0; i < g_Audio.voices.Length(); i++)
        ApplyVoiceGain(g_Audio.voices[i]);
    ApplyVoiceGain(g_Audio.music.get());
    for (int i = 0; i < g_Audio.emitters.Length(); i++)
        if (AudioEmitter *emitter = g_Audio.emitters[i]; emitter && emitter->active)
            MoveEmitterVoices(emitter);
    Audio_ReportALError("Audio_Tick End");
}

// The listener setters below only store values. The host sees them at the next Audio_Tick through
// Apply. They are ignored while no listener exists.
void Audio_SetListenerPosition(float x, float y, float z) {
    if (AudioListener *listener = g_Audio.listener.get()) {
        listener->x = x;
        listener->y = y;
        listener->z = z;
    }
}

void Audio_SetListenerVelocity(float x, float y, float z) {
    if (AudioListener *listener = g_Audio.listener.get()) {
        listener->vx = x;
        listener->vy = y;
        listener->vz = z;
    }
}

void Audio_SetListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
    if (AudioListener *listener = g_Audio.listener.get()) {
        listener->atX = atX;
        listener->atY = atY;
        listener->atZ = atZ;
        listener->upX = upX;
        listener->upY = upY;
        listener->upZ = upZ;
    }
}

// Returns null whenever the system is disabled, even if a listener object is still held.
AudioListener *Audio_Listener() {
    return g_Audio.enabled ? g_Audio.listener.get() : nullptr;
}

// Negative gains are raised to 0. There is no upper limit.
void Audio_SetMasterGain(float gain) {
    if (g_Audio.enabled)
        HostAudio_SetListenerGain(gain < 0.0f ? 0.0f : gain);
}

// Does nothing while disabled. Example: model 3 selects Linear. Any value outside 0 to 6 is logged
// and leaves the current model in place.
void Audio_SetFalloffModel(int model) {
    if (!g_Audio.enabled)
        return;
    // The script's model numbers, in order from 0.
    constexpr HostDistanceModel kModels[] = {
        HostDistanceModel::None,
        HostDistanceModel::Inverse,
        HostDistanceModel::InverseClamped,
        HostDistanceModel::Linear,
        HostDistanceModel::LinearClamped,
        HostDistanceModel::Exponent,
        HostDistanceModel::ExponentClamped,
    };
    if (model < 0 || model >= int(std::size(kModels))) {
        DebugConsole.Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    HostAudio_SetDistanceModel(kModels[model]);
}

// Hands out the first slot whose emitter is inactive, creating an emitter in a null slot on the
// way. A reused emitter keeps its old position, gain, pitch and falloff; only active is set.
// Example: 8 slots all active grow to 16 and index 8 is returned. Returns -1 while disabled.
int Audio_CreateEmitter() {
    if (!g_Audio.enabled)
        return -1;
    CArray<AudioEmitter> &emitters = g_Audio.emitters;
    for (int i = 0; i < emitters.Length(); i++) {
        if (emitters[i] == nullptr)
            emitters[i] = new AudioEmitter;
        if (!emitters[i]->active) {
            emitters[i]->active = 1;
            return i;
        }
    }
    int index = emitters.Length();
    emitters.SetLength(index + kEmitterGrowth);
    emitters[index] = new AudioEmitter;
    emitters[index]->active = 1;
    return index;
}

// Can return an inactive emitter or null for an empty slot. The setters below therefore also
// change emitters that are not active.
AudioEmitter *Audio_GetEmitter(int index) {
    if (!g_Audio.enabled || index < 0 || index >= g_Audio.emitters.Length())
        return nullptr;
    return g_Audio.emitters[index];
}

// Each attached voice that is in use is stopped by its play id. An in-memory voice is released,
// which clears its slot during the walk. The emitter object stays in the array, marked inactive,
// for Audio_CreateEmitter to reuse.
void Audio_FreeEmitter(int index) {
    AudioEmitter *emitter = Audio_GetEmitter(index);
    if (emitter == nullptr)
        return;
    ForAttachedVoices(emitter, [](AudioVoice *voice) {
        if (voice->inUse && voice->sourceIndex >= 0)
            Audio_StopSound(voice->playId);
    });
    emitter->active = 0;
}

void Audio_SetEmitterPosition(int index, float x, float y, float z) {
    if (AudioEmitter *emitter = Audio_GetEmitter(index)) {
        emitter->x = x;
        emitter->y = y;
        emitter->z = z;
    }
}

void Audio_SetEmitterVelocity(int index, float x, float y, float z) {
    if (AudioEmitter *emitter = Audio_GetEmitter(index)) {
        emitter->vx = x;
        emitter->vy = y;
        emitter->vz = z;
    }
}

// The falloff is stored for later plays on this emitter. It is also pushed at once to the sources
// of attached voices that are still playing.
void Audio_SetEmitterFalloff(int index, float reference, float max, float factor) {
    AudioEmitter *emitter = Audio_GetEmitter(index);
    if (emitter == nullptr)
        return;
    emitter->falloffReference = reference;
    emitter->falloffMax = max;
    emitter->falloffFactor = factor;
    ForAttachedVoices(emitter, [&](AudioVoice *voice) {
        if (!Audio_VoiceIsPlaying(voice))
            return;
        uint32_t source = Audio_SourceName(voice->sourceIndex);
        HostAudio_SetSourceFloat(source, HostSourceFloat::MaxDistance, max);
        HostAudio_SetSourceFloat(source, HostSourceFloat::ReferenceDistance, reference);
        HostAudio_SetSourceFloat(source, HostSourceFloat::RolloffFactor, factor);
        if (HostAudio_GetError() != 0)
            DebugConsole.Output("Error updating emitter\n");
    });
}

// A negative gain is ignored. A gain that is accepted reaches the sources at the next tick through
// ApplyVoiceGain.
void Audio_SetEmitterGain(int index, float gain) {
    AudioEmitter *emitter = Audio_GetEmitter(index);
    if (emitter && gain >= 0.0f)
        emitter->gain = gain;
}

// The voices already playing take the asset's pitch times the new emitter pitch, as a new play
// on the emitter would.
void Audio_SetEmitterPitch(int index, float pitch) {
    // The !(pitch >= 0) test rejects NaN as well as negative pitches.
    AudioEmitter *emitter = Audio_GetEmitter(index);
    if (emitter == nullptr || !(pitch >= 0.0f))
        return;
    emitter->pitch = pitch;
    ForAttachedVoices(emitter, [&](AudioVoice *voice) {
        if (voice->inUse && voice->sourceIndex >= 0)
            HostAudio_SetSourceFloat(Audio_SourceName(voice->sourceIndex), HostSourceFloat::Pitch,
                                     Audio_GetAssetPitch(voice->assetIndex) * pitch);
    });
}

// True only for an in-range index whose slot holds an active emitter.
bool Audio_EmitterExists(int index) {
    AudioEmitter *emitter = Audio_GetEmitter(index);
    return emitter != nullptr && emitter->active;
}
