// The sound record and audio entry writers.
#include "assetfile/Sound.h"

namespace assetfile {

CChunkWriter &WriteSounds(CChunkWriter &chunk, const std::vector<std::optional<SoundFields>> &sounds) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < sounds.size(); ++i)
        labels.push_back(sounds[i] ? "sound." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i])
            continue;
        const SoundFields &sound = *sounds[i];
        // These two lines set the record's field order: name, kind, type, file name, effects,
        // volume, pan, preload, audio index. Reordering either line changes what is written.
        chunk.Label(labels[i]).Str(sound.name).I32(sound.kind).Str(sound.type).Str(sound.fileName);
        chunk.I32(sound.effects).F32(sound.volume).F32(sound.pan).I32(sound.preload).I32(sound.audioIndex);
    }
    return chunk;
}

CChunkWriter &WriteAudio(CChunkWriter &chunk,
                         const std::vector<std::optional<std::vector<uint8_t>>> &entries) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < entries.size(); ++i)
        labels.push_back(entries[i] ? "audio." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i])
            continue;
        // After the size word and the bytes, (4 - size % 4) % 4 zeros are added. A 10-byte entry
        // gets 2, and a 12-byte entry gets 0, since the outer % 4 keeps that case from becoming 4.
        chunk.Label(labels[i])
            .U32(uint32_t(entries[i]->size()))
            .Bytes(entries[i]->data(), entries[i]->size());
        // Entries start on 4-byte boundaries, as the size words are read as words.
        chunk.Zeros((4 - entries[i]->size() % 4) % 4);
    }
    return chunk;
}

// Builds the 44-byte header and then the samples, all little-endian. dataBytes is two bytes a
// sample, so the buffer is sized exactly and put and tag fill it in order through at.
std::vector<uint8_t> WavImage(const std::vector<int16_t> &samples, int channels, int rate) {
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out(44 + size_t(dataBytes));
    size_t at = 0;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++)
            out[at++] = uint8_t(value >> (8 * i));
    };
    auto tag = [&](const char *text) {
        for (int i = 0; i < 4; i++)
            out[at++] = uint8_t(text[i]);
    };
    tag("RIFF");
    // The RIFF size counts everything after this word: the 36 remaining header bytes plus the
    // data.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    // Byte rate and block align for 16-bit samples. For example, 44100 Hz stereo gives 176400
    // bytes a second and 4 bytes a frame.
    put(uint32_t(rate * channels * 2), 4);
    put(uint32_t(channels * 2), 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (int16_t sample : samples)
        put(uint16_t(sample), 2);
    return out;
}

} // namespace assetfile
