// Math builtins: kind tests, array sizes, rounding, arithmetic, trigonometry, aggregates,
// geometry and the compare epsilon, with the plain forms that compiled game code calls.
#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Operator.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Platform/RealConvert.h"

#include <cmath>
#include <vector>

namespace {

// π as the single-precision value that the degree conversions use.
constexpr float kPiSingle = 3.1415927f;
// Widening the float π keeps degtorad and radtodeg on the same value as the single-precision
// paths, so degtorad(180) gives exactly kPi and not the double-precision π.
constexpr double kPi = static_cast<double>(kPiSingle);

// Trigonometric results this close to 0 are 0, so that sin(pi) is exactly 0.
constexpr float kTrigSnap = 1e-5f;
// lengthdir results this close to a whole number are that number.
constexpr float kLengthdirSnap = 0.0001f;

// Reads the real field whatever the value's kind, so each builtin that narrows does its work on a
// float copy of the argument.
float Narrow(const ScriptValue &v) {
    return static_cast<float>(v.real);
}

// The trigonometric functions are taken in double on the narrowed argument and rounded once
// to a float, which gives the float nearest the true value; the C library's float forms are
// sometimes one step off.
float Single(double value) {
    return static_cast<float>(value);
}

// The narrowed π is about 8.74e-8 above the true π, so sin of it comes out near -8.74e-8, which is
// under 1e-5 and becomes 0; genuine results that small, such as sin(1e-6), become 0 as well.
float SnapTrig(float r) {
    return std::fabs(r) < kTrigSnap ? 0.0f : r;
}

// Because trunc goes toward zero, only values a little farther from zero than a whole number snap:
// 3.00005 gives 3, while 2.99995 stays as it is.
float SnapWhole(float v) {
    float whole = std::trunc(v);
    return std::fabs(v - whole) < kLengthdirSnap ? whole : v;
}

// Any other kind gives null, and the array builtins treat that the same as an array with no rows.
const ScriptArray *ArrayOf(const ScriptValue &v) {
    return v.kind == kKindArray ? v.array : nullptr;
}

// min and max: the first argument, replaced by each later one that is strictly beyond it.
template <typename Beyond>
void Extreme(ScriptValue &result, int argc, const ScriptValue *args, const char *error, Beyond beyond) {
    // With no arguments the result is left as the caller passed it.
    if (argc < 1)
        return;
    // Every argument is checked before any comparison, so a string anywhere in the list reports
    // the error and writes nothing to result.
    for (int i = 0; i < argc; ++i) {
        if (args[i].kind != kKindReal) {
            Error_Runtime(error, false);
            return;
        }
    }
    // The test is strict, so among equal values the earliest argument is kept: for min(3, 1, 1),
    // best ends on the argument at index 1.
    const ScriptValue *best = &args[0];
    for (int i = 1; i < argc; ++i) {
        if (beyond(args[i].real, best->real))
            best = &args[i];
    }
    ScriptValue_Copy(&result, best);
}

// A comparison with NaN is false, so a NaN never replaces best; a NaN in the first argument stays
// the result.
bool Smaller(double a, double b) {
    return a < b;
}

bool Larger(double a, double b) {
    return a > b;
}

// min3 and max3 report through these same texts as min and max.
constexpr const char *kMinError = "Error min(): illegal argument; strings not permitted";
constexpr const char *kMaxError = "Error max(): illegal argument; strings not permitted";

} // namespace

bool Math_IsReal(const ScriptValue &v) {
    return v.kind == kKindReal;
}

bool Math_IsString(const ScriptValue &v) {
    return v.kind == kKindString;
}

const char *Math_Text(const ScriptValue &v) {
    return Math_IsString(v) && v.string != nullptr ? v.string : "";
}

// Kinds and arrays

void F_IsReal(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The answer is the real 1 or 0, never a boolean kind.
    ScriptValue_SetReal(result, args[0].kind == kKindReal ? 1 : 0);
}

void F_IsString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, args[0].kind == kKindString ? 1 : 0);
}

