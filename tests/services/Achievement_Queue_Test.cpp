// The achievement post queue: its file in the save area, what a damaged file gives, the
// posting builtins' checks, and the sending state machine against a back-end that has a service.
#include "ServicesFixture.h"

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The value is a double so that int and float sends compare the same way.
struct Sent {
    uint32_t kind;
    std::string name;
    double value;
};

// A back-end whose achievement service is there: it records what it is handed.
class ServiceBackend final : public IPlatformBackend {
public:
    // Scores and achievement posts are recorded with kinds 4 and 2, apart from the queued sends.
    void PostScore(const char *name, int32_t value) override { scores.push_back({4, name, double(value)}); }
    void PostAchievement(const char *name, float value) override { posts.push_back({2, name, value}); }
    // Accepting a send only starts it. The tests give the answer later through
    // AchievementCache_Answer.
    bool SendQueuedPostInt(uint32_t kind, const char *name, int32_t value) override {
        sent.push_back({kind, name, double(value)});
        return true;
    }
    bool SendQueuedPostFloat(uint32_t kind, const char *name, float value) override {
        sent.push_back({kind, name, value});
        return true;
    }
    std::vector<Sent> scores, posts, sent;
};

// Counts from outside the writes of one file in a folder: each write closes the file once. Opens
// are watched too, or the system merges the closes of back-to-back writes into one event.
class WriteCounter {
public:
    WriteCounter(const std::string &folder, std::string name)
        : m_name(std::move(name)), m_fd(inotify_init1(IN_NONBLOCK)) {
        // Fails the test when the folder cannot be watched.
        EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_CLOSE_WRITE), 0) << folder;
    }
    ~WriteCounter() { close(m_fd); }
    WriteCounter(const WriteCounter &) = delete;
    WriteCounter &operator=(const WriteCounter &) = delete;
    // Drains every event waiting on the non-blocking descriptor. The count adds up across calls.
    int Count() {
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t length;
        while ((length = read(m_fd, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // An overflow adds a huge amount, so any exact expectation of writes fails.
                if ((event->mask & IN_Q_OVERFLOW) != 0)
                    m_count += 1 << 20; // too many to count
                else if ((event->mask & IN_CLOSE_WRITE) != 0 && event->len > 0 && m_name == event->name)
                    ++m_count;
                // Events vary in length: the header followed by len bytes of name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return m_count;
    }

private:
    std::string m_name;
    int m_fd;
    int m_count = 0;
};

// One queue file entry: kind as 4 little-endian bytes, the name and its NUL, then value as 4
// little-endian bytes. Entry(2, "a", 0x3f800000) gives the 10 bytes checked in the layout test.
std::string Entry(uint32_t kind, const std::string &name, uint32_t value) {
    std::string bytes;
    for (uint32_t word : {kind, value}) {
        for (int i = 0; i < 4; ++i)
            bytes += char(word >> (8 * i));
        if (word == kind)
            bytes += name + '\0';
    }
    return bytes;
}

class AchievementQueue : public ServicesTest {
protected:
    // Every test starts, and ends, with an empty queue and the service marked as away.
    void SetUp() override {
        ServicesTest::SetUp();
        AchievementCache_Clear();
        AchievementCache_SetAvailable(0);
    }
    void TearDown() override {
        AchievementCache_Clear();
        AchievementCache_SetAvailable(0);
        Platform_SetBackend(nullptr);
        ServicesTest::TearDown();
    }
    std::string File() const { return Get(save + "/playerachievementcache.dat"); }
    // The value goes in by address, as a 4-byte float or int.
    static void AddFloat(uint32_t kind, const char *name, float value) {
        AchievementCache_Add(kind, name, &value);
    }
    static void AddInt(uint32_t kind, const char *name, int32_t value) {
        AchievementCache_Add(kind, name, &value);
    }
    // Walks the queue from head to tail.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const AchievementPost *e = AchievementCache_Head(); e != nullptr; e = e->next)
            names.push_back(e->Name());
        return names;
    }
};

TEST_F(AchievementQueue, EveryChangeRewritesTheFileInItsLayout) {
    // Saving an empty queue still creates the file, with no bytes.
    AchievementCache_Save();
    EXPECT_TRUE(Host_GetPathKind(save + "/playerachievementcache.dat") == HostPathKind::File);
    EXPECT_EQ(File().size(), 0u);

    AddFloat(2, "a", 1.0f);
    // 1.0f is 0x3f800000, stored little-endian as 00 00 80 3f after the name.
    EXPECT_EQ(File(), std::string("\x02\0\0\0a\0\0\0\x80\x3f", 10));
    // An int of -2 is written as fe ff ff ff.
    AddInt(4, "best", -2);
    EXPECT_EQ(File(), std::string("\x02\0\0\0a\0\0\0\x80\x3f", 10) +
                          std::string("\x04\0\0\0best\0\xfe\xff\xff\xff", 13));

    // Removing the head rewrites the file with only what is left.
    AchievementCache_Remove(const_cast<AchievementPost *>(AchievementCache_Head()));
    EXPECT_EQ(File(), std::string("\x04\0\0\0best\0\xfe\xff\xff\xff", 13));
}

TEST_F(AchievementQueue, LoadKeepsFileOrderAndDropsAnEntryCutShort) {
    const std::string two =
        std::string("\x05\0\0\0first\0\0\0\0\x40", 14) + std::string("\x01\0\0\0second\0\x07\0\0\0", 15);
    const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
        {two, {"first", "second"}},
        {two + std::string("\x01\0\0\0third", 9), {"first", "second"}},          // no NUL
        {two + std::string("\x01\0\0\0third\0\x07\0", 12), {"first", "second"}}, // value cut
        {two + std::string("\x01\0", 2), {"first", "second"}},                   // kind cut
        {std::string("\x01\0\0\0\0\x07\0\0\0", 9), {""}},                        // an empty name is whole
    };
    for (const auto &[bytes, names] : files) {
        AchievementCache_Clear();
        Put(save + "/playerachievementcache.dat", bytes);
        AchievementCache_Load();
        EXPECT_EQ(Names(), names);
        // What was read is written back whole; the cut-short tail is gone.
        AchievementCache_Save();
        // With two names the file is cut back to the two whole entries. The empty-name case is
        // written back in full.
        EXPECT_EQ(File(), bytes.substr(0, names.size() == 2 ? two.size() : bytes.size()));
    }
    // What is left is the one entry with an empty name from the last case.
    ASSERT_EQ(AchievementCache_Count(), 1);
    // A queue that already holds entries loads nothing.
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), 1);
}

