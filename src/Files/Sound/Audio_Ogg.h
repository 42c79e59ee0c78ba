// Ogg Vorbis for the audio system: the in-memory reader over an asset's sample data, decoding a
// compressed sound into a buffer at load, and the stream channels that play streamed and
// compressed sounds.
#pragma once

#include "Host/Host_Audio.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AudioAsset;
struct AudioVoice;
template <typename T> class CArray;

// Reads an asset's sample data for the Vorbis decoder; it owns nothing.
struct AudioOggReader {
    const AudioAsset *asset = nullptr;
    uint32_t position = 0;

    static size_t Read(void *destination, size_t size, size_t count, void *reader);
    static int Seek(void *reader, int64_t offset, int origin);
    static int Close(void *reader);
    static long Tell(void *reader);
    static const HostVorbisCallbacks kCallbacks;
};

// Ogg data decoded to 16-bit PCM, with what went wrong as the log line it deserves. Portable, so
// the fuzz target can run it without a device.
struct AudioOggDecode {
    HostPcm pcm;
    int openError = 0;        // the decoder's code when the stream could not be opened
    int64_t expectedSize = 0; // bytes the stream says it holds
    bool allocationFailed = false;
};
AudioOggDecode Audio_DecodeOgg(const AudioAsset &asset);

class OggStreamManager;

// The stream channels: every source of the pool is served by one channel of one of the
// managers, each manager with a worker thread that decodes and queues while its sounds play.
// The main thread only posts commands, reads the channels' active flags and prints the errors
// the threads collected.
class COggAudio {
public:
    COggAudio();
    ~COggAudio();
    COggAudio(const COggAudio &) = delete;
    COggAudio &operator=(const COggAudio &) = delete;

    void Init(int managerCount, int channelCount, int musicSource);
    void Shutdown(); // ends every thread; each wakes for its quit at once
    bool Play(int sourceIndex, AudioAsset *asset, bool loop);
    void Stop(int sourceIndex);
    // Pause and resume act on the source directly. Asked for before the thread has started the
    // stream (the source neither plays nor is paused) they do nothing: the stream starts
    // playing, as the caller's voice then says it does.
    void Pause(int sourceIndex);
    void Resume(int sourceIndex);
    void Tick(CArray<AudioVoice> &voices, AudioVoice *music);

    static uint32_t Decompress(AudioAsset *asset); // an OpenAL buffer, 0 on failure

#ifdef RUNNER_TESTING
    bool TestChannelActive(int sourceIndex);
    uint32_t TestChannelBuffer(int sourceIndex, int which); // the channel's own buffer, 0 or 1
    bool TestManagerStarted(int manager) const;
#endif

private:
    OggStreamManager *GetChannel(int sourceIndex, int *channel); // null when it cannot start

    std::unique_ptr<std::unique_ptr<OggStreamManager>[]> m_managers;
    int m_managerCount = 0;
    int m_channelSlots = 0;
    int m_musicSource = -1;
};
