// Binary buffers: a block of bytes with a read/write position into which typed values are
// written and from which they are read back in the same order.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Platform/RealConvert.h"

#include <cstdint>
#include <cstring>

// Buffer types. Any other number given at creation is kept and behaves as fixed.
constexpr int32_t kBufferFixed = 0; // a write that does not fit fails
constexpr int32_t kBufferGrow = 1;  // the size doubles until a write fits
constexpr int32_t kBufferWrap = 2;  // positions continue at the start; values straddle the end
constexpr int32_t kBufferFast = 3;  // bytes only (Buffer_Fast)

// Data types, the first argument of every typed operation; multi-byte forms are little-endian.
constexpr int32_t kBufferU8 = 1;
constexpr int32_t kBufferS8 = 2;
constexpr int32_t kBufferU16 = 3;
constexpr int32_t kBufferS16 = 4;
constexpr int32_t kBufferU32 = 5;
constexpr int32_t kBufferS32 = 6;
constexpr int32_t kBufferF16 = 7; // has no stored form: writes fail, reads skip 2 bytes
constexpr int32_t kBufferF32 = 8;
constexpr int32_t kBufferF64 = 9;
constexpr int32_t kBufferBool = 10;
constexpr int32_t kBufferString = 11; // NUL-terminated

// Seek bases.
constexpr int32_t kSeekStart = 0;
constexpr int32_t kSeekRelative = 1;
constexpr int32_t kSeekEnd = 2;

// Result codes of Write and Read; a read past the end gives result 0 and the real -3.
constexpr int32_t kBufferOk = 0;
constexpr int32_t kBufferBadType = -1;
constexpr int32_t kBufferNoRoom = -2;
constexpr int32_t kBufferPastEnd = -3;
constexpr int32_t kBufferFastOnlyBytes = -4;

// The largest size a buffer can take: its block (size plus alignment) must stay within a
// 32-bit signed size. Creation beyond it is refused and growth beyond it fails with -2.
constexpr int32_t kBufferMaxSize = 0x7FFFFFFF - 1024;

// Buffer_Standard serves the fixed, grow and wrap types; Buffer_Fast the fast type.
//
// Buffer_Main.cpp:  construction, Write, Read, Seek, Peek, Poke, Resize, the string helpers
// Buffer_Range.cpp: ranges and copies, Fill, Save, Load, Base64, MD5, SHA-1
// Buffer_Fast.cpp:  the byte-only operations of the fast type
class IBuffer {
public:
    IBuffer(); // empty grow buffer of alignment 1: the start of a load
    // A zeroed block; alignment as Buffer_RoundAlignment gives it. A size outside
    // 0..kBufferMaxSize gives an empty buffer (Buffer_Create refuses such sizes first).
    IBuffer(int32_t size, int32_t type, int32_t alignment);
    // Over the caller's memory, unaligned; when owned it must be a MemoryManager block.
    IBuffer(uint8_t *data, int32_t size, int32_t type, int32_t alignment, bool ownsMemory);
    virtual ~IBuffer();
    IBuffer(const IBuffer &) = delete;
    IBuffer &operator=(const IBuffer &) = delete;

