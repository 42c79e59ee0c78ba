// OpenAL Soft beneath the audio system: the device, sources, buffers, the listener and the
// sound-file decoders (freealut for WAV images, Tremor for Ogg Vorbis). Portable code sees
// source and buffer names as plain numbers and never an OpenAL type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The default output device with its context made current; closing it releases both. One at a
// time: the audio system owns it for the run. ALSOFT_DRIVERS picks the back-end (null, wave, ...).
class CHostAudioDevice {
public:
    static std::unique_ptr<CHostAudioDevice> Open(std::string *error);
    ~CHostAudioDevice();
    CHostAudioDevice(const CHostAudioDevice &) = delete;
    CHostAudioDevice &operator=(const CHostAudioDevice &) = delete;

private:
    CHostAudioDevice(void *device, void *context) : m_device(device), m_context(context) {}
    void *m_device;
    void *m_context;
};

bool HostAudio_HasContext(); // an OpenAL context is current
int HostAudio_GetError();    // the pending OpenAL error code (and clears it), 0 for none

enum class HostSourceState { Initial, Playing, Paused, Stopped };
enum class HostSourceFloat { Gain, Pitch, MaxDistance, ReferenceDistance, RolloffFactor };
enum class HostVector { Position, Velocity };
enum class HostDistanceModel {
    None,
    Inverse,
    InverseClamped,
    Linear,
    LinearClamped,
    Exponent,
    ExponentClamped
};

// A table of sources generated and deleted together; deleting first detaches their buffers.
class CHostSourceTable {
public:
    CHostSourceTable() = default;
    ~CHostSourceTable() { Release(); }
    CHostSourceTable(const CHostSourceTable &) = delete;
    CHostSourceTable &operator=(const CHostSourceTable &) = delete;

    int Create(int count); // 0, or the OpenAL error code (the table stays empty)
    void Release();
    int Count() const { return int(m_names.size()); }
    uint32_t operator[](int index) const { return m_names[size_t(index)]; }

private:
    std::vector<uint32_t> m_names;
};

void HostAudio_SetSourceFloat(uint32_t source, HostSourceFloat what, float value);
float HostAudio_GetSourceFloat(uint32_t source, HostSourceFloat what);
void HostAudio_SetSourceVector(uint32_t source, HostVector what, float x, float y, float z);
void HostAudio_GetSourceVector(uint32_t source, HostVector what, float out[3]);
void HostAudio_SetSourceRelative(uint32_t source, bool relative);
void HostAudio_SetSourceLooping(uint32_t source, bool looping);
void HostAudio_SetSourceBuffer(uint32_t source, uint32_t buffer); // 0 detaches
HostSourceState HostAudio_GetSourceState(uint32_t source);
void HostAudio_Play(uint32_t source);
void HostAudio_Stop(uint32_t source);
void HostAudio_Pause(uint32_t source);

void HostAudio_SetListenerVector(HostVector what, float x, float y, float z);
void HostAudio_GetListenerVector(HostVector what, float out[3]);
void HostAudio_SetListenerOrientation(const float atUp[6]);
void HostAudio_SetListenerGain(float gain);
float HostAudio_GetListenerGain();
void HostAudio_SetDistanceModel(HostDistanceModel model);
HostDistanceModel HostAudio_GetDistanceModel();

// 16-bit (or 8-bit unsigned) interleaved PCM, as a decoder hands it out.
struct HostPcm {
    std::vector<uint8_t> bytes;
    int channels = 0; // 1 or 2
    int bits = 0;     // 8 or 16
    int rate = 0;     // frames per second
};

// A sound-file image in memory (WAV, or another format freealut knows) decoded to PCM without
// touching the device; false with freealut's error text.
// `code` receives freealut's error code.
bool HostAudio_DecodeSoundImage(const void *data, size_t size, HostPcm &out, std::string *error,
                                int *code = nullptr);

// freealut for the legacy layer: started without a context of its own (the device is ours),
// its pending error with its text (0 for none), and its end.
bool HostAudio_AlutStart();
int HostAudio_AlutError(std::string *text);
void HostAudio_AlutExit();

// Buffers: 0 on failure, with OpenAL's error code in *error.
uint32_t HostAudio_CreateBuffer(const HostPcm &pcm, int *error = nullptr);
bool HostAudio_IsBuffer(uint32_t buffer);
void HostAudio_DeleteBuffer(uint32_t buffer);
struct HostBufferInfo {
    int size = 0; // bytes
    int bits = 0;
    int channels = 0;
    int frequency = 0;
};
HostBufferInfo HostAudio_GetBufferInfo(uint32_t buffer);

// Streaming: empty buffers refilled in turn and queued on a source. These are safe from any
// thread while the context is current (OpenAL serialises them).
uint32_t HostAudio_NewBuffer(int *error = nullptr); // an empty buffer, 0 on failure
// 16-bit PCM into an existing buffer; 0, or OpenAL's error code.
int HostAudio_FillBuffer(uint32_t buffer, const void *pcm, int bytes, int channels, int rate);
void HostAudio_QueueBuffers(uint32_t source, int count, const uint32_t *buffers);
uint32_t HostAudio_UnqueueBuffer(uint32_t source); // 0 when none could be taken
int HostAudio_BuffersProcessed(uint32_t source);
int HostAudio_BuffersQueued(uint32_t source);

// Ogg Vorbis through Tremor's vorbisfile interface, reading through the caller's callbacks
// (the stdio shape: seek origins are SEEK_SET, SEEK_CUR and SEEK_END).
struct HostVorbisCallbacks {
    size_t (*read)(void *destination, size_t size, size_t count, void *source);
    int (*seek)(void *source, int64_t offset, int origin);
    int (*close)(void *source);
    long (*tell)(void *source);
};

class CHostVorbisFile {
public:
    CHostVorbisFile();
    ~CHostVorbisFile();
    CHostVorbisFile(const CHostVorbisFile &) = delete;
    CHostVorbisFile &operator=(const CHostVorbisFile &) = delete;

    int Open(void *source, const HostVorbisCallbacks &callbacks); // 0, or the decoder's error code
    int Channels() const;
    int Rate() const;
    int64_t PcmTotal(); // frames of the whole stream, negative when unknown
    // Up to `length` bytes of 16-bit signed little-endian samples; 0 at the end, negative on error.
    long Read(void *destination, int length);
    int RawSeek(int64_t position); // 0, or the decoder's error code

private:
    struct State;
    std::unique_ptr<State> m_state;
};
