/*
 * Checks conversion of doubles to 32- and 64-bit integers: rounding ties to even and truncating
 * toward zero. Anything out of range, NaN or infinite gives the type's minimum value. The minimum
 * itself, -2147483648.0, is reported the same way, so that value always means failure.
 */
#include "Platform/RealConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kIndefinite32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kIndefinite64 = std::numeric_limits<int64_t>::min();

struct Case {
    double in;
    int32_t round, trunc;
};

TEST(Real_RoundInt32, TiesToEvenAndTruncationTowardZero) {
    // 2147483647.6 truncates to the maximum but rounds past it, so only the rounding fails. For
    // -7.9, rounding gives -8 while truncation gives -7.
    const Case cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 1},
        {2.5, 2, 2},
        {-0.5, 0, 0},
        {-1.5, -2, -1},
        {-2.5, -2, -2},
        {2.4999, 2, 2},
        {-7.9, -8, -7},
        {2147483647.0, 2147483647, 2147483647},
        {-2147483648.0, kIndefinite32, kIndefinite32},
        {-2147483648.7, kIndefinite32, kIndefinite32},
        {2147483647.6, kIndefinite32, 2147483647},
        {1e300, kIndefinite32, kIndefinite32},
        {-1e300, kIndefinite32, kIndefinite32},
        {NAN, kIndefinite32, kIndefinite32},
        {INFINITY, kIndefinite32, kIndefinite32},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Real_RoundInt32(c.in), c.round) << c.in;
        EXPECT_EQ(Real_TruncInt32(c.in), c.trunc) << c.in;
    }
}

TEST(Real_RoundInt64, OutOfRangeGivesIndefinite) {
    // 4294967296.5 ties to even and gives 4294967296. 9.3e18 lies past the int64 maximum.
    EXPECT_EQ(Real_RoundInt64(4294967296.5), 4294967296);
    EXPECT_EQ(Real_TruncInt64(-4294967296.5), -4294967296);
    EXPECT_EQ(Real_RoundInt64(9.3e18), kIndefinite64);
    EXPECT_EQ(Real_TruncInt64(NAN), kIndefinite64);
    EXPECT_EQ(Real_RoundInt64(-9223372036854775808.0), kIndefinite64);
}

} // namespace
