/*
 * Pins the generator to fixed output sequences for two seeds and checks how the last seed is
 * reported. It also checks how Random_Real and Random_Int scale the next number. Each check
 * reseeds first, because the generator state carries over from one call to the next.
 */
#include "Files/Base/Random.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Random_Next, GoldenSequences) {
    // Seed 0 is the state at program start: its first state word is 38.
    const uint32_t seed0[16] = {0x27C5F82D, 0x15B1730F, 0xB48C6B74, 0x6DE81C14, 0xA6E448CD, 0x23381BA2,
                                0xFD25A10E, 0x6938BB3D, 0x61C429B5, 0xFE1414DB, 0x02B68948, 0xB258528D,
                                0x271009AD, 0xAED36073, 0x5813F28A, 0x2E54E0A3};
    const uint32_t seed12345[16] = {0xD240F5C2, 0x6FB53C88, 0xE7913336, 0x41100C7C, 0xF628D27B, 0xC0685223,
                                    0x6B6CE716, 0xBB14D01C, 0xC5C96600, 0x75EEBD27, 0x16999BB3, 0xE13E022F,
                                    0x49256C20, 0x7F9C3D86, 0xEC590D57, 0x4BB7C7D0};
    // Random_SetSeed returns the seed it was given.
    EXPECT_EQ(Random_SetSeed(0), 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Random_Next(), seed0[i]) << i;
    EXPECT_EQ(Random_SetSeed(12345), 12345u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Random_Next(), seed12345[i]) << i;
    Random_SetSeed(0); // the same again on a second seeding
    EXPECT_EQ(Random_Next(), seed0[0]);
}

TEST(Random_GetSeed, IsTheLastSeedAsSigned) {
    Random_SetSeed(0xFFFFFFFFu);
    Random_Next();
    // The seed 0xFFFFFFFF reads back as -1, and drawing a number does not change the reported
    // seed.
    EXPECT_EQ(Random_GetSeed(), -1);
    Random_SetSeed(2101988);
    EXPECT_EQ(Random_GetSeed(), 2101988);
}

TEST(Random_Real, ScalesTheNextNumber) {
    Random_SetSeed(7);
    uint32_t first = Random_Next();
    Random_SetSeed(7);
    // Random_Real(1) is the next 32-bit number divided by 2^32, so it lies in [0, 1).
    EXPECT_EQ(Random_Real(1), first / 4294967296.0);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(Random_Real(0), 0.0);
        double r = Random_Real(10);
        EXPECT_TRUE(r >= 0 && r < 10) << r;
        double n = Random_Real(-3);
        // A negative limit gives values in (-3, 0], because the fraction is scaled by the signed
        // limit.
        EXPECT_TRUE(n > -3 && n <= 0) << n;
    }
}

TEST(Random_Int, ModuloOfTheMagnitude) {
    Random_SetSeed(99);
    uint32_t draws[3] = {Random_Next(), Random_Next(), Random_Next()};
    Random_SetSeed(99);
    EXPECT_EQ(Random_Int(10), static_cast<int32_t>(draws[0] % 10));
    EXPECT_EQ(Random_Int(-10), static_cast<int32_t>(draws[1] % 10));
    // INT_MIN has no positive int32 magnitude, so the modulus becomes 2^31 as an unsigned value.
    EXPECT_EQ(Random_Int(INT_MIN), static_cast<int32_t>(draws[2] % 0x80000000u));
    // 0 is never passed; it answers 0 and still uses up one number.
    Random_SetSeed(99);
    EXPECT_EQ(Random_Int(0), 0);
    EXPECT_EQ(Random_Next(), draws[1]);
}

} // namespace
