// Real-to-integer conversions with a defined result for every input.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// NaN and values outside the target range give the x86 "integer indefinite" (the type's
// minimum), which is what scripts observed on the original hardware.

inline int32_t Real_RoundInt32(double value) // nearest, ties to even
{
    double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

inline int32_t Real_TruncInt32(double value) // toward zero
{
#if defined(__x86_64__)
    // cvttsd2si itself gives the indefinite for NaN and out-of-range values: no tests. In asm
    // because the compiler folds the intrinsic on constants by C rules (NaN gave 0).
    int32_t result;
    __asm__("cvttsd2si %1, %0" : "=r"(result) : "x"(value));
    return result;
#else
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
#endif
}

inline int64_t Real_RoundInt64(double value) {
    double r = std::nearbyint(value);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

inline int64_t Real_TruncInt64(double value) {
#if defined(__x86_64__)
    int64_t result;
    __asm__("cvttsd2si %1, %0" : "=r"(result) : "x"(value));
    return result;
#else
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
#endif
}
