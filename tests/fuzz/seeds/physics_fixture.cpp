// Writes the seed corpus of fuzz_physics_fixture: small programs that make each shape, bind it,
// move the body and step the world.
#include "SeedFolder.h"

namespace {

// Small values are eighths in one byte (see the target's reader).
uint8_t Eighths(int n) {
    return uint8_t(int8_t(n));
}

void WriteSeeds(SeedFolder &corpus) {
    const uint8_t pairAndGravity[] = {18, 0, 1, 18, 1, 1, 15, Eighths(0), Eighths(80)};
    auto withPrelude = [&](std::vector<uint8_t> program) {
        program.insert(program.begin(), std::begin(pairAndGravity), std::end(pairAndGravity));
        return program;
    };
    // A floor (object 0) and a dynamic box (object 1) that falls on it.
    corpus.Add(withPrelude(
        {2,          Eighths(80), Eighths(8), 11, 0,  Eighths(0), Eighths(0),  0,          2,  Eighths(8),
         Eighths(8), 6,           Eighths(8), 12, 1,  Eighths(0), Eighths(-8), Eighths(0), 11, 1,
         Eighths(0), Eighths(0),  14,         60, 60, 10,         14,          30,         60, 10}));
    // A polygon, clockwise on screen, bound twice and pushed about.
    corpus.Add(
        withPrelude({3,          4,          Eighths(0), Eighths(0), 4,          Eighths(8),  Eighths(0), 4,
                     Eighths(8), Eighths(8), 4,          Eighths(0), Eighths(8), 6,           Eighths(4), 11,
                     1,          Eighths(0), Eighths(0), 11,         1,          Eighths(8),  Eighths(0), 13,
                     1,          4,          Eighths(1), Eighths(0), Eighths(0), Eighths(40), 0,          13,
                     1,          9,          Eighths(8), Eighths(2), Eighths(0), Eighths(8),  0,          13,
                     1,          13,         0,          0,          0,          0,           0,          14,
                     60,         60,         10}));
    // A polygon that is a line, a circle with an infinite radius, an edge, and a NaN density.
    corpus.Add(withPrelude(
        {3,          4,          Eighths(0), Eighths(0), 4,    Eighths(8), Eighths(0), 4,    Eighths(16),
         Eighths(0), 11,         2,          0,          0,    0,          1,          0xF0, 0x00,
         0x00,       0x80,       0x7F,       11,         3,    0,          0,          5,    Eighths(0),
         Eighths(0), Eighths(8), Eighths(8), 6,          0xF0, 0x00,       0x00,       0xC0, 0x7F,
         11,         4,          0,          0,          14,   60,         60,         10}));
    // A circle, a kinematic static body given a velocity, an overlap test and a body destroyed.
    corpus.Add(withPrelude({1,  Eighths(8), 11, 5,  0,  0, 0, 1,           Eighths(4), 10,         1,  0,
                            11, 6,          0,  0,  13, 6, 2, Eighths(8),  Eighths(0), 0,          0,  0,
                            14, 60,         60, 10, 16, 5, 6, Eighths(16), Eighths(0), Eighths(0), 17, 5,
                            14, 60,         60, 10}));
}

} // namespace

int main(int argc, char **argv) {
    SeedFolder corpus;
    if (!corpus.Open(argc, argv))
        return 1;
    WriteSeeds(corpus);
    return 0;
}
