// The achievement post queue: posts that still have to reach the platform's achievement
// service, kept in arrival order in a file of the save area and sent one at a time from the step.
// The file is the entries back to back, each {kind u32 LE, name and its NUL, value u32 LE},
// with no header, count or checksum; an empty queue is an empty file.
#include "Files/Function/Function_Platform.h"

#include "Files/IO/IO_LoadSave.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBackOffSteps = 600;

enum SendState : int32_t { kIdle = 0, kInFlight = 1, kAccepted = 2, kRefused = 3, kBackingOff = 4 };

struct Queue {
    AchievementPost *head = nullptr;
    AchievementPost *tail = nullptr;
    int32_t count = 0;
    uint8_t dirty = 0;
    uint8_t available = 0;
    int32_t state = kIdle;
    AchievementPost *inFlight = nullptr;
    int32_t backOff = 0;
};
Queue g_queue;

bool CarriesInteger(uint32_t kind) {
    return kind == 1 || kind == 4;
}
bool CarriesFloat(uint32_t kind) {
    return kind == 2 || kind == 3 || kind == 5;
}

void PutU32(uint8_t *out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (8 * i));
}
uint32_t GetU32(const uint8_t *in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

// The file's full path in the save area ("" without one): named in full, it is the save
// area's own file and not a name taken relative to the current folder.
std::string FilePath(const char *user) {
    const std::string folder = LoadSave_GetSaveDirectory();
    return folder.empty() ? folder : folder + user + kAchievementFileSuffix;
}

// Queues one post at the tail without saving; false when the queue is full.
bool Enqueue(uint32_t kind, const char *name, const void *value) {
    if (g_queue.count > kAchievementQueueLimit)
        return false;
    const size_t length = std::strlen(name);
    auto *entry = static_cast<AchievementPost *>(
        MemoryManager::Alloc(sizeof(AchievementPost) + length + 1, __FILE__, __LINE__, true));
    std::memcpy(entry + 1, name, length + 1);
    entry->kind = kind;
    std::memcpy(&entry->value, value, sizeof entry->value);
    AchievementCache_Append(entry);
    return true;
}

void AddLoaded(uint32_t kind, const char *name, uint32_t value, void *added) {
    if (Enqueue(kind, name, &value))
        ++*static_cast<int *>(added);
}

} // namespace

void AchievementCache_Add(uint32_t kind, const char *name, const void *value) {
    if (Enqueue(kind, name, value))
        AchievementCache_Save();
}

void AchievementCache_Unlink(AchievementPost *entry) {
    (entry->prev != nullptr ? entry->prev->next : g_queue.head) = entry->next;
    (entry->next != nullptr ? entry->next->prev : g_queue.tail) = entry->prev;
    entry->next = entry->prev = nullptr;
    g_queue.count--;
    g_queue.dirty = 1;
}

void AchievementCache_Append(AchievementPost *entry) {
    entry->next = nullptr;
    entry->prev = g_queue.tail;
    (g_queue.tail != nullptr ? g_queue.tail->next : g_queue.head) = entry;
    g_queue.tail = entry;
    g_queue.count++;
    g_queue.dirty = 1;
}

void AchievementCache_Remove(AchievementPost *entry) {
    AchievementCache_Unlink(entry);
    MemoryManager::Free(entry);
    AchievementCache_Save();
}

std::vector<uint8_t> AchievementCache_Encode() {
    size_t total = 0;
    for (const AchievementPost *e = g_queue.head; e != nullptr; e = e->next)
        total += std::strlen(e->Name()) + 9;
    std::vector<uint8_t> block(total);
    uint8_t *out = block.data();
    for (const AchievementPost *e = g_queue.head; e != nullptr; e = e->next) {
        const size_t size = std::strlen(e->Name()) + 1;
        PutU32(out, e->kind);
        std::memcpy(out + 4, e->Name(), size);
        PutU32(out + 4 + size, e->value);
        out += size + 8;
    }
    return block;
}

int AchievementCache_Save() {
    const char *user = Platform_Backend().UserName();
    g_queue.dirty = 0;
    if (user == nullptr)
        return 0;
    const std::string path = FilePath(user);
    if (path.empty())
        return 0;
    const std::vector<uint8_t> block = AchievementCache_Encode();
    return LoadSave_WriteFile(path.c_str(), block.data(), block.size()) ? 1 : 0;
}

