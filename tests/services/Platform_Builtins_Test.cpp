// The platform-service builtins that work here, and those of services a desktop lacks, called
// by name as scripts call them.
#include "ServicesFixture.h"

#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Http.h"
#include "Files/Run/IO_Main.h"

namespace {

using test::Arg;
using test::Call;

// Stands in for the desktop back end and only records what reaches it. AnalyticsEventExt keeps the
// name, the pair count and the first key, joined by colons, and ignores the values: one pair keyed
// "level" on "start" is stored as "start:1:level".
class RecordingBackend final : public IPlatformBackend {
public:
    void OpenURL(const char *url) override { opened.push_back(url); }
    void AnalyticsEvent(const char *name) override { events.push_back(name); }
    void AnalyticsEventExt(const char *name, int pairs, const char *const *keys, const double *) override {
        events.push_back(std::string(name) + ":" + std::to_string(pairs) + ":" + keys[0]);
    }
    std::vector<std::string> opened, events;
};

// SetUp installs the recorder after the base fixture is ready. TearDown clears it before the base
// tears down, so no later test is left with a back end that points at a destroyed member.
class PlatformBuiltins : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        Platform_SetBackend(&backend);
    }
    void TearDown() override {
        Platform_SetBackend(nullptr);
        ServicesTest::TearDown();
    }
    // The runtime error a call reports ("" for none) and its result as text or real.
    std::string Reported(const char *name, const std::vector<Arg> &args) {
        std::string reported;
        // The value is freed at once because only the reported text is returned. An empty string
        // means the call reported nothing.
        ScriptValue r = test::CallReporting(name, args, reported);
        ScriptValue_Free(&r);
        return reported;
    }
    RecordingBackend backend;
};

TEST_F(PlatformBuiltins, UrlsOtherThanLocalFilesGoToTheDesktop) {
    EXPECT_EQ(Call("url_open", {"FILE:/etc/passwd"}).Real(), 0);
    EXPECT_EQ(Call("url_open", {"file:///home"}).Real(), 0);
    EXPECT_EQ(Call("url_open", {"https://example.org/"}).Real(), 0);
    EXPECT_EQ(Call("url_open_full", {"https://a.example/", "_blank", "x"}).Real(), 0);
    EXPECT_EQ(Call("Bivo_OpenURL_ext", {"files:/x", "_self"}).Real(), 0);
    EXPECT_EQ(backend.opened,
              (std::vector<std::string>{"https://example.org/", "https://a.example/", "files:/x"}));
    // A bad argument count or type is reported as a runtime error, and nothing is opened, so the
    // recorded list stays at three.
    EXPECT_NE(Reported("url_open", {}).find("Illegal argument count"), std::string::npos);
    EXPECT_NE(Reported("url_open", {7}).find("Illegal argument type"), std::string::npos);
    EXPECT_EQ(backend.opened.size(), 3u);
}

TEST_F(PlatformBuiltins, DigestsAndBase64) {
    struct Case {
        const char *name;
        Arg arg;
        const char *text;
    };
    // Each row is a builtin, its single argument and the expected text. A non-string argument or a
    // missing file gives the empty string rather than a digest.
    const Case cases[] = {
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        // The text as UTF-16LE code units: 61 00 62 00 63 00.
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"md5_string_utf8", 5, ""},
        {"sha1_file", "missing.txt", ""},
        {"base64_encode", "hello", "aGVsbG8="},
        {"base64_decode", "aGVsbG8=", "hello"},
        {"base64_encode", 1, ""},
    };
    // The builtin's name is streamed with each failure so a failing row can be told from the
    // others.
    for (const Case &c : cases)
        EXPECT_EQ(Call(c.name, {c.arg}).Text(), c.text) << c.name;
    // md5_file finds a file placed in the bundle.
    Put(bundle + "/data.txt", "abc");
    EXPECT_EQ(Call("md5_file", {"data.txt"}).Text(), "900150983cd24fb0d6963f7d28e17f72");
    // sha1_file finds a file placed in the save area, and an empty file still yields the digest of
    // zero bytes.
    Put(save + "/data.txt", "");
    EXPECT_EQ(Call("sha1_file", {"data.txt"}).Text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // None of the calls above reported an error, including those with a wrong argument type or a
    // missing file.
    EXPECT_FALSE(errors.Any());
}

