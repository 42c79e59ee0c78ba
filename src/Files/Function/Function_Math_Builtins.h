// The builtins of the math family, shared by its part files and its registrar. A builtin is
// named F_ and its script name in camel case; only the builtin table calls them.
#pragma once

#include "Files/Code/Code_Function.h"

#include <cstddef>
#include <type_traits>

using Builtin = std::remove_pointer_t<BuiltinRoutine>;

// Function_Math.cpp: results and arguments
bool Math_IsReal(const ScriptValue &v);      // the whole kind word is 0
bool Math_IsString(const ScriptValue &v);    // the whole kind word is 1
const char *Math_Text(const ScriptValue &v); // "" for a string without text and for any other kind

// Function_Math.cpp: kinds and arrays
Builtin F_IsReal, F_IsString, F_IsArray, F_ArrayLength1d, F_ArrayLength2d, F_ArrayHeight2d;
// Function_Math.cpp: rounding and arithmetic
Builtin F_Abs, F_Round, F_Floor, F_Ceil, F_Sign, F_Frac, F_Sqrt, F_Sqr, F_Exp, F_Ln, F_Log2, F_Log10;
Builtin F_Power, F_Logn, F_DegToRad, F_RadToDeg, F_Clamp, F_Lerp;
// Function_Math.cpp: trigonometry
Builtin F_Sin, F_Cos, F_Tan, F_ArcSin, F_ArcCos, F_ArcTan, F_ArcTan2;
// Function_Math.cpp: aggregates
Builtin F_Min, F_Max, F_Min3, F_Max3, F_Mean, F_Median;
// Function_Math.cpp: geometry and the compare epsilon
Builtin F_PointDistance, F_PointDirection, F_LengthdirX, F_LengthdirY, F_PointDistance3d;
Builtin F_DotProduct, F_DotProductNormalised, F_DotProduct3d, F_DotProduct3dNormalised;
Builtin F_MathSetEpsilon;

// Function_Random.cpp
Builtin F_Random, F_RandomRange, F_IRandom, F_IRandomRange, F_RandomSetSeed, F_RandomGetSeed;
Builtin F_Randomize, F_Choose;

// Function_String.cpp: conversions
Builtin F_Real, F_String, F_StringFormat, F_Chr, F_AnsiChar, F_Ord;
// Function_String.cpp: measuring, searching, cutting and splicing
Builtin F_StringLength, F_StringPos, F_StringCopy, F_StringCharAt, F_StringByteLength, F_StringByteAt;
Builtin F_StringSetByteAt, F_StringDelete, F_StringInsert, F_StringRepeat, F_StringReplace;
Builtin F_StringReplaceAll, F_StringCount;
// Function_String.cpp: filters and case
Builtin F_StringLower, F_StringUpper, F_StringLetters, F_StringDigits, F_StringLettersDigits;
