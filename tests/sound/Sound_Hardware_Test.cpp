// The legacy sound layer: the sound list read from the asset file and added from files, the
// hardware table with its four sources per sample, fades, the master volume and music by name.
#include "sound/AudioFixture.h"

#include "Files/IO/IO_LoadSave.h"
#include "Files/Sound/Sound_Main.h"

#include <algorithm>
#include <filesystem>

namespace {

// What the MP3 player was asked.
struct MP3Calls {
    std::vector<std::string> played;
    int stops = 0;
    bool playing = false;
    std::vector<double> volumes;
    int shutdowns = 0;
};
MP3Calls g_mp3;

class Sound_HardwareTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form_Release();
        Audio_Hooks = AudioHooks();
        g_mp3 = MP3Calls();
        Sound_MP3.play = [](const char *name, bool) {
            g_mp3.played.push_back(name);
            g_mp3.playing = true;
        };
        Sound_MP3.stop = [] {
            g_mp3.stops++;
            g_mp3.playing = false;
        };
        Sound_MP3.isPlaying = [] { return g_mp3.playing; };
        Sound_MP3.setVolume = [](double volume) { g_mp3.volumes.push_back(volume); };
        Sound_MP3.shutdown = [] { g_mp3.shutdowns++; };
        Sound_RegisterChunks();
        OptionsRecord[OPTION_NEW_AUDIO] = 0;
        Audio_SetNoAudioSwitch(false);
        Sound_HardwareInit();
        ASSERT_TRUE(Sound_Hardware()->initialised) << log.Text();
    }

    void TearDown() override {
        Sound_Free();
        Sound_HardwareQuit();
        Sound_MP3 = SoundMP3Player();
        Audio_Hooks = AudioHooks();
        Audio_SetNoAudioSwitch(false);
        Form_RegisterChunkReader(Form_Tag("SOND"), FormPass::Second, nullptr);
        Form_RegisterChunkReader(Form_Tag("AUDO"), FormPass::Second, nullptr);
        Form_RegisterChunkReset(Form_Tag("SOND"), nullptr);
        Form_Release();
    }

    // A file that leaves the audio system off, walked and prepared as start-up does.
    void Load(const std::vector<std::optional<SoundFields>> &sounds, const AudioEntries &entries) {
        assetfile::CAssetFile file;
        assetfile::WriteOptions(file.Chunk("OPTN"), assetfile::OptionsFields());
        assetfile::WriteSounds(file.Chunk("SOND"), sounds);
        assetfile::WriteAudio(file.Chunk("AUDO"), entries);
        m_file = file.Build();
        ASSERT_TRUE(Form_ProcessChunks(m_file.data(), m_file.size())) << Form_LastError();
        Sound_PrepareAll();
    }

    static SoundHardwareSample *SampleOf(int sound) {
        SoundHardwareEntry *entry = Sound_HardwareEntry(Sound_Get(sound)->GetSoundId());
        return entry ? entry->sample.get() : nullptr;
    }
    static void Play(int sound, bool loop = false) {
        CSound *s = Sound_Get(sound);
        Sound_HardwarePlay(s->fileName->c_str(), s->GetSoundId(), loop);
    }
    static bool IsPlaying(int sound) {
        CSound *s = Sound_Get(sound);
        return Sound_HardwareIsPlaying(s->fileName->c_str(), s->GetSoundId());
    }

    CLogCapture log;

private:
    std::vector<uint8_t> m_file;
};

SoundFields LegacySound(const char *name, int kind, const char *type, int audioIndex, float volume = 1.0f,
                        int preload = 1) {
    SoundFields sound = Sound(name, kind, audioIndex, volume);
    sound.type = type;
    sound.preload = preload;
    sound.effects = 3;
    return sound;
}

