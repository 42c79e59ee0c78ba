// What saving and loading variable lists asks of a binary buffer.
#pragma once

#include <cstdint>

struct ScriptValue;

// The buffer layer adapts IBuffer to these: a number is data type 6 (s32), a string goes
// through IBuffer::WriteString / ReadString, a value through its buffer form
// (ScriptValue_WriteToBuffer / ScriptValue_ReadFromBuffer).
class IVariableWriter {
public:
    virtual ~IVariableWriter() = default;
    virtual void WriteInt32(int32_t value) = 0;
    virtual void WriteString(const char *text) = 0; // null is written as the null-string marker
    virtual void WriteValue(const ScriptValue &value) = 0;
};

// Saved games are outside input: every read is false once the data has run out or is malformed,
// and the loaders stop there.
class IVariableReader {
public:
    virtual ~IVariableReader() = default;
    virtual bool ReadInt32(int32_t &value) = 0;
    virtual bool ReadString(char *&text) = 0;       // a new MemoryManager block, or null for the marker
    virtual bool ReadValue(ScriptValue &value) = 0; // into an empty value; releasable even on failure
};
