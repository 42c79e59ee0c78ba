// The source pool and its voices: play ids, allocation and stealing, stop, pause and resume, the
// channel count, the music voice and fades.
#include "sound/AudioFixture.h"

#include <chrono>
#include <thread>

namespace {

using Audio_PlaySimpleSoundTest = AudioTest;
using Audio_AllocVoiceTest = AudioTest;
using Audio_StopSoundTest = AudioTest;
using Audio_SetChannelCountTest = AudioTest;
using Audio_PlayMusicTest = AudioTest;
using Audio_SetVoiceFadeTest = AudioTest;

// Plays `count` looping copies of sound 0 at one priority; returns their play ids.
std::vector<int32_t> FillPool(int count, double priority) {
    std::vector<int32_t> ids;
    for (int i = 0; i < count; i++)
        ids.push_back(Audio_PlaySimpleSound(0, priority, 1));
    return ids;
}

// Two plays in a row get ids 200001 and 200002. The source takes the asset gain, the pitch set on
// the asset before the play, and a max distance of 100000.
TEST_F(Audio_PlaySimpleSoundTest, CountsPlayIdsFrom200001AndSetsUpANonPositionalSource) {
    LoadTones(1, 0.8f);
    Audio_SetSoundPitch(0, 1.5f);
    int32_t first = Audio_PlaySimpleSound(0, 1.0, 1);
    EXPECT_EQ(first, 200001);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1.0, 0), 200002);

    // Asserted first, so the source reads below never query a source of 0.
    uint32_t source = SourceOf(first);
    ASSERT_NE(source, 0u);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::Gain), 0.8f);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::Pitch), 1.5f);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::MaxDistance), 100000.0f);
    EXPECT_TRUE(Audio_IsPlaying(first));
    EXPECT_TRUE(Audio_IsPlaying(0)); // by asset index
    EXPECT_TRUE(Audio_Exists(first));
    // Id 200050 was never handed out, so Exists answers false for it.
    EXPECT_FALSE(Audio_Exists(200050));
    EXPECT_EQ(Audio_FindVoice(first)->loop, 1);
    EXPECT_EQ(Audio_FindVoice(200002)->loop, 0);
}

TEST_F(Audio_PlaySimpleSoundTest, MissingAssetsAnswerZeroAndADisabledSystemMinusOne) {
    LoadTones(1);
    Audio_CreateEmitter();
    struct Case {
        const char *play;
        int32_t (*call)(int asset);
    };
    // The same asset goes to all three play entry points. Asset 7 is past the single loaded tone
    // and -1 is negative, so each call answers 0 and logs an error.
    const Case cases[] = {
        {"simple", [](int asset) { return Audio_PlaySimpleSound(asset, 1.0, 0); }},
        {"at", [](int asset) { return Audio_PlaySoundAt(asset, 0, 0, 0, 100, 1000, 1, 0, 1.0); }},
        {"emitter", [](int asset) { return Audio_PlaySound(0, asset, 0, 1.0); }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(7), 0) << c.play;
        EXPECT_EQ(c.call(-1), 0) << c.play;
    }
    EXPECT_TRUE(log.Has("Error: no sound exists for soundid 7\n"));
    EXPECT_TRUE(log.Has("Error: no sound exists for soundid -1\n"));
    EXPECT_EQ(Audio_PlaySound(5, 0, 0, 1.0), -1); // outside the emitter list

    // Once the system is off, even the valid asset 0 answers -1. That keeps "system disabled"
    // apart from "no such asset", which answers 0.
    Audio_Quit();
    for (const Case &c : cases)
        EXPECT_EQ(c.call(0), -1) << c.play;
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_FALSE(Audio_Exists(0));
}

