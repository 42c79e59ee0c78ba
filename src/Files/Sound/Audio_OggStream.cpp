// The Ogg stream channels: four managers, each with a worker thread that opens, decodes and
// queues the streams of its channels while the main thread posts commands.
#include "Files/Base/Console.h"
#include "Files/Sound/Audio_State.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The size of each refill of a queued buffer; it is also the size of the manager's scratch block.
constexpr int kBlockBytes = 32768;
// SetError appends to the pending text up to this length; anything past it is dropped until
// PollError drains the text.
constexpr int kErrorCapacity = 2047; // characters kept between two prints
constexpr int kErrorLine = 255;
// Each worker cycle aims for this period: it sleeps whatever is left of it after its work.
constexpr auto kWakePeriod = std::chrono::milliseconds(16);

enum ChannelState { kIdle = 0, kPlaying = 1, kPlayingLooped = 2, kEnding = 3 };
// kPlayLooped carries the kPlay bit plus bit 2, so command & kPlay is true for both kinds of play,
// and bit 2 alone chooses looping.
enum Command : uint8_t { kNone = 0, kPlay = 1, kPlayLooped = 3, kStop = 8 };

// A streamed file read by the decoder through stdio.
size_t FileRead(void *destination, size_t size, size_t count, void *file) {
    return std::fread(destination, size, count, static_cast<FILE *>(file));
}
int FileSeek(void *file, int64_t offset, int origin) {
    // fseeko and ftello take off_t, so offsets beyond long can be reached in large streamed files.
    return fseeko(static_cast<FILE *>(file), off_t(offset), origin);
}
int FileClose(void *file) {
    return std::fclose(static_cast<FILE *>(file));
}
long FileTell(void *file) {
    return long(ftello(static_cast<FILE *>(file)));
}
constexpr HostVorbisCallbacks kFileCallbacks = {FileRead, FileSeek, FileClose, FileTell};

// What a channel needs of the asset it plays, copied when the play is posted so that the
// thread never reads the asset list (which the main thread may rebuild).
std::unique_ptr<AudioAsset> CopyForStream(const AudioAsset &asset) {
    // The copy carries only the fields the reader and OpenFile use. sampleData still points into
    // the asset file's bytes, which must outlive the stream.
    auto copy = std::make_unique<AudioAsset>();
    copy->name = asset.name;
    copy->streamed = asset.streamed;
    copy->compressed = asset.compressed;
    copy->sampleData = asset.sampleData;
    copy->sampleSize = asset.sampleSize;
    copy->path = asset.path;
    return copy;
}

} // namespace

struct SOggChannel {
    SOggChannel() = default;
    ~SOggChannel();
    SOggChannel(const SOggChannel &) = delete;
    SOggChannel &operator=(const SOggChannel &) = delete;
    void Init(uint32_t sourceName);

    // The worker's alone once the manager is started.
    std::unique_ptr<CHostVorbisFile> decoder; // open while the state is not idle
    int streamChannels = 0;
    int streamRate = 0;
    // Two buffers alternate on the source: one plays while the worker refills the other.
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t sourceIndex = -1;
    // The in-memory reader points at this copy. StopChannel resets the decoder before ThreadProc
    // replaces it, so the decoder never reads a freed copy.
    std::unique_ptr<AudioAsset> playing; // the reader reads it
    std::unique_ptr<AudioAsset> next;    // taken with a play command
    AudioOggReader reader;
    int state = kIdle;
    bool buffersCreated = false;

    // Under the manager's lock.
    uint8_t active = 0;
    uint8_t command = kNone;
    std::unique_ptr<AudioAsset> requested;
};

void SOggChannel::Init(uint32_t sourceName) {
    source = sourceName;
    // An error still pending from earlier is reported under its own label, so it is not blamed on
    // buffer generation.
    Audio_ReportALError("SOggChannel before alGenBuffers");
    buffers[0] = HostAudio_NewBuffer();
    buffers[1] = HostAudio_NewBuffer();
    Audio_ReportALError("SOggChannel alGenBuffers");
    buffersCreated = true;
}