void F_IsArray(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, args[0].kind == kKindArray ? 1 : 0);
}

void F_ArrayLength1d(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const ScriptArray *a = ArrayOf(args[0]);
    // Only row 0 is measured; a non-array, or an array whose rowCount is 0, answers 0.
    ScriptValue_SetReal(result, a != nullptr && a->rowCount > 0 ? a->rows[0].length : 0);
}

// Decided here: a negative or out-of-range row index answers 0.
void F_ArrayLength2d(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // A wrong argument count or a row index that is not a real leaves result untouched.
    if (argc != 2 || !Math_IsReal(args[1]))
        return;
    const ScriptArray *a = ArrayOf(args[0]);
    int32_t row = Real_TruncInt32(args[1].real);
    // rows[row] is read only after both bounds have been checked against rowCount.
    if (a != nullptr && row >= 0 && row < a->rowCount)
        ScriptValue_SetReal(result, a->rows[row].length);
}

void F_ArrayHeight2d(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc != 1)
        return;
    const ScriptArray *a = ArrayOf(args[0]);
    ScriptValue_SetReal(result, a != nullptr ? a->rowCount : 0);
}

// Rounding and arithmetic

void F_Abs(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Narrowing first means abs works at float precision: abs(16777217) answers 16777216.
    ScriptValue_SetReal(result, std::fabs(Narrow(args[0])));
}

// Decided here: round, floor and ceil answer -2147483648 for whole numbers outside the signed
// 32-bit range and for NaN, as the processor's own conversion does.
void F_Round(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Real_RoundInt32(args[0].real));
}

void F_Floor(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // floor and ceil round in double first, so the conversion only bounds the range: floor(-2.5)
    // is -3 and ceil(-2.5) is -2.
    ScriptValue_SetReal(result, Real_RoundInt32(std::floor(args[0].real)));
}

void F_Ceil(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Real_RoundInt32(std::ceil(args[0].real)));
}

void F_Sign(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Math_Sign(args[0].real));
}

void F_Frac(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // trunc keeps the sign, so frac(-2.75) is -0.75, not 0.25.
    double x = args[0].real;
    ScriptValue_SetReal(result, x - std::trunc(x));
}

void F_Sqrt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    double x = args[0].real;
    // A negative argument reports the error and leaves result untouched; NaN fails this test and
    // goes on to sqrt, which answers NaN.
    if (x < 0) {
        Error_Runtime("Cannot apply sqrt to negative number.", false);
        return;
    }
    ScriptValue_SetReal(result, std::sqrt(x));
}

void F_Sqr(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, args[0].real * args[0].real);
}

void F_Exp(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, std::exp(args[0].real));
}

void F_Ln(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, std::log(args[0].real));
}

void F_Log2(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // log2 is taken as the ratio of natural logarithms, since no base-2 call is made.
    ScriptValue_SetReal(result, std::log(args[0].real) / std::log(2.0));
}

void F_Log10(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, std::log10(args[0].real));
}

void F_Power(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, std::pow(args[0].real, args[1].real));
}

void F_Logn(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // args[0] is the base and args[1] the value: logn(2, 8) is ln 8 / ln 2, which is 3. A base of
    // 1 divides by ln 1, which is 0.
    ScriptValue_SetReal(result, std::log(args[1].real) / std::log(args[0].real));
}

void F_DegToRad(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, args[0].real * kPi / 180.0);
}

void F_RadToDeg(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, args[0].real * 180.0 / kPi);
}

void F_Clamp(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    double r = args[0].real;
    // The lower bound is applied before the upper one, so when args[1] exceeds args[2] the upper
    // bound wins: clamp(5, 10, 0) goes to 10 and then to 0.
    if (args[1].real > r)
        r = args[1].real;
    if (r > args[2].real)
        r = args[2].real;
    ScriptValue_SetReal(result, r);
}

