// The Steam layer over a fake client library: start-up and its failures, overlay and
// screenshots, cloud files, stats and achievements, and leaderboards with their event.
#include "ServicesFixture.h"
#include "services/library/FakeSteam.h"

#include "Files/IO/IO_Http.h"
#include "Files/Runner/Form_Header.h"
#include "Host/Host_Library.h"

#include <algorithm>
#include <cstdio>

namespace {

using test::Call;

// The leaderboard events the asynchronous stage would perform, with their maps read.
struct Event {
    // The number is the event passed to the callback. The id, status and entry count are read as
    // reals. The two flags are set when lb_name or entries is not a string in the map, as in the
    // event of a board that was not found.
    int number;
    double id, status, entries;
    std::string board, text;
    bool boardIsReal, textIsReal;
};

// Called once per completed request by Http_CompleteRequests, with the context pointing at the
// vector to fill.
void CollectEvent(int event, int32_t map, void *context) {
    auto *events = static_cast<std::vector<Event> *>(context);
    // Reading a key that is absent from the map gives a non-string value, which the flags record.
    test::Value board = MapValue(map, "lb_name"), text = MapValue(map, "entries");
    events->push_back({event, MapValue(map, "id").Real(), MapValue(map, "status").Real(),
                       MapValue(map, "num_entries").Real(), board.Text(), text.Text(), !board.IsString(),
                       !text.IsString()});
}

// Loads the fake library and keeps its reset and post procedures and its state. It points the
// Steam layer at that same library and sets a negative app id, so that initialisation starts
// without writing an app-id file.
class SteamLayer : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        m_library = Host_OpenLibrary(FAKE_STEAM_LIBRARY); // the state is reached beside the runner
        ASSERT_NE(m_library, nullptr);
        auto state =
            reinterpret_cast<FakeSteamState *(*)()>(Host_FindProcedure(m_library, "FakeSteam_State"));
        // Each test starts from a reset fake, whatever an earlier test left in it.
        m_reset = reinterpret_cast<void (*)()>(Host_FindProcedure(m_library, "FakeSteam_Reset"));
        m_post = reinterpret_cast<void (*)(int, const void *, int)>(
            Host_FindProcedure(m_library, "FakeSteam_Post"));
        fake = state();
        m_reset();
        Steam_SetLibraryPath(FAKE_STEAM_LIBRARY);
        Form_Header.steamAppId = -480; // negative: started, but no "steam_appid.txt" beside the tests
    }
    // The layer is reset before its library path is cleared and the fake is reset. The library is
    // closed last, because the state pointer lives inside it.
    void TearDown() override {
        Steam_ResetForTests();
        Steam_SetLibraryPath(nullptr);
        Form_Header.steamAppId = 0;
        m_reset();
        Host_CloseLibrary(m_library);
        ServicesTest::TearDown();
    }
    // Starts Steam and lets the stats arrive.
    void Start() {
        // The assertion prints the log, so a failed start shows why.
        Steam_Init();
        ASSERT_TRUE(Steam_IsInitialised()) << logged;
        // One tick delivers the stats callback, which later stat and achievement calls need.
        Steam_Tick();
    }
    std::vector<Event> Events() {
        std::vector<Event> events;
        // Drains the completed requests, so each call returns only the events raised since the
        // last one.
        Http_CompleteRequests(CollectEvent, &events);
        return events;
    }
    // A plain callback's record, delivered by the next tick.
    template <typename Record> void Post(int id, const Record &record) {
        // The record is copied by the fake as raw bytes of the given size and delivered on the
        // next Steam_Tick.
        m_post(id, &record, int(sizeof record));
    }
    bool Called(const std::string &call) const {
        // Needs an exact match of a whole recorded call line.
        return std::find(fake->calls.begin(), fake->calls.end(), call) != fake->calls.end();
    }

    FakeSteamState *fake = nullptr;

private:
    HostLibrary *m_library = nullptr;
    void (*m_reset)() = nullptr;
    void (*m_post)(int, const void *, int) = nullptr;
};

