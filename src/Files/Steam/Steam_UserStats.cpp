// Steam achievements and stats (stored back once per step after a change) and leaderboards:
// finding or creating a board by name, uploading scores, and downloading score lists, whose
// results reach the scripts as an asynchronous event.
#include "Files/Steam/Steam_Main.h"

#include "Files/Base/Console.h"
#include "Files/IO/IO_Http.h"
#include "Files/Support/DS_Map.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Slots 0 to 30 are counted by g_boardCount; slot 31 is overwritten by every further name.
constexpr int kBoardSlots = 32;
constexpr int kCountedBoards = 31; // a name beyond these takes the last slot, uncounted
// Names are cut to 127 characters plus the terminator, both when copied and when compared.
constexpr size_t kBoardNameSize = 128;
// A download keeps at most this many entries; more are dropped.
constexpr int kMaxDownloadEntries = 100;
// Passed as the upload method on every score upload, including retries.
constexpr int kUploadKeepBest = 1;

ISteamUserStatsApi *Stats() {
    return Steam_Api().SteamUserStats != nullptr ? Steam_Api().SteamUserStats() : nullptr;
}

bool LoggedOn() {
    ISteamUserApi *user = Steam_Api().SteamUser != nullptr ? Steam_Api().SteamUser() : nullptr;
    return user != nullptr && user->BLoggedOn();
}

// Widened to 64 bits to compare with the game IDs in stat records; 0 without the utils interface.
uint64_t OwnGameId() {
    ISteamUtilsApi *utils = Steam_Api().SteamUtils != nullptr ? Steam_Api().SteamUtils() : nullptr;
    return utils != nullptr ? uint64_t(utils->GetAppID()) : 0;
}

// strncpy may leave no terminator on a long name, so the last byte is forced to 0. A 200-character
// name keeps its first 127. Null copies as empty.
void CopyName(char (&to)[kBoardNameSize], const char *name) {
    std::strncpy(to, name != nullptr ? name : "", kBoardNameSize - 1);
    to[kBoardNameSize - 1] = 0;
}

bool SameName(const char *a, const char *b) {
    return std::strncmp(a, b, kBoardNameSize) == 0;
}

// Stats.

class UserStatCallbacks {
public:
    // The three callbacks stay registered as long as this object lives; the shutdown delete
    // unregisters them.
    UserStatCallbacks() {
        stored.Register(this, &UserStatCallbacks::OnUserStatsStored, kUserStatsStoredId);
        achievementStored.Register(this, &UserStatCallbacks::OnUserAchievementStored,
                                   kUserAchievementStoredId);
        received.Register(this, &UserStatCallbacks::OnUserStatsReceived, kUserStatsReceivedId);
    }
    void OnUserStatsStored(UserStatsStored_t *record);
    void OnUserAchievementStored(UserAchievementStored_t *record);
    void OnUserStatsReceived(UserStatsReceived_t *record);

    CCallback<UserStatCallbacks, UserStatsStored_t> stored;
    CCallback<UserStatCallbacks, UserAchievementStored_t> achievementStored;
    CCallback<UserStatCallbacks, UserStatsReceived_t> received;
};

struct StatsState {
    // Set once the user's stats arrive; until then every achievement and stat call answers 0.
    bool received = false;
    // Set by any accepted change and cleared only by a successful store.
    bool dirty = false;
    UserStatCallbacks *callbacks = nullptr;
};
StatsState g_stats;

// Leaderboards.

struct LeaderboardSlot {
    // Valid only when found is set.
    SteamLeaderboardHandle board = 0;
    char name[kBoardNameSize] = {};
    bool found = false;
    // Set once a find-or-create has been sent, so a later create does not send it again.
    bool requested = false;
};
LeaderboardSlot g_boards[kBoardSlots];
int32_t g_boardCount = 0; // never reset: the table outlives a shutdown

// A download's asynchronous request: the buffer holds a LeaderboardDownloadResult.
struct LeaderboardDownloadResult {
    SteamLeaderboardHandle board;
    char name[kBoardNameSize];
    int32_t count;
    LeaderboardEntry_t entries[kMaxDownloadEntries];
};
struct CLeaderboardDownloadRequest final : HTTP_REQ_CONTEXT {
    // No URL is used; the request only carries the buffer and the completion that builds the
    // script event.
    CLeaderboardDownloadRequest(HttpCompletion completion)
        : HTTP_REQ_CONTEXT("", int32_t(sizeof(LeaderboardDownloadResult)), completion, nullptr, 0) {}
    LeaderboardDownloadResult &Result() { return *reinterpret_cast<LeaderboardDownloadResult *>(buffer); }
    // -1 on failure, 1 once scores are copied; BuildLeaderboardAsyncEvent tests it for below 0.
    int32_t resultStatus = 0;
};

