// Steam cloud files: write, read, delete and query files of the user's cloud storage, share a
// file, and publish a shared file (with an optional preview) to the workshop. Results reach the
// game through the log only.
#include "Files/Steam/Steam_Main.h"

#include "Files/Base/Console.h"
#include "Files/IO/IO_LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Answers null when the library's accessor is missing, so every caller below checks the result
// before use.
ISteamRemoteStorageApi *Storage() {
    return Steam_Api().SteamRemoteStorage != nullptr ? Steam_Api().SteamRemoteStorage() : nullptr;
}

// Both the accessor and the user interface may be absent. Either one missing counts as not logged
// on.
bool LoggedOn() {
    ISteamUserApi *user = Steam_Api().SteamUser != nullptr ? Steam_Api().SteamUser() : nullptr;
    return user != nullptr && user->BLoggedOn();
}

bool Exists(const char *name) {
    ISteamRemoteStorageApi *storage = Storage();
    return storage != nullptr && storage->FileExists(name);
}

// One share under way: unregisters and frees itself once its handler has run. Those still
// waiting at shutdown are freed then, while the library is still there to forget them.
class CFileShareResultHandler {
public:
    using Handler = void (*)(RemoteStorageFileShareResult_t *record, bool ioFailure);
    // The object links itself at the head of the pending list before it arms the call result, so
    // it can be found by FreeAll from the moment it exists.
    CFileShareResultHandler(SteamCallHandle call, Handler handler) : m_handler(handler) {
        m_next = s_pending;
        s_pending = this;
        m_result.Set(call, this, &CFileShareResultHandler::OnResult);
    }
    // Walks the links by address so the head and inner nodes unlink the same way. An object not in
    // the list leaves it unchanged.
    ~CFileShareResultHandler() {
        for (CFileShareResultHandler **at = &s_pending; *at != nullptr; at = &(*at)->m_next)
            if (*at == this) {
                *at = m_next;
                break;
            }
    }
    // Each delete runs the destructor, which unlinks the head. The loop therefore ends once the
    // list is empty.
    static void FreeAll() {
        while (s_pending != nullptr)
            delete s_pending;
    }

private:
    // Nothing may touch members after the delete, so the handler runs first.
    void OnResult(RemoteStorageFileShareResult_t *record, bool ioFailure) {
        m_handler(record, ioFailure);
        delete this;
    }
    CCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> m_result{
        kRemoteStorageFileShareResultId};
    Handler m_handler;
    CFileShareResultHandler *m_next = nullptr;
    // Head of every share still waiting for its answer, newest first.
    static inline CFileShareResultHandler *s_pending = nullptr;
};

class RemoteStorageCallbacks {
public:
    void OnWorkshopPublishResult(RemoteStoragePublishFileResult_t *record, bool ioFailure);
    CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> publish{
        kRemoteStoragePublishFileResultId};
};

// One publish at a time: the four texts are kept until both share answers are in, and the publish
// call then reads them.
struct PublishState {
    bool inProgress = false;
    bool failed = false;
    // Share answers still awaited: 1 for the file alone, 2 when a preview is shared too.
    int32_t shares = 0;
    char *file = nullptr; // MemoryManager blocks
    char *preview = nullptr;
    char *title = nullptr;
    char *description = nullptr;
    RemoteStorageCallbacks *callbacks = nullptr;
};
PublishState g_publish;

// A kept buffer is reused when the new text fits it, else replaced; null frees it.
void Keep(char *&kept, const char *text) {
    if (text == nullptr) {
        MemoryManager::Free(kept);
        kept = nullptr;
        return;
    }
    const size_t size = std::strlen(text) + 1;
    if (kept == nullptr || MemoryManager::GetSize(kept) < size) {
        MemoryManager::Free(kept);
        kept = static_cast<char *>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    }
    std::memcpy(kept, text, size);
}

// The record is only read when there was no IO failure.
void OnFileShareResult(RemoteStorageFileShareResult_t *record, bool ioFailure) {
    if (ioFailure)
        DebugConsole.Output("File share failed : IO Failure\n");
    else if (record->result == kSteamResultOK)
        DebugConsole.Output("File share success\n");
    else
        DebugConsole.Output("File share failed with error: %d\n", record->result);
}