TEST_F(SteamLayer, StartsRegistersItsCallbacksAndShutsDown) {
    // A successful start logs "Steam_Init" and, with the negative app id, writes no steamfile
    // line.
    Steam_Init();
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_NE(logged.find("Steam_Init\n"), std::string::npos);
    EXPECT_EQ(logged.find("steamfile:"), std::string::npos);
    EXPECT_TRUE(fake->running);
    EXPECT_TRUE(fake->screenshotsHooked);
    ASSERT_NE(fake->warningHook, nullptr);
    // The warning hook installed by the layer forwards text to the log.
    fake->warningHook(0, "a warning\n");
    EXPECT_NE(logged.find("a warning\n"), std::string::npos);
    EXPECT_EQ(fake->registeredCallbacks, 5); // three stats callbacks, screenshots, overlay
    EXPECT_EQ(Call("steam_initialised").Real(), 1);

    logged.clear();
    // A second start changes nothing and only logs.
    Steam_Init();
    EXPECT_EQ(logged, "Steam already initialised\n");

    // Shutdown stops the client and unregisters every callback.
    Steam_Shutdown();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_FALSE(fake->running);
    EXPECT_EQ(fake->registeredCallbacks, 0);
    EXPECT_NE(logged.find("Steam_Shutdown\n"), std::string::npos);
}

TEST_F(SteamLayer, APositiveAppIdIsWrittenBesideTheProgram) {
    // A positive app id is written to steam_appid.txt beside the executable and logged. The test
    // removes the file afterwards.
    Form_Header.steamAppId = 480;
    Steam_Init();
    const std::string path =
        Host_GetExecutablePath().substr(0, Host_GetExecutablePath().rfind('/')) + "/steam_appid.txt";
    EXPECT_NE(logged.find("steamfile:" + path + "\n"), std::string::npos);
    EXPECT_EQ(Get(path), "480");
    std::remove(path.c_str());
}

TEST_F(SteamLayer, FailedStartsAreLoggedAndNotRetried) {
    // A failed start logs both the client failure and the reason shown to the player.
    fake->initSucceeds = false;
    Steam_Init();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_NE(logged.find("SteamAPI_Init() failed\nSteamInit failed: Steam must be running to play this game "
                          "(SteamAPI_Init() failed)\n"),
              std::string::npos);
    fake->initSucceeds = true;
    logged.clear();
    // The layer is not started again after a failure: a later Steam_Init only says it is already
    // initialised, and builtins answer -1.
    Steam_Init();
    EXPECT_EQ(logged, "Steam already initialised\n");
    EXPECT_EQ(Call("steam_file_exists", {"a"}).Real(), -1);

    // Resetting for tests allows another start, here against a library missing two functions, each
    // logged with error 127.
    Steam_ResetForTests();
    Steam_SetLibraryPath(FAKE_STEAM_PARTIAL_LIBRARY);
    logged.clear();
    Steam_Init();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_NE(logged.find("ERROR: Failed to find function SteamScreenshots error 127\n"
                          "ERROR: Failed to find function SteamAPI_UnregisterCallResult error 127\n"
                          "SteamInit failed: Failed to find steam api functions\n"),
              std::string::npos);

    Steam_ResetForTests();
    // A path that cannot be loaded logs the load error and the start failure.
    Steam_SetLibraryPath((root + "/libsteam_api.so").c_str());
    logged.clear();
    Steam_Init();
    EXPECT_NE(logged.find("ERROR: Failed to load libsteam_api.so error"), std::string::npos);
    EXPECT_NE(logged.find("SteamInit failed: Error loading libsteam_api.so\n"), std::string::npos);
}

TEST_F(SteamLayer, WithoutSteamEveryBuiltinAnswersNotAvailableSilently) {
    // With an app id of 0 the layer never starts, logs nothing, and builtins give their
    // not-available answers without reporting errors.
    Form_Header.steamAppId = 0;
    Steam_Init();
    EXPECT_EQ(logged, "");
    EXPECT_EQ(Call("steam_initialised").Real(), 0);
    EXPECT_EQ(Call("steam_file_exists", {"a"}).Real(), -1);
    EXPECT_EQ(Call("steam_download_scores", {"b", 1, 10}).Real(), -1);
    test::Value name = Call("steam_get_persona_name");
    EXPECT_TRUE(name.IsString());
    EXPECT_EQ(name.Text(), "");
    EXPECT_FALSE(errors.Any());
}