// resultStatus is written before the atomic store, so a reader that sees the complete status also
// sees it.
void MarkComplete(CLeaderboardDownloadRequest *request, int32_t resultStatus) {
    request->resultStatus = resultStatus;
    request->status.store(kHttpStatusComplete);
}

// A score upload or download waiting for its board's handle. It is sent by
// FlushPendingLeaderboardRequests, or dropped by RemovePendingLeaderboardRequests.
struct PendingLeaderboardRequest {
    char name[kBoardNameSize];
    bool upload;
    int32_t score;
    int32_t requestType, start, end;
    CLeaderboardDownloadRequest *request; // null for an upload
    PendingLeaderboardRequest *next;
};
PendingLeaderboardRequest *g_pending = nullptr; // newest first

// The call-result owners. Each frees itself once its handler reports it done; those still
// waiting at shutdown are freed then.
class CLeaderboardCall {
public:
    CLeaderboardCall() {
        m_next = s_live;
        s_live = this;
    }
    // Virtual so FreeAll's delete through the base runs the derived destructor, which also drops
    // its call result.
    virtual ~CLeaderboardCall() {
        for (CLeaderboardCall **at = &s_live; *at != nullptr; at = &(*at)->m_next)
            if (*at == this) {
                *at = m_next;
                break;
            }
    }
    static void FreeAll() {
        while (s_live != nullptr)
            delete s_live;
    }

private:
    CLeaderboardCall *m_next = nullptr;
    static inline CLeaderboardCall *s_live = nullptr;
};

class CLeaderboardFindHandler final : public CLeaderboardCall {
public:
    // The name, create flag, sort method and display type are kept so an IO failure can resend the
    // same request.
    CLeaderboardFindHandler(const char *board, bool createIt, int sort, int display)
        : create(createIt), sortMethod(sort), displayType(display) {
        CopyName(name, board);
    }
    void Set(SteamCallHandle call) { result.Set(call, this, &CLeaderboardFindHandler::OnResult); }
    void OnResult(LeaderboardFindResult_t *record, bool ioFailure);

    char name[kBoardNameSize];
    bool create;
    int32_t sortMethod, displayType;
    CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> result{kLeaderboardFindResultId};
};

class CLeaderboardUploadHandler final : public CLeaderboardCall {
public:
    void Set(SteamCallHandle call) { result.Set(call, this, &CLeaderboardUploadHandler::OnResult); }
    void OnResult(LeaderboardScoreUploaded_t *record, bool ioFailure);
    CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> result{kLeaderboardScoreUploadedId};
};

class CLeaderboardDownloadHandler final : public CLeaderboardCall {
public:
    // The download request's id; the handler finds the request again by it through Http_Find when
    // the scores arrive.
    explicit CLeaderboardDownloadHandler(int32_t id) : requestId(id) {}
    void Set(SteamCallHandle call) { result.Set(call, this, &CLeaderboardDownloadHandler::OnResult); }
    void OnResult(LeaderboardScoresDownloaded_t *record, bool ioFailure);
    int32_t requestId;
    CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> result{
        kLeaderboardScoresDownloadedId};
};

// Only the counted slots are searched, so a name placed in slot 31 is never returned here.
LeaderboardSlot *CountedSlot(const char *name) {
    for (int32_t i = 0; i < g_boardCount; ++i)
        if (SameName(g_boards[i].name, name))
            return &g_boards[i];
    return nullptr;
}

// Like CountedSlot, but a slot whose find has not answered yet does not match.
bool LookupLeaderboardHandle(const char *name, SteamLeaderboardHandle &handle) {
    for (int32_t i = 0; i < g_boardCount; ++i)
        if (g_boards[i].found && SameName(g_boards[i].name, name)) {
            handle = g_boards[i].board;
            return true;
        }
    return false;
}

// With g_boardCount 5 the name takes slot 5 and the count becomes 6. At 31 it overwrites slot 31
// and the count stays 31.
LeaderboardSlot &NewSlot(const char *name, bool requested) {
    LeaderboardSlot &slot = g_boards[g_boardCount < kCountedBoards ? g_boardCount++ : kCountedBoards];
    slot = LeaderboardSlot{};
    CopyName(slot.name, name);
    slot.requested = requested;
    return slot;
}

