// Audio assets: the records of the sound chunk, their data, preparation, look-ups, lengths,
// the in-memory Ogg reader and sounds whose data is broken.
#include "sound/AudioFixture.h"

#include "Files/IO/IO_LoadSave.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Main.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

using Audio_LoadTest = AudioTest;
using Audio_WAVsTest = AudioTest;
using AudioAsset_PrepareTest = AudioTest;
using Audio_GetSoundLengthTest = AudioTest;
using Audio_SetSoundPitchTest = AudioTest;
using Audio_StartVoiceTest = AudioTest;

// The table pairs each kind with the flags it must give. Kinds 1 and 100 are streamed and
// compressed, 102 is compressed in memory, 103 is decoded at load, and 101, 0, -3 and 250 are
// plain. Audio index -1 means no entries are needed.
TEST_F(Audio_LoadTest, KindsPickHowAnAssetPlays) {
    struct Case {
        int32_t kind;
        uint8_t streamed, compressed, decodeAtLoad;
        int type;
    } const cases[] = {
        {-3, 0, 0, 0, 0},  {0, 0, 0, 0, 0},   {1, 1, 1, 0, 1},   {100, 1, 1, 0, 1},
        {101, 0, 0, 0, 0}, {102, 0, 1, 0, 0}, {103, 0, 0, 1, 0}, {250, 0, 0, 0, 0},
    };
    std::vector<std::optional<SoundFields>> sounds;
    for (const Case &c : cases)
        sounds.push_back(Sound("s.wav", c.kind, -1));
    ASSERT_TRUE(Load(sounds, {}));
    for (size_t i = 0; i < std::size(cases); i++) {
        const AudioAsset *asset = Audio_GetAsset(int(i));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->streamed, cases[i].streamed) << "kind " << cases[i].kind;
        EXPECT_EQ(asset->compressed, cases[i].compressed) << "kind " << cases[i].kind;
        EXPECT_EQ(asset->decodeAtLoad, cases[i].decodeAtLoad) << "kind " << cases[i].kind;
        EXPECT_EQ(Audio_GetType(int(i)), cases[i].type) << "kind " << cases[i].kind;
    }
    // Indices below zero and past the last asset both answer -1.
    EXPECT_EQ(Audio_GetType(-1), -1);
    EXPECT_EQ(Audio_GetType(int(std::size(cases))), -1);
}

TEST_F(Audio_LoadTest, KeepsEmptySlotsAndTakesNameVolumeAndEntry) {
    ASSERT_TRUE(Load({Sound("xJump.wav", 0, 1, 0.25f), std::nullopt, Sound("xJumpHigh.wav", 0, 0)},
                     {ToneWav(), ToneWav(0.2)}));
    EXPECT_TRUE(log.HasInOrder({"Audio_Load()\n", "Audio_WAVs()\n"}));
    ASSERT_EQ(Audio_AssetCount(), 3);
    // The empty slot stays as a null asset and still counts toward the total of 3.
    EXPECT_EQ(Audio_GetAsset(1), nullptr);
    const AudioAsset *jump = Audio_GetAsset(0);
    EXPECT_EQ(jump->name, "xJump.wav");
    EXPECT_FLOAT_EQ(jump->gain, 0.25f);
    EXPECT_FLOAT_EQ(jump->pitch, 1.0f);
    EXPECT_EQ(jump->audioIndex, 1);
    // The sound uses entry 1, the 0.2 s tone, so its size is compared with that image.
    EXPECT_EQ(jump->dataSize, ToneWav(0.2).size());
    EXPECT_NE(jump->buffer, 0u);
    EXPECT_FLOAT_EQ(Audio_GetAssetGain(0), 0.25f);
    // An empty slot answers gain 1.0, and index 7, past the end, answers pitch 1.0.
    EXPECT_FLOAT_EQ(Audio_GetAssetGain(1), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetAssetPitch(7), 1.0f);
    EXPECT_TRUE(Audio_Exists(0));
    EXPECT_FALSE(Audio_Exists(1));

    struct Case {
        const char *name;
        int index;
    } const finds[] = {{"xJump", 0}, {"xJum", -1}, {"xJumpHigh", 2}, {"xJump.wav", -1}, {"", -1}};
    // A lookup matches the name without its extension exactly: the prefix "xJum" and the full file
    // name both fail.
    for (const Case &c : finds)
        EXPECT_EQ(Audio_Find(c.name), c.index) << c.name;
}

