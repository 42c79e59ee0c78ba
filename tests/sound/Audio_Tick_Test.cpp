// The frame's update: emitters and their voices, the listener, the master gain and the distance
// models.
#include "sound/AudioFixture.h"

#include <chrono>
#include <thread>

namespace {

using Audio_TickTest = AudioTest;
using Audio_CreateEmitterTest = AudioTest;
using Audio_PlaySoundTest = AudioTest;
using Audio_SetFalloffModelTest = AudioTest;
using Audio_SetMasterGainTest = AudioTest;

// Precondition: playId must name a live voice, since the voice is dereferenced unchecked. The
// vector is read from the host source that the voice's sourceIndex names.
std::vector<float> SourceVector(int32_t playId, HostVector what) {
    float v[3] = {};
    AudioVoice *voice = Audio_FindVoice(playId);
    HostAudio_GetSourceVector(Audio_SourceName(voice->sourceIndex), what, v);
    return {v[0], v[1], v[2]};
}

TEST_F(Audio_PlaySoundTest, StartsAtTheEmitterAndFollowsItEveryTick) {
    LoadTones(1, 0.8f);
    Audio_SetSoundPitch(0, 1.5f);
    int e = Audio_CreateEmitter();
    Audio_SetEmitterPosition(e, 10, 20, 30);
    Audio_SetEmitterVelocity(e, 1, 2, 3);
    Audio_SetEmitterFalloff(e, 50, 500, 2);
    Audio_SetEmitterPitch(e, 2.0f);
    int32_t id = Audio_PlaySound(e, 0, 1, 1.0);
    ASSERT_GE(id, kAudioFirstPlayId);
    uint32_t source = SourceOf(id);
    EXPECT_EQ(SourceVector(id, HostVector::Position), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(SourceVector(id, HostVector::Velocity), (std::vector<float>{1, 2, 3}));
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::ReferenceDistance), 50.0f);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::MaxDistance), 500.0f);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::RolloffFactor), 2.0f);
    // The source's pitch is the asset's pitch times the emitter's: 1.5 × 2.0 = 3.0.
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::Pitch), 3.0f);
    EXPECT_EQ(Audio_FindVoice(id)->emitter, Audio_GetEmitter(e));

    Audio_SetEmitterPosition(e, -5, 0, 7);
    // Position reaches a playing source only through Audio_Tick, so the old position stays until
    // then.
    EXPECT_EQ(SourceVector(id, HostVector::Position), (std::vector<float>{10, 20, 30})); // until the tick
    Audio_Tick();
    EXPECT_EQ(SourceVector(id, HostVector::Position), (std::vector<float>{-5, 0, 7}));

    // Falloff and pitch reach the voices already playing at once.
    Audio_SetEmitterFalloff(e, 1, 2, 3);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::ReferenceDistance), 1.0f);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::MaxDistance), 2.0f);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::RolloffFactor), 3.0f);
    Audio_SetEmitterPitch(e, 0.5f);
    // The pitch is still the product, recomputed at once: 1.5 × 0.5 = 0.75.
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(source, HostSourceFloat::Pitch), 0.75f);
    Audio_SetEmitterPitch(e, -1.0f);
    // A negative pitch is rejected, so the emitter keeps its last value of 0.5.
    EXPECT_FLOAT_EQ(Audio_GetEmitter(e)->pitch, 0.5f);

    // The emitter's gain joins the voice's and the asset's at the next tick; negative is ignored.
    Audio_SetEmitterGain(e, 0.5f);
    Audio_SetEmitterGain(e, -2.0f);
    Audio_Tick();
    // The voice's gain of 1.0, times the asset's 0.8, times the emitter's 0.5 gives 0.4. The -2.0
    // call is dropped, so 0.5 still holds.
    EXPECT_FLOAT_EQ(SourceGain(id), 0.4f);

    Audio_FreeEmitter(e);
    // Freeing the emitter stops the voices it carries, and later plays on its index return -1 and
    // log the index.
    EXPECT_FALSE(Audio_IsPlaying(id));
    EXPECT_FALSE(Audio_EmitterExists(e));
    EXPECT_EQ(Audio_PlaySound(e, 0, 0, 1.0), -1);
    EXPECT_TRUE(log.Has("Audio_PlaySound Attempting to play sound on inactive emitter 0\n"));
}

