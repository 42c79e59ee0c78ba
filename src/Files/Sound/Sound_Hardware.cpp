// The legacy layer's hardware sound table and its back-end: one buffer and four sources per
// sample, software fades per sample and for the music, a master volume, and music by file name
// through the MP3 player.
#include "Files/Base/Console.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Support_Stream.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

// Keeps one back-end object and a table of entries whose indices are the handles CSound holds, and
// routes plays, stops, queries and fades from those handles to the back-end. Sound_HardwarePlay
// picks the path by file name: a name ending in .mp3, .mid or .midi becomes music through the
// Sound_MP3 hooks, which MP3_InstallHooks fills, and any other name plays the indexed entry's
// sample. SetVolume only records a per-frame step and a frame count, and Tick, run once a frame,
// moves the volumes. While Off() is true, every back-end method does nothing, so handles still
// work but nothing sounds.
SoundMP3Player Sound_MP3;

namespace {

// Play needs this many sources, so one sample can sound up to four times at once before the oldest
// source is reused.
constexpr int kSourcesPerSample = 4;

std::unique_ptr<SoundHardware> g_hardware;
// Growing the table with emplace_back can move its entries, so a pointer from Sound_HardwareEntry
// is only good until the next Sound_HardwareAlloc.
std::vector<SoundHardwareEntry> g_table;
std::optional<std::string> g_currentMusic; // the file name of the music last started here

// Case-insensitive suffix test: "Theme.MP3" ends with ".mp3", and a text shorter than the suffix
// never matches.
bool EndsWithNoCase(const char *text, const char *suffix) {
    size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
    return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

// Null never matches, nor does any name after Sound_HardwareStop has stopped the music.
bool IsCurrentMusic(const char *fileName) {
    return fileName != nullptr && g_currentMusic && *g_currentMusic == fileName;
}

// This layer's error report: OpenAL's pending error, then freealut's.
void ReportErrors() {
    // A zero code means no pending error and prints nothing.
    if (int code = HostAudio_GetError())
        DebugConsole.Output("AL Error : %08x(%d)\n", code, code);
    std::string text;
    if (HostAudio_AlutError(&text) != 0)
        DebugConsole.Output("ALUT Error : %s\n", text.c_str());
}

} // namespace

// The sources are released before the buffer they were bound to is deleted, and the buffer is
// deleted only when the host still recognises it as one.
SoundHardwareSample::~SoundHardwareSample() {
    sources.Release();
    if (HostAudio_IsBuffer(buffer))
        HostAudio_DeleteBuffer(buffer);
}

SoundHardware::~SoundHardware() = default;

// True under the no-audio switch, and also before Init or after an Init that found no device,
// since initialised is set only on success.
bool SoundHardware::Off() const {
    return Audio_NoAudioSwitch() || !initialised;
}

// How OpenAL's library starts is ours: the default device with its context made current, and
// freealut without a context of its own. No device leaves the layer silent.
void SoundHardware::Init() {
    if (Audio_NoAudioSwitch())
        return;
    // With a context already current, no device is opened and m_device stays empty; otherwise this
    // object owns the device it opens.
    if (!HostAudio_HasContext()) {
        std::string error;
        m_device = CHostAudioDevice::Open(&error);
        if (!m_device) {
            DebugConsole.Output("SoundHardware::Init: %s\n", error.c_str());
            return;
        }
    }
    // From here Off() is false, whether the context was found or opened.
    initialised = true;
    musicName.clear();
    HostAudio_AlutStart();
    ReportErrors();
}

// The audio system goes first, then freealut, then the MP3 player; the device is closed only when
// this object is destroyed, through m_device.
void SoundHardware::Quit() {
    if (Audio_NoAudioSwitch() || !initialised)
        return;
    Audio_Quit();
    HostAudio_AlutExit();
    if (Sound_MP3.shutdown)
        Sound_MP3.shutdown();
}

// Returns null when off, when the bytes do not decode or when no buffer is made; the caller's
// entry then keeps a null sample, which Play, Stop and Playing ignore.
std::unique_ptr<SoundHardwareSample> SoundHardware::Load(const void *bytes, size_t size) {
    if (Off())
        return nullptr;
    HostPcm pcm;
    std::string text;
    int code = 0;
    if (!HostAudio_DecodeSoundImage(bytes, size, pcm, &text, &code)) {
        DebugConsole.Output("ALUT error on load %08x(%d) : %s\n", code, code, text.c_str());
        return nullptr;
    }
    auto sample = std::make_unique<SoundHardwareSample>();
    sample->buffer = HostAudio_CreateBuffer(pcm, &code);
    if (sample->buffer == 0) {
        DebugConsole.Output("AL error on load %08x(%d)\n", code, code);
        return nullptr;
    }
    // All four sources share the one buffer; Play refuses a sample whose table holds fewer than
    // four.
    sample->sources.Create(kSourcesPerSample);
    ReportErrors();
    for (int i = 0; i < sample->sources.Count(); i++) {
        HostAudio_SetSourceBuffer(sample->sources[i], sample->buffer);
        ReportErrors();
    }
    return sample;
}

// next walks 0, 1, 2, 3, 0, so a fifth play reuses the source of the first even if it still
// sounds. Gain is the sample's volume times the master volume, for example 0.5 × 0.8 = 0.4, fixed
// at the moment of play.
void SoundHardware::Play(SoundHardwareSample *sample, bool loop) {
    if (Off() || sample == nullptr || sample->sources.Count() < kSourcesPerSample)
        return;
    uint32_t source = sample->sources[sample->next];
    sample->next = (sample->next + 1) % kSourcesPerSample;
    HostAudio_SetSourceFloat(source, HostSourceFloat::Gain, sample->volume * masterVolume);
    HostAudio_SetSourceLooping(source, loop);
    HostAudio_Play(source);
}

// Every source of the sample is stopped, not only the last one played.
void SoundHardware::Stop(SoundHardwareSample *sample) {
    if (Off() || sample == nullptr)
        return;
    for (int i = 0; i < sample->sources.Count(); i++)
        HostAudio_Stop(sample->sources[i]);
}

// True as soon as any one of the sample's sources reports playing.
bool SoundHardware::Playing(SoundHardwareSample *sample) {
    if (Off() || sample == nullptr)
        return false;
    for (int i = 0; i < sample->sources.Count(); i++)
        if (HostAudio_GetSourceState(sample->sources[i]) == HostSourceState::Playing)
            return true;
    return false;
}

// Turns a fade time into frames at the room speed, which defaults to 30 when the hook is missing.
// At 30, msPerFrame is 1000 / 30 = 33, so a 1000 ms fade takes 30 frames and a fade from 0.9 to 0
// steps by -0.03 a frame. A speed of 0 counts as 1, and a speed above 1000 as one millisecond per
// frame. The step starts from the current volume and replaces any fade under way.
void SoundHardware::SetVolume(SoundHardwareSample *sample, float volume, int timeMs) {
    if (Off())
        return;
    int speed = Audio_Hooks.roomSpeed ? Audio_Hooks.roomSpeed() : 30;
    int msPerFrame = std::max(1000 / std::max(speed, 1), 1);
    int frames = std::max(timeMs / msPerFrame, 1); // a time of 0 still takes one frame
    if (sample == nullptr) {
        musicStep = (volume - musicVolume) / float(frames);
        musicFrames = frames;
    } else {
        sample->fadeStep = (volume - sample->volume) / float(frames);
        sample->fadeFrames = frames;
    }
}

// Only later plays and samples in mid-fade pick up the new value; sources already playing keep
// their gain.
void SoundHardware::SetMasterVolume(float volume) {
    masterVolume = volume;
}

void SoundHardware::StopMusic() {
    if (Off())
        return;
    // Clearing the name lets a later PlayMP3 see that nothing is playing.
    musicName.clear();
    if (Sound_MP3.stop)
        Sound_MP3.stop();
}

bool SoundHardware::PlayingMP3() {
    return !Off() && Sound_MP3.isPlaying && Sound_MP3.isPlaying();
}

// Any music started before is stopped first, and the player receives the stored copy of the name
// rather than the caller's pointer.
void SoundHardware::PlayMP3(const char *name, bool loop) {
    if (Off())
        return;
    if (!musicName.empty())
        StopMusic();
    musicName = name;
    if (Sound_MP3.play)
        Sound_MP3.play(musicName.c_str(), loop);
}

// The MIDI file's MP3 twin plays instead. The whole extension is replaced, so "x.midi" plays
// "x.mp3" rather than "x.mmp3".
void SoundHardware::PlayMIDI(const char *name, bool loop) {
    if (Off())
        return;
    std::string twin = name;
    size_t dot = twin.rfind('.');
    // A name with no dot gets the extension added: "theme" plays "theme.mp3".
    twin = (dot == std::string::npos ? twin + "." : twin.substr(0, dot + 1)) + "mp3";
    PlayMP3(twin.c_str(), loop);
}

// Runs once a frame. Each used entry with fade frames left moves one step, held within 0 to 1, and
// its playing sources take the new gain; idle sources get it at their next Play. The music steps
// the same way and hands the player its new volume.
void SoundHardware::Tick() {
    if (Off())
        return;
    Audio_ReportALError("SoundHardware::Tick");
    for (SoundHardwareEntry &entry : g_table) {
        SoundHardwareSample *sample = entry.sample.get();
        if (!entry.used || sample == nullptr || sample->fadeFrames <= 0)
            continue;
        sample->volume = std::clamp(sample->volume + sample->fadeStep, 0.0f, 1.0f);
        sample->fadeFrames--;
        for (int i = 0; i < sample->sources.Count(); i++)
            if (HostAudio_GetSourceState(sample->sources[i]) == HostSourceState::Playing)
                HostAudio_SetSourceFloat(sample->sources[i], HostSourceFloat::Gain,
                                         sample->volume * masterVolume);
    }
    if (musicFrames >= 1) {
        musicFrames--;
        musicVolume += musicStep;
        if (Sound_MP3.setVolume)
            Sound_MP3.setVolume(musicVolume);
    }
}

// The back-end starts before Audio_Init receives it, so the audio system finds the device or
// context already in place; the table and the music name start empty.
void Sound_HardwareInit() {
    g_hardware = std::make_unique<SoundHardware>();
    g_hardware->Init();
    g_table.clear();
    g_currentMusic.reset();
    Audio_Init(g_hardware.get());
}

// Beyond the back-end's own quit, the samples go before the device they live on.
void Sound_HardwareQuit() {
    if (!g_hardware)
        return;
    g_hardware->Quit();
    g_table.clear();
    g_currentMusic.reset();
    // The audio system's pointer is cleared only if it still points here, so it cannot outlive the
    // object reset next.
    if (g_Audio.legacy == g_hardware.get())
        g_Audio.legacy = nullptr;
    g_hardware.reset();
}

SoundHardware *Sound_Hardware() {
    return g_hardware.get();
}

int Sound_HardwareCount() {
    return int(g_table.size());
}

// Also null for a slot whose used flag is clear.
SoundHardwareEntry *Sound_HardwareEntry(int index) {
    return index >= 0 && size_t(index) < g_table.size() && g_table[size_t(index)].used
               ? &g_table[size_t(index)]
               : nullptr;
}

// Reuses the first slot whose used flag is clear, otherwise appends one. Kind 3 is stored as 1, so
// Sound_HardwareSetVolume fades it as music; the slot starts with no sample and its index is
// returned.
int Sound_HardwareAlloc(int kind) {
    auto free =
        std::find_if(g_table.begin(), g_table.end(), [](const SoundHardwareEntry &e) { return !e.used; });
    if (free == g_table.end()) {
        g_table.emplace_back();
        free = g_table.end() - 1;
    }
    free->used = 1;
    free->reserved = 0;
    free->kind = kind == 3 ? 1 : kind;
    free->sample.reset();
    return int(free - g_table.begin());
}

// A slot is taken and its index returned every time; only kinds other than 1 and 3, with data and
// a back-end, get a decoded sample, so music entries and failed decodes keep a null one.
int Sound_HardwareLoad(const uint8_t *data, uint32_t size, int kind) {
    int index = Sound_HardwareAlloc(kind);
    if (data != nullptr && kind != 1 && kind != 3 && g_hardware)
        g_table[size_t(index)].sample = g_hardware->Load(data, size);
    return index;
}

// Works like Sound_HardwareLoad on the stream's bytes and size; a stream with no data leaves the
// slot without a sample.
int Sound_HardwareLoadStream(CStream *stream, int kind) {
    int index = Sound_HardwareAlloc(kind);
    if (stream != nullptr && stream->GetData() != nullptr && kind != 1 && kind != 3 && g_hardware)
        g_table[size_t(index)].sample = g_hardware->Load(stream->GetData(), size_t(stream->GetSize()));
    return index;
}

// The file name wins over the index: "Intro.MIDI" becomes the current music and plays "Intro.mp3",
// while any other name, or none, plays the indexed sample.
void Sound_HardwarePlay(const char *fileName, int index, bool loop) {
    if (!g_hardware)
        return;
    if (fileName != nullptr && EndsWithNoCase(fileName, ".mp3")) {
        g_currentMusic = fileName;
        g_hardware->PlayMP3(fileName, loop);
    } else if (fileName != nullptr &&
               (EndsWithNoCase(fileName, ".mid") || EndsWithNoCase(fileName, ".midi"))) {
        g_currentMusic = fileName;
        g_hardware->PlayMIDI(fileName, loop);
    } else if (SoundHardwareEntry *entry = Sound_HardwareEntry(index)) {
        g_hardware->Play(entry->sample.get(), loop);
    }
}

// The music stops only when the name equals the music last started here; any other name falls
// through to the indexed sample.
void Sound_HardwareStop(const char *fileName, int index) {
    if (!g_hardware)
        return;
    if (IsCurrentMusic(fileName)) {
        g_hardware->StopMusic();
        g_currentMusic.reset();
    } else if (SoundHardwareEntry *entry = Sound_HardwareEntry(index)) {
        g_hardware->Stop(entry->sample.get());
    }
}

// For the current music the MP3 player's state answers; otherwise the sample's sources do.
bool Sound_HardwareIsPlaying(const char *fileName, int index) {
    if (!g_hardware)
        return false;
    if (IsCurrentMusic(fileName))
        return g_hardware->PlayingMP3();
    SoundHardwareEntry *entry = Sound_HardwareEntry(index);
    return entry != nullptr && g_hardware->Playing(entry->sample.get());
}

// Stops every entry's sample, with null samples skipped inside Stop, then the music.
void Sound_HardwareStopAll() {
    if (!g_hardware)
        return;
    for (SoundHardwareEntry &entry : g_table)
        g_hardware->Stop(entry.sample.get());
    g_hardware->StopMusic();
}

// Entries of kind 1, which include those loaded as 3, fade the single music volume, whichever
// music entry is named; sample entries fade their own sample, and an entry without a sample is
// left alone.
void Sound_HardwareSetVolume(int index, double volume, int timeMs) {
    SoundHardwareEntry *entry = Sound_HardwareEntry(index);
    if (!g_hardware || entry == nullptr)
        return;
    if (entry->kind == 1)
        g_hardware->SetVolume(nullptr, float(volume), timeMs);
    else if (entry->sample)
        g_hardware->SetVolume(entry->sample.get(), float(volume), timeMs);
}

void Sound_HardwareTick() {
    if (g_hardware)
        g_hardware->Tick();
}
