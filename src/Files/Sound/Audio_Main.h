// The audio system: sound assets, voices on a fixed pool of OpenAL sources, the music voice,
// emitters, the listener and the per-frame update. Every fault is logged and answered with a
// failure value; nothing here stops the game.
#pragma once

#include "Files/Runner/Form_View.h"

#include <cstdint>
#include <optional>
#include <string>

class SoundHardware; // the legacy sound back-end
struct AudioEmitter;

// Identifiers that scripts hold: below 200000 an asset index, 200000 the music voice (never
// handed out), from 200001 play ids.
constexpr int32_t kAudioMusicPlayId = 200000;
constexpr int32_t kAudioFirstPlayId = 200001;
constexpr int kAudioDefaultChannels = 128;
constexpr float kAudioDefaultMaxDistance = 100000.0f;

// One sound that plays, bound for its life to source `sourceIndex` of the pool.
struct AudioVoice {
    uint8_t loop = 0;
    uint8_t inUse = 0;
    uint8_t streamVoice = 0; // driven by an Ogg stream channel
    uint8_t finished = 0;    // set by a stop; a stream voice stays in use until its channel ends
    int32_t sourceIndex = -1;
    int32_t playId = 0;
    int32_t assetIndex = -1;
    float priority = 1.0f;
    float gain = 1.0f; // the voice's own, 0 to 1; times the asset's and the emitter's
    float gainStep = 0.0f;
    int32_t fadeFrames = 0;
    AudioEmitter *emitter = nullptr; // not owned
};

// One sound of the game as the sound chunk describes it, bound to its audio-chunk data.
class AudioAsset {
public:
    AudioAsset() = default;
    ~AudioAsset(); // deletes the buffer
    AudioAsset(const AudioAsset &) = delete;
    AudioAsset &operator=(const AudioAsset &) = delete;

    void Load(const CFormView &file, uint32_t record); // a 36-byte sound record
    void Prepare();
    bool IsStream() const { return streamed || compressed; }

    std::optional<std::string> name;      // the file name, such as "xJump.wav"
    std::optional<std::string> soundName; // the sound's own name, such as "xJump"
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t *data = nullptr; // the audio entry's bytes, in the asset file; null when none
    uint32_t dataSize = 0;
    int32_t audioIndex = -1;
    uint32_t buffer = 0; // OpenAL buffer name, 0 when none
    float gainStep = 0.0f;
    int32_t fadeFrames = 0;
    uint8_t streamed = 0;                // from a file of its own
    uint8_t compressed = 0;              // Ogg kept in memory
    uint8_t decodeAtLoad = 0;            // Ogg decoded into a buffer by Prepare
    const uint8_t *sampleData = nullptr; // compressed and decode-at-load assets
    uint32_t sampleSize = 0;
    std::optional<std::string> path; // a streamed file's bundle path, resolved at its first play
    float length = -1.0f;            // seconds, -1 until first asked
};

// A positioned sound source that scripts move and voices attach to.
struct AudioEmitter {
    AudioEmitter();
    ~AudioEmitter();
    AudioEmitter(const AudioEmitter &) = delete;
    AudioEmitter &operator=(const AudioEmitter &) = delete;

    void AddVoice(AudioVoice *voice);
    void RemoveVoice(AudioVoice *voice);

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    uint8_t active = 0;
    float falloffReference = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    AudioVoice **voices = nullptr; // slots may be null; a MemoryManager block
    int voiceCount = 0;
};

struct AudioListener {
    void Apply() const; // pushes the record to OpenAL, while a context is current

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    float atX = 0.0f, atY = 0.0f, atZ = -1.0f;
    float upX = 0.0f, upY = 0.0f, upZ = 1.0f;
};

// What the audio system needs of areas built elsewhere; an empty entry is skipped.
struct AudioHooks {
    int (*roomSpeed)() = nullptr;         // the current room's speed; 30 is used without one
    void (*legacyPauseMusic)() = nullptr; // the legacy MP3 player, while the audio system is off
    void (*legacyResumeMusic)() = nullptr;
};
extern AudioHooks Audio_Hooks;