TEST_F(Audio_AllocVoiceTest, TheFullPoolRefusesEqualPriorityAndStealsTheLowestFirstIndex) {
    LoadTones(1);
    // Looping at priority 5, the 127 voices take every source except the music's, so any further
    // play must either steal or be refused.
    std::vector<int32_t> ids = FillPool(127, 5.0);
    ASSERT_EQ(Audio_VoiceCount(), 127);
    EXPECT_EQ(Audio_MusicVoice()->sourceIndex, 127); // the music owns the last source
    // A play whose priority is equal to or below every voice in the full pool is refused with -1.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 5.0, 1), -1);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 4.0, 1), -1);

    // Only a strictly higher priority steals. All voices tie at 5.0, so voice 0, the lowest index,
    // is taken.
    int32_t stolen = Audio_PlaySimpleSound(0, 6.0, 1);
    EXPECT_EQ(stolen, ids.back() + 1); // a refused play uses up no id
    EXPECT_EQ(Audio_GetVoice(0)->playId, stolen);
    EXPECT_FALSE(Audio_IsPlaying(ids[0]));
    EXPECT_TRUE(Audio_IsPlaying(stolen));
    EXPECT_EQ(Audio_VoiceCount(), 127);

    // Among lower priorities the lowest wins, and among equals the first index.
    Audio_GetVoice(40)->priority = 2.0f;
    Audio_GetVoice(20)->priority = 3.0f;
    Audio_GetVoice(30)->priority = 2.0f;
    // Priority 3.0 may only steal voices below it: 40 and 30, both at 2.0. Voice 20 at 3.0 is only
    // equal. The tie goes to the lower index, 30.
    int32_t next = Audio_PlaySimpleSound(0, 3.0, 1);
    EXPECT_EQ(Audio_GetVoice(30)->playId, next);
}

TEST_F(Audio_AllocVoiceTest, ReusesFreeAndEndedVoicesBeforeMakingNewOnes) {
    // The third argument gives tones short enough for the one-shot below to end inside the wait.
    LoadTones(2, 1.0f, 0.02);
    std::vector<int32_t> ids = FillPool(3, 1.0);
    Audio_StopSound(ids[1]);
    int32_t again = Audio_PlaySimpleSound(0, 1.0, 1);
    // Stopping ids[1] frees voice 1. The next play takes that slot instead of growing the pool to
    // four.
    EXPECT_EQ(Audio_GetVoice(1)->playId, again);
    EXPECT_EQ(Audio_VoiceCount(), 3);

    // A one-shot whose source has stopped by itself is still in use until someone looks.
    int32_t shot = Audio_PlaySimpleSound(1, 1.0, 0);
    ASSERT_EQ(Audio_FindVoice(shot)->sourceIndex, 3);
    // Polls for at most five seconds for the short tone to end by itself, so a stalled device
    // cannot hang the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Audio_IsPlaying(shot) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(Audio_IsPlaying(shot)) << "the 20 ms sound never ended";
    EXPECT_EQ(Audio_GetVoice(3)->inUse, 1);
    // The play reuses the ended voice 3, so the count stays at 4 instead of reaching 5.
    int32_t after = Audio_PlaySimpleSound(0, 1.0, 1);
    EXPECT_EQ(Audio_GetVoice(3)->playId, after);
    EXPECT_EQ(Audio_VoiceCount(), 4);
}

TEST_F(Audio_StopSoundTest, ActsOnOnePlayIdOrEveryVoiceOfAnAsset) {
    LoadTones(2);
    int32_t a1 = Audio_PlaySimpleSound(0, 1.0, 1);
    int32_t a2 = Audio_PlaySimpleSound(0, 1.0, 1);
    int32_t b = Audio_PlaySimpleSound(1, 1.0, 1);

    Audio_PauseSound(a1);
    EXPECT_TRUE(Audio_IsPaused(a1));
    EXPECT_TRUE(Audio_IsPlaying(a1)); // paused still counts as playing
    EXPECT_FALSE(Audio_IsPaused(a2));
    // Asked by asset index, IsPaused is true with only a1 paused and a2 playing.
    EXPECT_TRUE(Audio_IsPaused(0));
    Audio_ResumeSound(a1);
    EXPECT_FALSE(Audio_IsPaused(a1));

    Audio_PauseAll();
    EXPECT_TRUE(Audio_IsPaused(a2) && Audio_IsPaused(b));
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(a2) || Audio_IsPaused(b));

    // Given asset index 0, StopSound stops and releases both voices of that asset, so FindVoice
    // returns null. The voice of asset 1 plays on.
    Audio_StopSound(0);
    EXPECT_FALSE(Audio_IsPlaying(a1));
    EXPECT_FALSE(Audio_IsPlaying(a2));
    EXPECT_EQ(Audio_FindVoice(a1), nullptr);
    EXPECT_TRUE(Audio_IsPlaying(b));
    Audio_StopAll();
    EXPECT_FALSE(Audio_IsPlaying(b));
}