    // A number wholly inside an unaligned buffer that neither wraps nor is of the fast type is
    // written or read inline (below); every other case by WriteOther / ReadOther.
    int32_t Write(int32_t type, const ScriptValue &value);             // 0, -1 or -2
    int32_t Read(int32_t type, ScriptValue &out);                      // 0 or -1; out -3 past the end
    virtual int32_t Seek(int32_t base, int32_t offset);                // the new position
    virtual void Peek(int32_t offset, int32_t type, ScriptValue &out); // real 0 when nothing read
    virtual void Poke(int32_t offset, int32_t type, const ScriptValue &value);
    virtual bool Save(const char *name, int32_t offset, int32_t length); // length -1: to the end
    // Reads from the save area, else the bundle; -1 is the whole file.
    virtual bool Load(const char *name, int32_t sourceOffset, int32_t length, int32_t destOffset);
    virtual void Base64Encode(ScriptValue &out, int32_t offset, int32_t length);
    virtual bool Base64Decode(const char *text, int32_t destOffset, int32_t length);
    virtual void MD5(ScriptValue &out, int32_t offset, int32_t length);  // 32 hex digits
    virtual void SHA1(ScriptValue &out, int32_t offset, int32_t length); // 40 hex digits
    virtual bool Resize(int32_t size); // false (nothing changes) outside 0..kBufferMaxSize
    virtual void Copy(int32_t sourceOffset, int32_t length, IBuffer *dest, int32_t destOffset);
    virtual void Fill(int32_t offset, int32_t length, int32_t type, const ScriptValue &value, int32_t stride,
                      bool zeroGaps);
    // Surface transfers are not available; the builtins that would use them say so.
    virtual void GetSurface(int32_t, int32_t, int32_t) {}
    virtual void SetSurface(int32_t, int32_t, int32_t) {}

    // Read for untrusted data: false when the value lies past the end, the type is not
    // readable, or a string finds no NUL before the end of the block.
    virtual bool TryRead(int32_t type, ScriptValue &out);
    bool TryReadString(char *&out); // as ReadString, false where TryRead fails

    int32_t WriteString(const char *s); // null is written as the one-byte string 0x04
    char *ReadString();                 // a new MemoryManager block; null for the 0x04 marker
    int32_t WriteU32(uint32_t value);
    // A range copied into a new MemoryManager block (null for an empty range).
    void GetRange(uint8_t **out, int32_t *outLength, int32_t offset, int32_t length, bool wrap);
    bool CopyFromMemory(const uint8_t *source, int32_t sourceSize, int32_t sourceOffset, int32_t length,
                        int32_t destOffset);

    uint8_t *Data() const { // with every byte as it reads
        Settle();
        return m_data;
    }
    int32_t Size() const { return m_size; }
    int32_t Alignment() const { return m_alignment; }
    int32_t Type() const { return m_type; }
    int32_t Position() const { return m_position; }
    int32_t WrapOffset() const { return m_wrapOffset; }
    bool OwnsMemory() const { return m_ownsMemory; }
    uint32_t AddressHandle() const { return m_addressHandle; }
    void SetAddressHandle(uint32_t handle) { m_addressHandle = handle; }

protected:
    virtual int32_t WriteOther(int32_t type, const ScriptValue &value);
    virtual int32_t ReadOther(int32_t type, ScriptValue &out);
    // Zeroes what a grow left uncleared; every access to the bytes but the inline paths comes
    // after it (Data() calls it).
    void Settle() const {
        if (m_inline && m_inlineEnd < m_size)
            ZeroTail(m_size);
    }
    void ZeroTail(int64_t end) const; // the uncleared bytes below end
    bool ReadTextInPlace(ScriptValue &out);
    // The inline paths' one call each. Cold, noexcept and weighted 0.9999 against there: GCC
    // then keeps a caller's loop values (a running sum, say) in registers rather than memory.
    [[gnu::cold, gnu::noinline]] int32_t WriteSlow(int32_t type, const ScriptValue &value) noexcept;
    [[gnu::cold, gnu::noinline]] int32_t ReadSlow(int32_t type, ScriptValue &out) noexcept;

    void AlignPosition();       // and, for a wrap buffer, brings it below the size
    void WrapTo(int64_t place); // a wrap buffer's position from a place along its stream
    int32_t ReadValue(int32_t type, ScriptValue &out, bool &complete);

