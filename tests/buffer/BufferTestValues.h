// Script values and buffer contents for the buffer tests.
#pragma once

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>
#include <vector>

// A value that releases what it holds when it goes out of scope.
struct Value {
    ScriptValue v;

    Value() = default;
    explicit Value(double real) { v.real = real; }
    explicit Value(const char *text) {
        if (text != nullptr)
            ScriptValue_SetString(v, text);
        else
            v.kind = kKindString; // a string value without a block
    }
    ~Value() { ScriptValue_Free(&v); }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;

    bool IsString() const { return ScriptValue_Kind(v) == kKindString; }
    std::string Text() const { return v.string != nullptr ? v.string : ""; }
};

inline std::vector<uint8_t> Bytes(const IBuffer &b) {
    return std::vector<uint8_t>(b.Data(), b.Data() + b.Size());
}

inline std::vector<uint8_t> Bytes(const IBuffer &b, int32_t from, int32_t count) {
    return std::vector<uint8_t>(b.Data() + from, b.Data() + from + count);
}

inline void Put(IBuffer &b, const std::vector<uint8_t> &bytes) {
    std::memcpy(b.Data(), bytes.data(), bytes.size());
}

inline int32_t WriteReal(IBuffer &b, int32_t type, double real) {
    Value value(real);
    return b.Write(type, value.v);
}

inline double ReadReal(IBuffer &b, int32_t type) {
    Value out;
    b.Read(type, out.v);
    return out.v.real;
}

#include "Files/Buffer/Buffer_Table.h"

// Empties the process-wide buffer table between tests.
inline void DeleteAllBuffers() {
    for (int32_t i = 0; i < BufferTable.size; ++i)
        Buffer_Delete(i);
}
