// OpenAL Soft, freealut and Tremor behind the audio system's narrow interface.
#include "Host/Host_Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <tremor/ivorbisfile.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Maps the portable float parameter to its OpenAL enum; the return after the switch catches a
// value outside the enumerators, which then acts on gain.
ALenum SourceFloatParam(HostSourceFloat what) {
    switch (what) {
    case HostSourceFloat::Gain:
        return AL_GAIN;
    case HostSourceFloat::Pitch:
        return AL_PITCH;
    case HostSourceFloat::MaxDistance:
        return AL_MAX_DISTANCE;
    case HostSourceFloat::ReferenceDistance:
        return AL_REFERENCE_DISTANCE;
    case HostSourceFloat::RolloffFactor:
        return AL_ROLLOFF_FACTOR;
    }
    return AL_GAIN;
}

// Anything other than Position is treated as velocity, for sources and the listener alike.
ALenum VectorParam(HostVector what) {
    return what == HostVector::Position ? AL_POSITION : AL_VELOCITY;
}

// In the order of HostDistanceModel.
constexpr ALenum kDistanceModels[] = {
    AL_NONE,
    AL_INVERSE_DISTANCE,
    AL_INVERSE_DISTANCE_CLAMPED,
    AL_LINEAR_DISTANCE,
    AL_LINEAR_DISTANCE_CLAMPED,
    AL_EXPONENT_DISTANCE,
    AL_EXPONENT_DISTANCE_CLAMPED,
};
// Keeps the table as long as the enum, so indexing it by a HostDistanceModel in
// HostAudio_SetDistanceModel stays in range while the enumerators keep this order.
static_assert(std::size(kDistanceModels) == size_t(HostDistanceModel::ExponentClamped) + 1);

// True once alutInitWithoutContext has succeeded; AlutReady sets it, HostAudio_AlutExit clears it,
// and HostAudio_AlutError reads it so freealut is never asked for an error before it has started.
bool g_alutReady = false;

// freealut is used only for its decoders, so it runs without a context of its own.
bool AlutReady(std::string *error, int *code = nullptr) {
    // Start-up is retried on every call until it succeeds; a failure leaves the flag false and
    // hands freealut's pending error out through whichever of the two pointers is given.
    if (!g_alutReady) {
        g_alutReady = alutInitWithoutContext(nullptr, nullptr) == AL_TRUE;
        if (!g_alutReady) {
            ALenum pending = alutGetError();
            if (error)
                *error = alutGetErrorString(pending);
            if (code)
                *code = int(pending);
        }
    }
    return g_alutReady;
}

} // namespace

// Opens the default device, creates a context on it and makes that context current; on any failure
// whatever was already made is released in reverse order, and null comes back with the reason in
// *error when a string is given.
std::unique_ptr<CHostAudioDevice> CHostAudioDevice::Open(std::string *error) {
    ALCdevice *device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        if (error)
            *error = "no audio output device";
        return nullptr;
    }
    ALCcontext *context = alcCreateContext(device, nullptr);
    // A context that exists but cannot be made current is destroyed here too, so a failed Open
    // leaves neither the context nor the device open.
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (error)
            *error = "cannot create an audio context (ALC error " + std::to_string(alcGetError(device)) + ")";
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<CHostAudioDevice>(new CHostAudioDevice(device, context));
}

