// The Ogg stream channels: their threads decode while the sounds play, end, loop, stop, report
// errors through the main thread and end at shutdown.
#include "sound/AudioFixture.h"

#include "Files/IO/IO_LoadSave.h"
#include "Files/Sound/Audio_State.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Sounds of every test here: Ogg kept in memory, and one WAV.
enum Asset { kShort, kEmpty, kTone, kWav };

// Polls for a condition that the stream threads bring about; the wait is generous so that a
// loaded machine does not fail a test, and a fault shows as a wait that runs out.
template <typename Condition> bool WaitUntil(Condition done) {
    for (int i = 0; i < 2500; i++) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class Audio_StreamTest : public AudioTest {
protected:
    void LoadStreams() {
        ASSERT_TRUE(Load({Sound("short.ogg", 102, 0), Sound("empty.ogg", 102, 1), Sound("tone.ogg", 102, 2),
                          Sound("tone.wav", 0, 3)},
                         {ReadFixture("tone440_short.ogg"), ReadFixture("empty.ogg"),
                          ReadFixture("tone440.ogg"), ToneWav(1.0)}))
            << Form_LastError();
    }

    static int SourceIndexOf(int32_t playId) {
        AudioVoice *voice = Audio_FindVoice(playId);
        return voice ? voice->sourceIndex : -1;
    }
    static bool Playing(uint32_t source) {
        return HostAudio_GetSourceState(source) == HostSourceState::Playing;
    }
    // The voice is let go by a main-thread tick once its channel has ended.
    static bool ReleasedByTick(AudioVoice *voice) {
        Audio_Tick();
        return !voice->inUse;
    }
};

// 2500 mono samples are 5000 bytes, 1 s at 22050 Hz is 44100: what each of the two buffers
// holds once the stream has started, and how many are queued.
TEST_F(Audio_StreamTest, StartFillsTwoBuffersOfAtMost32768BytesAndWrapsALoop) {
    LoadStreams();
    struct Case {
        Asset asset;
        int loop;
        int first, second, queued;
    };
    const Case cases[] = {
        {kShort, 0, 5000, 0, 1},
        {kShort, 1, 32768, 32768, 2}, // each buffer holds the stream end to start, again and again
        {kTone, 0, 32768, 44100 - 32768, 2},
    };
    for (const Case &c : cases) {
        int32_t id = Audio_PlaySimpleSound(c.asset, 1.0, c.loop);
        int sourceIndex = SourceIndexOf(id);
        uint32_t source = Audio_SourceName(sourceIndex);
        ASSERT_TRUE(WaitUntil([&] { return HostAudio_BuffersQueued(source) > 0; })) << c.asset;
        EXPECT_EQ(HostAudio_BuffersQueued(source), c.queued) << c.asset;
        EXPECT_EQ(HostAudio_GetBufferInfo(g_Audio.ogg.TestChannelBuffer(sourceIndex, 0)).size, c.first)
            << c.asset;
        if (c.second) {
            EXPECT_EQ(HostAudio_GetBufferInfo(g_Audio.ogg.TestChannelBuffer(sourceIndex, 1)).size, c.second)
                << c.asset;
        }
        AudioVoice *voice = Audio_FindVoice(id);
        Audio_StopSound(id);
        ASSERT_TRUE(WaitUntil([&] { return ReleasedByTick(voice); }));
    }
}

TEST_F(Audio_StreamTest, AStreamThatEndsIsReleasedByTheNextTickAndALoopGoesOn) {
    LoadStreams();
    int32_t once = Audio_PlaySimpleSound(kShort, 1.0, 0);
    int32_t looped = Audio_PlaySimpleSound(kShort, 1.0, 1);
    AudioVoice *onceVoice = Audio_FindVoice(once);
    ASSERT_TRUE(onceVoice);
    EXPECT_TRUE(Audio_IsPlaying(once));
    ASSERT_TRUE(WaitUntil([&] { return ReleasedByTick(onceVoice); }));
    EXPECT_FALSE(Audio_IsPlaying(once));
    EXPECT_FALSE(Audio_Exists(once));

    // Ten times its own length later the loop still plays, its source fed all along.
    Sleep(300);
    Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(looped));
    EXPECT_TRUE(Playing(SourceOf(looped)));
    EXPECT_EQ(log.Text().find("): "), std::string::npos) << log.Text();
}

