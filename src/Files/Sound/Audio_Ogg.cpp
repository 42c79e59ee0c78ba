// Ogg Vorbis in memory: the reader over an asset's sample data and decoding at load.
#include "Files/Sound/Audio_Ogg.h"

#include "Files/Base/Console.h"
#include "Files/Sound/Audio_State.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Gives an empty string when the asset has no file name, so log lines always get a valid pointer.
const char *NameOf(const AudioAsset &asset) {
    return asset.name ? asset.name->c_str() : "";
}

// Bytes decoded per read; the block grows with what the stream really holds, so a stream that
// claims more than it has cannot make us allocate the claim.
constexpr size_t kDecodeStep = 65536;

} // namespace

// Returns a byte count, not an item count. It copies whatever is left up to the request, and
// returns 0 at or past the end, which the decoder takes as end of stream.
size_t AudioOggReader::Read(void *destination, size_t size, size_t count, void *reader) {
    auto *self = static_cast<AudioOggReader *>(reader);
    uint32_t total = self->asset->sampleSize;
    size_t left = self->position < total ? total - self->position : 0;
    size_t wanted = size * count;
    // When size * count overflows, the request is clamped to SIZE_MAX so that the min picks what
    // is left.
    if (count != 0 && wanted / count != size)
        wanted = SIZE_MAX;
    size_t n = std::min(wanted, left);
    if (n != 0)
        std::memcpy(destination, self->asset->sampleData + self->position, n);
    self->position += uint32_t(n);
    return n;
}

// On success the new position is stored and 0 returned.
int AudioOggReader::Seek(void *reader, int64_t offset, int origin) {
    auto *self = static_cast<AudioOggReader *>(reader);
    int64_t size = self->asset->sampleSize;
    int64_t position;
    switch (origin) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position = int64_t(self->position) + offset;
        break;
    case SEEK_END:
        position = size + offset;
        break;
    default:
        return -1;
    }
    // A target past the end leaves the reader at the end and reports failure.
    if (position > size) {
        self->position = uint32_t(size);
        return -1;
    }
    // Before the start there is nothing to read either; the decoder is told so.
    if (position < 0)
        return -1;
    self->position = uint32_t(position);
    return 0;
}

// The reader owns nothing, so there is nothing to close.
int AudioOggReader::Close(void *) {
    return 0;
}

long AudioOggReader::Tell(void *reader) {
    return long(static_cast<AudioOggReader *>(reader)->position);
}

const HostVorbisCallbacks AudioOggReader::kCallbacks = {AudioOggReader::Read, AudioOggReader::Seek,
                                                        AudioOggReader::Close, AudioOggReader::Tell};

// Mono stays mono and anything else is written as stereo, always at 16 bits.
AudioOggDecode Audio_DecodeOgg(const AudioAsset &asset) {
    AudioOggDecode result;
    AudioOggReader reader{&asset, 0};
    CHostVorbisFile decoder;
    result.openError = decoder.Open(&reader, AudioOggReader::kCallbacks);
    if (result.openError != 0)
        return result;
    HostPcm &pcm = result.pcm;
    pcm.channels = decoder.Channels() == 1 ? 1 : 2;
    pcm.bits = 16;
    pcm.rate = decoder.Rate();
    // Size is frames times 2 or 4 bytes; for example, 44100 stereo frames expect 176400 bytes. A
    // negative total or one above INT_MAX is reported as an allocation failure.
    result.expectedSize = decoder.PcmTotal() * (pcm.channels == 1 ? 2 : 4);
    if (result.expectedSize < 0 || result.expectedSize > INT_MAX) {
        result.allocationFailed = true;
        return result;
    }
    size_t expected = size_t(result.expectedSize);
    size_t filled = 0;
    try {
        // The reservation is capped at 16 steps (1 MiB), so a large claimed size costs nothing
        // until data arrives.
        pcm.bytes.reserve(std::min(expected, kDecodeStep * 16));
        while (filled < expected) {
            size_t step = std::min(expected - filled, kDecodeStep);
            if (pcm.bytes.size() < filled + step)
                pcm.bytes.resize(filled + step);
            // The vector grows one step ahead of what has been filled. A read of 0 (end) or below
            // 0 (error) stops early, and the resize after the loop trims the unused tail.
            long got = decoder.Read(pcm.bytes.data() + filled, int(step));
            if (got <= 0) {
                if (got < 0)
                    DebugConsole.Output("ov_read error: %d\n", int(got));
                break;
            }
            filled += size_t(got);
        }
    } catch (const std::bad_alloc &) {
        result.allocationFailed = true;
        pcm.bytes.clear();
        return result;
    }
    pcm.bytes.resize(filled);
    if (filled != expected)
        DebugConsole.Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int(filled),
                            int(expected));
    return result;
}

// Returns 0 before opening anything when the asset has no sample data.
uint32_t COggAudio::Decompress(AudioAsset *asset) {
    if (asset->sampleData == nullptr || asset->sampleSize == 0)
        return 0;
    DebugConsole.Output("Decoding ogg %s ...\n", NameOf(*asset));
    AudioOggDecode decoded = Audio_DecodeOgg(*asset);
    if (decoded.openError != 0) {
        DebugConsole.Output("Error %d opening ogg stream for %s\n", decoded.openError, NameOf(*asset));
        return 0;
    }
    if (decoded.allocationFailed) {
        DebugConsole.Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n",
                            int(decoded.expectedSize), NameOf(*asset));
        return 0;
    }
    int code = 0;
    uint32_t buffer = HostAudio_CreateBuffer(decoded.pcm, &code);
    // A nonzero code is only logged; whatever buffer the host returned is still handed back.
    if (code != 0)
        DebugConsole.Output("OpenAL error: %d (%s)\n", code, "DecompressOgg: alBufferData");
    return buffer;
}
