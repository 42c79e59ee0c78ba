// The math, random and string builtins, and the plain forms that compiled game code calls
// without going through the builtin table.
#pragma once

#include <cstdint>

struct ScriptValue;

// Function_Math_Register.cpp
void Math_RegisterBuiltins(); // all 79 builtins of the family, in their fixed order

// Function_Math.cpp
double Math_Abs(double x);                                         // double precision, unlike the builtin abs
double Math_FAbs(double x);                                        // fabs
double Math_Sign(double x);                                        // -1, 0 or 1; NaN gives -1
float Math_PointDirection(float x1, float y1, float x2, float y2); // degrees, 0 up to 360
float Math_LengthdirX(float length, float direction);
float Math_LengthdirY(float length, float direction);

// Function_Random.cpp
double Math_Random(double x);                                         // from 0 up to but not including x
int32_t Math_IRandom(int32_t n);                                      // 0 to n, both ends included
void Math_Choose(ScriptValue &result, int count, ScriptValue **args); // a copy of one argument
