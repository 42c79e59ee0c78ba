// The json_* builtins: ds_map trees to JSON text and back.
#pragma once

#include <cstdint>
#include <string>

// Decided: every map has its 4096 buckets (64 KiB), so text from outside could ask for any
// amount of memory at a few bytes an object. json_decode refuses text of more objects than
// this (a gigabyte of buckets at most, more than the 32-bit original could ever hold).
constexpr int kJsonMaxDecodedMaps = 16384;

// The JSON text of the ds_map with that index into text. False, text empty, when there is no
// such map, or (reported as a runtime error) when the tree holds itself or nests too deeply.
bool Json_Encode(int32_t map, std::string &text);
// The index of a new ds_map made from the text, wrapped under "default" unless it is an
// object; -1 when it cannot be read even so, or holds too many objects (logged).
int32_t Json_Decode(const char *text);
