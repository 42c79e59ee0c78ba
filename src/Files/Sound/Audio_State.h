// The audio system's state, shared by the parts of the audio area (Audio_Main.h lists them).
#pragma once

#include "Files/Platform/Array.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Host/Host_Audio.h"

#include <cstdint>
#include <cstdio>
#include <memory>

struct AudioSystem {
    bool enabled = false;
    bool noAudioSwitch = false;
    int channelCount = kAudioDefaultChannels; // N: N - 1 ordinary voices, the music on source N - 1
    CHostSourceTable sources;
    CArray<AudioVoice> voices;         // voice i plays on source i; no slot is null
    std::unique_ptr<AudioVoice> music; // on source N - 1, play id 200000
    int32_t pendingMusic = -1;
    bool pendingLoop = false;
    bool pendingFlag = false;
    SoundHardware *legacy = nullptr;
    std::unique_ptr<CHostAudioDevice> device; // when Audio_Init had to open one
    std::unique_ptr<AudioListener> listener;
    CArray<AudioEmitter> emitters;
    CArray<AudioAsset> assets;
    COggAudio ogg;
    uint64_t frame = 0;            // frames begun, counted by the per-frame tick
    std::FILE *startLog = nullptr; // the sound-start log a test asked for, else null
};
extern AudioSystem g_Audio;

// An asset index, as opposed to a play id.
inline bool Audio_IsAssetId(int32_t id) {
    return id < kAudioMusicPlayId;
}
