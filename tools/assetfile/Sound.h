// Writers for the sound records (SOND) and the audio entries (AUDO) they point at.
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

// A 36-byte sound record. The kind picks how it plays: 0 or 101 WAV in memory, 1 to 100 streamed
// from its own file, 102 Ogg kept compressed, 103 Ogg decoded at load.
struct SoundFields {
    std::optional<std::string> name;
    int32_t kind = 0;
    std::optional<std::string> type = ".wav";
    std::optional<std::string> fileName; // the name the audio system finds it by, "xJump.wav"
    int32_t effects = 0;
    float volume = 1.0f;
    float pan = 0.0f; // the further setting that no layer applies
    int32_t preload = 1;
    int32_t audioIndex = -1; // the AUDO entry, -1 for none
};

// The list of records; an empty slot (std::nullopt) is written as the offset 0.
CChunkWriter &WriteSounds(CChunkWriter &chunk, const std::vector<std::optional<SoundFields>> &sounds);

// The list of entries {u32 size, bytes}; an empty slot is written as the offset 0.
CChunkWriter &WriteAudio(CChunkWriter &chunk,
                         const std::vector<std::optional<std::vector<uint8_t>>> &entries);

// A PCM WAV image: 16-bit samples, interleaved when there are two channels.
std::vector<uint8_t> WavImage(const std::vector<int16_t> &samples, int channels, int rate);

} // namespace assetfile