TEST_F(SteamLayer, ArgumentsAreCheckedBeforeTheLayerIsAsked) {
    Start();
    std::string reported;
    // A wrong argument type is reported and answers -1, as does a wrong count; neither reaches the
    // fake.
    ScriptValue r =
        test::CallReporting("steam_upload_score", std::vector<test::Arg>{"board", "many"}, reported);
    EXPECT_EQ(r.real, -1);
    EXPECT_NE(reported.find("Illegal argument type"), std::string::npos);
    r = test::CallReporting("steam_set_achievement", std::vector<test::Arg>{}, reported);
    EXPECT_NE(reported.find("Illegal argument count"), std::string::npos);
    EXPECT_TRUE(fake->calls.empty());

    // Integer stats are rounded half to even (2.5 gives 2 and 3.5 gives 4), while float stats keep
    // their value.
    Call("steam_set_stat_int", {"kills", 2.5});
    Call("steam_set_stat_int", {"deaths", 3.5});
    Call("steam_set_stat_float", {"ratio", 2.5});
    EXPECT_EQ(fake->intStats["kills"], 2);
    EXPECT_EQ(fake->intStats["deaths"], 4);
    EXPECT_EQ(fake->floatStats["ratio"], 2.5f);
}

TEST_F(SteamLayer, OverlayScreenshotsAndTheUser) {
    Start();
    EXPECT_EQ(Call("steam_is_overlay_enabled").Real(), 1);
    // Only 5 is accepted here; 6 and -1 answer 0 and reach no call, so one overlay call is
    // recorded.
    EXPECT_EQ(Call("steam_activate_overlay", {5}).Real(), 1);
    EXPECT_EQ(Call("steam_activate_overlay", {6}).Real(), 0);
    EXPECT_EQ(Call("steam_activate_overlay", {-1}).Real(), 0);
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"ActivateGameOverlay Achievements"}));

    const GameOverlayActivated_t on{1};
    Post(kGameOverlayActivatedId, on);
    Steam_Tick();
    EXPECT_EQ(Call("steam_is_overlay_activated").Real(), 1);
    EXPECT_NE(logged.find("Steam overlay now active\n"), std::string::npos);

    const ScreenshotRequested_t request{};
    Post(kScreenshotRequestedId, request);
    Steam_Tick();
    // A screenshot request is consumed by the first read, so the second read gives 0.
    EXPECT_EQ(Call("steam_is_screenshot_requested").Real(), 1);
    EXPECT_EQ(Call("steam_is_screenshot_requested").Real(), 0);

    // A file missing from the save area answers -1 and logs the name.
    EXPECT_EQ(Call("steam_send_screenshot", {"shot.png", 640, 480}).Real(), -1);
    EXPECT_NE(logged.find("steam_send_screenshot: failed to find file shot.png\n"), std::string::npos);
    Put(save + "/shot.png", "png");
    fake->nextScreenshot = 0x80000001u;
    // The handle is returned unsigned, so 0x80000001 reads as 2147483649. The width 640.4 is
    // passed to the client as 640, with the save-area path.
    EXPECT_EQ(Call("steam_send_screenshot", {"shot.png", 640.4, 480}).Real(), 2147483649.0);
    EXPECT_TRUE(Called("AddScreenshotToLibrary " + save + "/shot.png, 640, 480"));

    EXPECT_EQ(Call("steam_get_persona_name").Text(), "Player One");
    fake->userId = 0x8000000000000001ull;
    // The 64-bit id 0x8000000000000001 becomes the nearest double, 9223372036854775808, losing its
    // low bit.
    EXPECT_EQ(Call("steam_get_user_steam_id").Real(), 9223372036854775808.0);
    EXPECT_EQ(Call("steam_is_user_logged_on").Real(), 1);
}

