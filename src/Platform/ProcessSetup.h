// Initial sizes of the process-wide containers made before the program's entry.
#pragma once

#include <cstdint>

// Each owner defines its container as a static object of these sizes: static objects are made
// before main and released after it returns (the containers' destructors free their blocks and
// zero their fields). Which file's statics come first does not matter; each exists before the
// program's entry and outlives its last use. The consoles are DebugConsole and ErrorConsole.

constexpr uint32_t kInstanceHashBuckets = 512; // the instance-id CHash
constexpr int kInstanceListCapacity = 32;      // the new-instance list and the two further instance lists
constexpr uint32_t kPhysicsHashBuckets = 1024; // the first physics CHash
constexpr uint32_t kPhysicsSecondHashBuckets = 512; // the second physics CHash
constexpr int kGraphicsRecordCount = 8;             // zeroed 20-byte records of the graphics layer
constexpr int kGraphicsRecordSize = 20;
constexpr int kGraphicsFloatCount = 18; // graphics floats that start unset
constexpr float kGraphicsFloatUnset = -99999.0f;
