// Ogg Vorbis for the audio system: the in-memory reader over an asset's sample data, decoding a
// compressed sound into a buffer at load, and the stream channels that play streamed and
// compressed sounds.
#pragma once

#include "Host/Host_Audio.h"

#include <cstddef>
#include <cstdint>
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

// The stream channels. Until they are built here, a stream cannot start (Play answers false)
// and the tick releases every stream voice.
class COggAudio {
public:
    void Init(int managerCount, int channelCount, int musicSource);
    void Shutdown();
    bool Play(int sourceIndex, AudioAsset *asset, bool loop);
    void Stop(int sourceIndex);
    void Pause(int sourceIndex);
    void Resume(int sourceIndex);
    void Tick(CArray<AudioVoice> &voices, AudioVoice *music);

    static uint32_t Decompress(AudioAsset *asset); // an OpenAL buffer, 0 on failure

private:
    int m_managerCount = 0;
    int m_channelSlots = 0;
    int m_musicSource = -1;
};