// Start-up reads the file, then writes it at most once: only when the queue lost something of
// it (posts past the limit, an entry cut short), so the file is what the queue holds.
TEST_F(AchievementQueue, LoadWritesTheFileOnceAndOnlyWhenItChanges) {
    // full has one entry past the queue limit, and the queue can hold that many, so any "over"
    // entries after it are dropped.
    std::string full;
    for (int i = 0; i < kAchievementQueueLimit + 1; ++i)
        full += Entry(1 + i % 5, "post" + std::to_string(i), uint32_t(i));
    const std::string two = Entry(2, "a", 0x3f800000) + Entry(4, "best", 0xfffffffe);
    const struct {
        std::string bytes, afterLoad;
        int writes;
        std::string afterShutdown;
    } cases[] = {
        {two, two, 0, two},
        {two + std::string("\x01\0\0\0cut", 7), two, 1, two},
        {full + Entry(1, "over", 1) + Entry(2, "over", 2), full, 1, full},
        {std::string("\x01\0", 2), std::string("\x01\0", 2), 0, ""}, // nothing read, nothing written
    };
    for (const auto &c : cases) {
        AchievementCache_Clear();
        Put(save + "/playerachievementcache.dat", c.bytes);
        // The counter starts after Put, so the test's own write is not counted.
        WriteCounter writes(save, "playerachievementcache.dat");
        AchievementCache_Load();
        EXPECT_EQ(writes.Count(), c.writes) << c.bytes.size();
        EXPECT_EQ(File(), c.afterLoad) << c.bytes.size();
        // Shutdown saves and empties the queue, so each case starts from nothing. With nothing
        // loaded, it writes an empty file.
        BivoFunctions_Shutdown();
        EXPECT_EQ(File(), c.afterShutdown) << c.bytes.size();
    }
}

TEST_F(AchievementQueue, AMissingFileLeavesTheQueueEmpty) {
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), 0);
    // A missing file is not logged as an error.
    EXPECT_EQ(logged.find("ERROR"), std::string::npos);
}

TEST_F(AchievementQueue, PostingBuiltinsCheckThenDropWithoutAService) {
    for (const char *name :
         {"achievement_post", "achievement_increment", "achievement_post_score", "Bivo_PostScore"}) {
        std::string reported;
        // A name and a number pass the checks, but with no service the post is dropped and 0 comes
        // back.
        ScriptValue r = test::CallReporting(name, {"ach", 3.0}, reported);
        EXPECT_EQ(r.real, 0);
        EXPECT_EQ(reported, "") << name;
        // A number where the name goes is reported as the wrong type, and a single argument as the
        // wrong count.
        test::CallReporting(name, {1.0, 3.0}, reported);
        EXPECT_NE(reported.find("Illegal argument type"), std::string::npos) << name;
        test::CallReporting(name, {"ach"}, reported);
        EXPECT_NE(reported.find("Illegal argument count"), std::string::npos) << name;
    }
    EXPECT_EQ(AchievementCache_Count(), 0);
    EXPECT_EQ(test::Call("achievement_available").Real(), 0);
}

