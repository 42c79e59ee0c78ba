/*
 * Checks the seeded random builtins against a fixed list of the generator's first nine outputs
 * after seed 12345. The draws go both through the script call layer and through the direct math
 * entry points for compiled code. All tests share one global generator, so each reseeds before
 * relying on a value. The number of outputs a builtin consumes decides which list entry the next
 * draw yields. The randomize test swaps in a fake timing source and puts the default back at its
 * end.
 */
#include "Files/Base/Random.h"
#include "Files/Base/Timing.h"
#include "FunctionCall.h"

#include <cmath>
#include <set>

namespace {

using test::Arg;
using test::Call;

// The generator's first outputs after seed 12345, known from its own golden sequence.
constexpr uint32_t kAfter12345[] = {0xD240F5C2, 0x6FB53C88, 0xE7913336, 0x41100C7C, 0xF628D27B,
                                    0xC0685223, 0x6B6CE716, 0xBB14D01C, 0xC5C96600};

TEST(Function_Random, GoldenSequenceAfterASeed) {
    // Two passes, each starting with a reseed, must give identical results, so setting the seed
    // resets the whole generator state and not just the value read back.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Call("random_set_seed", {12345}).Real(), 0);
        EXPECT_EQ(Call("random", {100}).Real(), kAfter12345[0] / 4294967296.0 * 100);
        // irandom takes two outputs: low word first, then the high word without its top bit.
        EXPECT_EQ(Call("irandom", {999}).Real(), 576);
        EXPECT_EQ(Call("irandom", {-6}).Real(), -6);
        EXPECT_EQ(Call("irandom_range", {10, 109.5}).Real(), 21);
        // Bounds given high first are swapped: the result is low 5 plus the eighth output scaled
        // to the span of 10. The earlier calls used seven outputs, one for random and two for each
        // integer draw.
        EXPECT_EQ(Call("random_range", {15, 5}).Real(), 5 + kAfter12345[7] / 4294967296.0 * 10);
        test::Value picked = Call("choose", {"a", 2, "c"});
        EXPECT_EQ(picked.Text(), "c");
        EXPECT_EQ(Call("random_get_seed").Real(), 12345);
    }
}

TEST(Function_Random, EachBuiltinTakesItsNumberOfOutputs) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        int outputs;
    } cases[] = {
        {"random", {1}, 1},  {"random_range", {1, 2}, 1},  {"choose", {1, 2}, 1},      {"choose", {}, 0},
        {"irandom", {5}, 2}, {"irandom_range", {1, 5}, 2}, {"random_get_seed", {}, 0},
    };
    for (const Case &c : cases) {
        Random_SetSeed(12345);
        Call(c.name, c.args);
        // The next raw output shows how many outputs the call used: after random it is the second
        // entry, after irandom the third, and after an empty choose the first.
        EXPECT_EQ(Random_Next(), kAfter12345[c.outputs]) << c.name;
    }
    Random_SetSeed(12345);
    test::Value none = Call("choose");
    EXPECT_EQ(none.v.kind, kKindReal);
    EXPECT_EQ(none.Real(), 0);
}

// The seed is kept as an unsigned 32-bit value. -1 and -1.9 both truncate to -1 and read back as
// 4294967295, 4294967301 wraps to 5, and 7.9 truncates to 7.
TEST(Function_Random, SeedIsReadBackUnsigned) {
    struct Case {
        double seed;
        double readBack;
    } cases[] = {
        {-1, 4294967295.0}, {-1.9, 4294967295.0}, {4294967301.0, 5}, {2101988, 2101988}, {7.9, 7},
    };
    for (const Case &c : cases) {
        Call("random_set_seed", {c.seed});
        EXPECT_EQ(Call("random_get_seed").Real(), c.readBack) << c.seed;
    }
}