TEST_F(Audio_SetChannelCountTest, BelowTwoMeansOneVoiceAndTheMusicAndIdsKeepCounting) {
    LoadTones(1);
    int32_t before = Audio_PlaySimpleSound(0, 1.0, 1);
    // A count of 1 is raised to 2, as the log shows: one sound source plus the music's. The change
    // also stops and drops the voice already playing.
    Audio_SetChannelCount(1);
    EXPECT_TRUE(log.Has("Audio setting channel count to 2\n"));
    EXPECT_EQ(Audio_ChannelCount(), 2);
    EXPECT_FALSE(Audio_IsPlaying(before));
    EXPECT_EQ(Audio_VoiceCount(), 0);

    int32_t only = Audio_PlaySimpleSound(0, 1.0, 1);
    // Changing the channel count does not reset the play id counter.
    EXPECT_EQ(only, before + 1);
    EXPECT_EQ(Audio_FindVoice(only)->sourceIndex, 0);
    // The one sound source is held at equal priority, so this play is refused.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1.0, 1), -1);
    EXPECT_EQ(Audio_MusicVoice()->sourceIndex, 1);
    Audio_PlayMusic(0, true);
    EXPECT_TRUE(Audio_MusicIsPlaying());
}

TEST_F(Audio_PlayMusicTest, PlaysOnTheMusicVoiceWhichNoPlayIdFinds) {
    LoadTones(2, 0.5f);
    Audio_SetMusicGain(0.6f, 0);
    Audio_PlayMusic(1, true);
    EXPECT_TRUE(Audio_MusicIsPlaying());
    EXPECT_TRUE(Audio_IsPlaying(1)); // only the music voice plays asset 1
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_EQ(Audio_FindVoice(kAudioMusicPlayId), nullptr);
    uint32_t source = Audio_SourceName(Audio_MusicVoice()->sourceIndex);
    // The music gain 0.6 times the asset gain 0.5 gives the source gain 0.3.
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::Gain), 0.3f);

    Audio_PauseMusic();
    // The paused music shows up when asked by its asset index, 1.
    EXPECT_TRUE(Audio_IsPaused(1));
    Audio_ResumeMusic();
    EXPECT_FALSE(Audio_IsPaused(1));
    Audio_StopAll(); // never the music
    EXPECT_TRUE(Audio_MusicIsPlaying());
    Audio_StopMusic();
    EXPECT_FALSE(Audio_MusicIsPlaying());

    Audio_PlayMusic(9, false);
    EXPECT_TRUE(log.Has("Error: no sound exists for soundid 9\n"));
}

TEST_F(Audio_PlayMusicTest, AnInMemoryPieceWaitsForAStreamStillStoppingUntilTheTick) {
    std::vector<std::optional<SoundFields>> sounds = {Sound("song.wav", 0, 0), Sound("stream.ogg", 102, 1)};
    ASSERT_TRUE(Load(sounds, {ToneWav(), ReadFixture("tone440.ogg")}));
    // A streamed piece that was told to stop and whose channel has not ended yet.
    AudioVoice *music = Audio_MusicVoice();
    // These three fields fake a streamed piece that was told to stop while its channel is still
    // running.
    music->assetIndex = 1;
    music->inUse = 1;
    music->streamVoice = 1;

    // The play is deferred: the music voice still holds asset 1 and asset 0 is not playing yet.
    Audio_PlayMusic(0, false);
    EXPECT_EQ(music->assetIndex, 1);
    EXPECT_FALSE(Audio_IsPlaying(0));
    // The tick sees the stream gone and starts the piece that was waiting.
    Audio_Tick();
    EXPECT_EQ(music->assetIndex, 0);
    EXPECT_TRUE(Audio_IsPlaying(0));

    // Stopping the music forgets a piece still waiting.
    music->assetIndex = 1;
    music->streamVoice = 1;
    Audio_PlayMusic(0, false);
    // StopMusic clears the waiting piece, so the tick that follows starts nothing.
    Audio_StopMusic();
    Audio_Tick();
    EXPECT_FALSE(Audio_MusicIsPlaying());
}