// Answers true only when the handle is known. An unknown name gets a slot and a plain find, and
// false; the caller then queues its request. Callers have checked that Stats() is not null.
bool FindLeaderboardHandle(const char *name, SteamLeaderboardHandle &handle) {
    if (LeaderboardSlot *slot = CountedSlot(name)) {
        if (!slot->found)
            return false; // its request is under way
        handle = slot->board;
        return true;
    }
    NewSlot(name, false);
    auto *finder = new CLeaderboardFindHandler(name, false, 0, 0);
    finder->Set(Stats()->FindLeaderboard(name));
    return false;
}

// A slot left by a plain find (requested false) still gets one find-or-create, so create takes
// effect even when a plain find is under way.
bool FindOrCreateLeaderboardHandle(const char *name, int sortMethod, int displayType,
                                   SteamLeaderboardHandle &handle) {
    if (LeaderboardSlot *slot = CountedSlot(name)) {
        if (slot->found) {
            handle = slot->board;
            return true;
        }
        if (slot->requested)
            return false;
        slot->requested = true;
    } else {
        NewSlot(name, true);
    }
    auto *finder = new CLeaderboardFindHandler(name, true, sortMethod, displayType);
    finder->Set(Stats()->FindOrCreateLeaderboard(name, sortMethod, displayType));
    return false;
}

// A retry passes its own handler back in, so the object is reused rather than leaked or
// duplicated.
void Upload(SteamLeaderboardHandle board, int32_t score, CLeaderboardUploadHandler *handler) {
    if (handler == nullptr)
        handler = new CLeaderboardUploadHandler;
    handler->Set(Stats()->UploadLeaderboardScore(board, kUploadKeepBest, score, nullptr, 0));
}

void Download(SteamLeaderboardHandle board, int32_t requestId, int requestType, int start, int end) {
    auto *handler = new CLeaderboardDownloadHandler(requestId);
    handler->Set(Stats()->DownloadLeaderboardEntries(board, requestType, start, end));
}

// Only download entries carry a request, so pending.request is read only on that branch.
void SendQueuedLeaderboardRequest(const PendingLeaderboardRequest &pending, SteamLeaderboardHandle board) {
    const char *name = Stats()->GetLeaderboardName(board);
    if (pending.upload) {
        DebugConsole.Output("Sending queued LB post: %s, %d \n", name, pending.score);
        Upload(board, pending.score, nullptr);
    } else {
        DebugConsole.Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, pending.request->id,
                            pending.requestType, pending.start, pending.end);
        Download(board, pending.request->id, pending.requestType, pending.start, pending.end);
    }
}

// Queued downloads for the board are completed with -1 so the script still gets an event; queued
// uploads are just dropped.
void RemovePendingLeaderboardRequests(const char *name) {
    for (PendingLeaderboardRequest **at = &g_pending; *at != nullptr;) {
        PendingLeaderboardRequest *pending = *at;
        if (!SameName(pending->name, name)) {
            at = &pending->next;
            continue;
        }
        *at = pending->next;
        if (pending->request != nullptr)
            MarkComplete(pending->request, -1);
        delete pending;
    }
}

// Sends every queued request whose board is known now, not only the board just found; the rest
// stay queued.
void FlushPendingLeaderboardRequests() {
    for (PendingLeaderboardRequest **at = &g_pending; *at != nullptr;) {
        PendingLeaderboardRequest *pending = *at;
        SteamLeaderboardHandle board = 0;
        if (!LookupLeaderboardHandle(pending->name, board)) {
            at = &pending->next;
            continue;
        }
        SendQueuedLeaderboardRequest(*pending, board);
        *at = pending->next;
        delete pending;
    }
}

void PushPending(PendingLeaderboardRequest *pending) {
    pending->next = g_pending;
    g_pending = pending;
}

