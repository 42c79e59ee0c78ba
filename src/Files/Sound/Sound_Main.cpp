// The legacy sound list: sounds from the asset file and sounds added from files at run time.
#include "Files/Sound/Sound_Main.h"

#include "Files/Base/Console.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryFaultIn.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Two lists of the same length, indexed by sound index: each sound and its name. A null sound
// marks an empty record or a deleted sound, and its slot stays so that later indices never shift.
std::vector<std::unique_ptr<CSound>> g_sounds;
std::vector<std::optional<std::string>> g_names;

// Extensions are matched without regard to case, as the file systems these games come from do.
bool BeginsWithNoCase(const std::optional<std::string> &text, const char *prefix) {
    // A prefix test, so an extension that begins with ".MP3" in any case matches; a missing
    // extension never does.
    return text && strncasecmp(text->c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

CSound::CSound() {
    Clear();
}

CSound::~CSound() = default;

void CSound::Clear() {
    // Kind -1 and hardware index -1 mark a sound that is neither loaded nor prepared.
    kind = -1;
    extension.reset();
    fileName.reset();
    volume = 1.0;
    effects = 0;
    preload = true;
    stream.reset();
    hardwareIndex = -1;
}

// Record layout: offset 4 holds the kind, 8 and 12 string offsets for the extension and file name,
// 16 the effects, 20 a float volume, 28 the preload flag and 32 the audio entry index; offset 0,
// the name, is read by Sound_Init.
void CSound::Load(const CFormView &file, uint32_t record) {
    Clear();
    file.Require(record, 36, "sound record");
    kind = file.I32(record + 4);
    if (const char *type = file.String(file.U32(record + 8)))
        extension = type;
    if (const char *name = file.String(file.U32(record + 12)))
        fileName = name;
    effects = file.I32(record + 16);
    volume = file.F32(record + 20);
    preload = file.I32(record + 28) != 0;
    audioIndex = file.I32(record + 32);
}

bool CSound::LoadFromFile(const char *file, int soundKind, bool preloaded) {
    Clear();
    // The file must exist in the save area or the bundle; otherwise nothing is loaded and the
    // caller gets false.
    if (file == nullptr || !(LoadSave_SaveFileExists(file) || LoadSave_BundleFileExists(file)))
        return false;
    const char *slash = std::strrchr(file, '/');
    const char *backslash = std::strrchr(file, '\\');
    // The later of the last slash and the last backslash ends the directory: "sfx\door/Open.wav"
    // keeps "Open.wav" with extension ".wav", and a name without a dot gets an empty extension.
    const char *name = std::max(slash ? slash + 1 : file, backslash ? backslash + 1 : file);
    fileName = name;
    const char *dot = std::strrchr(name, '.');
    extension = dot ? dot : "";
    stream = std::make_unique<CStream>();
    stream->LoadFile(file, 0);
    kind = soundKind;
    preload = preloaded;
    if (preload)
        Prepare();
    return true;
}

// Each call takes a new hardware entry. MP3 sounds of nonzero kind, and sounds of kind 3, get a
// music entry with no data. Kinds 0 to 2 load the asset's bytes, or else the added file's stream.
// Any other kind gets no entry and keeps index -1. The sound's volume is then set with a time of
// 0, which takes effect at the next frame.
void CSound::Prepare() {
    if (kind != 0 && BeginsWithNoCase(extension, ".mp3")) {
        hardwareIndex = Sound_HardwareLoad(nullptr, 0, kind);
        return;
    }
    if (kind == 0 || kind == 1 || kind == 2) {
        if (audioData != nullptr)
            hardwareIndex = Sound_HardwareLoad(audioData, audioSize, kind);
        else if (stream != nullptr)
            hardwareIndex = Sound_HardwareLoadStream(stream.get(), kind);
    } else if (kind == 3) {
        hardwareIndex = Sound_HardwareLoad(nullptr, 0, 3);
    }
    if (hardwareIndex >= 0)
        Sound_HardwareSetVolume(hardwareIndex, volume, 0);
}

// Prepares only while no index is held, so a sound that was not preloaded loads at its first use
// and keeps that entry afterwards.
int CSound::GetSoundId() {
    if (hardwareIndex < 0)
        Prepare();
    return hardwareIndex;
}

// The entry itself stays in the hardware table; the next GetSoundId prepares a new one.
int CSound::FreeSoundId() {
    int old = hardwareIndex;
    hardwareIndex = -1;
    return old;
}

// Both lists are rebuilt at the record count. A record offset of 0 leaves that slot null, and each
// name comes from the first field of its record.
void Sound_Init(const CFormView &file, const FormChunk &chunk) {
    DebugConsole.Output("Sound_Init()\n");
    CFormList list(file.Payload(chunk), chunk.offset);
    g_sounds.clear();
    g_names.clear();
    g_sounds.resize(list.Count());
    g_names.resize(list.Count());
    for (uint32_t i = 0; i < list.Count(); i++) {
        uint32_t record = list.Entry(i);
        if (record == 0)
            continue;
        auto sound = std::make_unique<CSound>();
        sound->Load(file, record);
        if (const char *name = file.String(file.U32(record)))
            g_names[i] = name;
        g_sounds[i] = std::move(sound);
    }
}

// Runs after Sound_Init, since it fills in the sounds that call made. Each audio entry begins with
// a 4-byte size, and the sound's data points at the bytes that follow, inside the asset file.
void Wave_Init(const CFormView &file, const FormChunk &chunk) {
    DebugConsole.Output("Wave_Init()\n");
    CFormList list(file.Payload(chunk), chunk.offset);
    for (size_t i = 0; i < g_sounds.size(); i++) {
        CSound *sound = g_sounds[i].get();
        if (sound == nullptr || sound->audioIndex < 0)
            continue;
        // A sound that names no entry stays silent; the rest of the game loads.
        if (uint32_t(sound->audioIndex) >= list.Count()) {
            DebugConsole.Output("Error: sound %s names audio entry %d of %u\n",
                                g_names[i] ? g_names[i]->c_str() : "", sound->audioIndex, list.Count());
            continue;
        }
        uint32_t entry = list.Entry(uint32_t(sound->audioIndex));
        if (entry == 0)
            continue;
        sound->audioSize = file.U32(entry);
        sound->audioData = file.Bytes(uint64_t(entry) + 4, sound->audioSize);
    }
}

void Sound_PrepareAll() {
    for (auto &sound : g_sounds)
        if (sound && sound->preload)
            sound->Prepare();
}

void Sound_DropLoadedBytes() {
    // With the audio system in use, the bytes of every asset that is not compressed are given
    // back.
    if (Audio_Wanted()) {
        // Only an in-memory Ogg is read after its preparation, at each play.
        for (int i = 0; i < Audio_AssetCount(); i++)
            if (const AudioAsset *asset = Audio_GetAsset(i); asset && !asset->compressed)
                Memory_Drop(asset->data, asset->dataSize);
        return;
    }
    // Silent for the whole run: the legacy layer never decodes. With a device, a restore decodes
    // the bytes again.
    if (const SoundHardware *hardware = Sound_Hardware(); hardware == nullptr || !hardware->Off())
        return;
    for (const auto &sound : g_sounds)
        if (sound)
            Memory_Drop(sound->audioData, sound->audioSize);
}

void Sound_Reset() {
    g_sounds.clear();
    g_names.clear();
}

void Sound_Free() {
    Sound_Reset();
}

int Sound_Count() {
    return int(g_sounds.size());
}

bool Sound_Exists(int index) {
    return Sound_Get(index) != nullptr;
}

CSound *Sound_Get(int index) {
    return index >= 0 && size_t(index) < g_sounds.size() ? g_sounds[size_t(index)].get() : nullptr;
}

std::string Sound_GetName(int index) {
    if (!Sound_Exists(index) || !g_names[size_t(index)])
        return "<undefined>";
    return *g_names[size_t(index)];
}

// Returns the first live sound with exactly this name; deleted slots are skipped.
int Sound_Find(const char *name) {
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < g_names.size(); i++)
        if (g_sounds[i] && g_names[i] && *g_names[i] == name)
            return int(i);
    return -1;
}

// The name stored is the path exactly as given, and the slot is appended before the file is
// loaded.
int Sound_Add(const char *file, int kind, bool preload) {
    g_sounds.push_back(std::make_unique<CSound>());
    g_names.emplace_back(file ? std::optional<std::string>(file) : std::nullopt);
    if (!g_sounds.back()->LoadFromFile(file, kind, preload))
        return -1;
    return int(g_sounds.size()) - 1;
}

// A fresh sound object takes the slot, and the name already stored there is kept.
bool Sound_Replace(int index, const char *file, int kind, bool preload) {
    if (!Sound_Exists(index))
        return false;
    g_sounds[size_t(index)] = std::make_unique<CSound>();
    return g_sounds[size_t(index)]->LoadFromFile(file, kind, preload);
}

// The slot and its name become null, so other indices keep their places.
bool Sound_Delete(int index) {
    if (!Sound_Exists(index))
        return false;
    g_sounds[size_t(index)].reset();
    g_names[size_t(index)].reset();
    return true;
}

void Sound_PlatformInit() {}
void CSound_StartupStub() {}
