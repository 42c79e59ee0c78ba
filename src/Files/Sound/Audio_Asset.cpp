// Audio assets: the list built from the sound chunk, its binding to the audio chunk, preparation
// into OpenAL buffers, and the asset-level gain, pitch and length.
#include "Files/Base/Console.h"
#include "Files/Sound/Audio_State.h"

#include <cstring>
#include <memory>

namespace {

// How a sound record's kind plays.
struct KindFlags {
    // Each field is 0 or 1; Load copies the three straight into the asset's streamed, compressed
    // and decodeAtLoad flags, which decide the branch Prepare takes.
    uint8_t streamed, compressed, decodeAtLoad;
};

// Kinds above 103 never come from the asset file; they play as WAV data in memory, the most
// forgiving choice for a record written by some other tool.
KindFlags FlagsOfKind(int32_t kind) {
    // Kind 0 or below plays as WAV data decoded in Prepare, 1 to 100 is streamed from a file, 102
    // is Ogg kept in memory and 103 is Ogg decoded at load. For example, kind 50 gives {1, 1, 0},
    // while kind 101 falls to the default like a WAV.
    if (kind <= 0)
        return {0, 0, 0};
    if (kind <= 100)
        return {1, 1, 0};
    switch (kind) {
    case 102:
        return {0, 1, 0};
    case 103:
        return {0, 0, 1};
    default:
        return {0, 0, 0};
    }
}

// Gives an empty string when the asset has no file name, so every log line can pass a valid
// pointer to %s.
const char *NameOf(const AudioAsset &asset) {
    return asset.name ? asset.name->c_str() : "";
}

} // namespace

// The buffer is deleted only when the host reports it as a live buffer, so an asset that never got
// one frees nothing.
AudioAsset::~AudioAsset() {
    if (HostAudio_IsBuffer(buffer))
        HostAudio_DeleteBuffer(buffer);
}

// The record's layout is: own-name string offset at 0, kind at 4, file-name string offset at 12,
// gain at 20 and audio index at 32. Require checks all 36 bytes before any read. A name whose
// string lookup gives null is left unset.
void AudioAsset::Load(const CFormView &file, uint32_t record) {
    file.Require(record, 36, "sound record");
    if (const char *ownName = file.String(file.U32(record)))
        soundName = ownName;
    if (const char *fileName = file.String(file.U32(record + 12)))
        name = fileName;
    gain = file.F32(record + 20);
    // Pitch is not stored in the record; it starts at 1 and changes only through
    // Audio_SetSoundPitch.
    pitch = 1.0f;
    audioIndex = file.I32(record + 32);
    KindFlags flags = FlagsOfKind(file.I32(record + 4));
    streamed = flags.streamed;
    compressed = flags.compressed;
    decodeAtLoad = flags.decodeAtLoad;
}

// Needs Audio_WAVs to have bound data first; an asset with no audio entry stays silent. The flags
// are tested in priority order, so a streamed asset never reaches the Ogg or WAV paths even when
// it is also marked compressed.
void AudioAsset::Prepare() {
    if (data == nullptr)
        return;
    if (streamed) {
        // Any earlier path is dropped; the bundle path is resolved again at the sound's first
        // play.
        path.reset();
        return;
    }
    if (decodeAtLoad) {
        sampleData = data;
        sampleSize = dataSize;
        // sampleData points into the asset file's bytes, so the file must stay mapped while
        // decoding. Decompress returns 0 on any failure, which leaves the asset with no buffer.
        buffer = COggAudio::Decompress(this);
        return;
    }
    if (compressed) {
        sampleData = data;
        sampleSize = dataSize;
        // Compressed sounds keep only the Ogg bytes; a stream channel decodes them while they
        // play.
        return;
    }
    HostPcm pcm;
    std::string error;
    if (!HostAudio_DecodeSoundImage(data, dataSize, pcm, &error)) {
        DebugConsole.Output("Error loading sound %s: %s\n", NameOf(*this), error.c_str());
        return;
    }
    int code = 0;
    buffer = HostAudio_CreateBuffer(pcm, &code);
    // A failed buffer is logged with the OpenAL code; the asset then keeps buffer 0 and plays
    // nothing.
    if (buffer == 0)
        DebugConsole.Output("Error loading sound %s: OpenAL error %d\n", NameOf(*this), code);
}

void Audio_Load(const CFormView &file, const FormChunk &chunk) {
    DebugConsole.Output("Audio_Load()\n");
    CFormList list(file.Payload(chunk), chunk.offset);
    // Old assets are dropped before the list is resized to the chunk's entry count, so indices
    // match entry positions. A zero entry leaves its slot untouched.
    Audio_ClearAssets();
    g_Audio.assets.SetLength(int(list.Count()));
    for (uint32_t i = 0; i < list.Count(); i++) {
        uint32_t record = list.Entry(i);
        if (record == 0)
            continue;
        // The asset is held by unique_ptr until Load returns, so one that fails partway through
        // its record is freed rather than leaked. Only then does the list take the raw pointer.
        auto asset = std::make_unique<AudioAsset>();
        asset->Load(file, record);
        g_Audio.assets[int(i)] = asset.release();
    }
}