TEST_F(Audio_WAVsTest, ASoundNamingNoEntryStaysSilentAndAnEntryPastTheFileFailsTheLoad) {
    ASSERT_TRUE(Load({Sound("a.wav", 0, 5), Sound("b.wav", 0, 0)}, {ToneWav()}));
    // The load still succeeds; the sound is logged and kept without data.
    EXPECT_TRUE(log.Has("Error: sound a.wav names audio entry 5 of 1\n"));
    EXPECT_EQ(Audio_GetAsset(0)->data, nullptr);
    EXPECT_NE(Audio_GetAsset(1)->buffer, 0u);
    EXPECT_FALSE(Audio_IsPlaying(Audio_PlaySimpleSound(0, 1.0, 0)));
    EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(1, 1.0, 1)));

    // An entry whose size word runs past the end of the file.
    assetfile::CAssetFile file;
    assetfile::OptionsFields options;
    options.words[OPTION_NEW_AUDIO] = 1;
    assetfile::WriteOptions(file.Chunk("OPTN"), options);
    assetfile::WriteSounds(file.Chunk("SOND"), {Sound("a.wav", 0, 0)});
    assetfile::WriteAudio(file.Chunk("AUDO"), {std::vector<uint8_t>(8, 0)}).At(8).U32(0x10000);
    std::vector<uint8_t> bytes = file.Build();
    // Here the whole load fails, and the error names the chunk.
    EXPECT_FALSE(Form_ProcessChunks(bytes.data(), bytes.size()));
    EXPECT_NE(Form_LastError().find("chunk AUDO"), std::string::npos) << Form_LastError();
}

TEST_F(AudioAsset_PrepareTest, BrokenSampleDataSilencesOnlyThatSound) {
    std::vector<uint8_t> wav = ToneWav();
    std::vector<uint8_t> ogg = ReadFixture("tone440.ogg");
    ASSERT_GT(ogg.size(), 1000u);
    std::vector<uint8_t> cutWav(wav.begin(), wav.begin() + 30);
    std::vector<uint8_t> junk(200, 0x5A);
    std::vector<uint8_t> cutOgg(ogg.begin(), ogg.begin() + 100);
    // Entry 2, the junk bytes, is shared by a kind 101 sound and a kind 103 sound. Indices 1 to 4
    // are broken, while 0 and 5 must still play.
    ASSERT_TRUE(Load({Sound("good.wav", 0, 0), Sound("cut.wav", 0, 1), Sound("junk.wav", 101, 2),
                      Sound("junk.ogg", 103, 2), Sound("cut.ogg", 103, 3), Sound("good.ogg", 103, 4)},
                     {wav, cutWav, junk, cutOgg, ogg}));
    EXPECT_TRUE(log.Has("Error loading sound cut.wav: ")) << log.Text();
    EXPECT_TRUE(log.Has("Error loading sound junk.wav: ")) << log.Text();
    EXPECT_TRUE(log.Has("Decoding ogg junk.ogg ...\n"));
    EXPECT_TRUE(log.Has(" opening ogg stream for junk.ogg\n")) << log.Text();
    EXPECT_TRUE(log.Has(" opening ogg stream for cut.ogg\n")) << log.Text();
    for (int broken : {1, 2, 3, 4}) {
        EXPECT_EQ(Audio_GetAsset(broken)->buffer, 0u) << broken;
        int32_t id = Audio_PlaySimpleSound(broken, 1.0, 1);
        EXPECT_GE(id, kAudioFirstPlayId); // the play id comes back though nothing plays
        EXPECT_FALSE(Audio_IsPlaying(id)) << broken;
    }
    EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(0, 1.0, 1)));
    EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(5, 1.0, 1)));
}

// Once every sound is prepared, the file's copy of a sound decoded into a buffer of its own is
// given back, while an Ogg kept in memory is read at each play and stays as it was.
TEST_F(AudioAsset_PrepareTest, DroppingLoadedBytesKeepsWhatPlaysRead) {
    // 12388 bytes in a repeating pattern, so a copy taken from a wrong offset would not match.
    std::vector<uint8_t> kept(3 * 4096 + 100);
    for (size_t i = 0; i < kept.size(); i++)
        kept[i] = uint8_t(i * 7 + 1);
    ASSERT_TRUE(Load({Sound("tone.wav", 0, 0), Sound("kept.ogg", 102, 1)}, {ToneWav(1.0), kept}));
    const float length = Audio_GetSoundLength(0);
    // After the drop, the kept Ogg's bytes must still be equal, and the WAV must play twice with
    // an unchanged length.
    Sound_DropLoadedBytes();
    const AudioAsset *ogg = Audio_GetAsset(1);
    ASSERT_EQ(ogg->sampleSize, kept.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), ogg->sampleData));
    for (int again = 0; again < 2; again++)
        EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(0, 1.0, 0))) << again;
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), length);
}

TEST_F(Audio_GetSoundLengthTest, MeasuresBuffersAndAnswersZeroForStreams) {
    // 88200 stereo samples at 44100 Hz make 44100 frames, which is 1.0 s.
    std::vector<int16_t> stereo(44100 * 2, 0);
    ASSERT_TRUE(Load({Sound("stereo.wav", 0, 0), Sound("tone.ogg", 103, 1), Sound("stream.ogg", 100, -1),
                      Sound("kept.ogg", 102, 1)},
                     {assetfile::WavImage(stereo, 2, 44100), ReadFixture("tone440.ogg")}));
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), 1.0f); // decoded at load: 22050 mono frames
    HostBufferInfo info = HostAudio_GetBufferInfo(Audio_GetAsset(1)->buffer);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frequency, 22050);
    // 22050 mono frames of 2 bytes each come to 44100 bytes.
    EXPECT_EQ(info.size, 44100);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(2), 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(3), 0.0f);
    // An index past the assets answers -1. A play id is accepted in place of an index, and an
    // unknown id answers -1.
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(9), -1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(Audio_PlaySimpleSound(0, 1.0, 1)), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(200999), -1.0f);
}

