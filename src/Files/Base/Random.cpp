// WELL512a over sixteen state words, seeded by a linear congruential sequence.
#include "Files/Base/Random.h"

#include <array>

namespace {

struct Generator {
    std::array<uint32_t, 16> state;
    uint32_t index;
    int32_t seed;
};

constexpr Generator Seeded(uint32_t seed) {
    Generator g{};
    uint32_t s = seed;
    for (uint32_t &word : g.state) {
        s = ((s * 214013u + 2531011u) >> 16) & 0x7FFFu;
        word = s;
    }
    g.index = 0;
    g.seed = static_cast<int32_t>(seed);
    return g;
}

// Seeded with 0 at start, so a game that never randomizes repeats its sequence every run.
Generator g_random = Seeded(0);

} // namespace

uint32_t Random_SetSeed(uint32_t seed) {
    g_random = Seeded(seed);
    return seed;
}

int32_t Random_GetSeed() {
    return g_random.seed;
}

uint32_t Random_Next() {
    std::array<uint32_t, 16> &s = g_random.state;
    uint32_t i = g_random.index;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_random.index = i;
    return s[i];
}

double Random_Real(double x) {
    double r = Random_Next() * (1.0 / 4294967296.0);
    return x == 1.0 ? r : r * x;
}

int32_t Random_Int(int32_t n) {
    uint32_t r = Random_Next();
    // Callers always pass a count of at least 1; 0 would be a division by zero.
    if (n == 0)
        return 0;
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return static_cast<int32_t>(r % magnitude);
}
