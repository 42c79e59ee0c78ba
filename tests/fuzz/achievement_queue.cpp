// Fuzz target: the achievement queue file reader, and the promise that what it accepted is
// written back as the same bytes, entry for entry, from the start of the file.
#include "Files/Function/Function_Platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// No user: the queue is never written to disk while fuzzing.
class NoUser final : public IPlatformBackend {
public:
    const char *UserName() override { return nullptr; }
};
NoUser g_backend;

void Add(uint32_t kind, const char *name, uint32_t value, void *) {
    AchievementCache_Add(kind, name, &value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Platform_SetBackend(&g_backend);
    AchievementCache_Clear();
    AchievementCache_Parse(data, size, Add, nullptr);
    const std::vector<uint8_t> written = AchievementCache_Encode();
    if (written.size() > size || !std::equal(written.begin(), written.end(), data))
        std::abort();
    const int32_t count = AchievementCache_Count();
    AchievementCache_Clear();
    if (AchievementCache_Parse(written.data(), written.size(), Add, nullptr) != count ||
        AchievementCache_Encode() != written)
        std::abort();
    return 0;
}
