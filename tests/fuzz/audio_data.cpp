// Fuzz target: a sound's sample data as a WAV image (freealut) and as Ogg Vorbis (Tremor through
// the in-memory reader), decoded without a device as preparing the sound would.
#include "Files/Base/Console.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Host/Host_Audio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = (Console_SetQuiet(true), true);
    (void)quiet;
    // An exact copy, so reads past the end are caught by the sanitizer, not hidden by slack.
    std::vector<uint8_t> bytes(data, data + size);

    HostPcm pcm;
    HostAudio_DecodeSoundImage(bytes.data(), bytes.size(), pcm, nullptr);

    AudioAsset asset;
    asset.sampleData = bytes.data();
    asset.sampleSize = uint32_t(bytes.size());
    Audio_DecodeOgg(asset);
    return 0;
}