SOggChannel::~SOggChannel() {
    // Buffers are deleted only while a context is current; without one, deleting them is skipped.
    if (!buffersCreated || !HostAudio_HasContext())
        return;
    for (uint32_t buffer : buffers)
        if (buffer != 0)
            HostAudio_DeleteBuffer(buffer);
}

class OggStreamManager {
public:
    ~OggStreamManager() { Shutdown(); }

    bool Init(int index, int stride, int count);
    void Play(int channel, std::unique_ptr<AudioAsset> asset, bool loop);
    void Stop(int channel);
    void PollError();
    void Shutdown();
    bool Started() const { return m_started; }
    int ChannelCount() const { return int(m_channels.size()); }
    SOggChannel &Channel(int i) { return *m_channels[size_t(i)]; }
    // The active flags of every channel, read under the lock in one go.
    void ReadActive(std::vector<uint8_t> &out);

private:
    void ThreadProc();
    void StartChannel(SOggChannel &channel, bool loop);
    void ServiceChannel(SOggChannel &channel, bool loop);
    int FillBuffer(SOggChannel &channel, int which, bool loop);
    void StopChannel(SOggChannel &channel);
    void StopAll();
    bool OpenFile(SOggChannel &channel);
    bool OpenMemory(SOggChannel &channel);
    void EndStream(SOggChannel &channel);
    void SetError(const char *format, ...) __attribute__((format(printf, 2, 3)));

    std::string m_errorText;
    bool m_errorPending = false;
    bool m_quit = false;
    bool m_started = false;
    std::vector<std::unique_ptr<SOggChannel>> m_channels;
    int m_index = 0;
    std::vector<uint8_t> m_block;
    std::vector<uint8_t> m_snapshot;
    std::mutex m_lock;              // "OggMutex"
    std::condition_variable m_wake; // lets a quit end the thread's sleep at once
    std::thread m_thread;
};

// Channel i of manager `index` serves pool source index + stride * i. For example, with 4
// managers, manager 1 serves sources 1, 5, 9 and so on.
bool OggStreamManager::Init(int index, int stride, int count) {
    m_index = index;
    m_errorText.clear();
    m_errorPending = false;
    m_quit = false;
    m_block.assign(kBlockBytes, 0);
    m_channels.clear();
    for (int i = 0; i < count; i++) {
        auto channel = std::make_unique<SOggChannel>();
        int sourceIndex = index + stride * i;
        // With a pool that is not a multiple of the manager count the last slots have no source.
        if (uint32_t source = Audio_SourceName(sourceIndex)) {
            channel->Init(source);
            channel->sourceIndex = sourceIndex;
        }
        m_channels.push_back(std::move(channel));
    }
    // One snapshot slot per channel; ThreadProc copies the commands into it under the lock and
    // then works without holding it.
    m_snapshot.assign(size_t(count), 0);
    try {
        m_thread = std::thread(&OggStreamManager::ThreadProc, this);
    } catch (const std::system_error &error) {
        DebugConsole.Output("Error %d creating ogg thread\n", error.code().value());
        // When the thread cannot start, the channels and their buffers are freed and the manager
        // stays unstarted; GetChannel then returns null.
        m_channels.clear();
        m_block.clear();
        m_snapshot.clear();
        return false;
    }
    m_started = true;
    return true;
}

void OggStreamManager::Play(int channel, std::unique_ptr<AudioAsset> asset, bool loop) {
    std::lock_guard<std::mutex> hold(m_lock);
    SOggChannel &target = *m_channels[size_t(channel)];
    target.command = loop ? kPlayLooped : kPlay;
    target.requested.swap(asset); // the replaced request is freed outside the lock
    // The channel turns active at once, so Tick does not release the voice before the thread has
    // even seen the command.
    target.active = 1;
}

