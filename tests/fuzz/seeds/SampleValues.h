// Shared by the seed writers that store script values: a few values of each kind.
#pragma once

#include "Files/Code/Code_Main.h"

#include <vector>

inline ScriptValue Real(double real) {
    ScriptValue value{};
    value.real = real;
    return value;
}

inline ScriptValue Text(const char *text) {
    ScriptValue value{};
    ScriptValue_SetString(value, text);
    return value;
}

// A real, a string and a 2 x 2 array holding both, as the values structures and saves hold.
inline std::vector<ScriptValue> SampleValues() {
    std::vector<ScriptValue> values = {Real(42.5), Text("hello"), ScriptValue{}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            ScriptValue item = column == 0 ? Real(row) : Text("cell");
            ScriptValue_SetElement(&values[2], &item, row * kArrayRowStride + column);
            ScriptValue_Free(&item);
        }
    return values;
}
