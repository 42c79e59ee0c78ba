// The fast buffer type: single bytes at the position, with no alignment, growth or wrapping.
#include "Files/Buffer/Buffer_Main.h"

#include "Files/Buffer/Buffer_Internal.h"
#include "Platform/RealConvert.h"

// Every byte write reaches here, since a fast buffer never takes the inline paths, so the inline
// Write hands each call on through WriteSlow.
int32_t Buffer_Fast::WriteOther(int32_t type, const ScriptValue &value) {
    if (type != kBufferU8)
        return kBufferFastOnlyBytes;
    if (m_position >= m_size)
        return kBufferNoRoom;
    // Truncated to a 32-bit integer, then only the low 8 bits are kept: 300 stores 44.
    m_data[m_position++] = static_cast<uint8_t>(Real_TruncInt32(value.real));
    return kBufferOk;
}

int32_t Buffer_Fast::ReadOther(int32_t type, ScriptValue &out) {
    // Cleared first, so each failure leaves the real 0.
    Buffer_SetReal(out, 0.0);
    if (type != kBufferU8)
        return kBufferFastOnlyBytes;
    if (m_position >= m_size)
        return kBufferNoRoom;
    out.real = m_data[m_position++];
    return kBufferOk;
}

bool Buffer_Fast::TryRead(int32_t type, ScriptValue &out) {
    // True only for a byte read before the end.
    return Read(type, out) == kBufferOk;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, ScriptValue &out) {
    Buffer_SetReal(out, 0.0);
    // Reads by offset alone; the position does not move.
    if (type == kBufferU8 && offset >= 0 && offset < m_size)
        out.real = m_data[offset];
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const ScriptValue &value) {
    if (type == kBufferU8 && offset >= 0 && offset < m_size)
        m_data[offset] = static_cast<uint8_t>(Real_TruncInt32(value.real));
}
