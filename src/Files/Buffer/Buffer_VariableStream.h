// Variable lists saved into and loaded from a buffer.
#pragma once

#include "Files/Variable/Variable_Stream.h"

class IBuffer;

// Numbers as data type 6, names as buffer strings (null as the marker), values in their buffer
// form. Reads fail on data that runs out or is malformed; a failed write is remembered.
class CBufferVariableStream : public IVariableWriter, public IVariableReader {
public:
    explicit CBufferVariableStream(IBuffer &buffer) : m_buffer(buffer) {}

    void WriteInt32(int32_t value) override;
    void WriteString(const char *text) override;
    void WriteValue(const ScriptValue &value) override;
    bool WriteFailed() const { return m_writeFailed; } // no room, or a value nested too deep

    bool ReadInt32(int32_t &value) override;
    bool ReadString(char *&text) override;
    bool ReadValue(ScriptValue &value) override;

private:
    IBuffer &m_buffer;
    bool m_writeFailed = false;
};