TEST_F(PlatformBuiltins, FixedAnswersAndTheGuiSize) {
    test::ExpectNumbers({{"display_get_dpi_x", {}, 96},
                         {"display_get_dpi_y", {}, 96},
                         {"code_is_compiled", {}, 1},
                         {"window_has_focus", {}, 1},
                         {"device_mouse_raw_x", {6}, 0},
                         {"device_mouse_raw_y", {-1}, 0}});
    EXPECT_EQ(Call("url_get_domain", {0}).Text(), "localhost");
    const double window = Window_GetClientWidth();
    EXPECT_EQ(Call("display_get_gui_width").Real(), window);
    // The size is kept as whole numbers: 240.9 reads back as 240, and a width of 0 is kept as 0
    // rather than following the window.
    Call("display_set_gui_size", {0, 240.9});
    EXPECT_EQ(Call("display_get_gui_width").Real(), 0);
    EXPECT_EQ(Call("display_get_gui_height").Real(), 240);
    // Passing -1 for both sizes returns the GUI width to the window's client width.
    Call("display_set_gui_size", {-1, -1});
    EXPECT_EQ(Call("display_get_gui_width").Real(), window);
    // get_timer takes no arguments, so one argument is an argument-count error.
    EXPECT_NE(Reported("get_timer", {1}).find("Illegal argument count"), std::string::npos);
}

TEST_F(PlatformBuiltins, LanguageCodesComeFromTheTable) {
    // Most codes map to themselves, some are remapped (nb to no, km to kh, hsb to dsb), and both
    // an unknown code and the empty string give "--".
    const std::pair<const char *, const char *> cases[] = {
        {"en", "en"}, {"de", "de"},   {"gsw", "gsw"}, {"nb", "no"},
        {"km", "kh"}, {"hsb", "dsb"}, {"xx", "--"},   {"", "--"},
    };
    for (const auto &[language, code] : cases)
        EXPECT_EQ(Platform_LanguageCodeFor(language), code) << language;
}

TEST_F(PlatformBuiltins, AnalyticsParametersComeInPairs) {
    // Parameters after the name are read as key/value pairs, and an unpaired trailing key is
    // dropped without an error, so one pair is recorded. With no pairs the call reaches the plain
    // AnalyticsEvent.
    Call("analytics_event_ext", {"start", "level", 3, "dangling"});
    Call("analytics_event_ext", {"plain"});
    Call("analytics_event", {"single"});
    EXPECT_EQ(backend.events, (std::vector<std::string>{"start:1:level", "plain", "single"}));
    EXPECT_FALSE(errors.Any());
    // A number where a key belongs is reported through the error watch, and nothing is recorded.
    Call("analytics_event_ext", {"start", 3, "level"});
    EXPECT_TRUE(errors.Reported("malformed analytics parameter must be string, number pair"));
    EXPECT_EQ(backend.events.size(), 3u);
}

TEST_F(PlatformBuiltins, PauseEventLastsOneStep) {
    EXPECT_EQ(Call("os_is_paused").Real(), 0);
    // Raising the event does not show at once: it is seen only after the next tick, and the tick
    // after that clears it.
    OS_RaisePauseEvent();
    EXPECT_EQ(Call("os_is_paused").Real(), 0);
    BivoFunctions_Tick();
    EXPECT_EQ(Call("os_is_paused").Real(), 1);
    BivoFunctions_Tick();
    // The alias reads the same flag, now cleared.
    EXPECT_EQ(Call("Bivo_OSPauseEvent").Real(), 0);
    EXPECT_NE(logged.find("OS has raised a pause event\nPause event has been registered for this frame\n"
                          "Pause event has been unregistered\n"),
              std::string::npos);
}

TEST_F(PlatformBuiltins, VirtualKeysByHandle) {
    // The IO layer must be initialised before virtual keys can be added, and it is ended at the
    // close of the test.
    IO_Init(nullptr, nullptr);
    // The arguments are x, y, width, height and key. The answer is a handle one above the slot
    // index, which is why the slot is looked up with handle - 1.
    const double handle = Call("virtual_key_add", {10, 20, 30.7, 40, 65}).Real();
    ASSERT_GE(handle, 1);
    const VirtualKey *key = IO_VirtualKey_Get(int(handle) - 1);
    ASSERT_NE(key, nullptr);
    // With x 10 and width 30.7 the right edge reads 40, and with y 20 and height 40 the bottom
    // edge reads 60.
    EXPECT_EQ(key->right, 40);
    EXPECT_EQ(key->bottom, 60);
    EXPECT_EQ(key->key, 65);
    Call("virtual_key_show", {handle});
    EXPECT_EQ(key->flags, kVirtualKeyInUse | kVirtualKeyShown);
    Call("virtual_key_hide", {handle});
    EXPECT_EQ(key->flags, kVirtualKeyInUse);
    EXPECT_FALSE(errors.Any());
    // A handle of 0, a negative handle and 129 are all rejected with a runtime error, and the
    // key's flags stay as they were.
    for (double bad : {0.0, 129.0, -3.0}) {
        EXPECT_NE(Reported("virtual_key_delete", {bad}).find("Illegal virtual key handle"),
                  std::string::npos);
        EXPECT_EQ(key->flags, kVirtualKeyInUse);
    }
    EXPECT_NE(Reported("virtual_key_show", {"1"}).find("Illegal argument"), std::string::npos);
    EXPECT_NE(Reported("virtual_key_add", {1, 2, 3, "4", 5}).find("Illegal argument type"),
              std::string::npos);
    // Deleting clears the in-use flag, but the slot is still readable through the same pointer.
    Call("virtual_key_delete", {handle});
    EXPECT_EQ(key->flags & kVirtualKeyInUse, 0);
    IO_End();
}