int AchievementCache_Parse(const uint8_t *data, size_t size, AchievementEntryFound found, void *context) {
    int entries = 0;
    size_t at = 0;
    while (at < size) {
        if (size - at < 4)
            break;
        const uint32_t kind = GetU32(data + at);
        const uint8_t *name = data + at + 4;
        const void *end = std::memchr(name, 0, size - at - 4);
        if (end == nullptr)
            break;
        const size_t after = size_t(static_cast<const uint8_t *>(end) - data) + 1;
        if (size - after < 4)
            break;
        found(kind, reinterpret_cast<const char *>(name), GetU32(data + after), context);
        entries++;
        at = after + 4;
    }
    return entries;
}

void AchievementCache_Load() {
    const char *user = Platform_Backend().UserName();
    if (g_queue.count != 0 || user == nullptr)
        return;
    const std::string path = FilePath(user);
    int32_t size = 0;
    uint8_t *data = path.empty() ? nullptr : LoadSave_LoadFile(path.c_str(), &size);
    if (data == nullptr)
        return;
    // The file is written once, after the whole read, and only when it loses something (posts
    // past the limit, an entry cut short): saving after every post cost the square of the posts.
    // What was read is the file's start, so a queue as long as the file is the file.
    int added = 0;
    AchievementCache_Parse(data, size_t(size), AddLoaded, &added);
    MemoryManager::Free(data);
    if (added > 0 && AchievementCache_Encode().size() != size_t(size))
        AchievementCache_Save();
    g_queue.dirty = 0;
}

void AchievementCache_Process() {
    if (g_queue.available == 0 || g_queue.count == 0)
        return;
    // The queue's lock would be taken here; like the runner's other queue locks it is a no-op on
    // this single-threaded path.
    switch (g_queue.state) {
    case kIdle: {
        AchievementPost *entry = g_queue.head;
        if (entry == nullptr)
            return;
        g_queue.inFlight = entry;
        g_queue.state = kInFlight;
        if (CarriesInteger(entry->kind)) {
            Platform_Backend().SendQueuedPostInt(entry->kind, entry->Name(), int32_t(entry->value));
        } else if (CarriesFloat(entry->kind)) {
            float value;
            std::memcpy(&value, &entry->value, sizeof value);
            Platform_Backend().SendQueuedPostFloat(entry->kind, entry->Name(), value);
        } else {
            g_queue.inFlight = nullptr;
            AchievementCache_Remove(entry);
            g_queue.backOff = kBackOffSteps;
            g_queue.state = kBackingOff;
        }
        break;
    }
    case kAccepted:
        if (g_queue.inFlight != nullptr)
            AchievementCache_Remove(g_queue.inFlight);
        g_queue.inFlight = nullptr;
        g_queue.state = kIdle;
        break;
    case kRefused:
        g_queue.backOff = kBackOffSteps;
        g_queue.state = kBackingOff;
        if (g_queue.inFlight != nullptr) {
            AchievementCache_Unlink(g_queue.inFlight);
            AchievementCache_Append(g_queue.inFlight);
        }
        AchievementCache_Save();
        g_queue.inFlight = nullptr;
        break;
    case kBackingOff:
        if (g_queue.backOff > 0)
            g_queue.backOff--;
        else
            g_queue.state = kIdle;
        break;
    default: // in flight: the entry stays at the head until the service answers
        break;
    }
}

void AchievementCache_SetAvailable(uint8_t flag) {
    g_queue.available = flag;
}

uint8_t AchievementCache_Available() {
    return g_queue.available;
}

// Decided: a service answers through this one call; it only counts while a post is in flight.
void AchievementCache_Answer(bool accepted) {
    if (g_queue.state == kInFlight)
        g_queue.state = accepted ? kAccepted : kRefused;
}

void AchievementCache_Clear() {
    while (g_queue.head != nullptr) {
        AchievementPost *entry = g_queue.head;
        g_queue.head = entry->next;
        MemoryManager::Free(entry);
    }
    g_queue = Queue{.available = g_queue.available};
}

const AchievementPost *AchievementCache_Head() {
    return g_queue.head;
}
int32_t AchievementCache_Count() {
    return g_queue.count;
}
int32_t AchievementCache_State() {
    return g_queue.state;
}
