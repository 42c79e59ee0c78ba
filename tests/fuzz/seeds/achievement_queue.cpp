// Writes the seed corpus of fuzz_achievement_queue: queues the writer made, and files cut
// short inside a kind, a name and a value.
#include "SeedFolder.h"

#include "Files/Function/Function_Platform.h"

namespace {

class NoUser final : public IPlatformBackend {
public:
    const char *UserName() override { return nullptr; }
};

std::string Bytes(const std::vector<uint8_t> &block) {
    return std::string(block.begin(), block.end());
}

void WriteSeeds(SeedFolder &corpus) {
    NoUser backend;
    Platform_SetBackend(&backend);
    AchievementCache_Clear();
    corpus.Add(Bytes(AchievementCache_Encode())); // empty
    const float progress = 1.0f;
    const int32_t score = -2;
    AchievementCache_Add(2, "a", &progress);
    corpus.Add(Bytes(AchievementCache_Encode()));
    AchievementCache_Add(4, "leaderboard.best", &score);
    AchievementCache_Add(9, "", &score);
    AchievementCache_Add(5, "\xC3\xA9t\xC3\xA9", &progress);
    const std::string full = Bytes(AchievementCache_Encode());
    corpus.Add(full);
    corpus.Add(full.substr(0, 2));
    corpus.Add(full.substr(0, 12));
    corpus.Add(full.substr(0, full.size() - 2));
    AchievementCache_Clear();
    Platform_SetBackend(nullptr);
}

} // namespace

int main(int argc, char **argv) {
    return SeedFolder_Main(argc, argv, WriteSeeds);
}
