// MP3 music and CD audio through the command strings: what is sent, in what order, and what the
// replies mean; and the interpreter that carries the commands out.
#include "sound/AudioFixture.h"

#include "Files/IO/IO_LoadSave.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_Main.h"
#include "Host/Host_Mci.h"

#include <filesystem>
#include <map>

namespace {

// Records every command as its words joined by blanks and answers from a table of replies;
// a command listed in `failures` fails with that text.
struct Recorder {
    std::vector<std::string> sent;
    std::vector<std::vector<std::string>> words;
    std::map<std::string, std::string> replies;
    std::map<std::string, std::string> failures;
};
Recorder g_recorder;

bool Record(std::span<const std::string> words, std::string &reply, std::string &error) {
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    g_recorder.sent.push_back(text);
    g_recorder.words.emplace_back(words.begin(), words.end());
    if (auto it = g_recorder.failures.find(text); it != g_recorder.failures.end()) {
        error = it->second;
        return false;
    }
    auto it = g_recorder.replies.find(text);
    reply = it == g_recorder.replies.end() ? "" : it->second;
    return true;
}

class MciRecorded : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorder = Recorder();
        Mci_Send = Record;
        LoadSave_SetBundleDirectory("/games/demo");
        dir = LoadSave_GetBundleDirectory();
    }
    void TearDown() override {
        g_recorder
            .replies["status " + std::string("MediaFile") + std::to_string(MP3_AliasNumber()) + " mode"] =
            "playing";
        MP3_Stop(); // the alias number back to 0 for the next test
        Mci_Send = HostMci_Send;
        LoadSave_SetBundleDirectory(".");
    }
    static std::vector<std::string> &Sent() { return g_recorder.sent; }
    CLogCapture log;
    std::string dir;
};

TEST_F(MciRecorded, MP3PlayOpensNumberedAliasesAndAStopOfAnActiveFileStartsAgainAtOne) {
    MP3_SetVolume(0.5f); // no file open: nothing sent, kept for the next open
    EXPECT_TRUE(Sent().empty());
    MP3_Play("theme.mp3", false);
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "open " + dir + "theme.mp3 type mpegvideo alias MediaFile1",
                          "set MediaFile1 time format milliseconds",
                          "set MediaFile1 seek exactly on",
                          "play MediaFile1",
                          "setaudio MediaFile1 volume to 500",
                      }));
    Sent().clear();
    MP3_Play("/music/loop.mp3", true); // a file that ended by itself stays open
    EXPECT_EQ(Sent().front(), "open /music/loop.mp3 type mpegvideo alias MediaFile2");
    EXPECT_EQ(Sent()[3], "play MediaFile2 repeat");

    Sent().clear();
    g_recorder.replies["status MediaFile2 mode"] = "paused";
    EXPECT_TRUE(MP3_IsActive());
    EXPECT_FALSE(MP3_IsPlaying());
    MP3_Stop();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"status MediaFile2 mode", "status MediaFile2 mode",
                                                "status MediaFile2 mode", "seek MediaFile2 to start",
                                                "stop MediaFile2", "close MediaFile2"}));
    EXPECT_EQ(MP3_AliasNumber(), 0);
    MP3_Play("again.mp3", false);
    EXPECT_EQ(MP3_AliasNumber(), 1);

    // A stopped file is not active: the stop sends nothing more and keeps the alias.
    Sent().clear();
    g_recorder.replies["status MediaFile1 mode"] = "stopped";
    MP3_Stop();
    EXPECT_EQ(Sent(), std::vector<std::string>{"status MediaFile1 mode"});
    EXPECT_EQ(MP3_AliasNumber(), 1);
}

TEST_F(MciRecorded, MP3FailuresAreLoggedWithTheErrorTextAndTheSequenceGoesOn) {
    std::string path = dir + "gone.mp3";
    g_recorder.failures["open " + path + " type mpegvideo alias MediaFile1"] = "no such file";
    g_recorder.failures["play MediaFile1"] = "not open";
    g_recorder.failures["setaudio MediaFile1 volume to 250"] = "not open";
    MP3_SetVolume(0.25f);
    MP3_Play("gone.mp3", false);
    EXPECT_EQ(Sent().size(), 5u);
    EXPECT_TRUE(log.HasInOrder({"error opening mp3 file " + path + " - no such file\n",
                                "error playing file for " + path + " - not open\n",
                                "error setting mp3 volume to 0.25(250) - not open\n"}))
        << log.Text();
    MP3_SetVolume(1.0f);
}

// A name is one word of the command however it is spelt: quotes and blanks add nothing.
TEST_F(MciRecorded, AFileNameIsOneWordOfTheOpenCommand) {
    const char *name = "a\" alias Other type waveaudio \"b.mp3";
    MP3_Play(name, false);
    ASSERT_FALSE(g_recorder.words.empty());
    EXPECT_EQ(g_recorder.words[0],
              (std::vector<std::string>{"open", dir + name, "type", "mpegvideo", "alias", "MediaFile1"}));
}