// The channel stays active until its thread has stopped the source: only then may the voice
// be released and its source handed to another sound.
void OggStreamManager::Stop(int channel) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_channels[size_t(channel)]->command = kStop;
}

// The resize is done before locking, keeping the allocation out of the critical section.
void OggStreamManager::ReadActive(std::vector<uint8_t> &out) {
    out.resize(m_channels.size());
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; i < m_channels.size(); i++)
        out[i] = m_channels[i]->active;
}

// The text is swapped out under the lock and printed after it, so console output never holds up
// the worker.
void OggStreamManager::PollError() {
    std::string text;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_errorPending)
            return;
        text.swap(m_errorText);
        m_errorPending = false;
    }
    DebugConsole.Output("(%d): ", m_index);
    DebugConsole.Output("%s", text.c_str());
}

// Quit is set under the lock so the worker's predicate sees it. The notify ends its sleep, and the
// channels are freed only after join, so the worker never touches a freed channel.
void OggStreamManager::Shutdown() {
    if (!m_started)
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_channels.clear();
    m_block.clear();
    m_snapshot.clear();
    m_started = false;
}

// Each cycle takes the commands and pending requests under the lock, then opens, decodes and
// queues without it, so the main thread is blocked only for the copy.
void OggStreamManager::ThreadProc() {
    for (;;) {
        auto start = std::chrono::steady_clock::now();
        bool quit;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            quit = m_quit;
            for (size_t i = 0; i < m_channels.size(); i++) {
                SOggChannel &channel = *m_channels[i];
                m_snapshot[i] = channel.command;
                // A play moves the request into next; a stop leaves any request in place.
                if (channel.command & kPlay)
                    channel.next = std::move(channel.requested);
                channel.command = kNone;
            }
        }
        if (quit) {
            StopAll();
            return;
        }
        for (size_t i = 0; i < m_channels.size(); i++) {
            SOggChannel &channel = *m_channels[i];
            uint8_t command = m_snapshot[i];
            // Idle channels with no command cost nothing. Slots without a source (the tail of an
            // uneven pool) are never driven.
            if ((command == kNone && channel.state == kIdle) || channel.sourceIndex < 0)
                continue;
            // A play or a stop first ends the stream already running, which frees its decoder and
            // unqueues its buffers.
            if (((command & kPlay) || command == kStop) && channel.state != kIdle)
                StopChannel(channel);
            if (command & kPlay) {
                channel.playing = std::move(channel.next);
                StartChannel(channel, (command & 2) != 0);
            } else if (command == kStop) {
                EndStream(channel);
            }
            if (channel.state != kIdle)
                ServiceChannel(channel, channel.state == kPlayingLooped);
        }
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // The remaining wait is at least 1 ms, else the next cycle starts at once. The predicate
        // makes a quit end the wait immediately.
        if (kWakePeriod - elapsed >= std::chrono::milliseconds(1)) {
            std::unique_lock<std::mutex> hold(m_lock);
            m_wake.wait_for(hold, kWakePeriod - elapsed, [this] { return m_quit; });
        }
    }
}

// The stream is over (ended, stopped or never opened). A command posted since the snapshot
// belongs to a newer sound on this channel, which is active again already.
void OggStreamManager::EndStream(SOggChannel &channel) {
    std::lock_guard<std::mutex> hold(m_lock);
    // An unchanged command of kNone means no newer sound was posted, so the channel can report
    // inactive and Tick will release its voice.
    if (channel.command == kNone)
        channel.active = 0;
}