void F_Lerp(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc != 3)
        return;
    double a = args[0].real;
    // lerp(10, 20, 0.25) gives 10 + 10 * 0.25 = 12.5; a factor outside 0 to 1 extrapolates past
    // either end.
    ScriptValue_SetReal(result, a + (args[1].real - a) * args[2].real);
}

// Trigonometry, in single precision

void F_Sin(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The float argument widens to double exactly, sin runs in double, Single rounds once, and
    // only then does the snap apply.
    ScriptValue_SetReal(result, SnapTrig(Single(std::sin(double{Narrow(args[0])}))));
}

void F_Cos(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, SnapTrig(Single(std::cos(double{Narrow(args[0])}))));
}

void F_Tan(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, SnapTrig(Single(std::tan(double{Narrow(args[0])}))));
}

void F_ArcSin(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    float x = Narrow(args[0]);
    // The range test runs on the narrowed value. Out of range reports the error and leaves result
    // untouched; NaN passes both comparisons, so asin answers NaN.
    if (x < -1.0f || x > 1.0f) {
        Error_Runtime("Error in function arcsin().", false);
        return;
    }
    ScriptValue_SetReal(result, SnapTrig(Single(std::asin(double{x}))));
}

void F_ArcCos(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    float x = Narrow(args[0]);
    if (x < -1.0f || x > 1.0f) {
        Error_Runtime("Error in function arccos().", false);
        return;
    }
    ScriptValue_SetReal(result, SnapTrig(Single(std::acos(double{x}))));
}

void F_ArcTan(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, SnapTrig(Single(std::atan(double{Narrow(args[0])}))));
}

void F_ArcTan2(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // As with std::atan2, the first argument is y and the second is x.
    ScriptValue_SetReal(result,
                        SnapTrig(Single(std::atan2(double{Narrow(args[0])}, double{Narrow(args[1])}))));
}

// Aggregates

void F_Min(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    Extreme(result, argc, args, kMinError, Smaller);
}

void F_Max(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    Extreme(result, argc, args, kMaxError, Larger);
}

// The count is fixed at 3 whatever argc says, so this relies on the table registering min3 and
// max3 with three arguments.
void F_Min3(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Extreme(result, 3, args, kMinError, Smaller);
}

void F_Max3(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Extreme(result, 3, args, kMaxError, Larger);
}

void F_Mean(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // An empty call leaves result untouched, so sum is never divided by 0.
    if (argc < 1)
        return;
    double sum = 0;
    // Kinds are not checked here: the real field of every argument is summed whatever its kind.
    for (int i = 0; i < argc; ++i)
        sum += args[i].real;
    ScriptValue_SetReal(result, sum / argc);
}

// The arguments are picked smallest first, the first of equal values winning, and the middle
// pick (the upper one for an even count) is the result. Picked arguments are marked as taken
// rather than overwritten with a large sentinel, which would be picked again ahead of any
// argument beyond it, and the caller's arguments stay as they were.
void F_Median(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc < 1)
        return;
    std::vector<bool> taken(static_cast<size_t>(argc), false);
    double middle = 0;
    // There are argc / 2 + 1 picks. For 5, 1, 3, 2 that is three picks, 1, 2 and 3, so 3 is the
    // result; for 5, 1, 3 it is two picks, 1 and 3, so again 3.
    for (int pick = 0; pick <= argc / 2; ++pick) {
        int best = -1;
        for (int i = 0; i < argc; ++i) {
            // The comparison is strict, so among equal untaken values the one with the lowest
            // index is picked.
            if (!taken[i] && (best < 0 || args[i].real < args[best].real))
                best = i;
        }
        taken[best] = true;
        middle = args[best].real;
    }
    ScriptValue_SetReal(result, middle);
}

// Geometry