TEST_F(Sound_HardwareTest, SoundInitReadsTheRecordsAndPrepareAllLoadsThePreloadedOnes) {
    Load({LegacySound("jump.wav", 0, ".wav", 0, 0.5f), std::nullopt, LegacySound("theme.mp3", 1, ".mp3", -1),
          LegacySound("late.wav", 0, ".wav", 1, 1.0f, 0), LegacySound("song.mid", 3, ".mid", -1),
          LegacySound("nowhere.wav", 0, ".wav", 7)},
         {ToneWav(), ToneWav()});
    EXPECT_TRUE(log.HasInOrder({"Sound_Init()\n", "Wave_Init()\n"})) << log.Text();
    EXPECT_TRUE(log.Has("Error: sound nowhere.wav names audio entry 7 of 2\n"));
    ASSERT_EQ(Sound_Count(), 6);
    EXPECT_FALSE(Sound_Exists(1));
    EXPECT_EQ(Sound_GetName(1), "<undefined>");
    EXPECT_EQ(Sound_GetName(99), "<undefined>");
    EXPECT_EQ(Sound_GetName(2), "theme.mp3");
    EXPECT_EQ(Sound_Find("late.wav"), 3);
    EXPECT_EQ(Sound_Find("LATE.wav"), -1);

    CSound *jump = Sound_Get(0);
    EXPECT_EQ(jump->kind, 0);
    EXPECT_EQ(*jump->extension, ".wav");
    EXPECT_EQ(jump->effects, 3);
    EXPECT_DOUBLE_EQ(jump->volume, 0.5);
    ASSERT_GE(jump->hardwareIndex, 0);
    SoundHardwareSample *sample = SampleOf(0);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->sources.Count(), 4);
    EXPECT_EQ(HostAudio_GetBufferInfo(sample->buffer).size, int(ToneWav().size() - 44));
    // The volume reaches the sample at the next frame.
    EXPECT_EQ(sample->fadeFrames, 1);
    Sound_Update();
    EXPECT_FLOAT_EQ(sample->volume, 0.5f);

    // Music entries have no sample; a kind 3 is kept as 1.
    struct Case {
        int sound;
        int kind;
    };
    for (Case c : {Case{2, 1}, Case{4, 1}}) {
        SoundHardwareEntry *entry = Sound_HardwareEntry(Sound_Get(c.sound)->hardwareIndex);
        ASSERT_TRUE(entry) << c.sound;
        EXPECT_EQ(entry->kind, c.kind);
        EXPECT_FALSE(entry->sample);
    }
    // Not preloaded: prepared at its first use, and discarding forgets the index only.
    CSound *late = Sound_Get(3);
    EXPECT_EQ(late->hardwareIndex, -1);
    int first = late->GetSoundId();
    EXPECT_GE(first, 0);
    EXPECT_EQ(late->FreeSoundId(), first);
    EXPECT_NE(late->GetSoundId(), first);
    EXPECT_TRUE(Sound_HardwareEntry(first));
    // Without sample data there is nothing to prepare.
    EXPECT_EQ(Sound_Get(5)->hardwareIndex, -1);
}

// With a device, a discarded sound is decoded again from the file's bytes at its next use, so
// they are kept when the start-up gives back what it is done with.
TEST_F(Sound_HardwareTest, ASoundPreparedAgainAfterStartUpDecodesTheSameBytes) {
    const std::vector<uint8_t> tone = ToneWav(1.0);
    Load({LegacySound("jump.wav", 0, ".wav", 0)}, {tone});
    Sound_DropLoadedBytes();
    CSound *jump = Sound_Get(0);
    jump->FreeSoundId();
    ASSERT_TRUE(SampleOf(0));
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), jump->audioData));
    EXPECT_EQ(HostAudio_GetBufferInfo(SampleOf(0)->buffer).size, int(tone.size() - 44));
}