TEST_F(Audio_TickTest, SetsEachVoiceGainToVoiceTimesAssetTimesEmitter) {
    struct Case {
        float voice, asset, emitter; // emitter < 0: played without one
        float gain;
    } const cases[] = {
        {1.0f, 0.8f, -1, 0.8f},   {0.5f, 0.8f, -1, 0.4f},    {0.5f, 0.5f, 0.5f, 0.125f},
        {1.0f, 1.0f, 0.0f, 0.0f}, {0.25f, 1.0f, 2.0f, 0.5f},
    };
    std::vector<std::optional<SoundFields>> sounds;
    AudioEntries entries;
    for (const Case &c : cases) {
        // Each sound gets its own WAV entry, whose index is the number of entries so far, so asset
        // i plays entry i.
        sounds.push_back(Sound("s.wav", 0, int32_t(entries.size()), c.asset));
        entries.push_back(ToneWav());
    }
    ASSERT_TRUE(Load(sounds, entries));
    std::vector<int32_t> ids;
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        int32_t id;
        if (c.emitter < 0) {
            id = Audio_PlaySimpleSound(int(i), 1.0, 1);
        } else {
            int e = Audio_CreateEmitter();
            Audio_SetEmitterGain(e, c.emitter);
            id = Audio_PlaySound(e, int(i), 1, 1.0);
        }
        Audio_SetSoundGain(id, c.voice, 0);
        ids.push_back(id);
    }
    // The music gain multiplies the asset's gain just as the voice gain does. Asset 1 has gain
    // 0.8, so 0.6 × 0.8 = 0.48.
    Audio_SetMusicGain(0.6f, 0);
    Audio_PlayMusic(1, true); // 0.8 of the asset
    Audio_Tick();
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_FLOAT_EQ(SourceGain(ids[i]), cases[i].gain) << i;
    uint32_t music = Audio_SourceName(Audio_MusicVoice()->sourceIndex);
    EXPECT_FLOAT_EQ(HostAudio_GetSourceFloat(music, HostSourceFloat::Gain), 0.48f);
}

TEST_F(Audio_CreateEmitterTest, ReusesAFreedSlotWithItsOldSettingsAndGrowsByEight) {
    int first = Audio_CreateEmitter();
    EXPECT_EQ(first, 0);
    Audio_SetEmitterPosition(0, 4, 5, 6);
    Audio_SetEmitterFalloff(0, 10, 20, 0.5f);
    Audio_FreeEmitter(0);
    // The freed slot is handed out again with its position and falloff intact, not reset.
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    const AudioEmitter *again = Audio_GetEmitter(0);
    EXPECT_EQ(again->x, 4.0f);
    EXPECT_EQ(again->z, 6.0f);
    EXPECT_EQ(again->falloffReference, 10.0f);
    EXPECT_EQ(again->falloffFactor, 0.5f);

    for (int expected = 1; expected < 10; expected++)
        EXPECT_EQ(Audio_CreateEmitter(), expected);
    // Ten emitters now exist, indices 0 to 9. Index 10 and index 16 are both reported absent, as
    // is -1.
    EXPECT_EQ(Audio_GetEmitter(10), nullptr); // grown by 8 to 16 slots, the new ones empty
    EXPECT_FALSE(Audio_EmitterExists(10));
    EXPECT_FALSE(Audio_EmitterExists(16));
    EXPECT_FALSE(Audio_EmitterExists(-1));
    Audio_FreeEmitter(3);
    // The lowest free slot is taken first, so freeing 3 means the next create returns 3.
    EXPECT_EQ(Audio_CreateEmitter(), 3);
}

