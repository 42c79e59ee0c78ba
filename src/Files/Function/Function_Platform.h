// The platform services: what every platform offers about the device and the operating system,
// the achievement post queue, and the builtins of services a desktop does not have (they check
// their arguments and answer fixed values, so scripts written for any platform run unchanged).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The operating-system side of the services. The default answers for this desktop; tests put
// a double in its place.
class IPlatformBackend {
public:
    virtual ~IPlatformBackend() = default;
    // Leaves fullscreen, then hands the URL to the desktop's opener.
    virtual void OpenURL(const char *url);
    virtual int OSVersion();            // major × 65536 + minor, -1 when unknown
    virtual std::string LanguageCode(); // the user's language code, "--" when not in the table
    virtual std::string RegionCode();   // the user's two-letter country code, "" when not set
    virtual bool NetworkConnected();
    virtual const char *UserName() { return "player"; } // null: no user, no queue file
    // Achievement service: unavailable here, so the posts and sends do nothing.
    virtual bool AchievementsAvailable() { return false; }
    virtual void PostAchievement(const char *, float) {}
    virtual void IncrementAchievement(const char *, float) {}
    virtual void PostScore(const char *, int32_t) {}
    virtual bool SendQueuedPostInt(uint32_t, const char *, int32_t) { return false; }
    virtual bool SendQueuedPostFloat(uint32_t, const char *, float) { return false; }
    // Analytics: no service here.
    virtual void AnalyticsEvent(const char *) {}
    virtual void AnalyticsEventExt(const char *, int /*pairs*/, const char *const * /*keys*/,
                                   const double *) {}
};
void Platform_SetBackend(IPlatformBackend *backend); // null restores the default
IPlatformBackend &Platform_Backend();

// The family's hooks: start-up while the builtins are registered (loads the queue, then
// registers every builtin of the family), once per step in the input section, at shutdown
// (saves the queue). OS_RaisePauseEvent: the window lost activation to another application.
void BivoFunctions_Init();
void BivoFunctions_Tick();
void BivoFunctions_Shutdown();
void OS_RaisePauseEvent();
// The platform constants, appended to the constant table after the built-in ones.
void PlatformConstants_Add();

// The language code of an ISO 639 language name as the language table gives it ("--" when the
// table has no row for it); aliases that share a row with a listed language give that row's code.
std::string Platform_LanguageCodeFor(const std::string &language);

// The completion of a cloud request (id, status, data): the event map's index in *map and the
// asynchronous event number 67. No back-end here makes requests; this serves one that does.
int Cloud_OnComplete(int32_t id, int32_t status, const char *data, size_t length, int32_t *map);

// The achievement post queue, kept across runs in a file of the save area.
struct AchievementPost {
    AchievementPost *next;
    AchievementPost *prev;
    // 1 and 4 carry an integer, 2, 3 and 5 a float; others are dropped at the head. Decided: 1 a
    // score, 2 an achievement's progress, 3 an increment; 4 and 5 are a back-end's own integer and
    // float posts. This platform's service queues nothing, so no kind is made here.
    uint32_t kind;
    uint32_t value; // the integer's or the float's bits
    const char *Name() const { return reinterpret_cast<const char *>(this + 1); }
};
constexpr int32_t kAchievementQueueLimit = 2048; // an addition is refused above this count
// The queue file's name follows the user's name directly. Decided: the prefix is kept, so the
// file here is "playerachievementcache.dat"; a bare "achievementcache.dat" is never read or written.
constexpr const char kAchievementFileSuffix[] = "achievementcache.dat";

void AchievementCache_Add(uint32_t kind, const char *name, const void *value); // value: 4 bytes
void AchievementCache_Unlink(AchievementPost *entry);
void AchievementCache_Append(AchievementPost *entry);
void AchievementCache_Remove(AchievementPost *entry);
int AchievementCache_Save();                    // the write's result, 0 without a user name
std::vector<uint8_t> AchievementCache_Encode(); // the file's bytes for the queue as it stands
void AchievementCache_Load();
void AchievementCache_Process();
void AchievementCache_SetAvailable(uint8_t flag);
uint8_t AchievementCache_Available();
// The service's answer to the post in flight: accepted (removed) or refused (sent again after
// the rest of the queue and a back-off).
void AchievementCache_Answer(bool accepted);
void AchievementCache_Clear(); // every entry freed, the sending state idle; the file untouched
const AchievementPost *AchievementCache_Head();
int32_t AchievementCache_Count();
int32_t AchievementCache_State(); // 0 idle, 1 in flight, 2 accepted, 3 refused, 4 backing off

// Reads queue-file bytes entry by entry, handing each whole one to the callback, and stops at
// the end of the data; an entry cut short there is dropped. Returns the entries read.
using AchievementEntryFound = void (*)(uint32_t kind, const char *name, uint32_t value, void *context);
int AchievementCache_Parse(const uint8_t *data, size_t size, AchievementEntryFound found, void *context);