TEST(Function_Random, DrawsStayInTheirRanges) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        std::set<double> values;
    } cases[] = {
        {"irandom", {0}, {0}},
        {"irandom", {-0.5}, {0}},
        {"irandom", {2.7}, {0, 1, 2}},
        {"irandom", {-3}, {0, -1, -2, -3}},
        {"irandom_range", {3, 1}, {1, 2, 3}},
        {"irandom_range", {0.5, 2.4}, {0, 1}},
        {"irandom_range", {-2, -2}, {-2}},
        {"random_range", {5, 5}, {5}},
    };
    // Seeded once for all cases, so the 400 draws per case are repeatable and the sets seen are
    // fixed.
    Random_SetSeed(2101988);
    for (const Case &c : cases) {
        std::set<double> seen;
        for (int i = 0; i < 400; ++i)
            seen.insert(Call(c.name, c.args).Real());
        EXPECT_EQ(seen, c.values) << c.name;
    }
    for (int i = 0; i < 400; ++i) {
        double r = Call("random", {-2}).Real();
        // A negative bound draws from just above it up to zero. random_range with swapped bounds
        // includes the lower bound and excludes the upper.
        EXPECT_TRUE(r > -2 && r <= 0) << r;
        double s = Call("random_range", {3, -1}).Real();
        EXPECT_TRUE(s >= -1 && s < 3) << s;
    }
}

TEST(Function_Random, ExtremeBoundsGiveNumbers) {
    // NaN and huge bounds truncate to the most negative 64-bit integer; the reduction and the
    // sum still give a number rather than overflow.
    for (double x : {std::nan(""), 1e300, -1e300})
        EXPECT_FALSE(std::isnan(Call("irandom", {x}).Real()));
    EXPECT_FALSE(std::isnan(Call("irandom_range", {-9e18, 9e18}).Real()));
}

int64_t g_counter = 0;

TEST(Function_Random, RandomizeSeedsFromTheClock) {
    // Counter reads come from g_counter and the frequency is one million per second, so one
    // counter step is one microsecond.
    static const TimingSource fake{[] { return g_counter; }, [] { return int64_t{1000000}; },
                                   [](uint32_t) {}};
    Timing_SetSource(&fake);
    g_counter = 0x7FFFFFFF12345678;
    Timing_Init();
    g_counter += 2500; // 2500 microseconds later

    // t = start reading + elapsed; seed = (high + low) ^ ((t >> 16) & 0xFFFF) ^ (low << 16)
    EXPECT_EQ(Call("randomize").Real(), -234327537);
    // randomize returns the seed as a signed 32-bit value; 4294967296 - 234327537 = 4060639759 is
    // the same bits read back unsigned.
    EXPECT_EQ(Call("random_get_seed").Real(), 4060639759.0);
    uint32_t first = Random_Next();
    Random_SetSeed(4060639759u);
    // Setting that seed by hand restarts the same sequence, so randomize leaves the generator as
    // an ordinary seeding would.
    EXPECT_EQ(Random_Next(), first);

    // Restores the default source and initialises timing again, so later tests do not see the fake
    // clock.
    Timing_SetSource(nullptr);
    Timing_Init();
}

TEST(Math_Direct, RandomFormsForCompiledCode) {
    Random_SetSeed(12345);
    EXPECT_EQ(Math_Random(100), kAfter12345[0] / 4294967296.0 * 100);
    EXPECT_EQ(Math_IRandom(999), 576); // reduced by n + 1
    EXPECT_EQ(Math_IRandom(-6), -6);   // reduced by n - 1
    ScriptValue a = Arg("a").Make(), b = Arg(2).Make(), c = Arg("c").Make();
    ScriptValue *args[] = {&a, &b, &c};
    test::Value picked;
    Math_Choose(picked.v, 3, args);
    EXPECT_EQ(picked.Text(), "c"); // the sixth output modulo 3 is 2
    test::Value none;
    // A count of zero gives a real 0, as an empty choose call does.
    Math_Choose(none.v, 0, args);
    EXPECT_EQ(none.Real(), 0);
    ScriptValue_Free(&a);
    ScriptValue_Free(&c);
}

} // namespace