// Each answer lowers the count, and only the last one goes on. With a preview, shares goes 2 to 1
// (return), then 1 to 0. A failure in either answer sets failed, so the publish is dropped and
// inProgress is cleared for a later try.
void OnWorkshopFileShareResult(RemoteStorageFileShareResult_t *record, bool ioFailure) {
    if (ioFailure) {
        DebugConsole.Output("File share failed: IO Failure\n");
        g_publish.failed = true;
    } else if (record->result == kSteamResultOK) {
        DebugConsole.Output("File share success\n");
    } else {
        DebugConsole.Output("File share failed with error: %d\n", record->result);
        g_publish.failed = true;
    }
    if (--g_publish.shares > 0)
        return;
    // A null callbacks object means shutdown has run, so there is nothing to attach a publish
    // result to.
    if (g_publish.failed || g_publish.callbacks == nullptr) {
        g_publish.inProgress = false;
        return;
    }
    // Without the utils interface the app ID passed is 0.
    ISteamUtilsApi *utils = Steam_Api().SteamUtils != nullptr ? Steam_Api().SteamUtils() : nullptr;
    ISteamRemoteStorageApi *storage = Storage();
    if (storage == nullptr) {
        g_publish.inProgress = false;
        return;
    }
    SteamCallHandle call = storage->PublishWorkshopFile(
        g_publish.file, g_publish.preview, utils != nullptr ? utils->GetAppID() : 0, g_publish.title,
        g_publish.description, 0, nullptr, 0);
    // The publish result arrives on the shared callbacks object, which clears inProgress when it
    // runs.
    g_publish.callbacks->publish.Set(call, g_publish.callbacks,
                                     &RemoteStorageCallbacks::OnWorkshopPublishResult);
}

} // namespace

void RemoteStorageCallbacks::OnWorkshopPublishResult(RemoteStoragePublishFileResult_t *record,
                                                     bool ioFailure) {
    // The log line shows record->result even when ioFailure is set.
    if (record->result == kSteamResultOK && !ioFailure)
        DebugConsole.Output("workshop publish success\n");
    else
        DebugConsole.Output("Error publishing to workshop - error code %d\n", record->result);
    g_publish.inProgress = false;
}

void Steam_RemoteStorageInit() {
    g_publish.inProgress = false;
    // Must run before any publish: OnWorkshopFileShareResult will not publish while callbacks is
    // null.
    g_publish.callbacks = new RemoteStorageCallbacks;
}

void Steam_RemoteStorageShutdown() {
    // Share handlers go first; once callbacks is null too, no late share answer can start a
    // publish.
    CFileShareResultHandler::FreeAll();
    delete g_publish.callbacks; // cancels a publish under way
    g_publish.callbacks = nullptr;
    for (char **text : {&g_publish.file, &g_publish.preview, &g_publish.title, &g_publish.description})
        Keep(*text, nullptr);
    g_publish.inProgress = false;
    g_publish.shares = 0;
}

double Steam_IsCloudEnabledForApp() {
    ISteamRemoteStorageApi *storage = Storage();
    // Results are doubles, 1 or 0, for the scripts.
    return storage != nullptr && storage->IsCloudEnabledForApp() ? 1 : 0;
}

double Steam_IsCloudEnabledForAccount() {
    ISteamRemoteStorageApi *storage = Storage();
    return storage != nullptr && storage->IsCloudEnabledForAccount() ? 1 : 0;
}

double Steam_FilePersisted(const char *name) {
    ISteamRemoteStorageApi *storage = Storage();
    return storage != nullptr && storage->FilePersisted(name) ? 1 : 0;
}

double Steam_FileExists(const char *name) {
    return Exists(name) ? 1 : 0;
}

double Steam_FileDelete(const char *name) {
    ISteamRemoteStorageApi *storage = Storage();
    return storage != nullptr && storage->FileDelete(name) ? 1 : 0;
}

double Steam_FileSize(const char *name) {
    ISteamRemoteStorageApi *storage = Storage();
    // The size comes back as a double; 0 when storage is missing.
    return storage != nullptr ? storage->GetFileSize(name) : 0;
}

// Both counts stay 0 when storage is missing.
double Steam_GetQuotaTotal() {
    int32_t total = 0, available = 0;
    if (ISteamRemoteStorageApi *storage = Storage())
        storage->GetQuota(&total, &available);
    return total;
}

double Steam_GetQuotaFree() {
    int32_t total = 0, available = 0;
    if (ISteamRemoteStorageApi *storage = Storage())
        storage->GetQuota(&total, &available);
    return available;
}