TEST_F(SteamLayer, CloudFiles) {
    Start();
    // A write first forgets the file, then writes it, then sets every sync platform (4294967295,
    // all 32 bits set).
    EXPECT_EQ(Call("steam_file_write", {"save.txt", "hello", 5}).Real(), 1);
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"FileForget save.txt", "FileWrite save.txt, 5",
                                                     "SetSyncPlatforms save.txt, 4294967295"}));
    fake->calls.clear();
    // When the fake refuses the write the answer is 0 and no sync platforms are set.
    EXPECT_EQ(Call("steam_file_write", {"refused", "x", 1}).Real(), 0);
    EXPECT_FALSE(Called("SetSyncPlatforms refused, 4294967295"));

    EXPECT_EQ(Call("steam_file_read", {"save.txt"}).Text(), "hello");
    // A size beyond the text is cut to the text and its NUL: nothing past it is read.
    EXPECT_EQ(Call("steam_file_write", {"long.txt", "abc", 100000}).Real(), 1);
    EXPECT_EQ(fake->files["long.txt"], std::string("abc\0", 4));
    fake->files["empty"] = "";
    // An empty file and a missing file both read as empty text; only the missing one logs a
    // failure.
    EXPECT_EQ(Call("steam_file_read", {"empty"}).Text(), "");
    EXPECT_EQ(Call("steam_file_read", {"none"}).Text(), "");
    EXPECT_NE(logged.find("File read failed: file does not exist\n"), std::string::npos);
    // The quota and cloud-enabled answers come from the fake's defaults.
    test::ExpectNumbers({{"steam_file_exists", {"save.txt"}, 1},
                         {"steam_file_persisted", {"none"}, 0},
                         {"steam_file_size", {"save.txt"}, 5},
                         {"steam_get_quota_total", {}, 1000},
                         {"steam_get_quota_free", {}, 600},
                         {"steam_is_cloud_enabled_for_account", {}, 1},
                         {"steam_is_cloud_enabled_for_app", {}, 0},
                         {"steam_file_delete", {"save.txt"}, 1},
                         {"steam_file_exists", {"save.txt"}, 0}});

    // A local file is taken from the save area before the bundle.
    Put(bundle + "/level.dat", "bundled");
    Put(save + "/level.dat", "saved");
    EXPECT_EQ(Call("steam_file_write_file", {"cloud.dat", "level.dat"}).Real(), 1);
    EXPECT_EQ(fake->files["cloud.dat"], "saved");
    EXPECT_EQ(Call("steam_file_write_file", {"cloud.dat", "absent.dat"}).Real(), 0);
    EXPECT_NE(logged.find("Failed to find local file absent.dat\n"), std::string::npos);

    // Sharing a file that is not in remote storage answers 0 and logs that it must be written
    // first.
    EXPECT_EQ(Call("steam_file_share", {"absent"}).Real(), 0);
    EXPECT_NE(logged.find("File share failed: \"absent\" does not exist, must write first\n"),
              std::string::npos);
    EXPECT_EQ(Call("steam_file_share", {"cloud.dat"}).Real(), 1);
    // Share results arrive on the next tick. The first share succeeds; with result 9 the second
    // still answers 1, but its failure is logged then.
    fake->shareResult = 9;
    EXPECT_EQ(Call("steam_file_share", {"cloud.dat"}).Real(), 1);
    Steam_Tick();
    EXPECT_NE(logged.find("Uploading cloud.dat to cloud...\nUploading cloud.dat to cloud...\nFile share "
                          "success\nFile share failed with error: 9\n"),
              std::string::npos);
    // Both share call results are unregistered once answered.
    EXPECT_EQ(fake->registeredCallResults, 0);
    // Sharing while logged off answers 0 without a request.
    fake->loggedOn = false;
    EXPECT_EQ(Call("steam_file_share", {"cloud.dat"}).Real(), 0);
    EXPECT_NE(logged.find("File share failed: must be logged on\n"), std::string::npos);
}