void F_PointDistance(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The differences, squares and root are all taken in float; (0, 0) to (3, 4) gives 5.
    float dx = Narrow(args[2]) - Narrow(args[0]);
    float dy = Narrow(args[3]) - Narrow(args[1]);
    ScriptValue_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

void F_PointDistance3d(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    float dx = Narrow(args[3]) - Narrow(args[0]);
    float dy = Narrow(args[4]) - Narrow(args[1]);
    float dz = Narrow(args[5]) - Narrow(args[2]);
    ScriptValue_SetReal(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}

void F_PointDirection(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(
        result, Math_PointDirection(Narrow(args[0]), Narrow(args[1]), Narrow(args[2]), Narrow(args[3])));
}

void F_LengthdirX(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Math_LengthdirX(Narrow(args[0]), Narrow(args[1])));
}

void F_LengthdirY(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Math_LengthdirY(Narrow(args[0]), Narrow(args[1])));
}

void F_DotProduct(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Unlike the normalised forms, the plain dot products are taken in double on the unnarrowed
    // arguments.
    ScriptValue_SetReal(result, args[0].real * args[2].real + args[1].real * args[3].real);
}

void F_DotProduct3d(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, args[0].real * args[3].real + args[1].real * args[4].real +
                                    args[2].real * args[5].real);
}

void F_DotProductNormalised(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    float x1 = Narrow(args[0]), y1 = Narrow(args[1]);
    float x2 = Narrow(args[2]), y2 = Narrow(args[3]);
    // The dot product of the two vectors is divided by the product of their lengths: (3, 4) with
    // (3, 4) gives 25 / 25 = 1, and (1, 0) with (0, 2) gives 0 / 2 = 0.
    float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
    ScriptValue_SetReal(result, (x1 * x2 + y1 * y2) / lengths);
}

void F_DotProduct3dNormalised(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    float x1 = Narrow(args[0]), y1 = Narrow(args[1]), z1 = Narrow(args[2]);
    float x2 = Narrow(args[3]), y2 = Narrow(args[4]), z2 = Narrow(args[5]);
    float lengths = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    ScriptValue_SetReal(result, (x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

void F_MathSetEpsilon(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // result is set to 0 before any check, so every way out of this builtin answers 0.
    ScriptValue_SetReal(result, 0);
    if (argc != 1 || !Math_IsReal(args[0]))
        return;
    double e = args[0].real;
    // Written as a negation so that NaN is refused too; 0 is accepted and 1 is not.
    if (!(e >= 0 && e < 1)) {
        Error_Runtime("math_set_epsilon :: value should be between 0 and 1", true);
        return;
    }
    // The new epsilon stays in g_MathEpsilon until the next accepted call.
    g_MathEpsilon = e;
}

// Plain forms

double Math_Abs(double x) {
    // -0.0 passes the test and comes back as -0.0.
    return x >= 0 ? x : -x;
}

double Math_FAbs(double x) {
    return std::fabs(x);
}

double Math_Sign(double x) {
    // -0.0 passes the test and equals 0, so sign(-0.0) answers 0.
    if (!(x >= 0))
        return -1;
    return x == 0 ? 0 : 1;
}

float Math_PointDirection(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    // When both points are the same, dy is 0 as well and the answer is 0.
    if (dx == 0) {
        if (dy > 0)
            return 270;
        return dy < 0 ? 90 : 0;
    }
    // Rooms have y pointing down, so the counter-clockwise angle is the negated one.
    float d = Single(std::atan2(double{dy}, double{dx})) * 180.0f / kPiSingle;
    // d lies above -180 and at most 180, so the answer lies from 0 up to 360.
    return d > 0 ? 360.0f - d : -d;
}

float Math_LengthdirX(float length, float direction) {
    float r = direction * kPiSingle / 180.0f;
    // For lengthdir_x(10, 90), the cosine of the float π/2 is about -4.4e-8, which times 10 is
    // close enough to zero to snap to it.
    return SnapWhole(Single(std::cos(double{r})) * length);
}

float Math_LengthdirY(float length, float direction) {
    float r = direction * kPiSingle / 180.0f;
    // The sine is negated because room y points down, so lengthdir_y(10, 90), a direction straight
    // up, gives -10.
    return SnapWhole(-(Single(std::sin(double{r})) * length));
}