TEST_F(AchievementQueue, ScoresAreTruncatedForAService) {
    ServiceBackend backend;
    Platform_SetBackend(&backend);
    AchievementCache_SetAvailable(1);
    // -2.7 reaches the service as -2, truncated toward zero, and 0.1 arrives as a float.
    test::Call("achievement_post_score", {"board", -2.7});
    test::Call("achievement_post", {"ach", 0.1});
    ASSERT_EQ(backend.scores.size(), 1u);
    EXPECT_EQ(backend.scores[0].value, -2);
    ASSERT_EQ(backend.posts.size(), 1u);
    EXPECT_EQ(backend.posts[0].value, double(0.1f));
    EXPECT_EQ(test::Call("achievement_available").Real(), 1);
    EXPECT_EQ(AchievementCache_Count(), 0); // posts go to the service, never to the queue
}

TEST_F(AchievementQueue, ARefusedPostGoesToTheTailAndWaitsOutTheBackOff) {
    ServiceBackend backend;
    Platform_SetBackend(&backend);
    AddInt(1, "one", 10);
    AddFloat(3, "two", 2.5f);
    AchievementCache_Process(); // nothing is sent while the service is away
    EXPECT_TRUE(backend.sent.empty());

    AchievementCache_SetAvailable(1);
    // Only the head is sent. Until an answer comes, further Process calls send nothing.
    AchievementCache_Process();
    ASSERT_EQ(backend.sent.size(), 1u);
    EXPECT_EQ(backend.sent[0].name, "one");
    EXPECT_EQ(backend.sent[0].value, 10);
    AchievementCache_Process(); // in flight: nothing more
    EXPECT_EQ(backend.sent.size(), 1u);

    AchievementCache_Answer(false);
    AchievementCache_Process(); // the refusal is seen
    EXPECT_EQ(Names(), (std::vector<std::string>{"two", "one"}));
    // The refused entry moves to the tail and the file is rewritten at once. Its first entry's
    // name starts after the 4 kind bytes.
    EXPECT_EQ(File().substr(4, 3), "two");
    int steps = 0;
    // Counts Process calls until the next send. The loop is capped at 1000.
    while (backend.sent.size() == 1 && steps < 1000) {
        AchievementCache_Process();
        ++steps;
    }
    EXPECT_EQ(steps, 602);
    EXPECT_EQ(backend.sent.back().name, "two");
    EXPECT_EQ(backend.sent.back().value, 2.5);

    // Accepting "two" removes it, leaving "one", and the state is back to 0.
    AchievementCache_Answer(true);
    AchievementCache_Process();
    EXPECT_EQ(Names(), (std::vector<std::string>{"one"}));
    EXPECT_EQ(AchievementCache_State(), 0);
}

TEST_F(AchievementQueue, AnUnknownKindIsDroppedAndTheQueueBacksOff) {
    ServiceBackend backend;
    Platform_SetBackend(&backend);
    AddInt(9, "odd", 1);
    AddInt(1, "next", 2);
    AchievementCache_SetAvailable(1);
    // The unknown kind 9 is removed without a send, and the state reads 4 afterwards.
    AchievementCache_Process();
    EXPECT_EQ(Names(), (std::vector<std::string>{"next"}));
    EXPECT_TRUE(backend.sent.empty());
    EXPECT_EQ(AchievementCache_State(), 4);
}

// Without a user there is no queue file: the queue lives in memory only.
class NoUserBackend final : public IPlatformBackend {
public:
    const char *UserName() override { return nullptr; }
};

// Posts past the limit are refused. With no user name, Save returns 0 and no file is made.
TEST_F(AchievementQueue, AFullQueueRefusesFurtherPosts) {
    NoUserBackend backend;
    Platform_SetBackend(&backend);
    for (int i = 0; i <= kAchievementQueueLimit + 5; ++i)
        AddInt(1, "x", i);
    EXPECT_EQ(AchievementCache_Count(), kAchievementQueueLimit + 1);
    EXPECT_EQ(AchievementCache_Save(), 0);
    EXPECT_EQ(Host_GetPathKind(save + "/playerachievementcache.dat"), HostPathKind::Missing);
}

TEST_F(AchievementQueue, ShutdownSavesWhateverTheQueueHolds) {
    AddInt(1, "kept", 5);
    // Shutdown overwrites the stale file with the single queued entry and then empties the queue.
    Put(save + "/playerachievementcache.dat", "stale");
    BivoFunctions_Shutdown();
    EXPECT_EQ(File(), std::string("\x01\0\0\0kept\0\x05\0\0\0", 13));
    EXPECT_EQ(AchievementCache_Count(), 0);
}

} // namespace