// Must run after Audio_Load, because it binds assets through the audioIndex that Load read. Each
// entry holds a 32-bit size followed by the bytes themselves.
void Audio_WAVs(const CFormView &file, const FormChunk &chunk) {
    DebugConsole.Output("Audio_WAVs()\n");
    CFormList list(file.Payload(chunk), chunk.offset);
    for (int i = 0; i < g_Audio.assets.Length(); i++) {
        AudioAsset *asset = g_Audio.assets[i];
        if (asset == nullptr || asset->audioIndex < 0)
            continue;
        // A sound that names no entry stays silent; the rest of the game loads.
        if (uint32_t(asset->audioIndex) >= list.Count()) {
            DebugConsole.Output("Error: sound %s names audio entry %d of %u\n", NameOf(*asset),
                                asset->audioIndex, list.Count());
            continue;
        }
        uint32_t entry = list.Entry(uint32_t(asset->audioIndex));
        if (entry == 0)
            continue;
        asset->dataSize = file.U32(entry);
        // The offset is widened so that entry + 4 cannot wrap. For example, an entry at 0xFFFFFFFE
        // would wrap to 2 in 32 bits.
        asset->data = file.Bytes(uint64_t(entry) + 4, asset->dataSize);
    }
}

void Audio_PrepareSounds() {
    // With audio off, no buffers are made and assets keep only their raw data pointers.
    if (!g_Audio.enabled)
        return;
    for (int i = 0; i < g_Audio.assets.Length(); i++)
        if (AudioAsset *asset = g_Audio.assets[i])
            asset->Prepare();
}

void Audio_ClearAssets() {
    g_Audio.assets.SetLength(0);
}

int Audio_AssetCount() {
    return g_Audio.assets.Length();
}

AudioAsset *Audio_GetAsset(int index) {
    return index >= 0 && index < g_Audio.assets.Length() ? g_Audio.assets[index] : nullptr;
}

float Audio_GetAssetGain(int index) {
    const AudioAsset *asset = Audio_GetAsset(index);
    return asset ? asset->gain : 1.0f;
}

float Audio_GetAssetPitch(int index) {
    const AudioAsset *asset = Audio_GetAsset(index);
    return asset ? asset->pitch : 1.0f;
}

// Matches on the file name's stem. "xJump" finds "xJump.wav" but neither "xJumpy.wav" nor a bare
// "xJump", because the character right after the prefix must be '.'. The first match in list order
// wins.
int Audio_Find(const char *name) {
    if (name == nullptr)
        return -1;
    size_t length = std::strlen(name);
    for (int i = 0; i < g_Audio.assets.Length(); i++) {
        const AudioAsset *asset = g_Audio.assets[i];
        if (asset && asset->name && asset->name->compare(0, length, name) == 0 &&
            asset->name->size() > length && (*asset->name)[length] == '.')
            return i;
    }
    return -1;
}

std::string Audio_GetName(int index) {
    const AudioAsset *asset = Audio_GetAsset(index);
    return asset != nullptr && asset->soundName ? *asset->soundName : "<undefined>";
}

int Audio_GetType(int index) {
    const AudioAsset *asset = Audio_GetAsset(index);
    if (asset == nullptr)
        return -1;
    // Only streamed assets report type 1; compressed in-memory Ogg reports 0 like a WAV.
    return asset->streamed ? 1 : 0;
}

void Audio_SetSoundGain(int32_t id, float gain, int timeMs) {
    if (!g_Audio.enabled)
        return;
    // Ids that are not asset indices are play ids; they fade their voice instead, and an unknown
    // play id does nothing.
    if (!Audio_IsAssetId(id)) {
        if (AudioVoice *voice = Audio_FindVoice(id))
            Audio_SetVoiceFade(voice, gain, timeMs);
        return;
    }
    AudioAsset *asset = Audio_GetAsset(id);
    if (asset == nullptr)
        return;
    // A time of 0 sets the gain at once and cancels any fade still running.
    if (timeMs == 0) {
        asset->gain = gain;
        asset->fadeFrames = 0;
        return;
    }
    int frames = Audio_FadeFrames(timeMs);
    // The per-frame step spreads the change over the frames. For example, going from 1.0 to 0.0
    // over 30 frames gives a step of -1/30.
    asset->gainStep = (gain - asset->gain) / float(frames);
    asset->fadeFrames = frames;
}

void Audio_SetSoundPitch(int32_t id, float pitch) {
    if (!g_Audio.enabled)
        return;
    if (!Audio_IsAssetId(id)) {
        if (AudioVoice *voice = Audio_FindVoice(id))
            HostAudio_SetSourceFloat(Audio_SourceName(voice->sourceIndex), HostSourceFloat::Pitch, pitch);
    } else if (AudioAsset *asset = Audio_GetAsset(id)) {
        asset->pitch = pitch;
    }
}

float Audio_GetSoundLength(int32_t id) {
    if (!g_Audio.enabled)
        return -1.0f;
    AudioAsset *asset = nullptr;
    if (!Audio_IsAssetId(id)) {
        if (AudioVoice *voice = Audio_FindVoice(id))
            asset = Audio_GetAsset(voice->assetIndex);
    } else {
        asset = Audio_GetAsset(id);
    }
    if (asset == nullptr)
        return -1.0f;
    // A length of 0 or more is cached from an earlier call; -1 means it has not been measured yet.
    if (asset->length >= 0.0f)
        return asset->length;
    if (asset->IsStream()) {
        asset->length = 0.0f; // a stream's length is not measured
        return asset->length;
    }
    if (!HostAudio_IsBuffer(asset->buffer))
        return -1.0f;
    // This call clears any pending error, so the check below reflects only GetBufferInfo.
    HostAudio_GetError();
    HostBufferInfo info = HostAudio_GetBufferInfo(asset->buffer);
    if (HostAudio_GetError() != 0 || info.channels <= 0 || info.bits < 8 || info.frequency <= 0)
        return -1.0f;
    // For example, 176400 bytes of 2-channel 16-bit data is 44100 samples; at 44100 Hz that is 1.0
    // second.
    unsigned samples = unsigned(info.size) / unsigned(info.channels) / unsigned(info.bits / 8);
    asset->length = float(double(samples) / double(info.frequency));
    return asset->length;
}