// Answers whether the handler is done.
bool OnLeaderboardFound(LeaderboardFindResult_t *record, bool ioFailure, CLeaderboardFindHandler &handler) {
    LeaderboardSlot *slot = CountedSlot(handler.name);
    if (slot == nullptr) {
        DebugConsole.Output("ERROR: failed to find entry for leaderboard: %s\n", handler.name);
        return true;
    }
    if (ioFailure) {
        DebugConsole.Output("IO Error finding leaderboard \"%s\" - retrying\n", handler.name);
        handler.Set(handler.create ? Stats()->FindOrCreateLeaderboard(handler.name, handler.sortMethod,
                                                                      handler.displayType)
                                   : Stats()->FindLeaderboard(handler.name));
        return false;
    }
    if (record->found == 0) {
        DebugConsole.Output("Failed to find leaderboard \"%s\"\n", handler.name);
        RemovePendingLeaderboardRequests(handler.name);
        // The last counted slot is moved into the gap. With 4 boards and slot 1 missing, slot 3 is
        // copied to 1 and the count becomes 3. A lone board just lowers the count.
        if (g_boardCount > 1)
            *slot = g_boards[g_boardCount - 1];
        g_boardCount--;
        return true;
    }
    DebugConsole.Output("found leaderboard: %s\n", handler.name);
    slot->board = record->board;
    slot->found = true;
    FlushPendingLeaderboardRequests();
    return true;
}

void CLeaderboardFindHandler::OnResult(LeaderboardFindResult_t *record, bool ioFailure) {
    if (OnLeaderboardFound(record, ioFailure, *this))
        delete this;
}

// The board name is fetched for the log before the record is judged.
void CLeaderboardUploadHandler::OnResult(LeaderboardScoreUploaded_t *record, bool ioFailure) {
    const char *name = Stats()->GetLeaderboardName(record->board);
    if (!ioFailure && record->success != 0) {
        DebugConsole.Output("uploaded score %d to lb %s\n", record->score, name);
        delete this;
        return;
    }
    if (ioFailure)
        DebugConsole.Output("IO Error uploading score %d to \"%s\"\n", record->score, name);
    else
        DebugConsole.Output("Failed to upload score %d to \"%s\"\n", record->score, name);
    DebugConsole.Output("Retrying upload...\n");
    // Each failure resends with the same handler, so it stays linked until an upload succeeds or
    // shutdown frees it.
    Upload(record->board, record->score, this);
}

void CLeaderboardDownloadHandler::OnResult(LeaderboardScoresDownloaded_t *record, bool ioFailure) {
    auto *request = static_cast<CLeaderboardDownloadRequest *>(Http_Find(requestId));
    if (request == nullptr) {
        DebugConsole.Output("ERROR: failed to identify context for leaderboard download result\n");
    } else if (ioFailure) {
        MarkComplete(request, -1);
        DebugConsole.Output("Download leaderboard scores: IO Failure\n");
    } else {
        MarkComplete(request, 1);
        LeaderboardDownloadResult &result = request->Result();
        // The count is clamped to the result's array: 250 becomes 100, and a negative count
        // becomes 0.
        const int32_t count = std::clamp(record->count, 0, kMaxDownloadEntries);
        result.count = count;
        result.board = record->board;
        CopyName(result.name, Stats()->GetLeaderboardName(record->board));
        DebugConsole.Output("got scores for lb:%s %d entries\n", result.name, count);
        for (int32_t i = 0; i < count; ++i)
            Stats()->GetDownloadedLeaderboardEntry(record->entries, i, &result.entries[i], nullptr, 0);
    }
    // Freed in all three cases; a lost request only gets the log line.
    delete this;
}