// A CD operation and the one play or seek command it sends ("" for none).
struct CdCase {
    const char *what;
    void (*run)();
    const char *move;
};

TEST_F(MciRecorded, CDCommandsFollowTheRepliesOfAPresentCD) {
    g_recorder.replies = {{"status cdaudio media present", "true"},
                          {"status cdaudio number of tracks", "12"},
                          {"status cdaudio position", "02:03:15:00"},
                          {"status cdaudio mode", "stopped"},
                          {"status cdaudio length track 3", "185000"}};
    EXPECT_TRUE(CD_Present());
    EXPECT_EQ(CD_Count(), 12);
    EXPECT_EQ(CD_Track(), 2);
    EXPECT_EQ(CD_TrackPosition(), (3 * 60 + 15) * 1000);
    EXPECT_EQ(CD_TrackLength(3), 185000);
    EXPECT_EQ(CD_TrackLength(13), 0);
    EXPECT_EQ(CD_TrackLength(0), 0);
    EXPECT_TRUE(CD_IsPaused()); // a stopped CD counts as paused
    EXPECT_FALSE(CD_IsPlaying());

    const CdCase cases[] = {
        {"play 0 to 99", [] { CD_Play(0, 99); }, "play cdaudio from 1"},
        {"play 3 to 4", [] { CD_Play(3, 4); }, "play cdaudio from 3 to 5"},
        {"play 5 to 4", [] { CD_Play(5, 4); }, ""},
        {"track position 75.5 s", [] { CD_SetTrackPosition(75500); }, "seek cdaudio to 2:1:15"},
        {"position", [] { CD_SetPosition(4000); }, "seek cdaudio to 4000"},
    };
    for (const CdCase &c : cases) {
        Sent().clear();
        c.run();
        std::vector<std::string> moves;
        for (const std::string &text : Sent())
            if (text.rfind("play ", 0) == 0 || text.rfind("seek ", 0) == 0)
                moves.push_back(text);
        EXPECT_EQ(moves, *c.move ? std::vector<std::string>{c.move} : std::vector<std::string>{}) << c.what;
    }
    Sent().clear();
    CD_OpenDoor();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"open cdaudio", "set cdaudio door open"}));
    Sent().clear();
    EXPECT_EQ(CD_Length(), 0); // no reply for the length: the number is 0
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "open cdaudio", "status cdaudio media present", "set cdaudio time format ms wait",
                          "status cdaudio length wait", "set cdaudio time format tmsf wait"}));
}

TEST_F(MciRecorded, WithoutACDEveryQueryAnswersZeroAndNothingPlays) {
    EXPECT_FALSE(CD_Present());
    EXPECT_EQ(CD_Count(), 0);
    EXPECT_EQ(CD_Track(), 0);
    EXPECT_EQ(CD_Position(), 0);
    EXPECT_EQ(CD_TrackPosition(), 0);
    EXPECT_FALSE(CD_IsPaused());
    CD_Play(1, 3);
    CD_SetTrackPosition(1000);
    for (const std::string &text : Sent())
        EXPECT_TRUE(text.rfind("play", 0) != 0 && text.rfind("seek", 0) != 0) << text;
}

TEST(HostMci_Split, BlanksSeparateWordsAndQuotesKeepOneWhole) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(HostMci_Split("  open \"My Music/a b.mp3\" alias  X "),
              (Words{"open", "My Music/a b.mp3", "alias", "X"}));
    EXPECT_EQ(HostMci_Split("status \"unclosed name"), (Words{"status", "unclosed name"}));
    EXPECT_EQ(HostMci_Split("a\"b c"), (Words{"a\"b", "c"}));
    EXPECT_EQ(HostMci_Split(""), Words{});
    EXPECT_EQ(HostMci_Split("\"\""), Words{""});
}