double Steam_FileWrite(const char *name, const char *data, double size) {
    ISteamRemoteStorageApi *storage = Storage();
    if (storage == nullptr)
        return 0;
    storage->FileForget(name);
    // The double size is truncated to an int32 for the library; a failed write answers 0.
    if (!storage->FileWrite(name, data, Real_TruncInt32(size)))
        return 0;
    storage->SetSyncPlatforms(name, 0xFFFFFFFFu);
    return 1;
}

double Steam_FileWriteFile(const char *steamName, const char *localName) {
    // The save area is searched before the bundle, so a saved copy wins over the shipped one.
    std::string path;
    if (LoadSave_SaveFileExists(localName))
        path = LoadSave_SavePath(localName);
    else if (LoadSave_BundleFileExists(localName))
        path = LoadSave_BundlePath(localName);
    if (path.empty()) {
        DebugConsole.Output("Failed to find local file %s\n", localName);
        return 0;
    }
    int32_t size = 0;
    uint8_t *data = LoadSave_LoadFile(path.c_str(), &size); // ends with a NUL byte
    if (data == nullptr) {
        DebugConsole.Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return 0;
    }
    // The loaded block is freed whatever the write answers.
    const double written = Steam_FileWrite(steamName, reinterpret_cast<const char *>(data), size);
    MemoryManager::Free(data);
    return written;
}

// The returned block is a MemoryManager block the caller must free. A 5-byte file gets a 6-byte
// block with buffer[5] set to 0; an empty file or short read answers null.
char *Steam_FileRead(const char *name) {
    ISteamRemoteStorageApi *storage = Storage();
    if (storage == nullptr || !storage->FileExists(name)) {
        DebugConsole.Output("File read failed: file does not exist\n");
        return nullptr;
    }
    const int32_t size = storage->GetFileSize(name);
    if (size <= 0)
        return nullptr;
    auto *buffer = static_cast<char *>(MemoryManager::Alloc(size_t(size) + 1, __FILE__, __LINE__, false));
    if (storage->FileRead(name, buffer, size) != size) {
        MemoryManager::Free(buffer);
        return nullptr;
    }
    buffer[size] = 0;
    return buffer;
}

// Decided: the share's handler object frees itself as soon as its handler has run.
double Steam_FileShare(const char *name) {
    // The checks run in this order, and the first that fails is the one logged.
    if (!LoggedOn()) {
        DebugConsole.Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Exists(name)) {
        DebugConsole.Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    DebugConsole.Output("Uploading %s to cloud...\n", name);
    // Exists returned true, so Storage() is not null here. The handler object is not kept; it
    // links itself into the pending list.
    new CFileShareResultHandler(Storage()->FileShare(name), OnFileShareResult);
    return 1;
}

double Steam_PublishWorkshopFile(const char *file, const char *preview, const char *title,
                                 const char *description) {
    // A second publish is refused until the first one's last share or publish answer clears
    // inProgress.
    if (g_publish.inProgress) {
        DebugConsole.Output("Workshop publish already in progress...\n");
        return 0;
    }
    if (!Exists(file)) {
        DebugConsole.Output("Write file \"%s\" to remote storage first\n", file);
        return 0;
    }
    // A null or empty preview means none is shared.
    const bool hasPreview = preview != nullptr && preview[0] != 0;
    if (hasPreview && !Exists(preview)) {
        DebugConsole.Output("Write file \"%s\" to remote storage first\n", preview);
        return 0;
    }
    if (!LoggedOn()) {
        DebugConsole.Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    DebugConsole.Output("workshop publish - uploading to cloud...\n");
    // The texts are kept before any share can answer: answers come only from the step's pump.
    Keep(g_publish.file, file);
    // A missing preview is kept as "" so the publish call gets an empty name, not null.
    Keep(g_publish.preview, preview != nullptr ? preview : "");
    Keep(g_publish.title, title);
    Keep(g_publish.description, description);
    new CFileShareResultHandler(Storage()->FileShare(file), OnWorkshopFileShareResult);
    g_publish.shares = 1;
    if (hasPreview) {
        new CFileShareResultHandler(Storage()->FileShare(preview), OnWorkshopFileShareResult);
        g_publish.shares++;
    }
    // failed is reset only here, after both shares have been started.
    g_publish.inProgress = true;
    g_publish.failed = false;
    return 1;
}