TEST_F(Sound_HardwareTest, PlaysUseTheFourSourcesInTurnAndTheFifthRestartsTheFirst) {
    Load({LegacySound("hit.wav", 0, ".wav", 0)}, {ToneWav(1.0)});
    SoundHardwareSample *sample = SampleOf(0);
    ASSERT_TRUE(sample);
    for (int i = 0; i < 4; i++) {
        Play(0);
        for (int s = 0; s < 4; s++)
            EXPECT_EQ(HostAudio_GetSourceState(sample->sources[s]) == HostSourceState::Playing, s <= i)
                << "play " << i << " source " << s;
    }
    EXPECT_EQ(sample->next, 0);
    HostAudio_Pause(sample->sources[0]);
    Play(0); // the fifth: the first source again, from its start
    EXPECT_EQ(HostAudio_GetSourceState(sample->sources[0]), HostSourceState::Playing);
    EXPECT_EQ(sample->next, 1);
    EXPECT_TRUE(IsPlaying(0));
    Sound_HardwareStop(Sound_Get(0)->fileName->c_str(), Sound_Get(0)->hardwareIndex);
    EXPECT_FALSE(IsPlaying(0));
    for (int s = 0; s < 4; s++)
        EXPECT_EQ(HostAudio_GetSourceState(sample->sources[s]), HostSourceState::Stopped);
}

// Fade lengths in frames: 1000 / room speed milliseconds per frame (at least 1), the time over
// that (at least one frame). Each frame moves the volume one equal step, and every playing
// source takes volume times master volume.
TEST_F(Sound_HardwareTest, SetVolumeFadesInEqualStepsAtTheRoomSpeed) {
    Load({LegacySound("hum.wav", 0, ".wav", 0)}, {ToneWav(1.0)});
    SoundHardwareSample *sample = SampleOf(0);
    ASSERT_TRUE(sample);
    Sound_Update();
    struct Case {
        int roomSpeed;
        int timeMs;
        int frames;
    };
    static int s_speed = 30;
    Audio_Hooks.roomSpeed = [] { return s_speed; };
    for (Case c : {Case{30, 0, 1}, Case{30, 1000, 30}, Case{60, 100, 6}, Case{2000, 5, 5}, Case{0, 10, 1}}) {
        s_speed = c.roomSpeed;
        Sound_HardwareSetVolume(Sound_Get(0)->hardwareIndex, 0.0, c.timeMs);
        EXPECT_EQ(sample->fadeFrames, c.frames) << c.roomSpeed << " " << c.timeMs;
        sample->volume = 1.0f;
        sample->fadeFrames = 0;
    }

    s_speed = 30;
    Sound_Hardware()->SetMasterVolume(0.5f);
    Play(0, true);
    uint32_t source = sample->sources[0];
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::Gain), 0.5f);
    Sound_HardwareSetVolume(Sound_Get(0)->hardwareIndex, 0.2, 100); // three frames
    for (float expected : {0.8f / 3 * 2 + 0.2f, 0.8f / 3 + 0.2f, 0.2f}) {
        Sound_Update();
        EXPECT_NEAR(sample->volume, expected, 1e-6);
        EXPECT_NEAR(HostAudio_GetSourceFloat(source, HostSourceFloat::Gain), expected * 0.5f, 1e-6);
    }
    Sound_Update();
    EXPECT_NEAR(sample->volume, 0.2f, 1e-6);
}

TEST_F(Sound_HardwareTest, MusicPlaysByFileNameAndAMidiPlaysItsMp3Twin) {
    Load({LegacySound("theme.mp3", 1, ".mp3", -1), LegacySound("song.mid", 3, ".mid", -1),
          LegacySound("old.midi", 3, ".midi", -1)},
         {});
    Play(1, true);
    EXPECT_EQ(g_mp3.played, std::vector<std::string>{"song.mp3"});
    EXPECT_TRUE(IsPlaying(1)); // asked of the MP3 player
    g_mp3.playing = false;
    EXPECT_FALSE(IsPlaying(1));
    g_mp3.playing = true;

    // A new piece stops the one playing first.
    Play(0);
    EXPECT_EQ(g_mp3.stops, 1);
    EXPECT_EQ(Sound_Hardware()->musicName, "theme.mp3");
    Play(2);
    EXPECT_EQ(g_mp3.played.back(), "old.mp3");
    Sound_HardwareStop("old.midi", Sound_Get(2)->hardwareIndex);
    EXPECT_EQ(g_mp3.stops, 3);
    EXPECT_TRUE(Sound_Hardware()->musicName.empty());

    // The music volume fades without a clamp and reaches the player each frame.
    Sound_HardwareSetVolume(Sound_Get(0)->hardwareIndex, 0.5, 66);
    Sound_Update();
    Sound_Update();
    Sound_Update();
    EXPECT_EQ(g_mp3.volumes, (std::vector<double>{0.75, 0.5}));
}