void OggStreamManager::StartChannel(SOggChannel &channel, bool loop) {
    // A channel whose play had no asset, or whose stream failed to open, goes straight to
    // inactive.
    bool opened = channel.playing && (channel.playing->streamed ? OpenFile(channel) : OpenMemory(channel));
    if (!opened) {
        channel.decoder.reset();
        EndStream(channel);
        return;
    }
    channel.state = loop ? kPlayingLooped : kPlaying;
    channel.streamChannels = channel.decoder->Channels();
    channel.streamRate = channel.decoder->Rate();
    // Buffers left from an earlier sound are detached. Looping is turned off because FillBuffer
    // loops by seeking the decoder instead.
    HostAudio_SetSourceBuffer(channel.source, 0);
    if (int code = HostAudio_GetError())
        SetError("AL Error %x detaching buffer", code);
    HostAudio_SetSourceLooping(channel.source, false);
    if (int code = HostAudio_GetError())
        SetError("AL Error %x set looping to false", code);
    if (FillBuffer(channel, 0, loop) > 0) {
        // A sound shorter than one block fills only the first buffer, so one buffer is queued.
        int count = FillBuffer(channel, 1, loop) > 0 ? 2 : 1;
        HostAudio_QueueBuffers(channel.source, count, channel.buffers);
        HostAudio_Play(channel.source);
    } else {
        // A stream that gives no data at all is closed and reported ended.
        StopChannel(channel);
        EndStream(channel);
    }
}

// Reads until the block is full. At the end of a looped stream it seeks back to the start and
// keeps filling. Returns the bytes placed in the buffer, 0 meaning the stream has ended or failed.
int OggStreamManager::FillBuffer(SOggChannel &channel, int which, bool loop) {
    int filled = 0;
    bool readSinceSeek = true; // a second empty read straight after a wrap: the stream is empty
    while (filled < kBlockBytes) {
        long got = channel.decoder->Read(m_block.data() + filled, kBlockBytes - filled);
        if (got > 0) {
            filled += int(got);
            readSinceSeek = true;
            continue;
        }
        if (got < 0) {
            SetError("ov_read error: %d\n", int(got));
            return 0;
        }
        // Two empty reads in a row, one before and one after a wrap, mean the stream holds
        // nothing; stopping here avoids an endless loop of seeks.
        if (!loop || !readSinceSeek)
            break;
        if (int code = channel.decoder->RawSeek(0)) {
            SetError("ov_raw_seek error %d\n", code);
            break;
        }
        readSinceSeek = false;
    }
    if (filled > 0)
        HostAudio_FillBuffer(channel.buffers[which], m_block.data(), filled,
                             channel.streamChannels == 1 ? 1 : 2, channel.streamRate);
    return filled;
}

// Each buffer the source has finished is refilled and queued again. Once a refill gives nothing,
// the channel is ending and finishes when the source stops.
void OggStreamManager::ServiceChannel(SOggChannel &channel, bool loop) {
    for (int processed = HostAudio_BuffersProcessed(channel.source); processed > 0; processed--) {
        uint32_t buffer = HostAudio_UnqueueBuffer(channel.source);
        if (buffer == 0)
            break;
        // The unqueued name is matched against the channel's own pair to pick which one to refill.
        int which = buffer == channel.buffers[0] ? 0 : 1;
        if (FillBuffer(channel, which, loop) > 0)
            HostAudio_QueueBuffers(channel.source, 1, &buffer);
        else
            channel.state = kEnding;
    }
    // A stopped source that is not ending has played everything queued before the refill came, so
    // it is restarted.
    if (HostAudio_GetSourceState(channel.source) == HostSourceState::Stopped) {
        if (channel.state == kEnding) {
            StopChannel(channel);
            EndStream(channel);
        } else {
            HostAudio_Play(channel.source); // it ran dry before a refill
        }
    }
}

void OggStreamManager::StopChannel(SOggChannel &channel) {
    if (channel.state == kIdle)
        return;
    HostAudio_Stop(channel.source);
    // Every queued buffer is unqueued so that the next sound on this source starts with an empty
    // queue.
    for (int queued = HostAudio_BuffersQueued(channel.source); queued > 0; queued--)
        HostAudio_UnqueueBuffer(channel.source);
    channel.decoder.reset();
    channel.state = kIdle;
}