TEST_F(SteamLayer, WorkshopPublishSharesThenPublishes) {
    Start();
    fake->files["item.bin"] = "item";
    fake->files["preview.png"] = "png";
    // A named preview must already be in remote storage. An empty preview name publishes without
    // one.
    EXPECT_EQ(Call("steam_publish_workshop_file", {"item.bin", "missing.png", "T", "D"}).Real(), 0);
    EXPECT_NE(logged.find("Write file \"missing.png\" to remote storage first\n"), std::string::npos);

    EXPECT_EQ(Call("steam_publish_workshop_file", {"item.bin", "", "Title", "Desc"}).Real(), 1);
    // Only one publish may be in progress, so a second call answers 0 and logs it.
    EXPECT_EQ(Call("steam_publish_workshop_file", {"item.bin", "", "Title", "Desc"}).Real(), 0);
    EXPECT_NE(logged.find("Workshop publish already in progress...\n"), std::string::npos);
    Steam_Tick(); // the share answers: publish
    EXPECT_TRUE(Called("PublishWorkshopFile item.bin, '', 480, Title, Desc"));
    Steam_Tick(); // the publish answers
    EXPECT_NE(logged.find("workshop publish success\n"), std::string::npos);

    // A failed preview share ends the publish without publishing and frees the layer.
    fake->calls.clear();
    // Every share answered on the next tick gets result 2.
    fake->shareResult = 2;
    EXPECT_EQ(Call("steam_publish_workshop_file", {"item.bin", "preview.png", "T2", "D2"}).Real(), 1);
    EXPECT_TRUE(Called("FileShare preview.png"));
    Steam_Tick(); // both shares are answered with the failing code
    EXPECT_FALSE(Called("PublishWorkshopFile item.bin, 'preview.png', 480, T2, D2"));
    fake->shareResult = 1;
    // A new publish being accepted shows that the failed one freed the layer.
    EXPECT_EQ(Call("steam_publish_workshop_file", {"item.bin", "preview.png", "T3", "D3"}).Real(), 1);
}

TEST_F(SteamLayer, StatsWaitForTheirArrivalAndAreStoredOncePerChange) {
    fake->statsArrive = false;
    Steam_Init();
    // Before stats arrive, setting an achievement answers 0 and reaches nothing.
    EXPECT_EQ(Call("steam_set_achievement", {"WIN"}).Real(), 0);
    EXPECT_EQ(Call("steam_stats_ready").Real(), 0);
    EXPECT_TRUE(fake->achievements.empty());

    const UserStatsReceived_t other{999, 1}, own{480, 1};
    // Stats for another app id (999) are ignored; only the record for 480 makes stats ready.
    Post(kUserStatsReceivedId, other);
    Steam_Tick();
    EXPECT_EQ(Call("steam_stats_ready").Real(), 0);
    Post(kUserStatsReceivedId, own);
    Steam_Tick();
    EXPECT_EQ(Call("steam_stats_ready").Real(), 1);
    EXPECT_NE(logged.find("Received stats and achievements from Steam\n"), std::string::npos);

    EXPECT_EQ(Call("steam_set_achievement", {"WIN"}).Real(), 1);
    EXPECT_EQ(Call("steam_get_achievement", {"WIN"}).Real(), 1);
    EXPECT_EQ(Call("steam_set_achievement", {"unknown"}).Real(), 0);
    EXPECT_EQ(Call("steam_get_achievement", {"unknown"}).Real(), 0);
    // Two refused stores followed by one success make three StoreStats calls. After success no
    // further store is made until something changes.
    fake->storeSucceeds = false;
    Steam_Tick();
    Steam_Tick(); // a refused store is tried again
    fake->storeSucceeds = true;
    Steam_Tick();
    Steam_Tick(); // stored: nothing more to do
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "StoreStats"), 3);
    EXPECT_NE(logged.find("StoreStats - success\n"), std::string::npos);

    EXPECT_EQ(Call("steam_reset_all_stats_achievements").Real(), 1);
    EXPECT_TRUE(Called("ResetAllStats true"));
    // The average rate is the count over the duration: 10 / 4 = 2.5.
    Call("steam_set_stat_avg_rate", {"rate", 10, 4});
    EXPECT_EQ(Call("steam_get_stat_avg_rate", {"rate"}).Real(), 2.5);
    // An unknown stat reads as 0.
    EXPECT_EQ(Call("steam_get_stat_int", {"none"}).Real(), 0);
}

