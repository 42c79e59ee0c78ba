// CStream: a growable in-memory byte stream with a position, little-endian integers, reals,
// length-prefixed strings and an upper-case hexadecimal text form.
#pragma once

#include <cstdint>

class CStream {
public:
    explicit CStream(int32_t initialSize = 0); // zero-filled
    ~CStream();
    CStream(const CStream &) = delete;
    CStream &operator=(const CStream &) = delete;
    static void Delete(CStream *stream); // null is ignored

    uint8_t *GetData() const { return m_data; }
    int32_t GetSize() const { return static_cast<int32_t>(m_size); } // the block's size, not bytes written
    int64_t GetPosition() const { return m_position; }
    void SetPosition(int64_t position) { m_position = position; } // unchecked; reads and writes check it
    int64_t Seek(int64_t offset, int16_t origin); // 0 start, 1 current, 2 end; returns the position

    int32_t Read(void *destination, int64_t n); // bytes copied, clipped at the end
    int32_t ReadBytes(void *destination, int64_t n) { return Read(destination, n); }
    int32_t Write(const void *source, int64_t n); // n, or 0 when nothing could be written
    int32_t ReadInteger();                        // 0, position kept, when fewer than 4 bytes remain
    double ReadReal();                            // 0, position kept, when fewer than 8 bytes remain
    void WriteInteger(int32_t value);
    void WriteReal(double value);
    void WriteString(const char *text); // null writes the length 0
    // *out receives a NUL-terminated MemoryManager block (null for length 0). Returns the byte
    // count, or -1 (position kept) when the length is negative or runs past the data.
    int32_t ReadString(char **out);

    void ToHexString(char **out);         // the bytes before the position; null when there are none
    void FromHexString(const char *text); // replaces the content; pairs that are not hex are skipped
    // n = 0 appends the whole source; n > 0 appends (or, borrowing, views) n bytes at the source's
    // position and advances it. A stream never copies from itself.
    void CopyFrom(CStream &source, int64_t n, bool borrow);
    // Save area first, then the bundle; position kept. Defined with the file layer (IO_Stream.cpp).
    void LoadFile(const char *name, int64_t skip);

private:
    bool Grow(int64_t needed); // to at least needed bytes; a borrowed stream takes a copy first
    void Release();

    bool m_borrowed = false; // the data belongs to another stream and is never freed here
    int64_t m_size = 0;      // at most INT32_MAX
    int64_t m_position = 0;
    uint8_t *m_data = nullptr; // MemoryManager block, or a view into another stream's block
};