TEST_F(Audio_StreamTest, ALoopingStreamWithoutSamplesEndsAtOnce) {
    LoadStreams();
    int32_t id = Audio_PlaySimpleSound(kEmpty, 1.0, 1);
    AudioVoice *voice = Audio_FindVoice(id);
    ASSERT_TRUE(voice);
    ASSERT_TRUE(WaitUntil([&] { return ReleasedByTick(voice); }));
    EXPECT_FALSE(Playing(Audio_SourceName(voice->sourceIndex)));
    // The thread is free again: it plays the next sound on the same channel.
    int32_t next = Audio_PlaySimpleSound(kShort, 1.0, 1);
    EXPECT_EQ(SourceIndexOf(next), voice->sourceIndex);
    EXPECT_TRUE(WaitUntil([&] { return Playing(SourceOf(next)); }));
}

// A stop and a play posted before the thread wakes: the thread sees only the play, of the new
// asset, on the channel it stops first.
TEST_F(Audio_StreamTest, StopThenPlayBeforeTheThreadWakesPlaysTheNewAsset) {
    LoadStreams();
    int32_t first = Audio_PlaySimpleSound(kTone, 1.0, 1);
    int sourceIndex = SourceIndexOf(first);
    uint32_t source = Audio_SourceName(sourceIndex);
    ASSERT_TRUE(WaitUntil([&] { return Playing(source); }));
    Audio_StopSound(first);
    int32_t second = Audio_PlaySimpleSound(kShort, 1.0, 0);
    ASSERT_EQ(SourceIndexOf(second), sourceIndex); // the stopped stream voice is taken again
    uint32_t buffer = g_Audio.ogg.TestChannelBuffer(sourceIndex, 0);
    EXPECT_TRUE(WaitUntil([&] { return HostAudio_GetBufferInfo(buffer).size == 5000; }));
    AudioVoice *voice = Audio_FindVoice(second);
    ASSERT_TRUE(voice);
    EXPECT_TRUE(WaitUntil([&] { return ReleasedByTick(voice); }));
}

// A stopped stream keeps its voice until its thread has stopped the source; a sound that then
// takes the source is never stopped by the thread's late work.
TEST_F(Audio_StreamTest, AStoppedStreamNeverSilencesTheSoundThatTakesItsSourceNext) {
    LoadStreams();
    for (int round = 0; round < 10; round++) {
        int32_t stream = Audio_PlaySimpleSound(kTone, 1.0, 1);
        AudioVoice *voice = Audio_FindVoice(stream);
        ASSERT_TRUE(voice);
        int sourceIndex = voice->sourceIndex;
        uint32_t source = Audio_SourceName(sourceIndex);
        ASSERT_TRUE(WaitUntil([&] { return Playing(source); }));
        Audio_StopSound(stream);
        Audio_Tick();
        ASSERT_TRUE(WaitUntil([&] { return ReleasedByTick(voice); }));
        EXPECT_FALSE(Playing(source));

        int32_t wav = Audio_PlaySimpleSound(kWav, 1.0, 1);
        ASSERT_EQ(SourceIndexOf(wav), sourceIndex);
        Sleep(40); // the stream thread passes at least twice
        EXPECT_TRUE(Playing(source)) << "round " << round;
        Audio_StopSound(wav);
    }
}

TEST_F(Audio_StreamTest, PauseHoldsAStreamAndResumeGoesOn) {
    LoadStreams();
    int32_t id = Audio_PlaySimpleSound(kShort, 1.0, 1);
    uint32_t source = SourceOf(id);
    ASSERT_TRUE(WaitUntil([&] { return Playing(source); }));
    Audio_PauseSound(id);
    Sleep(100); // longer than the whole stream: the thread must not restart it
    EXPECT_EQ(HostAudio_GetSourceState(source), HostSourceState::Paused);
    EXPECT_TRUE(Audio_IsPaused(id));
    Audio_ResumeSound(id);
    EXPECT_TRUE(Playing(source));
    Sleep(100);
    EXPECT_TRUE(Playing(source));
}