TEST(HostAudio_DecodeMp3, DecodesTheToneAndRefusesWhatIsNotMPEGAudio) {
    std::vector<uint8_t> bytes = ReadFixture("tone440.mp3");
    HostPcm pcm;
    std::string error;
    ASSERT_TRUE(HostAudio_DecodeMp3(bytes.data(), bytes.size(), pcm, &error)) << error;
    EXPECT_EQ(pcm.rate, 44100);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.bits, 16);
    EXPECT_EQ(pcm.bytes.size(), 22050u * 2); // half a second: the encoder's delay and padding trimmed

    std::vector<uint8_t> junk(4000, 0x5a);
    EXPECT_FALSE(HostAudio_DecodeMp3(junk.data(), junk.size(), pcm, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(HostAudio_DecodeMp3(nullptr, 0, pcm, &error));
    EXPECT_FALSE(HostAudio_DecodeMp3(bytes.data(), 60, pcm, &error)); // cut inside the first frame
}

// The interpreter on the headless device.
class MciHost : public AudioTest {
protected:
    void TearDown() override {
        MP3_Shutdown();
        AudioTest::TearDown();
    }
    static std::string Send(const std::string &command, bool *ok = nullptr) {
        std::string reply, error;
        bool done = HostMci_Send(HostMci_Split(command), reply, error);
        if (ok != nullptr)
            *ok = done;
        return done ? reply : "error: " + error;
    }
};

TEST_F(MciHost, AnMP3FilePlaysPausesAndStopsUnderItsAlias) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(::testing::TempDir()) / "mci_host";
    fs::create_directories(folder);
    // A name that would add words to a command were it pasted into the text.
    std::string name = "it's \"a\" alias Evil.mp3";
    fs::copy_file(fs::path(TEST_SOURCE_DIR) / "tone440.mp3", folder / name,
                  fs::copy_options::overwrite_existing);
    LoadSave_SetBundleDirectory(folder.c_str());

    MP3_Play(name.c_str(), true);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(MP3_AliasNumber(), 1);
    EXPECT_TRUE(MP3_IsPlaying());
    EXPECT_EQ(Send("status MediaFile1 length"), "500");
    EXPECT_EQ(Send("status evil mode"), "error: The specified device is not open or is not recognized.");
    MP3_SetVolume(0.5f);
    EXPECT_EQ(MCI_command("status mediafile1 mode"), "playing"); // aliases ignore case
    MP3_Pause();
    EXPECT_EQ(MCI_command("status MediaFile1 mode"), "paused");
    EXPECT_TRUE(MP3_IsActive());
    MP3_Resume();
    EXPECT_TRUE(MP3_IsPlaying());
    MP3_Stop();
    EXPECT_EQ(MP3_AliasNumber(), 0);
    EXPECT_EQ(Send("status MediaFile1 mode"),
              "error: The specified device is not open or is not recognized.");
    LoadSave_SetBundleDirectory(".");
}

// A script's file name is found in the game's folder or its save area, never outside them, and a
// file closed while it plays leaves nothing behind that the next open would trip on.
TEST_F(MciHost, ScriptFileNamesStayInTheGameAndCloseStopsThePlay) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(::testing::TempDir()) / "mci_bundle";
    fs::create_directories(folder / "music");
    fs::copy_file(fs::path(TEST_SOURCE_DIR) / "tone440.mp3", folder / "music" / "tone.mp3",
                  fs::copy_options::overwrite_existing);
    LoadSave_SetBundleDirectory(folder.c_str());

    EXPECT_EQ(MCI_command("open music\\tone.mp3 type mpegvideo alias T"), "");
    EXPECT_EQ(MCI_command("play T"), "");
    EXPECT_EQ(MCI_command("status T mode"), "playing");
    EXPECT_EQ(MCI_command("close T"), "");
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(MCI_command("open music/tone.mp3"), "") << again; // its name is its alias
        EXPECT_EQ(MCI_command("play music/tone.mp3"), "");
        EXPECT_EQ(Send("status music/tone.mp3 mode"), "playing") << again;
        EXPECT_EQ(MCI_command("close music/tone.mp3"), "");
    }

    const std::string outside = (folder.parent_path() / "elsewhere.mp3").string();
    fs::copy_file(folder / "music" / "tone.mp3", outside, fs::copy_options::overwrite_existing);
    for (const std::string &name : {outside, std::string("../elsewhere.mp3"), std::string("missing.mp3")}) {
        EXPECT_EQ(MCI_command(("open \"" + name + "\" alias X").c_str()), "") << name;
        EXPECT_EQ(Send("status X mode"), "error: The specified device is not open or is not recognized.")
            << name;
        EXPECT_TRUE(log.Has("MCI_command: no file " + name)) << log.Text();
    }
    LoadSave_SetBundleDirectory(".");
}

TEST_F(MciHost, CommandsItCannotCarryOutFailWithAReason) {
    struct Case {
        const char *command;
        const char *answer;
    };
    const Case cases[] = {
        {"", "error: The specified command is not recognized."},
        {"format c:", "error: The specified command is not recognized."},
        {"open cdaudio", "error: There is no CD audio device."},
        {"status cdaudio media present", "error: There is no CD audio device."},
        {"open missing.mp3 type mpegvideo alias M", "error: The file cannot be opened: missing.mp3"},
        {"open x.mp3 type waveaudio", "error: The specified device type is not supported."},
        {"open x.mp3 alias", "error: A parameter of the command is not valid."},
        {"play M", "error: The specified device is not open or is not recognized."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Send(c.command), c.answer) << c.command;
    EXPECT_EQ(MCI_command("status cdaudio mode"), ""); // a failed command answers ""
    EXPECT_FALSE(CD_Present());
    EXPECT_EQ(CD_Count(), 0);
    EXPECT_EQ(log.Text(), ""); // CD failures are not reported
}

} // namespace