TEST(Audio_FadeFrames, IsTheTimeOverWholeMillisecondsPerFrameAtLeastOne) {
    struct Case {
        int roomSpeed;
        int timeMs;
        int frames;
    } const cases[] = {
        {30, 1000, 30},                                // 33 ms a frame
        {60, 1000, 62},                                // 16 ms a frame
        {30, 10, 1},    {30, 333, 10}, {2000, 50, 50}, // under 1 ms a frame counts as 1
        {0, 500, 1},                                   // no speed: a frame lasts a second
    };
    for (const Case &c : cases) {
        // The hook is a captureless lambda, so the speed it returns lives in a static that each
        // case overwrites. For example, speed 60 gives 1000/60 = 16 ms a frame and 1000/16 = 62
        // frames.
        static int speed;
        speed = c.roomSpeed;
        Audio_Hooks.roomSpeed = [] { return speed; };
        EXPECT_EQ(Audio_FadeFrames(c.timeMs), c.frames) << c.roomSpeed << " " << c.timeMs;
    }
    Audio_Hooks.roomSpeed = nullptr;
    // With a null hook the speed falls back to 30: 1000/30 = 33 ms a frame and 1000/33 = 30
    // frames.
    EXPECT_EQ(Audio_FadeFrames(1000), 30); // without a room: speed 30
}

TEST_F(Audio_SetVoiceFadeTest, LowersTheGainInEqualStepsAndStopsAtZero) {
    LoadTones(2, 0.8f);
    int32_t id = Audio_PlaySimpleSound(0, 1.0, 1);
    int32_t other = Audio_PlaySimpleSound(1, 1.0, 1);
    Audio_SetSoundGain(id, 0.0f, 333); // 10 frames at the default speed 30
    for (int frame = 1; frame <= 12; frame++) {
        Audio_Tick();
        // Each tick removes a tenth of the starting 0.8, so after frame k the gain is
        // 0.8*(1-0.1k). Frames 11 and 12 check that it holds at 0 and does not overshoot.
        float expected = frame >= 10 ? 0.0f : 0.8f * (1.0f - 0.1f * float(frame));
        EXPECT_NEAR(SourceGain(id), expected, 1e-5) << "frame " << frame;
        EXPECT_FLOAT_EQ(SourceGain(other), 0.8f);
    }
    EXPECT_GE(Audio_FindVoice(id)->gain, 0.0f);

    // At once with no time; a fade of the asset moves every voice of it.
    Audio_SetSoundGain(id, 0.5f, 0);
    // With no time the new gain applies at the next tick: voice gain 0.5 times asset gain 0.8
    // gives 0.4.
    Audio_Tick();
    EXPECT_FLOAT_EQ(SourceGain(id), 0.4f);
    // A fade by asset index: 66/33 is 2 frames from 1.0 down to 0.
    Audio_SetSoundGain(1, 0.0f, 66); // 2 frames
    int32_t second = Audio_PlaySimpleSound(1, 1.0, 1);
    Audio_Tick();
    EXPECT_NEAR(SourceGain(other), 0.4f, 1e-6);
    // The voice started after the fade began also sits at 0.8 * 0.5 after one tick, because the
    // fade moves the asset gain that every voice of it shares.
    EXPECT_NEAR(SourceGain(second), 0.4f, 1e-6);
    Audio_Tick();
    Audio_Tick();
    EXPECT_FLOAT_EQ(SourceGain(other), 0.0f);
    // The second tick reaches 0 and the third holds there. The asset gain itself ends at 0.
    EXPECT_FLOAT_EQ(Audio_GetAssetGain(1), 0.0f);
}

} // namespace
