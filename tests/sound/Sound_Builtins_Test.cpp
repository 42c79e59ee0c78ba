// The "Sound.." builtins: their registration, the one that checks its arguments, rounding, and
// the legacy ones that stand aside while the audio system is on.
#include "sound/AudioFixture.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Sound/Sound_Builtins.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/MemoryManager.h"
#include "function/FunctionCall.h"

namespace {

using test::Arg;

// Calls a builtin by name; `reported` is the text of the runtime error it reported ("" for none).
struct Caller {
    // Registers the builtins only when "sound_play" is not found yet, so building several Callers
    // registers them once.
    Caller() {
        int id;
        if (!Function_FindId("sound_play", &id))
            Sound_RegisterBuiltins();
        // Error display stays off while a Caller lives; the destructor switches it back on.
        Error_ShowErrors = 0;
    }
    ~Caller() {
        // Frees and clears the last error text so no message carries over into the next test.
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
    }
    ScriptValue Call(const char *name, std::vector<Arg> args) {
        return test::CallReporting(name, args, reported);
    }
    double Real(const char *name, std::vector<Arg> args) {
        ScriptValue result = Call(name, std::move(args));
        // A result of the wrong kind fails the check with the builtin's name, and the real field
        // is still returned.
        EXPECT_EQ(ScriptValue_Kind(result), kKindReal) << name;
        return result.real;
    }
    // A substring match, so a message counts when it appears anywhere in the reported text.
    bool Reported(const char *message) const { return reported.find(message) != std::string::npos; }
    std::string reported;
};

TEST(Sound_RegisterBuiltins, RegistersTheFamilyInItsOrderWithItsCounts) {
    Caller caller;
    int first, last, mci;
    ASSERT_TRUE(Function_FindId("sound_play", &first));
    ASSERT_TRUE(Function_FindId("audio_sound_length", &last));
    ASSERT_TRUE(Function_FindId("MCI_command", &mci));
    // Ids follow registration order, so these offsets pin positions: audio_sound_length comes 78
    // after sound_play, and MCI_command comes 41 after it.
    EXPECT_EQ(last - first, 78);
    EXPECT_EQ(mci - first, 41);
    struct Count {
        const char *name;
        int args;
    };
    for (Count c : {Count{"sound_effect_chorus", 8},
                    {"sound_3d_set_sound_cone", 7},
                    {"cd_play", 2},
                    {"audio_listener_orientation", 6},
                    {"audio_play_sound_at", 9},
                    {"audio_music_gain", 2}}) {
        int id;
        ASSERT_TRUE(Function_FindId(c.name, &id));
        EXPECT_EQ(Function_GetArgCount(id), c.args) << c.name;
    }
}

class Sound_BuiltinsAudio : public AudioTest {
protected:
    // Built with each test fixture and destroyed with it, so every test starts with error display
    // off and no reported text.
    Caller caller;
};

TEST_F(Sound_BuiltinsAudio, AudioPlaySoundChecksItsArgumentsAndRoundsHalfToEven) {
    LoadTones(9);
    // Two arguments where three are expected: the call reports the count and answers -1.
    EXPECT_EQ(caller.Real("audio_play_sound", {1, 1}), -1);
    EXPECT_TRUE(caller.Reported("Illegal argument count")) << caller.reported;
    // A string where the asset index belongs: the call reports the type and answers -1.
    EXPECT_EQ(caller.Real("audio_play_sound", {"snd1.wav", 1, 0}), -1);
    EXPECT_TRUE(caller.Reported("Illegal argument type")) << caller.reported;

    struct Case {
        double asset;
        int played;
    };
    // Nine tones cover every rounded index. Halves go to the even neighbour: 7.5 becomes 8 and 6.5
    // becomes 6, while 0.4 becomes 0.
    for (Case c : {Case{7.5, 8}, {6.5, 6}, {0.4, 0}}) {
        double id = caller.Real("audio_play_sound", {c.asset, 1, 0});
        EXPECT_EQ(caller.reported, "");
        AudioVoice *voice = Audio_FindVoice(int32_t(id));
        ASSERT_TRUE(voice) << c.asset;
        EXPECT_EQ(voice->assetIndex, c.played) << c.asset;
        EXPECT_EQ(voice->loop, 0);
    }
    double looped = caller.Real("audio_play_sound", {2, 1, 0.6}); // rounds to 1: loops
    EXPECT_EQ(Audio_FindVoice(int32_t(looped))->loop, 1);
    EXPECT_EQ(caller.Real("audio_is_playing", {looped}), 1);
    caller.Call("audio_stop_sound", {looped});
    EXPECT_EQ(caller.Real("audio_is_playing", {looped}), 0);
    // With the audio system on, audio_system answers 1.
    EXPECT_EQ(caller.Real("audio_system", {}), 1);
}

TEST_F(Sound_BuiltinsAudio, LegacySoundBuiltinsDoNothingWhileTheAudioSystemIsOn) {
    LoadTones(1);
    // While the audio system is on, the legacy sound list stays empty.
    ASSERT_EQ(Sound_Count(), 0);
    for (const char *name : {"sound_play", "sound_loop", "sound_stop", "sound_isplaying"}) {
        // Each legacy builtin answers 0 and reports nothing, even though no sound 0 exists in its
        // list.
        EXPECT_EQ(caller.Real(name, {0}), 0) << name;
        EXPECT_EQ(caller.reported, "") << name;
    }
    // The 3D settings still look for the sound.
    caller.Call("sound_3d_set_sound_velocity", {0, 1, 2, 3});
    EXPECT_TRUE(caller.Reported("Sound does not exist.")) << caller.reported;
}

TEST_F(Sound_BuiltinsAudio, MciCommandAnswersTheReplyAsAStringAndTheCDIsAbsent) {
    // MCI_command answers an empty string here, and its reply has to be freed with
    // ScriptValue_Free.
    ScriptValue reply = caller.Call("MCI_command", {"status cdaudio mode"});
    EXPECT_EQ(ScriptValue_Kind(reply), kKindString);
    EXPECT_STREQ(ScriptValue_Chars(reply), "");
    ScriptValue_Free(&reply);
    EXPECT_EQ(caller.Real("cd_present", {}), 0);
    EXPECT_EQ(caller.Real("cd_number", {}), 0);
    // With no CD present, the position and track count both read 0.
    EXPECT_EQ(caller.Real("cd_track_position", {}), 0);
}

// The legacy layer on the headless device, with its MP3 player recorded.
class Sound_BuiltinsLegacy : public ::testing::Test {
protected:
    void SetUp() override {
        Form_Release();
        Audio_Hooks = AudioHooks();
        Sound_RegisterChunks();
        // Keeps the audio system off so the builtins go through the legacy layer. The chunk
        // readers are registered before the file is processed, and the sounds are prepared only
        // after it.
        OptionsRecord[OPTION_NEW_AUDIO] = 0;
        Audio_SetNoAudioSwitch(false);
        Sound_HardwareInit();
        ASSERT_TRUE(Sound_Hardware()->initialised) << log.Text();
        assetfile::CAssetFile file;
        assetfile::WriteOptions(file.Chunk("OPTN"), assetfile::OptionsFields());
        SoundFields jump = Sound("jump.wav", 0, 0, 0.5f);
        jump.type = ".wav";
        assetfile::WriteSounds(file.Chunk("SOND"), {jump});
        assetfile::WriteAudio(file.Chunk("AUDO"), {ToneWav(0.5)});
        m_file = file.Build();
        // On failure, Form_LastError is printed to show why the chunks did not load.
        ASSERT_TRUE(Form_ProcessChunks(m_file.data(), m_file.size())) << Form_LastError();
        Sound_PrepareAll();
    }
    void TearDown() override {
        Sound_Free();
        Sound_HardwareQuit();
        // Clearing the SOND and AUDO readers and the SOND reset leaves no handlers behind for the
        // next fixture.
        Form_RegisterChunkReader(Form_Tag("SOND"), FormPass::Second, nullptr);
        Form_RegisterChunkReader(Form_Tag("AUDO"), FormPass::Second, nullptr);
        Form_RegisterChunkReset(Form_Tag("SOND"), nullptr);
        Form_Release();
    }
    CLogCapture log;
    Caller caller;

private:
    // Holds the built file for the whole life of the fixture.
    std::vector<uint8_t> m_file;
};

TEST_F(Sound_BuiltinsLegacy, PlayVolumeAndFadeDriveTheLegacyLayer) {
    EXPECT_EQ(caller.Real("sound_isplaying", {0}), 0);
    caller.Call("sound_loop", {0});
    EXPECT_EQ(caller.reported, "");
    EXPECT_EQ(caller.Real("sound_isplaying", {0}), 1);
    caller.Call("sound_volume", {0, 0.25});
    EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 0.25);
    caller.Call("sound_fade", {0, 1.0, 1000});
    EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 0.25); // a fade leaves the stored volume
    caller.Call("sound_stop", {0});
    EXPECT_EQ(caller.Real("sound_isplaying", {0}), 0);

    struct Missing {
        const char *name;
        std::vector<Arg> args;
        bool reports;
    };
    // A missing sound makes sound_play, sound_volume and sound_effect_echo report "Sound does not
    // exist."; sound_isplaying, sound_background_tempo and sound_stop_all stay silent.
    for (const Missing &m : {Missing{"sound_play", {3}, true},
                             {"sound_volume", {-1, 1}, true},
                             {"sound_effect_echo", {5, 0, 0, 0, 0, 0}, true},
                             {"sound_isplaying", {3}, false},
                             {"sound_background_tempo", {3}, false},
                             {"sound_stop_all", {}, false}}) {
        // Every case answers 0, whether it reports or not.
        EXPECT_EQ(caller.Real(m.name, m.args), 0) << m.name;
        EXPECT_EQ(caller.Reported("Sound does not exist."), m.reports) << m.name << ": " << caller.reported;
    }
}

} // namespace