TEST_F(Audio_TickTest, ReleasesAnEndedOneShotOnAnEmitterAndReusesItsSlot) {
    // The 20 ms tone ends long before the 5 s deadline. Only a machine that never runs the source
    // would fail the ASSERT below.
    LoadTones(1, 1.0f, 0.02);
    int e = Audio_CreateEmitter();
    int32_t shot = Audio_PlaySound(e, 0, 0, 1.0);
    AudioVoice *voice = Audio_FindVoice(shot);
    ASSERT_NE(voice, nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Audio_VoiceIsPlaying(voice) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(Audio_VoiceIsPlaying(voice)) << "the 20 ms sound never ended";
    // A voice whose source has stopped stays in use until a tick releases it.
    EXPECT_EQ(voice->inUse, 1);

    Audio_Tick();
    EXPECT_EQ(voice->inUse, 0);
    EXPECT_EQ(voice->emitter, nullptr);
    const AudioEmitter *emitter = Audio_GetEmitter(e);
    ASSERT_EQ(emitter->voiceCount, 1);
    // Release clears the emitter's pointer to the voice but keeps the count, so the slot is left
    // empty rather than compacted.
    EXPECT_EQ(emitter->voices[0], nullptr);

    int32_t next = Audio_PlaySound(e, 0, 1, 1.0);
    // The next play fills the empty slot, so voiceCount does not grow.
    EXPECT_EQ(emitter->voiceCount, 1);
    EXPECT_EQ(emitter->voices[0], Audio_FindVoice(next));
}

TEST_F(Audio_TickTest, AVoiceWhoseStartFailedDoesNotFollowItsEmitterLater) {
    ASSERT_TRUE(Load({Sound("good.wav", 0, 0), Sound("silent.wav", 0, -1)}, {ToneWav()}));
    int e = Audio_CreateEmitter();
    Audio_SetEmitterGain(e, 0.25f);
    // Asset 1 has entry -1 and so no buffer. The call still returns an id, but no voice holds it.
    int32_t failed = Audio_PlaySound(e, 1, 0, 1.0); // no buffer: nothing starts
    EXPECT_EQ(Audio_FindVoice(failed), nullptr);
    int32_t plain = Audio_PlaySimpleSound(0, 1.0, 1);
    EXPECT_EQ(Audio_FindVoice(plain)->emitter, nullptr);
    Audio_Tick();
    // The failed start must leave nothing tied to emitter e. The plain voice therefore keeps gain
    // 1.0, not 0.25, and the origin as its position after the tick.
    EXPECT_FLOAT_EQ(SourceGain(plain), 1.0f);
    EXPECT_EQ(SourceVector(plain, HostVector::Position), (std::vector<float>{0, 0, 0}));
}

TEST_F(Audio_SetFalloffModelTest, MapsTheSevenModelsAndIgnoresOthers) {
    EXPECT_EQ(HostAudio_GetDistanceModel(), HostDistanceModel::Inverse); // from start-up
    const HostDistanceModel models[] = {
        HostDistanceModel::None,
        HostDistanceModel::Inverse,
        HostDistanceModel::InverseClamped,
        HostDistanceModel::Linear,
        HostDistanceModel::LinearClamped,
        HostDistanceModel::Exponent,
        HostDistanceModel::ExponentClamped,
    };
    // Indices 0 to 6 map in order: none, inverse, inverse clamped, linear, linear clamped,
    // exponent, exponent clamped.
    for (int model = 0; model < 7; model++) {
        Audio_SetFalloffModel(model);
        EXPECT_EQ(HostAudio_GetDistanceModel(), models[model]) << model;
    }
    for (int bad : {7, -1}) {
        Audio_SetFalloffModel(bad);
        // Out-of-range values keep the last model set, here index 6, and log a warning instead of
        // changing it.
        EXPECT_EQ(HostAudio_GetDistanceModel(), HostDistanceModel::ExponentClamped) << bad;
    }
    EXPECT_TRUE(log.Has("Attempting to set audio falloff to unknown model\n"));
}

TEST_F(Audio_SetMasterGainTest, SetsTheListenerGainNeverBelowZero) {
    Audio_SetMasterGain(0.5f);
    // The master gain is the host listener's gain.
    EXPECT_FLOAT_EQ(HostAudio_GetListenerGain(), 0.5f);
    Audio_SetMasterGain(-1.0f);
    // Negative master gains are clamped to zero.
    EXPECT_FLOAT_EQ(HostAudio_GetListenerGain(), 0.0f);
}

TEST_F(Audio_TickTest, PushesTheListenerRecord) {
    const AudioListener *listener = Audio_Listener();
    ASSERT_NE(listener, nullptr);
    // The listener record, read before any setter runs, shows the start-up orientation.
    EXPECT_EQ(listener->atZ, 1.0f); // start-up faces +z with +y up
    EXPECT_EQ(listener->upY, 1.0f);
    Audio_SetListenerPosition(1, 2, 3);
    Audio_SetListenerVelocity(4, 5, 6);
    Audio_SetListenerOrientation(0, 0, -1, 0, 1, 0);
    // Listener position, velocity and orientation are held in the record and pushed to the host
    // only by the tick.
    Audio_Tick();
    float position[3] = {}, velocity[3] = {};
    HostAudio_GetListenerVector(HostVector::Position, position);
    HostAudio_GetListenerVector(HostVector::Velocity, velocity);
    EXPECT_EQ(std::vector<float>(position, position + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(velocity, velocity + 3), (std::vector<float>{4, 5, 6}));
    // Pushing a valid orientation must raise no host error through the log.
    EXPECT_FALSE(log.Has("OpenAL error")) << log.Text();
}

} // namespace
