// The text forms of the data structures: value records, and the hexadecimal text of a
// structure's record form (the classes' WriteToStream / ReadFromStream). Maps have a form of
// their own: CDS_Map::WriteToString / ReadFromString.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Support/Support_Stream.h"

#include <cstdint>

// Arrays nested deeper than this are written as empty arrays and refused when read; an array
// that holds itself is written as an empty array where it comes again.
constexpr int kDSMaxArrayDepth = 256;

// Support_Data_Structures_Text.cpp
bool DS_WriteValue(CStream &stream, const ScriptValue &v); // false when the stream could not hold it
// Reads into `out`, which must hold nothing (a released slot). Marks and flags are not taken
// from the text: they would name structures the reader never owned. False on a malformed
// record, with `out` the real 0.
bool DS_ReadValue(CStream &stream, ScriptValue &out);
// Two upper-case hexadecimal digits for every byte before the stream's position, as a
// MemoryManager block; null when there are none or the text would not fit in a string.
char *DS_StreamToHex(CStream &stream);

template <typename T> char *DS_WriteText(const T &structure) {
    CStream stream;
    return structure.WriteToStream(stream) ? DS_StreamToHex(stream) : nullptr;
}

template <typename T> bool DS_ReadText(T &structure, const char *text) {
    CStream stream;
    stream.FromHexString(text);
    return structure.ReadFromStream(stream);
}