TEST_F(Sound_HardwareTest, SoundAddReadsAFileAndAMissingFileStillGrowsTheList) {
    std::string bundle = ::testing::TempDir() + "legacy_bundle";
    std::filesystem::create_directories(bundle);
    std::vector<uint8_t> wav = ToneWav();
    std::ofstream(bundle + "/boom.wav", std::ios::binary)
        .write(reinterpret_cast<const char *>(wav.data()), long(wav.size()));
    std::string before = LoadSave_GetBundleDirectory();
    LoadSave_SetBundleDirectory(bundle.c_str());
    Load({LegacySound("a.wav", 0, ".wav", 0)}, {ToneWav()});

    EXPECT_EQ(Sound_Add("missing.wav", 0, true), -1);
    EXPECT_EQ(Sound_Count(), 2);
    int added = Sound_Add("boom.wav", 0, true);
    ASSERT_EQ(added, 2);
    EXPECT_EQ(Sound_GetName(added), "boom.wav");
    EXPECT_EQ(*Sound_Get(added)->extension, ".wav");
    EXPECT_TRUE(SampleOf(added)); // preloaded: prepared at once
    Play(added);
    EXPECT_TRUE(IsPlaying(added));

    EXPECT_FALSE(Sound_Replace(0, "missing.wav", 0, true));
    EXPECT_TRUE(Sound_Replace(0, "boom.wav", 0, false));
    EXPECT_EQ(Sound_GetName(0), "a.wav"); // the name stays
    EXPECT_EQ(Sound_Get(0)->hardwareIndex, -1);
    EXPECT_TRUE(Sound_Delete(0));
    EXPECT_FALSE(Sound_Exists(0));
    EXPECT_FALSE(Sound_Delete(0));
    EXPECT_EQ(Sound_Find("a.wav"), -1);
    LoadSave_SetBundleDirectory(before.c_str());
}

TEST_F(Sound_HardwareTest, ALoadThatFreealutRefusesLeavesTheEntryWithoutASample) {
    std::vector<uint8_t> junk(100, 'j');
    Load({LegacySound("junk.wav", 0, ".wav", 0)}, {junk});
    SoundHardwareEntry *entry = Sound_HardwareEntry(Sound_Get(0)->hardwareIndex);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->sample);
    EXPECT_TRUE(log.Has("ALUT error on load ")) << log.Text();
    Play(0); // nothing to play, nothing goes wrong
    EXPECT_FALSE(IsPlaying(0));
}

// The back-end starts the audio system when the file asks for it, and ends it.
TEST_F(Sound_HardwareTest, InitStartsTheAudioSystemAndQuitEndsIt) {
    Sound_HardwareQuit();
    EXPECT_EQ(g_mp3.shutdowns, 1);
    OptionsRecord[OPTION_NEW_AUDIO] = 1;
    Sound_HardwareInit();
    EXPECT_EQ(Audio_SystemEnabled(), 1);
    Sound_HardwareQuit();
    EXPECT_EQ(Audio_SystemEnabled(), 0);
    OptionsRecord[OPTION_NEW_AUDIO] = 0;

    // "-noaudio": nothing starts and nothing loads.
    Audio_SetNoAudioSwitch(true);
    Sound_HardwareInit();
    EXPECT_FALSE(Sound_Hardware()->initialised);
    std::vector<uint8_t> wav = ToneWav();
    EXPECT_FALSE(Sound_Hardware()->Load(wav.data(), wav.size()));
    Sound_HardwareQuit();
    Audio_SetNoAudioSwitch(false);
    Sound_HardwareInit();
}

} // namespace