TEST_F(SteamLayer, LeaderboardUploadsWaitForTheirBoard) {
    Start();
    fake->boards["best"].handle = 5;
    // Uploads made before the board is found are queued, and only one FindLeaderboard is sent for
    // them.
    EXPECT_EQ(Call("steam_upload_score", {"best", 120.6}).Real(), 1);
    EXPECT_EQ(Call("steam_upload_score", {"best", 99}).Real(), 1);
    EXPECT_TRUE(Called("FindLeaderboard best"));
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "FindLeaderboard best"), 1);
    // The first upload sent fails once. Queued uploads go newest first, so 99 goes before 121,
    // which is 120.6 rounded.
    fake->failUploads = 1;
    Steam_Tick(); // found: the queued uploads go, newest first
    EXPECT_NE(
        logged.find("found leaderboard: best\nSending queued LB post: best, 99 \nSending queued LB post: "
                    "best, 121 \n"),
        std::string::npos);
    // A failed upload is retried on the next tick and succeeds on the one after.
    Steam_Tick(); // the first upload failed and is retried
    EXPECT_NE(logged.find("Failed to upload score 99 to \"best\"\nRetrying upload...\n"), std::string::npos);
    Steam_Tick();
    EXPECT_NE(logged.find("uploaded score 99 to lb best\n"), std::string::npos);
    EXPECT_EQ(fake->registeredCallResults, 0);

    // Two creations before the first answer send one request.
    Call("steam_create_leaderboard", {"new", 1, 2});
    // The second creation sends no second request, because the first is still awaiting its answer.
    Call("steam_create_leaderboard", {"new", 1, 2});
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "FindOrCreateLeaderboard new, 1, 2"), 1);
}

TEST_F(SteamLayer, DownloadsRaiseTheLeaderboardEvent) {
    Start();
    FakeBoard &board = fake->boards["hall"];
    board.handle = 9;
    board.entries = {{11, 1, 500, 0}, {12, 2, 400, 0}};
    // Quotes and backslashes in friend names are escaped in the JSON text of the event.
    fake->friends[11] = "Ann \"The\" \\Best";
    fake->friends[12] = "Bo";
    const double id = Call("steam_download_scores", {"hall", 1, 10}).Real();
    EXPECT_GE(id, 0);
    // A board that is not found still raises an event, with status -1 and no string for the board
    // or the entries.
    const double missing = Call("steam_download_friends_scores", {"nowhere"}).Real();
    Steam_Tick(); // boards found or not; the hall's download goes
    Steam_Tick(); // the download answers
    EXPECT_TRUE(Called("DownloadLeaderboardEntries hall, 0, 1, 10"));
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 2u);
    // Events are sorted by id because the two may complete in either order.
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.id < b.id; });
    EXPECT_EQ(events[0].number, 69);
    EXPECT_EQ(events[0].id, id);
    EXPECT_EQ(events[0].status, 0);
    EXPECT_EQ(events[0].board, "hall");
    EXPECT_EQ(events[0].entries, 2);
    EXPECT_EQ(events[0].text, "{\n\"entries\": [\n"
                              "{ \"name\":\"Ann \\\"The\\\" \\\\Best\" , \"score\":500 , \"rank\":1 },\n"
                              "{ \"name\":\"Bo\" , \"score\":400 , \"rank\":2 }\n"
                              "]}");
    EXPECT_EQ(events[1].id, missing);
    EXPECT_EQ(events[1].status, -1);
    EXPECT_EQ(events[1].entries, 0);
    EXPECT_TRUE(events[1].boardIsReal);
    EXPECT_TRUE(events[1].textIsReal);

    // At most 100 entries; none gives the empty list.
    board.entries.assign(120, LeaderboardEntry_t{12, 3, 1, 0});
    Call("steam_download_scores_around_user", {"hall", -5, 5});
    fake->boards["empty"].handle = 10;
    Call("steam_download_scores", {"empty", 0, 0});
    // Three ticks cover finding both boards, sending the downloads and their answers.
    for (int i = 0; i < 3; ++i)
        Steam_Tick();
    events = Events();
    ASSERT_EQ(events.size(), 2u);
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.id < b.id; });
    EXPECT_EQ(events[0].entries, 100);
    EXPECT_EQ(events[1].text, "{\n\"entries\": [\n]}");

    // An I/O failure is reported through the event, without a retry.
    fake->ioFailureNext = true;
    Call("steam_download_scores", {"hall", 1, 2});
    Steam_Tick();
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, -1);
    EXPECT_NE(logged.find("Download leaderboard scores: IO Failure\n"), std::string::npos);
}

} // namespace