TEST_F(Audio_StreamTest, AStreamedPieceOfMusicIsReleasedWhenItEnds) {
    LoadStreams();
    Audio_PlayMusic(kShort, false);
    AudioVoice *music = Audio_MusicVoice();
    EXPECT_TRUE(Audio_MusicIsPlaying());
    EXPECT_TRUE(WaitUntil([&] { return Playing(Audio_SourceName(music->sourceIndex)); }));
    EXPECT_TRUE(WaitUntil([&] { return ReleasedByTick(music); }));
    EXPECT_FALSE(Audio_MusicIsPlaying());
}

// Streams that cannot be opened: the thread's message reaches the log by the next tick, with
// its manager's number, and the voice is released.
TEST_F(Audio_StreamTest, AStreamThatCannotOpenIsLoggedByTheNextTick) {
    std::string dir = ::testing::TempDir() + "audio_streams";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/text.ogg") << "not an Ogg stream";
    ASSERT_TRUE(Load({Sound("junk.ogg", 102, 0), Sound("missing.ogg", 1, -1), Sound("text.ogg", 1, -1)},
                     {std::vector<uint8_t>(64, 'x')}));
    Audio_GetAsset(1)->path = dir + "/missing.ogg";
    Audio_GetAsset(2)->path = dir + "/text.ogg";
    const char *expected[] = {
        "(0): ov_open_callbacks error -",
        "(0): Could not open Ogg file ",
        "(0): ov_open error -",
    };
    for (int asset = 0; asset < 3; asset++) {
        AudioVoice *voice = Audio_FindVoice(Audio_PlaySimpleSound(asset, 1.0, 0));
        ASSERT_TRUE(voice);
        ASSERT_TRUE(WaitUntil([&] { return ReleasedByTick(voice); })) << asset;
        // A tick reads the messages before the channels, so a stream that failed in between is
        // released by that tick and printed by the next.
        Audio_Tick();
        EXPECT_TRUE(log.Has(expected[asset])) << log.Text();
    }
    EXPECT_TRUE(log.Has(dir + "/missing.ogg\n"));
}

// Messages of one manager gathered between two ticks come out together, cut at 2047 characters.
TEST_F(Audio_StreamTest, ErrorsBetweenTwoTicksArePrintedTogetherAndCut) {
    ASSERT_TRUE(Load({Sound("far.ogg", 1, -1)}, {}));
    std::string path = ::testing::TempDir() + std::string(300, 'p') + ".ogg";
    Audio_GetAsset(0)->path = path;
    // Sources 0 to 39: ten on each manager, each message cut at 255 characters.
    std::vector<AudioVoice *> voices;
    for (int i = 0; i < 40; i++)
        voices.push_back(Audio_FindVoice(Audio_PlaySimpleSound(0, 1.0, 0)));
    ASSERT_TRUE(WaitUntil([&] {
        for (AudioVoice *voice : voices)
            if (g_Audio.ogg.TestChannelActive(voice->sourceIndex))
                return false;
        return true;
    }));
    Audio_Tick();
    for (AudioVoice *voice : voices)
        EXPECT_FALSE(voice->inUse);
    std::string line = std::string("Could not open Ogg file ") + path;
    line.resize(255);
    std::string text = log.Text();
    size_t at = text.find("(0): ");
    ASSERT_NE(at, std::string::npos) << text;
    std::string expected;
    while (expected.size() < 2047)
        expected += line;
    expected.resize(2047);
    EXPECT_EQ(text.substr(at + 5, 2047 + 5), expected + "(1): ");
    // Printed and forgotten: the next tick prints nothing more.
    size_t length = text.size();
    Audio_Tick();
    EXPECT_EQ(log.Text().size(), length);
}

// Quitting ends every thread, whatever its streams are doing.
TEST_F(Audio_StreamTest, QuitEndsEveryStreamThread) {
    LoadStreams();
    for (int i = 0; i < 8; i++)
        Audio_PlaySimpleSound(i % 2 ? kShort : kTone, 1.0, 1);
    for (int m = 0; m < 4; m++)
        EXPECT_TRUE(g_Audio.ogg.TestManagerStarted(m));
    Sleep(50);
    Audio_Quit();
    for (int m = 0; m < 4; m++)
        EXPECT_FALSE(g_Audio.ogg.TestManagerStarted(m));
}

} // namespace