    uint8_t *m_rawBlock = nullptr; // the block from MemoryManager, or the caller's memory
    int32_t m_rawSize = 0;         // size plus alignment
    uint8_t *m_data = nullptr;     // the raw block rounded up to the alignment
    int32_t m_size = 0;
    int32_t m_alignment = 1; // a power of two up to 512
    int32_t m_type = kBufferGrow;
    int32_t m_position = 0;
    // How far the block's start lies from an alignment boundary of the stream that has run
    // through a wrap buffer; alignment applies to position plus this.
    int32_t m_wrapOffset = 0;
    bool m_ownsMemory = true;
    // Alignment 1, neither wrap nor fast: fixed at construction. Only such buffers take the
    // inline paths and leave bytes uncleared.
    bool m_inline = true;
    // Where the inline paths stop: 0 in other buffers, else the end of the bytes that hold
    // what they read as. An inline buffer's bytes from here to the size read as zero but are
    // not cleared until something other than the inline paths needs them (Settle), or a write
    // reaches them: a growing buffer's bytes are then written once, not zeroed first.
    mutable int32_t m_inlineEnd = 0;
    uint32_t m_addressHandle = 0; // 0 until buffer_get_address asks for one
};

class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// Bytes only: Write and Read take data type 1 (else -4) and stop at the end (-2); no
// alignment, growth or wrapping.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    void Peek(int32_t offset, int32_t type, ScriptValue &out) override;
    void Poke(int32_t offset, int32_t type, const ScriptValue &value) override;
    bool TryRead(int32_t type, ScriptValue &out) override;

protected:
    int32_t WriteOther(int32_t type, const ScriptValue &value) override;
    int32_t ReadOther(int32_t type, ScriptValue &out) override;
};

int32_t Buffer_SizeOf(int32_t type);              // 0 for strings and unknown types
int32_t Buffer_RoundAlignment(int32_t alignment); // low nine bits up to a power of two; 0 gives 1

// Copies source bytes into dest (negative length: the whole source); 1 on success, 0 when
// either side is missing, the source is empty or (without grow) dest is empty.
int Buffer_CopyMemory(IBuffer *dest, const uint8_t *source, int32_t sourceSize, int32_t sourceOffset,
                      int32_t length, int32_t destOffset, bool grow, bool destWrap, bool sourceWrap);

// The debugger link's framing of a text: its length plus 1 (data type 5), then the string.
void Debug_WriteString(IBuffer *buffer, const char *s);