// Only quotes and backslashes get a backslash: a"b becomes a\"b.
std::string JsonEscapeString(const char *text) {
    std::string out;
    for (const char *p = text != nullptr ? text : ""; *p != 0; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out;
}

// The failure map keeps all five keys, set to zero, beside status -1. On success, entries holds
// JSON text with one object per entry, such as { "name":"X" , "score":50 , "rank":3 }.
int BuildLeaderboardAsyncEvent(HTTP_REQ_CONTEXT *base, uintptr_t, int32_t *map) {
    auto *request = static_cast<CLeaderboardDownloadRequest *>(base);
    const LeaderboardDownloadResult &result = request->Result();
    if (request->resultStatus < 0) {
        *map = DS_Map_CreateAsync({{"id", double(request->id), nullptr},
                                   {"status", -1, nullptr},
                                   {"lb_name", 0, nullptr},
                                   {"num_entries", 0, nullptr},
                                   {"entries", 0, nullptr}});
        return kSteamLeaderboardEvent;
    }
    ISteamFriendsApi *friends = Steam_Api().SteamFriends != nullptr ? Steam_Api().SteamFriends() : nullptr;
    std::string text = "{\n\"entries\": [\n";
    // About 384 bytes per entry plus 256 for the frame, to avoid growing the string in the loop.
    text.reserve(size_t(result.count) * 384 + 256);
    char line[256];
    for (int32_t i = 0; i < result.count; ++i) {
        const LeaderboardEntry_t &entry = result.entries[i];
        const std::string name =
            JsonEscapeString(friends != nullptr ? friends->GetFriendPersonaName(entry.user) : "");
        text += "{ \"name\":\"";
        text += name;
        std::snprintf(line, sizeof line, "\" , \"score\":%d , \"rank\":%d }", entry.score, entry.globalRank);
        text += line;
        // A comma follows every entry but the last, which keeps the array valid JSON.
        text += i + 1 < result.count ? ",\n" : "\n";
    }
    text += "]}";
    *map = DS_Map_CreateAsync({{"id", double(request->id), nullptr},
                               {"status", 0, nullptr},
                               {"lb_name", 0, result.name},
                               {"num_entries", double(result.count), nullptr},
                               {"entries", 0, text.c_str()}});
    return kSteamLeaderboardEvent;
}

// The request is made before the board lookup so its id can be queued and returned at once. The
// answer is that id, or -1 when not logged on; the public wrappers pass 0, 1 or 2 as the request
// type.
double DownloadScores(const char *name, int requestType, double start, double end) {
    if (!LoggedOn() || Stats() == nullptr) {
        DebugConsole.Output("Download scores failed: must be logged on\n");
        return -1;
    }
    auto *request = new CLeaderboardDownloadRequest(BuildLeaderboardAsyncEvent);
    const int32_t from = Real_TruncInt32(start), to = Real_TruncInt32(end);
    SteamLeaderboardHandle board = 0;
    if (FindLeaderboardHandle(name, board)) {
        Download(board, request->id, requestType, from, to);
    } else {
        auto *pending = new PendingLeaderboardRequest{};
        CopyName(pending->name, name);
        pending->upload = false;
        pending->requestType = requestType;
        pending->start = from;
        pending->end = to;
        pending->request = request;
        PushPending(pending);
    }
    return request->id;
}

} // namespace

void UserStatCallbacks::OnUserStatsReceived(UserStatsReceived_t *record) {
    // Stat records for other game IDs are ignored.
    if (record->gameId != OwnGameId())
        return;
    if (record->result == kSteamResultOK) {
        DebugConsole.Output("Received stats and achievements from Steam\n");
        g_stats.received = true;
    } else {
        DebugConsole.Output("RequestStats - failed: %d\n", record->result);
    }
}

void UserStatCallbacks::OnUserStatsStored(UserStatsStored_t *record) {
    if (record->gameId != OwnGameId())
        return;
    if (record->result == kSteamResultOK)
        DebugConsole.Output("StoreStats - success\n");
    else if (record->result == kSteamResultInvalidParam)
        DebugConsole.Output("StoreStats - some failed to validate\n");
    else
        DebugConsole.Output("Error storing stats\n");
}

void UserStatCallbacks::OnUserAchievementStored(UserAchievementStored_t *record) {
    if (record->gameId == OwnGameId())
        DebugConsole.Output("achievement store SUCCESS\n");
}

void Steam_UserStatsInit() {
    // Stats are requested here; calls that need them answer 0 until OnUserStatsReceived sets
    // received.
    g_stats.callbacks = new UserStatCallbacks;
    g_stats.received = false;
    g_stats.dirty = false;
    if (ISteamUserStatsApi *stats = Stats())
        stats->RequestCurrentStats();
}

void Steam_UserStatsShutdown() {
    delete g_stats.callbacks;
    g_stats.callbacks = nullptr;
    while (g_pending != nullptr) {
        PendingLeaderboardRequest *pending = g_pending;
        g_pending = pending->next;
        delete pending;
    }
    // Freed last, after the queue, so call results still under way are unregistered before the
    // library goes.
    CLeaderboardCall::FreeAll();
}

void StoreStatsIfDirty() {
    if (!g_stats.received || !g_stats.dirty)
        return;
    DebugConsole.Output("StoreStats called\n");
    ISteamUserStatsApi *stats = Stats();
    // dirty stays set when the interface is missing or StoreStats fails, so the next call tries
    // again.
    g_stats.dirty = stats == nullptr || !stats->StoreStats();
}

