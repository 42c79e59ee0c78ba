// Variable lists saved into and loaded from a buffer.
#include "Files/Buffer/Buffer_VariableStream.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_ValueBuffer.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/RealConvert.h"

void CBufferVariableStream::WriteInt32(int32_t value) {
    ScriptValue number;
    // The integer travels as the real of a ScriptValue and is written as data type kBufferS32.
    number.real = value;
    // The failure flag sticks: a later successful write does not clear it.
    if (m_buffer.Write(kBufferS32, number) != kBufferOk)
        m_writeFailed = true;
}

void CBufferVariableStream::WriteString(const char *text) {
    if (m_buffer.WriteString(text) != kBufferOk)
        m_writeFailed = true;
}

void CBufferVariableStream::WriteValue(const ScriptValue &value) {
    if (!ScriptValue_WriteToBuffer(&value, &m_buffer))
        m_writeFailed = true;
}

bool CBufferVariableStream::ReadInt32(int32_t &value) {
    ScriptValue number;
    if (!m_buffer.TryRead(kBufferS32, number))
        return false;
    // Converted back from the stored real by truncation.
    value = Real_TruncInt32(number.real);
    return true;
}

bool CBufferVariableStream::ReadString(char *&text) {
    return m_buffer.TryReadString(text);
}

bool CBufferVariableStream::ReadValue(ScriptValue &value) {
    return ScriptValue_ReadFromBuffer(&value, &m_buffer);
}

// The buffer forms of the variable stores: the stores know only the reader and writer.
bool CVariableList::Save(IBuffer &buffer) const {
    CBufferVariableStream stream(buffer);
    Save(static_cast<IVariableWriter &>(stream));
    // The writer calls return nothing, so one failed write anywhere in the save is reported here
    // at the end.
    return !stream.WriteFailed();
}

bool CVariableList::Load(IBuffer &buffer) {
    CBufferVariableStream stream(buffer);
    // A load reports failure through the reader's return values, with no flag.
    return Load(static_cast<IVariableReader &>(stream));
}

bool Variable_SaveGlobals(IBuffer &buffer) {
    CBufferVariableStream stream(buffer);
    Variable_SaveGlobals(static_cast<IVariableWriter &>(stream));
    return !stream.WriteFailed();
}

bool Variable_LoadGlobals(IBuffer &buffer) {
    CBufferVariableStream stream(buffer);
    return Variable_LoadGlobals(static_cast<IVariableReader &>(stream));
}
