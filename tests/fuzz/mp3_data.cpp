// Fuzz target: an MP3 music file decoded whole as opening it does, and the same bytes split as a
// command string a script sends.
#include "Host/Host_Mci.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact copy, so reads past the end are caught by the sanitizer, not hidden by slack.
    std::vector<uint8_t> bytes(data, data + size);
    HostPcm pcm;
    HostAudio_DecodeMp3(bytes.data(), bytes.size(), pcm, nullptr);
    HostMci_Split(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    return 0;
}
