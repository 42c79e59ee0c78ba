// Proof that sound is mixed: OpenAL Soft's wave back-end writes what the device plays to a file,
// which the test reads back.
#include "sound/AudioFixture.h"

#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_Main.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kRate = 44100;

struct WavFile {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<int16_t> samples; // the first channel
};

uint32_t Le32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The wave writer fills in the data size when the device closes; trust the file's end over it.
bool ReadWav(const std::string &path, WavFile &wav) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF")
        return false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string tag(b.begin() + long(at), b.begin() + long(at) + 4);
        size_t size = Le32(b, at + 4);
        size_t body = at + 8;
        if (tag == "fmt " && body + 16 <= b.size()) {
            wav.channels = b[body + 2] | b[body + 3] << 8;
            wav.rate = int(Le32(b, body + 4));
            wav.bits = b[body + 14] | b[body + 15] << 8;
        } else if (tag == "data") {
            size_t end = std::min(b.size(), size == 0 ? b.size() : body + size);
            size_t frame = size_t(wav.channels) * 2;
            if (wav.bits != 16 || frame == 0)
                return false;
            for (size_t i = body; i + frame <= end; i += frame)
                wav.samples.push_back(int16_t(b[i] | b[i + 1] << 8));
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// OpenAL Soft, when it next starts, on its wave back-end: a mono 16-bit device writing to `wavPath`.
void UseWaveBackEnd(const std::string &wavPath, const std::string &confPath) {
    {
        std::ofstream conf(confPath);
        conf << "[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nfrequency=" << kRate
             << "\ndither=false\noutput-limiter=false\n[wave]\nfile=" << wavPath << "\n";
    }
    setenv("ALSOFT_CONF", confPath.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    Console_SetQuiet(true);
}

// In a child process, so that OpenAL starts with the wave back-end: a mono 16-bit device that
// writes to `wavPath`, and one looping sound, a 440 Hz tone at full scale 12000.
// With `stream`, the sound is the 1 s Ogg tone kept compressed and streamed by a channel thread.
std::vector<uint8_t> StartWaveDevice(const std::string &wavPath, const std::string &confPath,
                                     bool stream = false) {
    UseWaveBackEnd(wavPath, confPath);
    Sound_RegisterChunks();
    OptionsRecord[OPTION_NEW_AUDIO] = 1;
    Audio_Init(nullptr);
    if (!Audio_SystemEnabled())
        std::exit(2);

    assetfile::CAssetFile file;
    assetfile::OptionsFields options;
    options.words[OPTION_NEW_AUDIO] = 1;
    assetfile::WriteOptions(file.Chunk("OPTN"), options);
    if (stream) {
        assetfile::WriteSounds(file.Chunk("SOND"), {Sound("tone.ogg", 102, 0)});
        assetfile::WriteAudio(file.Chunk("AUDO"), {ReadFixture("tone440.ogg")});
    } else {
        assetfile::WriteSounds(file.Chunk("SOND"), {Sound("tone.wav", 0, 0)});
        assetfile::WriteAudio(file.Chunk("AUDO"),
                              {assetfile::WavImage(ToneSamples(440.0, 0.5, kRate), 1, kRate)});
    }
    std::vector<uint8_t> bytes = file.Build();
    if (!Form_ProcessChunks(bytes.data(), bytes.size()))
        std::exit(3);
    Audio_PrepareSounds();
    return bytes; // the sound's data lies in it
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Plays the tone for 400 ms, stops it and lets the device run on for 400 ms of silence.
void RecordToneThenStop(const std::string &wavPath, const std::string &confPath) {
    std::vector<uint8_t> file = StartWaveDevice(wavPath, confPath);
    Sleep(100);
    int32_t id = Audio_PlaySimpleSound(0, 1.0, 1);
    if (!Audio_IsPlaying(id))
        std::exit(4);
    if (id != kAudioFirstPlayId) // the process's first play
        std::exit(5);
    Sleep(400);
    Audio_StopSound(id);
    Sleep(400);
    Audio_Quit();
    std::exit(0);
}

// A looping stream for 1.6 s: past the end of its data once, through many refills.
void RecordStreamLoop(const std::string &wavPath, const std::string &confPath) {
    std::vector<uint8_t> file = StartWaveDevice(wavPath, confPath, true);
    Sleep(100);
    int32_t id = Audio_PlaySimpleSound(0, 1.0, 1);
    if (!Audio_IsPlaying(id))
        std::exit(4);
    Sleep(1600);
    Audio_StopSound(id);
    Sleep(400);
    Audio_Quit();
    std::exit(0);
}

// The legacy layer plays the half-second MP3 tone as its music, through the command strings.
void RecordMP3Music(const std::string &wavPath, const std::string &confPath) {
    UseWaveBackEnd(wavPath, confPath);
    OptionsRecord[OPTION_NEW_AUDIO] = 0;
    Sound_HardwareInit();
    if (!Sound_Hardware()->initialised)
        std::exit(2);
    MP3_InstallHooks();
    Sleep(100);
    std::string path = std::string(TEST_SOURCE_DIR) + "/tone440.mp3";
    Sound_HardwarePlay(path.c_str(), -1, false);
    if (!Sound_HardwareIsPlaying(path.c_str(), -1) || MP3_AliasNumber() != 1)
        std::exit(4);
    Sleep(900);
    if (Sound_HardwareIsPlaying(path.c_str(), -1))
        std::exit(5);
    Sound_HardwareQuit();
    std::exit(0);
}

// Falloff: a model, the source's reference distance, maximum distance and factor, its distance
// from the listener, and the gain the model's formula gives.
struct FalloffCase {
    int model;
    float reference, max, factor, distance;
    double gain;
};
const FalloffCase kFalloffCases[] = {
    {0, 100, 100000, 1, 1000, 1.0},          // none
    {1, 100, 100000, 1, 200, 100.0 / 200.0}, // inverse: ref / (ref + factor (d - ref))
    {1, 100, 100000, 3, 200, 100.0 / 400.0},
    {2, 100, 150, 1, 400, 100.0 / 150.0}, // inverse clamped: d within [ref, max] first
    {3, 100, 300, 1, 200, 0.5},           // linear: 1 - factor (d - ref) / (max - ref)
    {4, 100, 300, 0.5f, 900, 0.5},        // linear clamped: d at most max
    {5, 100, 100000, 2, 200, 0.25},       // exponent: (d / ref) ^ -factor
    {6, 100, 150, 1, 300, 100.0 / 150.0}, // exponent clamped
};

// The reference tone, then each case, 200 ms on and 150 ms off.
void RecordFalloff(const std::string &wavPath, const std::string &confPath) {
    std::vector<uint8_t> file = StartWaveDevice(wavPath, confPath);
    Sleep(100);
    int32_t id = Audio_PlaySimpleSound(0, 1.0, 1);
    Sleep(200);
    Audio_StopSound(id);
    for (const FalloffCase &c : kFalloffCases) {
        Sleep(150);
        Audio_SetFalloffModel(c.model);
        id = Audio_PlaySoundAt(0, 0, 0, c.distance, c.reference, c.max, c.factor, 1, 1.0);
        if (!Audio_IsPlaying(id))
            std::exit(4);
        Sleep(200);
        Audio_StopSound(id);
    }
    Sleep(150);
    Audio_Quit();
    std::exit(0);
}

// Runs a recording in a fresh process (not a fork of this one) and reads back what the device
// mixed, into audio_mix_<name>.wav.
void Record(const char *name, void (*record)(const std::string &, const std::string &), WavFile &wav) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string wavPath = ::testing::TempDir() + "audio_mix_" + name + ".wav";
    std::string confPath = ::testing::TempDir() + "audio_mix_" + name + ".conf";
    std::remove(wavPath.c_str());
    EXPECT_EXIT(record(wavPath, confPath), ::testing::ExitedWithCode(0), "");
    ASSERT_TRUE(ReadWav(wavPath, wav)) << wavPath;
}

// The frequency of a tone over [from, to), from its sign changes.
double Frequency(const std::vector<int16_t> &s, size_t from, size_t to) {
    int crossings = 0;
    for (size_t i = from + 1; i < to; i++)
        if ((s[i - 1] < 0) != (s[i] < 0))
            crossings++;
    return crossings / 2.0 / (double(to - from) / kRate);
}

TEST(Audio_PlaySimpleSound, MixesAToneAtItsFrequencyAndStoppingItLeavesSilence) {
    WavFile wav;
    ASSERT_NO_FATAL_FAILURE(Record("tone", RecordToneThenStop, wav));
    ASSERT_EQ(wav.rate, kRate);
    ASSERT_EQ(wav.channels, 1);
    const std::vector<int16_t> &s = wav.samples;
    size_t first = s.size(), last = 0;
    int peak = 0;
    for (size_t i = 0; i < s.size(); i++)
        if (std::abs(s[i]) > 500) {
            first = std::min(first, i);
            last = i;
            peak = std::max(peak, std::abs(int(s[i])));
        }
    ASSERT_LT(first, last) << "nothing was heard in " << s.size() << " samples";
    EXPECT_GT(peak, 4000);
    double heard = double(last - first) / kRate;
    EXPECT_GT(heard, 0.3);
    EXPECT_LT(heard, 0.6);

    // Sign changes over the steady middle of the tone give its frequency.
    size_t from = first + kRate / 20, to = last - kRate / 20;
    EXPECT_NEAR(Frequency(s, from, to), 440.0, 5.0);

    // After the stop the device goes on mixing, and mixes nothing.
    size_t quiet = last + kRate / 50;
    ASSERT_LT(quiet + kRate / 5, s.size()) << "the device did not run on after the stop";
    int after = 0;
    for (size_t i = quiet; i < s.size(); i++)
        after = std::max(after, std::abs(int(s[i])));
    EXPECT_LE(after, 1);
}

// Runs of sound separated by at least 20 ms of silence: [first, last] sample indices.
std::vector<std::pair<size_t, size_t>> Segments(const std::vector<int16_t> &s);

TEST(MP3_Play, MixesTheDecodedFileOnceAtItsFrequency) {
    WavFile wav;
    ASSERT_NO_FATAL_FAILURE(Record("mp3", RecordMP3Music, wav));
    const std::vector<int16_t> &s = wav.samples;
    std::vector<std::pair<size_t, size_t>> runs = Segments(s);
    ASSERT_EQ(runs.size(), 1u);
    double heard = double(runs[0].second - runs[0].first) / kRate;
    EXPECT_NEAR(heard, 0.5, 0.03);
    size_t from = runs[0].first + kRate / 20, to = runs[0].second - kRate / 20;
    int peak = 0;
    for (size_t i = from + 1; i < to; i++)
        peak = std::max(peak, std::abs(int(s[i])));
    EXPECT_NEAR(Frequency(s, from, to), 440.0, 5.0);
    EXPECT_NEAR(peak, 12000, 1500);
}

TEST(COggAudio_Play, StreamsALoopWithoutAGapAtItsFrequency) {
    WavFile wav;
    ASSERT_NO_FATAL_FAILURE(Record("stream", RecordStreamLoop, wav));
    const std::vector<int16_t> &s = wav.samples;
    std::vector<std::pair<size_t, size_t>> runs = Segments(s);
    ASSERT_EQ(runs.size(), 1u) << "the stream broke off or went on after its stop";
    double heard = double(runs[0].second - runs[0].first) / kRate;
    EXPECT_GT(heard, 1.4);
    EXPECT_LT(heard, 1.9);
    size_t from = runs[0].first + kRate / 20, to = runs[0].second - kRate / 20;
    EXPECT_NEAR(Frequency(s, from, to), 440.0, 5.0);
}

std::vector<std::pair<size_t, size_t>> Segments(const std::vector<int16_t> &s) {
    std::vector<std::pair<size_t, size_t>> runs;
    const size_t gap = kRate / 50;
    for (size_t i = 0; i < s.size(); i++) {
        if (std::abs(s[i]) <= 200)
            continue;
        if (runs.empty() || i - runs.back().second > gap)
            runs.push_back({i, i});
        runs.back().second = i;
    }
    return runs;
}

int PeakOf(const std::vector<int16_t> &s, std::pair<size_t, size_t> run) {
    // The middle half: gains glide in and out at the edges.
    size_t quarter = (run.second - run.first) / 4;
    int peak = 0;
    for (size_t i = run.first + quarter; i < run.second - quarter; i++)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

TEST(Audio_SetFalloffModel, EachModelAttenuatesByItsFormula) {
    WavFile wav;
    ASSERT_NO_FATAL_FAILURE(Record("falloff", RecordFalloff, wav));
    std::vector<std::pair<size_t, size_t>> runs = Segments(wav.samples);
    ASSERT_EQ(runs.size(), std::size(kFalloffCases) + 1);
    double reference = PeakOf(wav.samples, runs[0]);
    ASSERT_GT(reference, 4000);
    for (size_t i = 0; i < std::size(kFalloffCases); i++) {
        const FalloffCase &c = kFalloffCases[i];
        EXPECT_NEAR(PeakOf(wav.samples, runs[i + 1]) / reference, c.gain, 0.02)
            << "model " << c.model << " at distance " << c.distance;
    }
}

} // namespace