// One call of a builtin of an absent service: its answer and the runtime error it reports.
struct AbsentCase {
    // The builtin called by name, as scripts call it.
    const char *name;
    std::vector<Arg> args;
    // Only a non-null text is compared as a string; otherwise the result must be a real equal to
    // the real field.
    const char *text; // null: the answer is the real
    double real;
    // An empty string means no runtime error may be reported; otherwise the report must contain
    // this text.
    const char *reported;
};

TEST_F(PlatformBuiltins, AbsentServicesCheckThenAnswerFixedValues) {
    // Arguments are still checked for count and type, and ads slots are checked for range (4 is
    // accepted, -1 and 5 are not). Some builtins, such as os_powersave_enable and
    // winphone_tile_count, accept any argument type.
    const AbsentCase cases[] = {
        {"ads_disable", {5}, nullptr, 0, "Illegal advertising slot number"},
        {"ads_disable", {-1}, nullptr, 0, "Illegal advertising slot number"},
        {"ads_disable", {4}, nullptr, 0, ""},
        {"ads_disable", {"4"}, nullptr, 0, "Illegal argument type"},
        {"Bivo_DisableAds", {}, nullptr, 0, "Illegal argument count"},
        {"ads_move", {1, 2, 7}, nullptr, 0, "Illegal advertising slot number"},
        {"ads_enable", {1, 2}, nullptr, 0, "Illegal argument count"},
        {"shop_leave_rating", {"a", "b", "c", 4}, nullptr, 0, "Illegal argument type"},
        {"achievement_map_leaderboard", {"a", "b"}, nullptr, 0, ""},
        {"achievement_map_leaderboard", {"a"}, nullptr, 0, "Illegal argument count"},
        {"achievement_login", {1}, nullptr, 0, "Illegal argument count"},
        {"facebook_status", {}, "IDLE", 0, ""},
        {"facebook_user_id", {1}, "", 0, "Illegal argument count"},
        {"openfeint_accept_challenge", {}, "", 0, ""},
        {"ruderedadaLoad", {1}, "", 0, ""},
        {"iap_store_status", {}, "Not Available", 0, ""},
        {"iap_product_status", {"sword"}, "Unavailable", 0, ""},
        {"iap_event_queue", {}, nullptr, -1, ""},
        {"os_get_info", {}, nullptr, -1, ""},
        {"Bivo_GetDevice", {}, nullptr, -1, ""},
        {"device_ios_get_image", {1}, nullptr, -1, "Illegal argument count"},
        {"device_get_tilt_x", {}, nullptr, 0, ""},
        {"os_powersave_enable", {"yes"}, nullptr, 0, ""},
        {"winphone_tile_count", {"many"}, nullptr, 0, ""},
        {"winphone_tile_wide_content", {1}, nullptr, 0, "Illegal argument count"},
        {"winphone_tile_wide_content", {1, 2}, nullptr, 0, ""},
        {"winphone_tile_wide_content", {1, "2"}, nullptr, 0, "Illegal argument type"},
        {"winphone_tile_cycle_images", {1}, nullptr, 0, "Illegal argument count"},
        {"winphone_tile_cycle_images", {"a", "b"}, nullptr, 0, ""},
        {"cloud_file_save", {1, 2}, nullptr, 0, "Illegal argument type"},
    };
    for (const AbsentCase &c : cases) {
        std::string reported;
        ScriptValue r = test::CallReporting(c.name, c.args, reported);
        const std::string what = test::Describe(c.name, c.args);
        // A string answer must be of the string kind, not only equal as text.
        if (c.text != nullptr) {
            EXPECT_EQ(ScriptValue_Kind(r), kKindString) << what;
            EXPECT_STREQ(ScriptValue_Chars(r), c.text) << what;
        } else {
            EXPECT_EQ(ScriptValue_Kind(r), kKindReal) << what;
            EXPECT_EQ(r.real, c.real) << what;
        }
        // A case expecting no error must leave the report exactly empty.
        if (*c.reported == 0)
            EXPECT_EQ(reported, "") << what;
        else
            EXPECT_NE(reported.find(c.reported), std::string::npos) << what << ": " << reported;
        // Each result is freed inside the loop because it is a fresh value.
        ScriptValue_Free(&r);
    }
}