// Audio_Voice.cpp: start-up, the pool, voices, plays and the music voice
// How the options reach the system: the new-audio option word turns it on unless the
// "-noaudio" switch was given; the start-up sets the switch before the chunk walk.
void Audio_SetNoAudioSwitch(bool on);
bool Audio_NoAudioSwitch();
bool Audio_Wanted(); // the option word is set and "-noaudio" is not: the chunk walk reads with us
void Audio_Init(SoundHardware *legacy); // opens the output device when none is current
void Audio_CreateSources(int count);
void Audio_SetChannelCount(int count);
int Audio_ChannelCount();
AudioVoice *Audio_AllocVoice(float priority, int assetIndex);
bool Audio_StartVoice(AudioAsset *asset, AudioVoice *voice);
int32_t Audio_PlaySimpleSound(int assetIndex, double priority, int loop);
int32_t Audio_PlaySoundAt(int assetIndex, double x, double y, double z, double falloffReference,
                          double falloffMax, double falloffFactor, int loop, double priority);
int32_t Audio_PlaySound(int emitterIndex, int assetIndex, int loop, double priority);
void Audio_StopVoice(AudioVoice *voice);
void Audio_PauseVoice(AudioVoice *voice);
void Audio_ResumeVoice(AudioVoice *voice);
bool Audio_VoiceIsPlaying(const AudioVoice *voice);
bool Audio_VoiceIsPaused(const AudioVoice *voice);
AudioVoice *Audio_FindVoice(int32_t playId); // an in-use ordinary voice, never the music voice
void Audio_ReleaseVoice(AudioVoice *voice);
AudioVoice *Audio_GetVoice(int index); // the ordinary voice at that pool slot, or null
int Audio_VoiceCount();
AudioVoice *Audio_MusicVoice();             // null while the system is off
uint32_t Audio_SourceName(int sourceIndex); // the OpenAL source of a pool slot, 0 outside it
void Audio_StopSound(int32_t id);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
bool Audio_Exists(int32_t id);
void Audio_StopAll();
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_PlayMusic(int assetIndex, bool loop);
void Audio_StopMusic();
void Audio_PauseMusic();
void Audio_ResumeMusic();
bool Audio_MusicIsPlaying();
void Audio_SetMusicGain(float gain, int timeMs);
void Audio_SetVoiceFade(AudioVoice *voice, float target, int timeMs);
int Audio_FadeFrames(int timeMs); // frames of a fade over that time at the current room speed
int Audio_SystemEnabled();        // 1 or 0
void Audio_ReportALError(const char *label);
void Audio_Quit();
#ifdef RUNNER_TESTING
void Audio_TestSetNextPlayId(int32_t playId); // play ids otherwise count from program start
#endif

// Audio_Asset.cpp: the asset list, preparation and the asset-level settings
void Audio_Load(const CFormView &file, const FormChunk &chunk); // SOND
void Audio_WAVs(const CFormView &file, const FormChunk &chunk); // AUDO
void Audio_PrepareSounds();
void Audio_ClearAssets();
int Audio_AssetCount();
AudioAsset *Audio_GetAsset(int index); // null for an invalid index
float Audio_GetAssetGain(int index);   // 1.0 for an invalid index
float Audio_GetAssetPitch(int index);
int Audio_Find(const char *name);
std::string Audio_GetName(int index); // the sound's own name; "<undefined>" for an invalid index
int Audio_GetType(int index);
void Audio_SetSoundGain(int32_t id, float gain, int timeMs);
void Audio_SetSoundPitch(int32_t id, float pitch);
float Audio_GetSoundLength(int32_t id);

// Audio_Tick.cpp: the frame's update, emitters, listener, master gain and falloff
void Sound_Update();
void Audio_Tick();
void Audio_SetListenerPosition(float x, float y, float z);
void Audio_SetListenerVelocity(float x, float y, float z);
void Audio_SetListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
AudioListener *Audio_Listener(); // null while the system is off
void Audio_SetMasterGain(float gain);
void Audio_SetFalloffModel(int model);
int Audio_CreateEmitter();
void Audio_FreeEmitter(int index);
void Audio_SetEmitterPosition(int index, float x, float y, float z);
void Audio_SetEmitterVelocity(int index, float x, float y, float z);
void Audio_SetEmitterFalloff(int index, float reference, float max, float factor);
void Audio_SetEmitterGain(int index, float gain);
void Audio_SetEmitterPitch(int index, float pitch);
bool Audio_EmitterExists(int index);
AudioEmitter *Audio_GetEmitter(int index); // null outside the list or for an empty slot

// Sound_ChunkSOND.cpp, Sound_ChunkAUDO.cpp: the chunk readers, registered with the loader
void Sound_RegisterChunks();
void Sound_ReadSoundChunk(const CFormView &file, const FormChunk &chunk);
void Sound_ReadAudioChunk(const CFormView &file, const FormChunk &chunk);