namespace {

// The stats interface while the user's stats are here, else null: every achievement and stat
// operation then answers 0 without calling the library.
ISteamUserStatsApi *ReadyStats() {
    return g_stats.received ? Stats() : nullptr;
}

// Only an accepted change marks the stats for the next store; the answer is 1 or 0.
double Changed(bool accepted) {
    if (!accepted)
        return 0;
    g_stats.dirty = true;
    return 1;
}

} // namespace

double Steam_SetAchievement(const char *name) {
    ISteamUserStatsApi *stats = ReadyStats();
    return stats != nullptr ? Changed(stats->SetAchievement(name)) : 0;
}

double Steam_ClearAchievement(const char *name) {
    ISteamUserStatsApi *stats = ReadyStats();
    return stats != nullptr ? Changed(stats->ClearAchievement(name)) : 0;
}

double Steam_GetAchievement(const char *name) {
    ISteamUserStatsApi *stats = ReadyStats();
    bool achieved = false;
    // 1 only when the call succeeds and the achievement is set.
    return stats != nullptr && stats->GetAchievement(name, &achieved) && achieved ? 1 : 0;
}

double Steam_SetStatInt(const char *name, double value) {
    ISteamUserStatsApi *stats = ReadyStats();
    return stats != nullptr ? Changed(stats->SetStat(name, Real_TruncInt32(value))) : 0;
}

double Steam_SetStatFloat(const char *name, double value) {
    ISteamUserStatsApi *stats = ReadyStats();
    return stats != nullptr ? Changed(stats->SetStat(name, float(value))) : 0;
}

double Steam_SetStatAvgRate(const char *name, double count, double sessionLength) {
    ISteamUserStatsApi *stats = ReadyStats();
    // The count goes to the library as a float and the session length as a double.
    return stats != nullptr ? Changed(stats->UpdateAvgRateStat(name, float(count), sessionLength)) : 0;
}

double Steam_GetStatInt(const char *name) {
    ISteamUserStatsApi *stats = ReadyStats();
    int32_t value = 0;
    return stats != nullptr && stats->GetStat(name, &value) ? value : 0;
}

double Steam_GetStatFloat(const char *name) {
    ISteamUserStatsApi *stats = ReadyStats();
    float value = 0;
    return stats != nullptr && stats->GetStat(name, &value) ? value : 0;
}

double Steam_GetStatAvgRate(const char *name) {
    // An average-rate stat is read back as a float stat.
    return Steam_GetStatFloat(name);
}

double Steam_ResetAllStats() {
    ISteamUserStatsApi *stats = ReadyStats();
    if (stats == nullptr)
        return 0;
    // Passes false to reset stats only; the function below passes true to reset achievements as
    // well. Either way the reset is stored on the next store.
    stats->ResetAllStats(false);
    return Changed(true);
}

double Steam_ResetAllStatsAchievements() {
    ISteamUserStatsApi *stats = ReadyStats();
    if (stats == nullptr)
        return 0;
    stats->ResetAllStats(true);
    return Changed(true);
}

double Steam_StatsReady() {
    return g_stats.received ? 1 : 0;
}

double Steam_CreateLeaderboard(const char *name, double sortMethod, double displayType) {
    if (!LoggedOn() || Stats() == nullptr) {
        DebugConsole.Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    SteamLeaderboardHandle board = 0;
    // The handle is never ready here: the call only starts the find-or-create and answers 1, and
    // the board becomes usable once its answer arrives.
    FindOrCreateLeaderboardHandle(name, Real_TruncInt32(sortMethod), Real_TruncInt32(displayType), board);
    return 1;
}

double Steam_UploadScore(const char *name, double score) {
    if (!LoggedOn() || Stats() == nullptr) {
        DebugConsole.Output("Upload score failed: must be logged on\n");
        return 0;
    }
    SteamLeaderboardHandle board = 0;
    // An unknown board queues the truncated score, and it is sent once the board is found.
    if (FindLeaderboardHandle(name, board)) {
        Upload(board, Real_TruncInt32(score), nullptr);
    } else {
        auto *pending = new PendingLeaderboardRequest{};
        CopyName(pending->name, name);
        pending->upload = true;
        pending->score = Real_TruncInt32(score);
        PushPending(pending);
    }
    return 1;
}

double Steam_DownloadScores(const char *name, double start, double end) {
    return DownloadScores(name, 0, start, end);
}

double Steam_DownloadScoresAroundUser(const char *name, double start, double end) {
    return DownloadScores(name, 1, start, end);
}

// Start and end are both 0 for this request type.
double Steam_DownloadFriendsScores(const char *name) {
    return DownloadScores(name, 2, 0, 0);
}