TEST_F(PlatformBuiltins, ConsoleLinesOfAbsentServices) {
    // The log is cleared so the comparison below covers only these three calls.
    logged.clear();
    // A string count is logged as incorrect arguments but, as in the table above, reports no
    // runtime error.
    Call("winphone_tile_count", {"many"});
    Call("winphone_tile_title", {"Title"});
    Call("win8_device_touchscreen_available");
    EXPECT_EQ(logged, "incorrect arguments to winphone_tile_count( count )\n"
                      "Windows Phone functionality not supported on this platform\n"
                      "Windows8 functionality not supported\n");
    std::string reported;
    // Called with no arguments, this builtin reports a too-few-arguments error through the error
    // watch and still answers 0.
    ScriptValue r = test::CallReporting("immersion_play_effect", std::vector<ScriptValue>{}, reported);
    EXPECT_TRUE(errors.Reported("Too few arguments to immersion_play()"));
    EXPECT_EQ(r.real, 0);
}

TEST_F(PlatformBuiltins, CloudSavesMakeNoRequest) {
    // Because no request is made, the HTTP id counter does not advance, and every save and
    // synchronise answers the same next id.
    const double id = Http_NextId();
    EXPECT_EQ(Call("cloud_string_save", {"data", "desc"}).Real(), id);
    EXPECT_EQ(Call("cloud_string_save", {"more", "desc"}).Real(), id);
    EXPECT_EQ(Call("cloud_synchronise").Real(), id);
    // A file missing from the save area answers 0 and logs the failure.
    EXPECT_EQ(Call("cloud_file_save", {"nowhere.txt", "desc"}).Real(), 0);
    EXPECT_NE(logged.find("ERROR!!! :: Failed to open file: nowhere.txt\n"), std::string::npos);
    Put(save + "/slot.txt", "saved");
    EXPECT_EQ(Call("cloud_file_save", {"slot.txt", "desc"}).Real(), id);

    // A back-end that makes requests completes them through this.
    int32_t map = -1;
    // The buffer holds two NUL-terminated strings, 15 + 1 + 10 + 1 = 27 bytes. The completion
    // fills a map with them, an empty error string and the id 7.
    EXPECT_EQ(Cloud_OnComplete(7, 0, "the description\0the result", 27, &map), 67);
    EXPECT_EQ(MapValue(map, "description").Text(), "the description");
    EXPECT_EQ(MapValue(map, "resultString").Text(), "the result");
    EXPECT_EQ(MapValue(map, "errorString").Text(), "");
    EXPECT_EQ(MapValue(map, "id").Real(), 7);
}

TEST_F(PlatformBuiltins, StoreMapsExistOnceActivated) {
    // Both builtins answer -1 until the store is activated.
    EXPECT_EQ(Call("iap_status").Real(), -1);
    EXPECT_EQ(Call("iap_files_purchased").Real(), -1);
    // Activation answers the purchased-files map, which iap_files_purchased then returns.
    const double purchased = Call("iap_activate", {0}).Real();
    EXPECT_GE(purchased, 0);
    EXPECT_EQ(Call("iap_files_purchased").Real(), purchased);
    const double status = Call("iap_status").Real();
    ASSERT_GE(status, 0);
    EXPECT_EQ(MapValue(status, "status").Text(), "Not Available");
    // A value changed by the script survives the next iap_status call: the existing map is
    // returned without being refilled.
    Call("ds_map_replace", {status, "status", "Bought"});
    Call("iap_status");
    EXPECT_EQ(MapValue(status, "status").Text(), "Bought");
}

TEST_F(PlatformBuiltins, LegacyMultiplayerKnowsNobody) {
    // Each call yields a freshly made string, so two calls give equal text at different addresses.
    test::Value first = Call("mplay_message_name");
    test::Value second = Call("mplay_message_name");
    EXPECT_EQ(first.Text(), "(unknown)");
    EXPECT_NE(first.v.string, second.v.string);
    // The mode is truncated, so 0.4 stores 0. A mode of 1 is stored while the builtin still
    // answers 0.
    Call("mplay_session_mode", {0.4});
    EXPECT_EQ(DPlay_Main.sessionMode, 0);
    EXPECT_EQ(Call("mplay_session_mode", {1}).Real(), 0);
    EXPECT_EQ(DPlay_Main.sessionMode, 1);
    test::ExpectNumbers({{"mplay_connect_status", {}, 0},
                         {"mplay_message_send", {"bob", 1, 2}, 0},
                         {"mplay_message_receive", {3}, 0},
                         {"mplay_data_read", {0}, 0},
                         {"mplay_message_value", {}, 0}});
    EXPECT_EQ(Call("mplay_ipaddress").Text(), "");
    EXPECT_TRUE(Call("mplay_player_name", {0}).IsString());
}

} // namespace