// A short text and its NUL: the length found and the bytes copied without calls (0: not
// short, or no room). Only the text's own bytes are read.
inline int32_t Buffer_InlineShortText(uint8_t *at, int64_t room, const char *text) {
    constexpr int64_t kShort = 16;
    const int64_t limit = room < kShort ? room : kShort;
    int64_t n = 0;
    while (n < limit && text[n] != '\0')
        ++n;
    if (n == limit)
        return 0;
    const int64_t size = n + 1;
    // Two copies that may overlap cover 4..16 bytes.
    if (size >= 8) {
        std::memcpy(at, text, 8);
        std::memcpy(at + size - 8, text + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(at, text, 4);
        std::memcpy(at + size - 4, text + size - 4, 4);
    } else {
        for (int64_t i = 0; i < size; ++i)
            at[i] = static_cast<uint8_t>(text[i]);
    }
    return static_cast<int32_t>(size);
}

// The inline paths' stores and loads: the bytes taken, or 0 when the value does not fit in `room`.
template <typename T> inline int32_t Buffer_InlineStore(uint8_t *at, int64_t room, T value) {
    if (room < int64_t{sizeof value})
        return 0;
    std::memcpy(at, &value, sizeof value);
    return int32_t{sizeof value};
}

template <typename T> inline int32_t Buffer_InlineLoad(const uint8_t *at, int64_t room, double &out) {
    if (room < int64_t{sizeof(T)})
        return 0;
    T value;
    std::memcpy(&value, at, sizeof value);
    out = static_cast<double>(value);
    return int32_t{sizeof value};
}

// Stored as WriteOther stores them. A byte that reaches the end goes the long way: a grow
// buffer doubles then.
inline int32_t IBuffer::Write(int32_t type, const ScriptValue &value) {
    // Locals: a store through `at` could otherwise alias the members.
    const int32_t position = m_position;
    const int64_t room = int64_t{m_inlineEnd} - position; // never positive in other buffers
    uint8_t *const at = m_data + position;
    const double real = value.real;
    int32_t taken = 0;
    switch (type) {
    case kBufferU8:
    case kBufferS8:
        if (room > 1)
            taken = Buffer_InlineStore(at, room, static_cast<uint8_t>(Real_TruncInt32(real)));
        break;
    case kBufferBool:
        taken = Buffer_InlineStore(at, room, static_cast<uint8_t>(real > 0.5 ? 1 : 0));
        break;
    case kBufferU16:
    case kBufferS16:
        taken = Buffer_InlineStore(at, room, static_cast<uint16_t>(Real_TruncInt32(real)));
        break;
    case kBufferU32:
        taken = Buffer_InlineStore(at, room, static_cast<uint32_t>(Real_TruncInt64(real)));
        break;
    case kBufferS32:
        taken = Buffer_InlineStore(at, room, Real_TruncInt32(real));
        break;
    case kBufferF32:
        taken = Buffer_InlineStore(at, room, static_cast<float>(real));
        break;
    case kBufferF64:
        taken = Buffer_InlineStore(at, room, real);
        break;
    case kBufferString:
        // A text with its NUL that fits; other values write the empty string the long way.
        if (ScriptValue_Kind(value) == kKindString && value.string != nullptr && room > 0) {
            taken = Buffer_InlineShortText(at, room, value.string);
            if (taken == 0) {
                const size_t n = std::strlen(value.string) + 1;
                if (room >= static_cast<int64_t>(n)) {
                    std::memcpy(at, value.string, n);
                    taken = static_cast<int32_t>(n);
                }
            }
        }
        break;
    default:
        break;
    }
    if (__builtin_expect_with_probability(taken != 0, 1, 0.9999)) {
        m_position = position + taken;
        return kBufferOk;
    }
    return WriteSlow(type, value);
}

// Read as ReadOther reads them, into a plain real (kind word 0: no flags, no text or array to let
// go of), so only its number is written; a text (in ReadSlow) into a value whose text block it
// fits exactly.
inline int32_t IBuffer::Read(int32_t type, ScriptValue &out) {
    if (__builtin_expect_with_probability(out.kind == kKindReal, 1, 0.9999)) {
        const int32_t position = m_position;
        const int64_t room = int64_t{m_inlineEnd} - position;
        const uint8_t *at = m_data + position;
        double real = 0;
        int32_t taken = 0;
        switch (type) {
        case kBufferU8:
        case kBufferBool:
            taken = Buffer_InlineLoad<uint8_t>(at, room, real);
            break;
        case kBufferS8:
            taken = Buffer_InlineLoad<int8_t>(at, room, real);
            break;
        case kBufferU16:
            taken = Buffer_InlineLoad<uint16_t>(at, room, real);
            break;
        case kBufferS16:
            taken = Buffer_InlineLoad<int16_t>(at, room, real);
            break;
        case kBufferU32:
            taken = Buffer_InlineLoad<uint32_t>(at, room, real);
            break;
        case kBufferS32:
            taken = Buffer_InlineLoad<int32_t>(at, room, real);
            break;
        case kBufferF32:
            taken = Buffer_InlineLoad<float>(at, room, real);
            break;
        case kBufferF64:
            taken = Buffer_InlineLoad<double>(at, room, real);
            break;
        default:
            break;
        }
        if (__builtin_expect_with_probability(taken != 0, 1, 0.9999)) {
            m_position = position + taken;
            out.string = nullptr;
            out.real = real;
            return kBufferOk;
        }
    }
    return ReadSlow(type, out);
}