// Runs only at quit. Each running channel is stopped and marked inactive, so nothing reports
// playing once the thread is gone.
void OggStreamManager::StopAll() {
    for (auto &channel : m_channels)
        if (channel->state != kIdle) {
            StopChannel(*channel);
            std::lock_guard<std::mutex> hold(m_lock);
            channel->active = 0;
        }
}

bool OggStreamManager::OpenFile(SOggChannel &channel) {
    // With no path, fopen gets an empty name, fails, and the error is logged.
    const char *path = channel.playing->path ? channel.playing->path->c_str() : "";
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr) {
        SetError("Could not open Ogg file %s\n", path);
        return false;
    }
    channel.decoder = std::make_unique<CHostVorbisFile>();
    // On failure the decoder forgets the file without closing it.
    if (int result = channel.decoder->Open(file, kFileCallbacks)) {
        std::fclose(file);
        SetError("ov_open error %d\n", result);
        return false;
    }
    return true;
}

bool OggStreamManager::OpenMemory(SOggChannel &channel) {
    // The reader restarts at 0 over the channel's own copy, which stays alive while the decoder is
    // open.
    channel.reader = AudioOggReader{channel.playing.get(), 0};
    channel.decoder = std::make_unique<CHostVorbisFile>();
    if (int result = channel.decoder->Open(&channel.reader, AudioOggReader::kCallbacks)) {
        SetError("ov_open_callbacks error %d\n", result);
        return false;
    }
    return true;
}

void OggStreamManager::SetError(const char *format, ...) {
    // A formatted line is cut to 255 characters before it is appended.
    char line[kErrorLine + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(m_lock);
    m_errorPending = true;
    // The room left is the capacity minus the text already held. For example, 2040 characters held
    // leaves 7, so only 7 characters of the next line are kept.
    size_t room = kErrorCapacity - std::min<size_t>(m_errorText.size(), kErrorCapacity);
    m_errorText.append(line, std::min(room, std::strlen(line)));
}

COggAudio::COggAudio() = default;
COggAudio::~COggAudio() {
    Shutdown();
}

// Managers are made here but not started; each starts its thread the first time GetChannel needs
// it.
void COggAudio::Init(int managerCount, int channelCount, int musicSource) {
    Shutdown();
    m_managerCount = managerCount;
    // Slots round up to a multiple of the manager count, so every manager has the same number of
    // channels. For example, 129 channels on 4 managers gives 132 slots, 33 each.
    m_channelSlots = (channelCount + managerCount - 1) / managerCount * managerCount;
    m_managers = std::make_unique<std::unique_ptr<OggStreamManager>[]>(size_t(managerCount));
    for (int i = 0; i < managerCount; i++)
        m_managers[size_t(i)] = std::make_unique<OggStreamManager>();
    m_musicSource = musicSource;
}

void COggAudio::Shutdown() {
    if (!m_managers)
        return;
    for (int i = 0; i < m_managerCount; i++)
        m_managers[size_t(i)]->Shutdown();
    m_managers.reset();
}

// The manager is sourceIndex % count and the channel is sourceIndex / count. For example, source 6
// with 4 managers is manager 2, channel 1.
OggStreamManager *COggAudio::GetChannel(int sourceIndex, int *channel) {
    if (!m_managers || sourceIndex < 0 || sourceIndex >= m_channelSlots)
        return nullptr;
    OggStreamManager *manager = m_managers[size_t(sourceIndex % m_managerCount)].get();
    *channel = sourceIndex / m_managerCount;
    if (!manager->Started() &&
        !manager->Init(sourceIndex % m_managerCount, m_managerCount, m_channelSlots / m_managerCount))
        return nullptr;
    return manager;
}

bool COggAudio::Play(int sourceIndex, AudioAsset *asset, bool loop) {
    int channel = 0;
    OggStreamManager *manager = GetChannel(sourceIndex, &channel);
    if (manager == nullptr)
        return false;
    // A streamed sound needs a resolved path; without one it cannot start, and the caller gets
    // false.
    if (asset->streamed && !asset->path) {
        DebugConsole.Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                            asset->name ? asset->name->c_str() : "");
        return false;
    }
    manager->Play(channel, CopyForStream(*asset), loop);
    return true;
}

