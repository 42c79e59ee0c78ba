// Random builtins: how each turns the generator's 32-bit outputs into results, which is what
// makes a seeded run repeat exactly; seeding from a number or from the clock.
#include "Files/Base/Random.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Platform/RealConvert.h"

namespace {

// A non-negative 63-bit number from two outputs: the first is the low word.
uint64_t Draw63() {
    uint64_t low = Random_Next();
    uint64_t high = Random_Next() & 0x7FFFFFFFu;
    return high << 32 | low;
}

// 0 to m - 1 for a positive m, 0 down to m + 1 for a negative one. The magnitude is taken
// unsigned so that the most negative m (what NaN truncates to) reduces without overflow.
int64_t Reduce(uint64_t r, int64_t m) {
    uint64_t magnitude = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    if (magnitude == 0)
        return 0;
    auto v = static_cast<int64_t>(r % magnitude); // below 2^63, so it fits
    return m < 0 ? -v : v;
}

// Wrapping sum, so that extreme bounds give a number rather than undefined behaviour.
int64_t WrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

} // namespace

void F_Random(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Math_Random(args[0].real));
}

void F_RandomRange(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    double a = args[0].real;
    double b = args[1].real;
    double low = a < b ? a : b;
    double high = a < b ? b : a;
    ScriptValue_SetReal(result, low + Random_Real(1) * (high - low));
}

void F_IRandom(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    double x = args[0].real;
    double s = 0 > x ? -1 : 1;
    int64_t m = Real_TruncInt64(x + s);
    ScriptValue_SetReal(result, static_cast<double>(Reduce(Draw63(), m)));
}

void F_IRandomRange(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    double a = args[0].real;
    double b = args[1].real;
    double low = a < b ? a : b;
    double high = a < b ? b : a;
    // The span is taken from the reals, not from the truncated bounds.
    int64_t m = Real_TruncInt64(high - low + 1);
    int64_t r = Reduce(Draw63(), m);
    ScriptValue_SetReal(result, static_cast<double>(WrapAdd(Real_TruncInt64(low), r)));
}

void F_Choose(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc < 1)
        return;
    ScriptValue_Copy(&result, &args[Random_Int(argc)]);
}

void F_RandomSetSeed(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Random_SetSeed(static_cast<uint32_t>(Real_TruncInt64(args[0].real)));
    ScriptValue_SetReal(result, 0);
}

void F_RandomGetSeed(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, static_cast<uint32_t>(Random_GetSeed()));
}

void F_Randomize(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    uint64_t t = static_cast<uint64_t>(Timing_Time()) + static_cast<uint64_t>(Timing_StartReading());
    auto high = static_cast<uint32_t>(t >> 32);
    auto low = static_cast<uint32_t>(t);
    uint32_t seed = (high + low) ^ static_cast<uint32_t>((t >> 16) & 0xFFFF) ^ (low << 16);
    Random_SetSeed(seed);
    ScriptValue_SetReal(result, static_cast<int32_t>(seed));
}

double Math_Random(double x) {
    return Random_Real(1) * x;
}

int32_t Math_IRandom(int32_t n) {
    int64_t m = n >= 0 ? int64_t{n} + 1 : int64_t{n} - 1;
    return static_cast<int32_t>(Reduce(Draw63(), m));
}

void Math_Choose(ScriptValue &result, int count, ScriptValue **args) {
    if (count < 1) {
        ScriptValue_SetReal(result, 0);
        return;
    }
    ScriptValue_Copy(&result, args[Random_Int(count)]);
}