TEST_F(Audio_StartVoiceTest, AStreamedSoundFindsItsFileInTheBundleAtItsFirstPlay) {
    std::string bundle = ::testing::TempDir() + "audio_bundle";
    std::filesystem::create_directories(bundle);
    // The file's content is not Ogg; only the resolved path and the returned id are checked.
    std::ofstream(bundle + "/music.ogg") << "not played here";
    std::string before = LoadSave_GetBundleDirectory();
    LoadSave_SetBundleDirectory(bundle.c_str());
    ASSERT_TRUE(Load({Sound("music.ogg", 100, -1), Sound("gone.ogg", 100, -1)}, {}));
    // The path is not resolved during preparation, only at the first play.
    EXPECT_FALSE(Audio_GetAsset(0)->path);

    int32_t id = Audio_PlaySimpleSound(0, 1.0, 0);
    EXPECT_GE(id, kAudioFirstPlayId);
    ASSERT_TRUE(Audio_GetAsset(0)->path);
    EXPECT_EQ(std::filesystem::path(*Audio_GetAsset(0)->path), std::filesystem::path(bundle) / "music.ogg");
    // A file missing from the bundle answers a play id and plays nothing.
    int32_t gone = Audio_PlaySimpleSound(1, 1.0, 0);
    EXPECT_GE(gone, kAudioFirstPlayId);
    EXPECT_FALSE(Audio_IsPlaying(gone));
    EXPECT_FALSE(Audio_GetAsset(1)->path);
    EXPECT_TRUE(log.Has("COggAudio::PlaySound- could not find audio file for sound gone.ogg\n"));
    // The earlier bundle directory is restored so later tests see the usual one.
    LoadSave_SetBundleDirectory(before.c_str());
}

TEST_F(Audio_SetSoundPitchTest, AnAssetsPitchServesLaterPlaysAndAPlayIdItsSource) {
    LoadTones(1);
    int32_t early = Audio_PlaySimpleSound(0, 1.0, 1);
    Audio_SetSoundPitch(0, 2.0f);
    int32_t late = Audio_PlaySimpleSound(0, 1.0, 1);
    // A play started before the change keeps pitch 1.0, and the asset's new pitch serves only
    // later plays.
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(SourceOf(early), HostSourceFloat::Pitch), 1.0f);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(SourceOf(late), HostSourceFloat::Pitch), 2.0f);
    // A play id changes only its own source.
    Audio_SetSoundPitch(early, 0.5f);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(SourceOf(early), HostSourceFloat::Pitch), 0.5f);
}

TEST(AudioOggReader, ReadsAndSeeksWithinTheSampleData) {
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    AudioAsset asset;
    asset.sampleData = bytes;
    asset.sampleSize = sizeof bytes;
    AudioOggReader reader{&asset, 0};

    uint8_t out[16] = {};
    // Read answers bytes, size times count: 2 times 3 reads bytes 0 to 5. The next read of 16 gets
    // only the 4 bytes left, 6 to 9, and after that it answers 0.
    EXPECT_EQ(AudioOggReader::Read(out, 2, 3, &reader), 6u);
    EXPECT_EQ(out[5], 5);
    EXPECT_EQ(AudioOggReader::Read(out, 1, 16, &reader), 4u);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(AudioOggReader::Read(out, 1, 16, &reader), 0u);

    struct Case {
        int64_t offset;
        int origin;
        int result;
        long position;
    } const seeks[] = {
        {5, SEEK_SET, 0, 5},   {3, SEEK_CUR, 0, 8}, {-2, SEEK_END, 0, 8},
        {1, SEEK_END, -1, 10}, {4, SEEK_SET, 0, 4}, {20, SEEK_SET, -1, 10},
        {3, SEEK_SET, 0, 3},   {1, 7, -1, 3},       {-4, SEEK_CUR, -1, 3},
    };
    // Traced from position 10: a target past the end fails and leaves the position at 10, while an
    // unknown origin or a negative target fails and leaves the position where it was, 3.
    for (const Case &c : seeks) {
        EXPECT_EQ(AudioOggReader::Seek(&reader, c.offset, c.origin), c.result) << c.offset << " " << c.origin;
        EXPECT_EQ(AudioOggReader::Tell(&reader), c.position) << c.offset << " " << c.origin;
    }
    EXPECT_EQ(AudioOggReader::Close(&reader), 0);
}

} // namespace
