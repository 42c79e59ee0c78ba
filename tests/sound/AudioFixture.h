// Shared by the audio tests: an audio system started on the headless device, sounds loaded
// from an asset file built in the test, and tones to play.
#pragma once

#include "Files/Option/Options_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Host/Host_Audio.h"
#include "runner/LoaderFixture.h"

#include "assetfile/Header.h"
#include "assetfile/Sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using assetfile::SoundFields;
using AudioEntries = std::vector<std::optional<std::vector<uint8_t>>>;

// Mono 16-bit sine samples.
inline std::vector<int16_t> ToneSamples(double frequency, double seconds, int rate,
                                        double amplitude = 12000.0) {
    // The sample count truncates: 0.1 s at 22050 gives 2205 samples.
    std::vector<int16_t> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate)));
    return samples;
}

inline std::vector<uint8_t> ToneWav(double seconds = 0.1, int rate = 22050) {
    // A 440 Hz mono tone; the defaults give 0.1 s at 22050 Hz.
    return assetfile::WavImage(ToneSamples(440.0, seconds, rate), 1, rate);
}

inline std::vector<uint8_t> ReadFixture(const char *name) {
    // A missing fixture yields an empty vector rather than an error, which is why callers check
    // the size.
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline SoundFields Sound(const char *fileName, int32_t kind, int32_t audioIndex, float volume = 1.0f) {
    SoundFields sound;
    // The asset name and the file name are given the same text.
    sound.name = fileName;
    sound.kind = kind;
    sound.fileName = fileName;
    sound.volume = volume;
    sound.audioIndex = audioIndex;
    return sound;
}

// Every test starts the audio system afresh on the device that ALSOFT_DRIVERS names.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form is released and the hooks reset before the chunk readers are registered, so
        // nothing from an earlier test is left over.
        Form_Release();
        Audio_Hooks = AudioHooks();
        Sound_RegisterChunks();
        // The new-audio option is set before Audio_Init runs.
        OptionsRecord[OPTION_NEW_AUDIO] = 1;
        Audio_SetNoAudioSwitch(false);
        Audio_Init(nullptr);
        // On failure, the captured log is printed with the message.
        ASSERT_EQ(Audio_SystemEnabled(), 1) << log.Text();
        // Play ids start at the same value in every test, so expectations can compare against
        // kAudioFirstPlayId.
        Audio_TestSetNextPlayId(kAudioFirstPlayId);
    }

    void TearDown() override {
        Audio_Quit();
        Audio_Hooks = AudioHooks();
        // Clears the SOND and AUDO readers and the SOND reset, so the next test starts with none.
        Form_RegisterChunkReader(Form_Tag("SOND"), FormPass::Second, nullptr);
        Form_RegisterChunkReader(Form_Tag("AUDO"), FormPass::Second, nullptr);
        Form_RegisterChunkReset(Form_Tag("SOND"), nullptr);
        Form_Release();
        OptionsRecord[OPTION_NEW_AUDIO] = 0;
    }

    // Walks a file of these sounds and entries, then prepares them as start-up does.
    bool Load(const std::vector<std::optional<SoundFields>> &sounds, const AudioEntries &entries) {
        assetfile::CAssetFile file;
        assetfile::OptionsFields options;
        options.words[OPTION_NEW_AUDIO] = 1;
        assetfile::WriteOptions(file.Chunk("OPTN"), options);
        assetfile::WriteSounds(file.Chunk("SOND"), sounds);
        assetfile::WriteAudio(file.Chunk("AUDO"), entries);
        // The built bytes are kept in the fixture before processing, so they outlive Load.
        m_file = file.Build();
        if (!Form_ProcessChunks(m_file.data(), m_file.size()))
            return false;
        // Sounds are prepared only when every chunk was processed.
        Audio_PrepareSounds();
        return true;
    }

    // One WAV tone per sound, each on its own entry.
    void LoadTones(int count, float volume = 1.0f, double seconds = 0.1) {
        std::vector<std::optional<SoundFields>> sounds;
        AudioEntries entries;
        for (int i = 0; i < count; i++) {
            // The names run snd0.wav, snd1.wav and so on, with sound i using entry i.
            names.push_back("snd" + std::to_string(i) + ".wav");
            sounds.push_back(Sound(names.back().c_str(), 0, i, volume));
            entries.push_back(ToneWav(seconds));
        }
        ASSERT_TRUE(Load(sounds, entries)) << Form_LastError();
    }

    static uint32_t SourceOf(int32_t playId) {
        AudioVoice *voice = Audio_FindVoice(playId);
        // Answers 0 when no voice has that play id.
        return voice ? Audio_SourceName(voice->sourceIndex) : 0;
    }
    static float SourceGain(int32_t playId) {
        return HostAudio_GetSourceFloat(SourceOf(playId), HostSourceFloat::Gain);
    }

    CLogCapture log;
    std::vector<std::string> names;

private:
    std::vector<uint8_t> m_file; // the assets point into it
};
