// The registrar of the math family: its builtins enter the builtin table in this order, which
// fixes their function ids.
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Builtins.h"

#include <iterator>

namespace {

// argCount is handed to Function_Add unchanged. kArgCountAny marks the builtins that take any
// number of arguments.
struct MathBuiltin {
    const char *name;
    BuiltinRoutine function;
    int argCount;
};

// Rows enter the table in array order, so a row inserted or moved here changes the function id of
// every row after it. The random and string builtins sit among the math ones, and an existing row
// has to keep its place. The table's counts match what the builtins read: min3 and max3 read
// exactly three arguments, and F_Lerp refuses any count but three.
constexpr MathBuiltin kBuiltins[] = {
    {"is_real", F_IsReal, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"array_length_1d", F_ArrayLength1d, 1},
    {"array_length_2d", F_ArrayLength2d, 2},
    {"array_height_2d", F_ArrayHeight2d, 1},
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"abs", F_Abs, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"sign", F_Sign, 1},
    {"frac", F_Frac, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    {"sin", F_Sin, 1},
    {"cos", F_Cos, 1},
    {"tan", F_Tan, 1},
    {"arcsin", F_ArcSin, 1},
    {"arccos", F_ArcCos, 1},
    {"arctan", F_ArcTan, 1},
    {"arctan2", F_ArcTan2, 2},
    {"degtorad", F_DegToRad, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_Logn, 2},
    {"min", F_Min, kArgCountAny},
    {"max", F_Max, kArgCountAny},
    {"min3", F_Min3, 3},
    {"max3", F_Max3, 3},
    {"mean", F_Mean, kArgCountAny},
    {"median", F_Median, kArgCountAny},
    {"choose", F_Choose, kArgCountAny},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    {"real", F_Real, 1},
    {"string", F_String, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthdirX, 2},
    {"lengthdir_y", F_LengthdirY, 2},
    {"point_distance_3d", F_PointDistance3d, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3d, 6},
    {"dot_product_3d_normalised", F_DotProduct3dNormalised, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
};
// Ties the table to the 79 that the header's comment on Math_RegisterBuiltins states, so any row
// added or removed must update both.
static_assert(std::size(kBuiltins) == 79, "the math family registers 79 builtins");

} // namespace

void Math_RegisterBuiltins() {
    // Each row goes to Function_Add one at a time, in the table's order.
    for (const MathBuiltin &b : kBuiltins)
        Function_Add(b.name, b.function, b.argCount);
}
