// Helpers shared by the buffer part files: out values, and byte copies into and out of a block
// taken as a ring, where what runs past the end continues at the start.
#pragma once

#include "Files/Code/Code_Main.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

inline void Buffer_SetReal(ScriptValue &out, double real) {
    uint32_t kind = ScriptValue_Kind(out);
    if (kind == kKindString || kind == kKindArray) // nothing else holds a payload
        ScriptValue_Free(&out);
    out = ScriptValue{};
    out.real = real;
}

inline void Buffer_SetString(ScriptValue &out, char *text) { // takes the MemoryManager block
    Buffer_SetReal(out, 0.0);
    out.kind = kKindString;
    out.string = text;
}

inline int64_t Buffer_Modulo(int64_t a, int64_t m) {
    int64_t r = a % m;
    return r < 0 ? r + m : r;
}

inline void Buffer_CopyIntoRing(uint8_t *ring, int64_t size, int64_t at, const uint8_t *source, int64_t n) {
    for (at = Buffer_Modulo(at, size); n > 0; at = 0) {
        int64_t piece = std::min(n, size - at);
        std::memcpy(ring + at, source, static_cast<size_t>(piece));
        source += piece;
        n -= piece;
    }
}

inline void Buffer_CopyFromRing(uint8_t *dest, const uint8_t *ring, int64_t size, int64_t at, int64_t n) {
    for (at = Buffer_Modulo(at, size); n > 0; at = 0) {
        int64_t piece = std::min(n, size - at);
        std::memcpy(dest, ring + at, static_cast<size_t>(piece));
        dest += piece;
        n -= piece;
    }
}

inline void Buffer_ZeroRing(uint8_t *ring, int64_t size, int64_t at, int64_t n) {
    for (at = Buffer_Modulo(at, size); n > 0; at = 0) {
        int64_t piece = std::min(n, size - at);
        std::memset(ring + at, 0, static_cast<size_t>(piece));
        n -= piece;
    }
}
