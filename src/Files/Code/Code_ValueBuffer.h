// The buffer form of script values, used by saved games and variable lists.
#pragma once

struct ScriptValue;
class IBuffer;

// The kind word (data type 6); a real or string then carries its real (data type 9) and its
// string (data type 11, the null string as the marker 0x04); an array its row count and per
// row the length and the items in this same form; any other kind nothing more.
//
// Arrays nest at most this deep; deeper ones, and an array that holds itself, are written as
// empty arrays and the write reports false.
constexpr int kValueBufferMaxDepth = 256;

bool ScriptValue_WriteToBuffer(const ScriptValue *v, IBuffer *buffer); // false once a write fails
// The buffer is outside input: false for data that runs out, a negative or impossible count,
// nesting beyond the limit, or a kind that is none of real, string and array. The flag bits of
// the kind word are dropped. The value is released first and stays releasable on failure.
bool ScriptValue_ReadFromBuffer(ScriptValue *v, IBuffer *buffer);