// The context stops being current before it is destroyed, and only when it is this one, so a
// context made current elsewhere is left alone.
CHostAudioDevice::~CHostAudioDevice() {
    auto *context = static_cast<ALCcontext *>(m_context);
    if (alcGetCurrentContext() == context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(static_cast<ALCdevice *>(m_device));
}

bool HostAudio_HasContext() {
    return alcGetCurrentContext() != nullptr;
}

int HostAudio_GetError() {
    // Without a context OpenAL has nobody to hold an error; asking would report one.
    return HostAudio_HasContext() ? int(alGetError()) : 0;
}

// Any sources already held are released first, so a failed Create leaves the table empty rather
// than holding the old names.
int CHostSourceTable::Create(int count) {
    Release();
    std::vector<ALuint> names(size_t(count), 0);
    alGenSources(count, names.data());
    // The error is read straight after generation; on failure the local names are dropped, so
    // m_names never holds names from a failed call.
    if (int code = HostAudio_GetError())
        return code;
    m_names.assign(names.begin(), names.end());
    return 0;
}

// With no current context the names are only forgotten, because no OpenAL call can reach them.
void CHostSourceTable::Release() {
    if (m_names.empty())
        return;
    if (HostAudio_HasContext()) {
        // A playing or paused source keeps its buffer (detaching it is an error that the next
        // OpenAL call would meet), so the sources stop first.
        alSourceStopv(ALsizei(m_names.size()), m_names.data());
        for (uint32_t name : m_names)
            alSourcei(name, AL_BUFFER, 0);
        alDeleteSources(ALsizei(m_names.size()), m_names.data());
    }
    m_names.clear();
}

void HostAudio_SetSourceFloat(uint32_t source, HostSourceFloat what, float value) {
    alSourcef(source, SourceFloatParam(what), value);
}

float HostAudio_GetSourceFloat(uint32_t source, HostSourceFloat what) {
    ALfloat value = 0.0f;
    alGetSourcef(source, SourceFloatParam(what), &value);
    return value;
}

void HostAudio_SetSourceVector(uint32_t source, HostVector what, float x, float y, float z) {
    alSource3f(source, VectorParam(what), x, y, z);
}

void HostAudio_GetSourceVector(uint32_t source, HostVector what, float out[3]) {
    alGetSource3f(source, VectorParam(what), &out[0], &out[1], &out[2]);
}

void HostAudio_SetSourceRelative(uint32_t source, bool relative) {
    alSourcei(source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
}

void HostAudio_SetSourceLooping(uint32_t source, bool looping) {
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void HostAudio_SetSourceBuffer(uint32_t source, uint32_t buffer) {
    alSourcei(source, AL_BUFFER, ALint(buffer));
}

// The state starts as AL_INITIAL, so a query that leaves it unwritten reads as Initial through the
// default branch.
HostSourceState HostAudio_GetSourceState(uint32_t source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    switch (state) {
    case AL_PLAYING:
        return HostSourceState::Playing;
    case AL_PAUSED:
        return HostSourceState::Paused;
    case AL_STOPPED:
        return HostSourceState::Stopped;
    default:
        return HostSourceState::Initial;
    }
}

void HostAudio_Play(uint32_t source) {
    alSourcePlay(source);
}
void HostAudio_Stop(uint32_t source) {
    alSourceStop(source);
}
void HostAudio_Pause(uint32_t source) {
    alSourcePause(source);
}

void HostAudio_SetListenerVector(HostVector what, float x, float y, float z) {
    alListener3f(VectorParam(what), x, y, z);
}

void HostAudio_GetListenerVector(HostVector what, float out[3]) {
    alGetListener3f(VectorParam(what), &out[0], &out[1], &out[2]);
}

void HostAudio_SetListenerOrientation(const float atUp[6]) {
    alListenerfv(AL_ORIENTATION, atUp);
}

void HostAudio_SetListenerGain(float gain) {
    alListenerf(AL_GAIN, gain);
}

float HostAudio_GetListenerGain() {
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

// The enum's value indexes kDistanceModels directly, e.g. LinearClamped (4) selects
// AL_LINEAR_DISTANCE_CLAMPED.
void HostAudio_SetDistanceModel(HostDistanceModel model) {
    alDistanceModel(kDistanceModels[size_t(model)]);
}

// A linear search over the seven entries reverses the mapping; a value OpenAL reports that is not
// in the table maps to None.
HostDistanceModel HostAudio_GetDistanceModel() {
    ALint model = alGetInteger(AL_DISTANCE_MODEL);
    for (size_t i = 0; i < std::size(kDistanceModels); i++)
        if (kDistanceModels[i] == model)
            return HostDistanceModel(i);
    return HostDistanceModel::None;
}

bool HostAudio_AlutStart() {
    return AlutReady(nullptr);
}

// Gives 0 before freealut has started; otherwise reads, and so clears, freealut's pending error,
// and fills the text only for a real error.
int HostAudio_AlutError(std::string *text) {
    if (!g_alutReady)
        return 0;
    ALenum code = alutGetError();
    if (code != ALUT_ERROR_NO_ERROR && text)
        *text = alutGetErrorString(code);
    return int(code);
}

// The flag is cleared even when freealut never started, so the next decode or HostAudio_AlutStart
// starts it afresh.
void HostAudio_AlutExit() {
    if (g_alutReady)
        alutExit();
    g_alutReady = false;
}

bool HostAudio_DecodeSoundImage(const void *data, size_t size, HostPcm &out, std::string *error, int *code) {
    if (!AlutReady(error, code))
        return false;
    // The size goes on as ALsizei, an int, so an image larger than INT_MAX is refused before the
    // cast could wrap.
    if (size > size_t(INT_MAX)) {
        if (error)
            *error = "sound data too large";
        return false;
    }
    ALenum format = 0;
    ALsizei bytes = 0;
    ALfloat frequency = 0.0f;
    // On success the returned block is copied into out.bytes and then released with std::free, so
    // the caller owns only the vector.
    void *pcm = alutLoadMemoryFromFileImage(data, ALsizei(size), &format, &bytes, &frequency);
    if (pcm == nullptr) {
        ALenum pending = alutGetError();
        if (error)
            *error = alutGetErrorString(pending);
        if (code)
            *code = int(pending);
        return false;
    }
    // The format becomes a count and a width: the stereo formats give 2 channels and anything else
    // 1, the 8-bit formats give 8 bits and anything else 16; e.g. AL_FORMAT_STEREO16 gives
    // channels 2, bits 16.
    out.channels = (format == AL_FORMAT_STEREO8 || format == AL_FORMAT_STEREO16) ? 2 : 1;
    out.bits = (format == AL_FORMAT_MONO8 || format == AL_FORMAT_STEREO8) ? 8 : 16;
    // The frequency is truncated, e.g. 22050.0 becomes 22050.
    out.rate = int(frequency);
    out.bytes.assign(static_cast<uint8_t *>(pcm), static_cast<uint8_t *>(pcm) + bytes);
    std::free(pcm);
    return true;
}

// code refers to the caller's int or to a local, so every path can assign it without a null check;
// it starts at 0 and becomes AL_INVALID_OPERATION when no context is current or the bytes exceed
// INT_MAX.
uint32_t HostAudio_CreateBuffer(const HostPcm &pcm, int *error) {
    int ignored = 0;
    int &code = error ? *error : ignored;
    code = 0;
    if (!HostAudio_HasContext() || pcm.bytes.size() > size_t(INT_MAX)) {
        code = AL_INVALID_OPERATION;
        return 0;
    }
    // Any channel count other than 1 is sent as stereo, and any bit count other than 8 as 16.
    ALenum format = pcm.channels == 1 ? (pcm.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                      : (pcm.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if ((code = int(alGetError())) != AL_NO_ERROR)
        return 0;
    alBufferData(buffer, format, pcm.bytes.data(), ALsizei(pcm.bytes.size()), pcm.rate);
    if ((code = int(alGetError())) != AL_NO_ERROR) {
        // The new buffer is deleted when filling fails, and any error that deletion raises is read
        // and dropped so it does not linger; code keeps the alBufferData error.
        alDeleteBuffers(1, &buffer);
        alGetError();
        return 0;
    }
    return buffer;
}

// Name 0 is refused before any OpenAL call, and without a context the query is skipped.
bool HostAudio_IsBuffer(uint32_t buffer) {
    return buffer != 0 && HostAudio_HasContext() && alIsBuffer(buffer) == AL_TRUE;
}

void HostAudio_DeleteBuffer(uint32_t buffer) {
    ALuint name = buffer;
    alDeleteBuffers(1, &name);
}

// Each field keeps its default of 0 if OpenAL leaves it unwritten.
HostBufferInfo HostAudio_GetBufferInfo(uint32_t buffer) {
    HostBufferInfo info;
    alGetBufferi(buffer, AL_SIZE, &info.size);
    alGetBufferi(buffer, AL_BITS, &info.bits);
    alGetBufferi(buffer, AL_CHANNELS, &info.channels);
    alGetBufferi(buffer, AL_FREQUENCY, &info.frequency);
    return info;
}

// *error receives the code even on success, where it is AL_NO_ERROR (0).
uint32_t HostAudio_NewBuffer(int *error) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    int code = int(alGetError());
    if (error)
        *error = code;
    return code == AL_NO_ERROR ? buffer : 0;
}

// Always a 16-bit format: 1 channel gives mono, any other count stereo; e.g. 4096 bytes of stereo
// hold 1024 frames.
int HostAudio_FillBuffer(uint32_t buffer, const void *pcm, int bytes, int channels, int rate) {
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm, bytes, rate);
    return int(alGetError());
}

void HostAudio_QueueBuffers(uint32_t source, int count, const uint32_t *buffers) {
    alSourceQueueBuffers(source, count, buffers);
}

// Takes one buffer off the front of the queue; when none has been processed the call fails and 0
// comes back.
uint32_t HostAudio_UnqueueBuffer(uint32_t source) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
    return alGetError() == AL_NO_ERROR ? buffer : 0;
}

// Together with HostAudio_BuffersQueued, tells a streaming loop how many buffers it can unqueue,
// refill with HostAudio_FillBuffer and queue again.
int HostAudio_BuffersProcessed(uint32_t source) {
    ALint count = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &count);
    return count;
}

int HostAudio_BuffersQueued(uint32_t source) {
    ALint count = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &count);
    return count;
}

// The decoder reads through the state, which forwards to the caller's callbacks: Tremor's
// offsets are its own 64-bit type.
struct CHostVorbisFile::State {
    // The decoder's handle; ov_ calls use it only while open is true.
    OggVorbis_File file;
    bool open = false;
    // The caller's stream, handed back as the last argument of each callback.
    void *source = nullptr;
    HostVorbisCallbacks callbacks{};

    // Tremor calls these with the State pointer given to ov_open_callbacks as its data source;
    // each forwards to the caller's callback with the caller's source. read is called without a
    // null check, so it must be set; a missing seek or tell answers -1 and a missing close answers
    // 0.
    static size_t Read(void *destination, size_t size, size_t count, void *self) {
        auto *state = static_cast<State *>(self);
        return state->callbacks.read(destination, size, count, state->source);
    }
    static int Seek(void *self, ogg_int64_t offset, int origin) {
        auto *state = static_cast<State *>(self);
        return state->callbacks.seek ? state->callbacks.seek(state->source, int64_t(offset), origin) : -1;
    }
    static int Close(void *self) {
        auto *state = static_cast<State *>(self);
        return state->callbacks.close ? state->callbacks.close(state->source) : 0;
    }
    static long Tell(void *self) {
        auto *state = static_cast<State *>(self);
        return state->callbacks.tell ? state->callbacks.tell(state->source) : -1;
    }
};

// The state is made at construction, so every method can dereference m_state without a null check.
CHostVorbisFile::CHostVorbisFile() : m_state(std::make_unique<State>()) {}

// ov_clear runs only for a stream that opened; a failed open leaves nothing to clear.
CHostVorbisFile::~CHostVorbisFile() {
    if (m_state->open)
        ov_clear(&m_state->file);
}

// Opening again clears the previous stream first, so one object can decode several streams in
// turn.
int CHostVorbisFile::Open(void *source, const HostVorbisCallbacks &callbacks) {
    if (m_state->open) {
        ov_clear(&m_state->file);
        m_state->open = false;
    }
    m_state->source = source;
    m_state->callbacks = callbacks;
    ov_callbacks table;
    table.read_func = State::Read;
    table.seek_func = State::Seek;
    table.close_func = State::Close;
    table.tell_func = State::Tell;
    // The State itself is the data source, which is why the trampolines cast their last argument
    // to State; open becomes true only when Tremor returns 0, and any other code is passed back
    // unchanged.
    int code = ov_open_callbacks(m_state.get(), &m_state->file, nullptr, 0, table);
    m_state->open = code == 0;
    return code;
}

int CHostVorbisFile::Channels() const {
    // Link -1 asks for the current logical stream's info; before a successful open both getters
    // give 0.
    vorbis_info *info = m_state->open ? ov_info(&m_state->file, -1) : nullptr;
    return info ? info->channels : 0;
}

int CHostVorbisFile::Rate() const {
    vorbis_info *info = m_state->open ? ov_info(&m_state->file, -1) : nullptr;
    return info ? int(info->rate) : 0;
}

int64_t CHostVorbisFile::PcmTotal() {
    return m_state->open ? int64_t(ov_pcm_total(&m_state->file, -1)) : -1;
}

// The logical stream index that ov_read reports in section is discarded.
long CHostVorbisFile::Read(void *destination, int length) {
    if (!m_state->open)
        return -1;
    int section = 0;
    return ov_read(&m_state->file, static_cast<char *>(destination), length, &section);
}

// The position counts bytes of the compressed stream; OV_EINVAL when nothing is open.
int CHostVorbisFile::RawSeek(int64_t position) {
    return m_state->open ? ov_raw_seek(&m_state->file, ogg_int64_t(position)) : OV_EINVAL;
}