void COggAudio::Stop(int sourceIndex) {
    if (!m_managers || sourceIndex < 0 || sourceIndex >= m_channelSlots)
        return;
    OggStreamManager &manager = *m_managers[size_t(sourceIndex % m_managerCount)];
    // A manager that never started has nothing playing, so there is nothing to stop.
    if (manager.Started())
        manager.Stop(sourceIndex / m_managerCount);
}

void COggAudio::Pause(int sourceIndex) {
    uint32_t source = Audio_SourceName(sourceIndex);
    // Acts only on a source that is playing, so a pause cannot disturb a source that is stopped or
    // already paused.
    if (HostAudio_GetSourceState(source) == HostSourceState::Playing)
        HostAudio_Pause(source);
}

void COggAudio::Resume(int sourceIndex) {
    uint32_t source = Audio_SourceName(sourceIndex);
    if (HostAudio_GetSourceState(source) == HostSourceState::Paused)
        HostAudio_Play(source);
}

// The music channel is found from the music source whenever its manager runs, whichever source
// started that manager; a manager that never started has no active channel.
void COggAudio::Tick(CArray<AudioVoice> &voices, AudioVoice *music) {
    if (!m_managers)
        return;
    std::vector<uint8_t> active;
    bool musicActive = false;
    // Managers that never started are skipped; their voices keep whatever state they have.
    for (int m = 0; m < m_managerCount; m++) {
        OggStreamManager &manager = *m_managers[size_t(m)];
        if (!manager.Started())
            continue;
        manager.PollError();
        manager.ReadActive(active);
        for (int i = 0; i < manager.ChannelCount(); i++) {
            int sourceIndex = manager.Channel(i).sourceIndex;
            if (sourceIndex < 0 || sourceIndex >= voices.Length())
                continue;
            AudioVoice *voice = voices[sourceIndex];
            // Only stream voices in use are released, and only once the worker has cleared the
            // active flag, so their source is not handed on while still queued.
            if (voice->inUse && voice->streamVoice && !active[size_t(i)])
                Audio_ReleaseVoice(voice);
        }
        // The music source's manager is the one at its remainder, and its channel sits at its
        // quotient.
        if (m_musicSource >= 0 && m_musicSource % m_managerCount == m)
            musicActive = active[size_t(m_musicSource / m_managerCount)] != 0;
    }
    if (music && music->inUse && music->streamVoice && !musicActive)
        Audio_ReleaseVoice(music);
}

#ifdef RUNNER_TESTING
bool COggAudio::TestChannelActive(int sourceIndex) {
    if (!m_managers || sourceIndex < 0 || sourceIndex >= m_channelSlots)
        return false;
    OggStreamManager &manager = *m_managers[size_t(sourceIndex % m_managerCount)];
    if (!manager.Started())
        return false;
    std::vector<uint8_t> active;
    manager.ReadActive(active);
    // The channel index is always inside the snapshot, because sources below m_channelSlots map to
    // channels below the per-manager count.
    return active[size_t(sourceIndex / m_managerCount)] != 0;
}

uint32_t COggAudio::TestChannelBuffer(int sourceIndex, int which) {
    if (!m_managers || sourceIndex < 0 || sourceIndex >= m_channelSlots)
        return 0;
    OggStreamManager &manager = *m_managers[size_t(sourceIndex % m_managerCount)];
    // Gives 0 for a manager that has not started, since it has no channels yet.
    return manager.Started() ? manager.Channel(sourceIndex / m_managerCount).buffers[which] : 0;
}

bool COggAudio::TestManagerStarted(int manager) const {
    return m_managers && manager >= 0 && manager < m_managerCount && m_managers[size_t(manager)]->Started();
}
#endif
