// The legacy sound layer, used while the asset file does not select the audio system: the sound
// list of `CSound` resources, the hardware sound table and its back-end `SoundHardware`, which
// gives every sample one buffer and four sources played in turn. `SoundHardware` also starts and
// ends the output device and freealut for the whole program, and with them the audio system.
#pragma once

#include "Files/Runner/Form_View.h"
#include "Host/Host_Audio.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CStream;

// One sound resource: kinds 0 and 2 play as samples, 1 and 3 as music by file name.
class CSound {
public:
    CSound();
    ~CSound();
    CSound(const CSound &) = delete;
    CSound &operator=(const CSound &) = delete;

    void Clear();
    void Load(const CFormView &file, uint32_t record); // a 36-byte sound record
    bool LoadFromFile(const char *file, int kind, bool preload);
    void Prepare();
    int GetSoundId();  // the hardware index, preparing the sound at its first use
    int FreeSoundId(); // forgets the hardware index (the entry stays) and answers the old one

    int32_t kind = -1;
    std::optional<std::string> extension; // such as ".wav" or ".mp3"
    std::optional<std::string> fileName;
    std::unique_ptr<CStream> stream; // the file's bytes, for a sound added from a file
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    int32_t hardwareIndex = -1;
    const uint8_t *audioData = nullptr; // the audio entry's bytes, in the asset file
    uint32_t audioSize = 0;
    int32_t audioIndex = -1;
};

// The sound list, indexed by the sound index scripts use; empty slots are null.
void Sound_Init(const CFormView &file, const FormChunk &chunk); // SOND, while the audio system is off
void Wave_Init(const CFormView &file, const FormChunk &chunk);  // AUDO, likewise
void Sound_PrepareAll();
// After every sound is prepared at start-up: gives back the memory of the asset file's sample
// bytes that nothing will read again (those decoded into buffers of their own, or all of them when
// no device plays), keeping those decoded again later (in-memory Ogg, the legacy layer's restore).
void Sound_DropLoadedBytes();
void Sound_Reset();
void Sound_Free();
int Sound_Count();
bool Sound_Exists(int index);
CSound *Sound_Get(int index);
std::string Sound_GetName(int index); // "<undefined>" for an index without a sound
int Sound_Find(const char *name);     // case-sensitive; -1 when none
int Sound_Add(const char *file, int kind, bool preload);
bool Sound_Replace(int index, const char *file, int kind, bool preload);
bool Sound_Delete(int index);
void Sound_PlatformInit(); // start-up hook; nothing to do here
void CSound_StartupStub(); // start-up hook; nothing to do here

// One loaded sample: a buffer and four sources that play it in turn.
struct SoundHardwareSample {
    ~SoundHardwareSample();
    uint32_t buffer = 0;
    CHostSourceTable sources; // 4
    int32_t next = 0;
    float volume = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeFrames = 0;
};

struct SoundHardwareEntry {
    uint8_t used = 0;
    uint8_t reserved = 0;
    int32_t kind = 0;                            // a kind 3 is kept as 1
    std::unique_ptr<SoundHardwareSample> sample; // null for music entries and failed loads
};

// The MP3 player that plays music by file name; an empty entry is skipped (answers false).
struct SoundMP3Player {
    void (*play)(const char *name, bool loop) = nullptr;
    void (*stop)() = nullptr;
    bool (*isPlaying)() = nullptr;
    void (*setVolume)(double volume) = nullptr;
    void (*shutdown)() = nullptr;
};
extern SoundMP3Player Sound_MP3;

class SoundHardware {
public:
    ~SoundHardware();
    // Opens the default output device (ALSOFT_DRIVERS picks the back-end) and freealut.
    void Init();
    void Quit();
    std::unique_ptr<SoundHardwareSample> Load(const void *bytes, size_t size);
    void Play(SoundHardwareSample *sample, bool loop);
    void Stop(SoundHardwareSample *sample);
    bool Playing(SoundHardwareSample *sample);
    void SetVolume(SoundHardwareSample *sample, float volume, int timeMs); // null: the music
    void SetMasterVolume(float volume);
    void StopMusic();
    bool PlayingMP3();
    void PlayMP3(const char *name, bool loop);
    void PlayMIDI(const char *name, bool loop);
    void Tick();
    bool Off() const; // "-noaudio", or no device

    float masterVolume = 1.0f;
    bool initialised = false;
    std::string musicName; // the file the MP3 player plays, empty when none
    float musicVolume = 1.0f;
    float musicStep = 0.0f;
    int32_t musicFrames = 0;

private:
    std::unique_ptr<CHostAudioDevice> m_device;
};

// The hardware sound table; entries are never released.
void Sound_HardwareInit(); // creates the back-end, then starts the audio system
void Sound_HardwareQuit();
SoundHardware *Sound_Hardware(); // null before Sound_HardwareInit
int Sound_HardwareCount();
SoundHardwareEntry *Sound_HardwareEntry(int index); // null for an invalid index
int Sound_HardwareAlloc(int kind);
int Sound_HardwareLoad(const uint8_t *data, uint32_t size, int kind); // data null: none
int Sound_HardwareLoadStream(CStream *stream, int kind);
void Sound_HardwarePlay(const char *fileName, int index, bool loop);
void Sound_HardwareStop(const char *fileName, int index);
bool Sound_HardwareIsPlaying(const char *fileName, int index);
void Sound_HardwareStopAll();
void Sound_HardwareSetVolume(int index, double volume, int timeMs);
void Sound_HardwareTick(); // the back-end's frame, run by Sound_Update before the audio tick
