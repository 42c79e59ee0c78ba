// Buffers: construction, typed writes and reads, seeking, peeking and poking, resizing, filling.
#include "Files/Buffer/Buffer_Main.h"

#include "Files/Buffer/Buffer_Internal.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

// The stored forms are the machine's own byte order copied as they stand.
static_assert(std::endian::native == std::endian::little);

namespace {

bool IsWritable(int32_t type) {
    return type >= kBufferU8 && type <= kBufferString && type != kBufferF16;
}

// The bytes a value takes in the buffer for a data type: numbers in `number`, strings in
// place with their NUL.
struct StoredForm {
    uint8_t number[8] = {};
    const char *text = nullptr;
    int64_t size = 0;

    const uint8_t *Bytes() const {
        return text != nullptr ? reinterpret_cast<const uint8_t *>(text) : number;
    }
};

template <typename T> void Store(StoredForm &form, T value) {
    std::memcpy(form.number, &value, sizeof value);
    form.size = sizeof value;
}

// Only writable data types come here.
[[gnu::always_inline]] inline StoredForm FormOf(int32_t type, const ScriptValue &value) {
    StoredForm form;
    double real = value.real;
    switch (type) {
    case kBufferU8:
    case kBufferS8:
        Store(form, static_cast<uint8_t>(Real_TruncInt32(real)));
        break;
    case kBufferU16:
    case kBufferS16:
        Store(form, static_cast<uint16_t>(Real_TruncInt32(real)));
        break;
    case kBufferU32:
        Store(form, static_cast<uint32_t>(Real_TruncInt64(real)));
        break;
    case kBufferS32:
        Store(form, Real_TruncInt32(real));
        break;
    case kBufferF32:
        Store(form, static_cast<float>(real));
        break;
    case kBufferF64:
        Store(form, real);
        break;
    case kBufferBool:
        Store(form, static_cast<uint8_t>(real > 0.5 ? 1 : 0));
        break;
    default:
        // Only a string value has text; anything else writes the empty string.
        form.text = ScriptValue_Kind(value) == kKindString && value.string != nullptr ? value.string : "";
        form.size = static_cast<int64_t>(std::strlen(form.text)) + 1;
        break;
    }
    return form;
}

template <typename T> double Load(const uint8_t *bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return static_cast<double>(value);
}

// Data types 1 to 10 except 7.
double ValueOf(int32_t type, const uint8_t *bytes) {
    switch (type) {
    case kBufferU8:
    case kBufferBool:
        return bytes[0];
    case kBufferS8:
        return static_cast<int8_t>(bytes[0]);
    case kBufferU16:
        return Load<uint16_t>(bytes);
    case kBufferS16:
        return Load<int16_t>(bytes);
    case kBufferU32:
        return Load<uint32_t>(bytes);
    case kBufferS32:
        return Load<int32_t>(bytes);
    case kBufferF32:
        return Load<float>(bytes);
    default:
        return Load<double>(bytes);
    }
}

// Typed values are 1 to 8 bytes: copies of a known size compile to single moves.
void CopyValueBytes(uint8_t *dest, const uint8_t *source, int64_t n) {
    switch (n) {
    case 1:
        *dest = *source;
        break;
    case 2:
        std::memcpy(dest, source, 2);
        break;
    case 4:
        std::memcpy(dest, source, 4);
        break;
    case 8:
        std::memcpy(dest, source, 8);
        break;
    default:
        std::memcpy(dest, source, static_cast<size_t>(n));
        break;
    }
}

// A grow buffer's size doubles until `needed` bytes fit. Decided here: a buffer of size 0
// doubles from 1.
int64_t GrownSize(int64_t size, int64_t needed) {
    int64_t grown = std::max<int64_t>(size, 1);
    while (grown < needed)
        grown *= 2;
    return std::min<int64_t>(grown, kBufferMaxSize);
}

// Numbers go the inline way (Buffer_Main.h) in such buffers only.
bool InlineFor(int32_t alignment, int32_t type) {
    return alignment == 1 && type != kBufferWrap && type != kBufferFast;
}

uint8_t *AlignUp(uint8_t *p, int32_t alignment) {
    auto address = reinterpret_cast<uintptr_t>(p);
    uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    return p + (((address + mask) & ~mask) - address);
}

} // namespace

int32_t Buffer_SizeOf(int32_t type) {
    switch (type) {
    case kBufferU8:
    case kBufferS8:
    case kBufferBool:
        return 1;
    case kBufferU16:
    case kBufferS16:
    case kBufferF16:
        return 2;
    case kBufferU32:
    case kBufferS32:
    case kBufferF32:
        return 4;
    case kBufferF64:
        return 8;
    default:
        return 0;
    }
}

int32_t Buffer_RoundAlignment(int32_t alignment) {
    int32_t wanted = alignment & 511;
    int32_t rounded = 1;
    while (rounded < wanted)
        rounded <<= 1;
    return rounded;
}

IBuffer::IBuffer() = default;

IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment)
    : m_alignment(Buffer_RoundAlignment(alignment)), m_type(type), m_inline(InlineFor(m_alignment, type)) {
    if (size < 0 || size > kBufferMaxSize)
        size = 0;
    m_rawSize = size + m_alignment;
    // An inline buffer's bytes are cleared as its writes reach them (or by Settle); the spare
    // byte past the end at once.
    m_rawBlock = static_cast<uint8_t *>(
        MemoryManager::Alloc(static_cast<size_t>(m_rawSize), __FILE__, __LINE__, !m_inline));
    m_data = AlignUp(m_rawBlock, m_alignment);
    m_size = size;
    if (m_inline)
        m_data[size] = 0;
}

IBuffer::IBuffer(uint8_t *data, int32_t size, int32_t type, int32_t alignment, bool ownsMemory)
    : m_rawBlock(data), m_data(data), m_alignment(Buffer_RoundAlignment(alignment)), m_type(type),
      m_ownsMemory(ownsMemory), m_inline(InlineFor(m_alignment, type)) {
    m_size = data != nullptr && size > 0 ? std::min(size, kBufferMaxSize) : 0;
    m_rawSize = m_size;
    m_inlineEnd = m_inline ? m_size : 0;
}

IBuffer::~IBuffer() {
    Buffer_ForgetAddressHandle(this);
    if (m_ownsMemory)
        MemoryManager::Free(m_rawBlock);
    m_rawBlock = nullptr;
    m_data = nullptr;
}

void IBuffer::ZeroTail(int64_t end) const {
    end = std::min<int64_t>(end, m_size);
    if (!m_inline || end <= m_inlineEnd)
        return;
    std::memset(m_data + m_inlineEnd, 0, static_cast<size_t>(end - m_inlineEnd));
    m_inlineEnd = static_cast<int32_t>(end);
}

void IBuffer::AlignPosition() {
    if (m_alignment == 1 && (m_type != kBufferWrap || m_position < m_size))
        return; // the common case costs nothing
    int64_t mask = m_alignment - 1;
    int64_t p = ((int64_t{m_position} + m_wrapOffset + mask) & ~mask) - m_wrapOffset;
    if (m_type == kBufferWrap && m_size > 0 && p >= m_size)
        WrapTo(p);
    else
        m_position = static_cast<int32_t>(p);
}

void IBuffer::WrapTo(int64_t place) {
    // Each lap round the block moves the stream's alignment on by the size (back for laps
    // behind the start).
    int64_t laps = place >= 0 ? place / m_size : -((-place + m_size - 1) / m_size);
    m_position = static_cast<int32_t>(place - laps * m_size);
    m_wrapOffset = static_cast<int32_t>(
        Buffer_Modulo(m_wrapOffset + Buffer_Modulo(laps, m_alignment) * (m_size % m_alignment), m_alignment));
}

// The numbers that fit come inline (Buffer_Main.h); this is every other write.
int32_t IBuffer::WriteOther(int32_t type, const ScriptValue &value) {
    if (m_type == kBufferWrap && m_size == 0)
        return kBufferNoRoom;
    AlignPosition();
    if (m_position >= m_size && m_type != kBufferGrow)
        return kBufferNoRoom;
    if (!IsWritable(type))
        return kBufferBadType;

    StoredForm form = FormOf(type, value);
    int64_t end = int64_t{m_position} + form.size;
    if (end > m_size) {
        if (m_type == kBufferGrow) {
            if (end > kBufferMaxSize || !Resize(static_cast<int32_t>(GrownSize(m_size, end))))
                return kBufferNoRoom;
        } else if (m_type != kBufferWrap) {
            return kBufferNoRoom;
        }
    }

    if (m_type == kBufferWrap) {
        Buffer_CopyIntoRing(m_data, m_size, m_position, form.Bytes(), form.size);
        WrapTo(end);
        return kBufferOk;
    }
    // Clearing a piece ahead of the writer at a time lets its values overwrite the zeros while
    // they are still in the cache.
    constexpr int64_t kClearAhead = 32 * 1024;
    if (m_inline && end > m_inlineEnd)
        ZeroTail(std::max(end, int64_t{m_inlineEnd} + kClearAhead));
    CopyValueBytes(m_data + m_position, form.Bytes(), form.size);
    m_position = static_cast<int32_t>(end);
    // A byte (data type 1 or 2) that reaches the end doubles a grow buffer at once; other
    // values wait for the next write. At the largest size the next write fails instead.
    bool isByte = type == kBufferU8 || type == kBufferS8;
    if (isByte && m_type == kBufferGrow && m_position == m_size && m_size < kBufferMaxSize)
        Resize(static_cast<int32_t>(GrownSize(m_size, int64_t{m_size} + 1)));
    return kBufferOk;
}

int32_t IBuffer::ReadValue(int32_t type, ScriptValue &out, bool &complete) {
    Buffer_SetReal(out, 0.0);
    complete = false;
    Settle();
    AlignPosition();
    if (m_position >= m_size) {
        out.real = kBufferPastEnd;
        return kBufferOk;
    }
    if (type == kBufferString) {
        // Decided here: without a NUL before the end of the block (wrap buffers included) the
        // string is the rest of the block and the position moves to the end.
        const uint8_t *start = m_data + m_position;
        size_t available = static_cast<size_t>(m_size - m_position);
        const void *nul = std::memchr(start, 0, available);
        size_t length =
            nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - start) : available;
        auto *text = static_cast<char *>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(text, start, length);
        text[length] = '\0';
        out.kind = kKindString;
        out.string = text;
        m_position += static_cast<int32_t>(length) + (nul != nullptr ? 1 : 0);
        complete = nul != nullptr;
        return kBufferOk;
    }

    int32_t n = Buffer_SizeOf(type);
    if (n == 0)
        return kBufferBadType;
    if (m_type != kBufferWrap && int64_t{m_position} + n > m_size) {
        out.real = kBufferPastEnd;
        return kBufferOk;
    }
    uint8_t bytes[8];
    if (m_type == kBufferWrap) {
        Buffer_CopyFromRing(bytes, m_data, m_size, m_position, n);
        WrapTo(int64_t{m_position} + n);
    } else {
        CopyValueBytes(bytes, m_data + m_position, n);
        m_position += n;
    }
    if (type == kBufferF16)
        return kBufferBadType;
    out.real = ValueOf(type, bytes);
    complete = true;
    return kBufferOk;
}

// The text at the position, when it is complete before the inline end and its block size is
// that of the text block `out` holds, is copied into that block: the totals end as freeing the
// old block and making a new one would leave them.
bool IBuffer::ReadTextInPlace(ScriptValue &out) {
    const int64_t room = int64_t{m_inlineEnd} - m_position;
    char *block = out.string;
    if (room <= 0 || block == nullptr || !MemoryManager::IsManaged(block))
        return false;
    const size_t size = MemoryManager::GetSize(block);
    const uint8_t *start = m_data + m_position;
    if (size == 0 || static_cast<int64_t>(size) > room || start[size - 1] != 0 ||
        std::memchr(start, 0, size - 1) != nullptr)
        return false;
    std::memcpy(block, start, size);
    out.kind = kKindString;
    out.real = 0.0;
    m_position += static_cast<int32_t>(size);
    return true;
}

int32_t IBuffer::WriteSlow(int32_t type, const ScriptValue &value) noexcept {
    return WriteOther(type, value);
}

int32_t IBuffer::ReadSlow(int32_t type, ScriptValue &out) noexcept {
    if (type == kBufferString && ScriptValue_Kind(out) == kKindString && ReadTextInPlace(out))
        return kBufferOk;
    return ReadOther(type, out);
}

int32_t IBuffer::ReadOther(int32_t type, ScriptValue &out) {
    bool complete;
    return ReadValue(type, out, complete);
}

bool IBuffer::TryRead(int32_t type, ScriptValue &out) {
    bool complete;
    return ReadValue(type, out, complete) == kBufferOk && complete;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    auto clamp = [this](int64_t p) {
        return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(p, m_size - 1)));
    };
    switch (base) {
    case kSeekStart:
        m_position = clamp(offset);
        m_wrapOffset = 0;
        break;
    case kSeekRelative:
        if (m_type == kBufferWrap && m_size > 0)
            WrapTo(int64_t{m_position} + offset);
        else
            m_position = clamp(int64_t{m_position} + offset);
        break;
    case kSeekEnd: {
        // Kept as scripts see it: the end is the last byte, so an offset of 0 gives size - 1.
        int64_t o = std::max(offset, 0);
        if (o >= int64_t{m_size} - 1)
            o = int64_t{m_size} - 2;
        // Only an empty buffer would land past its end; it stays at 0.
        m_position = static_cast<int32_t>(std::min<int64_t>(m_size - 1 - o, m_size));
        m_wrapOffset = 0;
        break;
    }
    default:
        break;
    }
    return m_position;
}

void IBuffer::Peek(int32_t offset, int32_t type, ScriptValue &out) {
    Buffer_SetReal(out, 0.0);
    Settle();
    int32_t n = Buffer_SizeOf(type);
    if (offset < 0 || n == 0 || type == kBufferF16)
        return;
    uint8_t bytes[8];
    if (m_type == kBufferWrap) {
        if (m_size == 0)
            return;
        Buffer_CopyFromRing(bytes, m_data, m_size, offset, n);
    } else {
        if (offset > int64_t{m_size} - n)
            return;
        std::memcpy(bytes, m_data + offset, static_cast<size_t>(n));
    }
    out.real = ValueOf(type, bytes);
}

void IBuffer::Poke(int32_t offset, int32_t type, const ScriptValue &value) {
    if (offset < 0 || !IsWritable(type))
        return;
    Settle();
    StoredForm form = FormOf(type, value);
    if (m_type == kBufferWrap) {
        if (m_size > 0)
            Buffer_CopyIntoRing(m_data, m_size, offset, form.Bytes(), form.size);
        return;
    }
    if (offset > int64_t{m_size} - form.size)
        return;
    std::memcpy(m_data + offset, form.Bytes(), static_cast<size_t>(form.size));
}

bool IBuffer::Resize(int32_t size) {
    if (size < 0 || size > kBufferMaxSize)
        return false;
    int32_t rawSize = size + m_alignment;
    // Growing an unaligned block of our own: the heap grows it in place or moves it without
    // the zeroed copy. An inline buffer leaves its new bytes to its writes or Settle and clears
    // only the spare byte; any other clears all it gained.
    if (size > m_size && m_alignment == 1 && m_ownsMemory && MemoryManager::IsManaged(m_rawBlock) &&
        m_data == m_rawBlock && MemoryManager::GetSize(m_rawBlock) == static_cast<size_t>(m_rawSize)) {
        auto *raw = static_cast<uint8_t *>(
            MemoryManager::ReallocUncleared(m_rawBlock, static_cast<size_t>(rawSize), __FILE__, __LINE__));
        if (m_inline)
            raw[size] = 0;
        else
            std::memset(raw + m_size, 0, static_cast<size_t>(rawSize - m_size));
        m_rawBlock = raw;
        m_rawSize = rawSize;
        m_data = raw;
        m_size = size;
        return true;
    }
    auto *raw =
        static_cast<uint8_t *>(MemoryManager::Alloc(static_cast<size_t>(rawSize), __FILE__, __LINE__, true));
    uint8_t *data = AlignUp(raw, m_alignment);
    // Only the cleared bytes are copied: the new block's are zero.
    int32_t cleared = m_inline ? m_inlineEnd : m_size;
    if (m_data != nullptr)
        std::memcpy(data, m_data, static_cast<size_t>(std::min(cleared, size)));
    if (m_ownsMemory)
        MemoryManager::Free(m_rawBlock);
    m_rawBlock = raw;
    m_rawSize = rawSize;
    m_data = data;
    m_size = size;
    m_inlineEnd = m_inline ? size : 0;
    m_ownsMemory = true;
    if (m_position >= m_size) {
        m_position = 0;
        m_wrapOffset = 0;
    }
    return true;
}

// Decided here: bytes of the range that no whole element covers (before the first element
// start, between elements, and a tail shorter than an element) are all gaps.
void IBuffer::Fill(int32_t offset, int32_t length, int32_t type, const ScriptValue &value, int32_t stride,
                   bool zeroGaps) {
    if (m_size == 0 || !IsWritable(type))
        return;
    Settle();
    StoredForm form = FormOf(type, value);
    int64_t start = offset;
    int64_t count = length < 0 ? m_size : length;
    bool wrap = m_type == kBufferWrap;
    if (wrap) {
        start = Buffer_Modulo(start, m_size);
    } else {
        if (start < 0 || start >= m_size)
            return;
        count = std::min<int64_t>(count, m_size - start);
    }

    // Places are counted along the walk; a wrap buffer's run on past its end.
    int64_t mask = m_alignment - 1;
    int64_t element = stride > 0 ? std::min<int64_t>(form.size, stride) : form.size;
    auto nextStart = [&](int64_t from) {
        return stride > 0 ? from + stride : (from + element + mask) & ~mask;
    };
    auto put = [&](int64_t at, int64_t n) {
        if (wrap)
            Buffer_CopyIntoRing(m_data, m_size, at, form.Bytes(), n);
        else
            std::memcpy(m_data + at, form.Bytes(), static_cast<size_t>(n));
    };
    auto zero = [&](int64_t at, int64_t n) {
        if (!zeroGaps || n <= 0)
            return;
        if (wrap)
            Buffer_ZeroRing(m_data, m_size, at, n);
        else
            std::memset(m_data + at, 0, static_cast<size_t>(n));
    };

    int64_t end = start + count;
    int64_t elementStart = stride > 0 ? start : (start + mask) & ~mask;
    const int64_t spacing = stride > 0 ? stride : (element + mask) & ~mask;

    // A wrap fill repeats the same writes every period (the least common multiple of the
    // spacing and the size), and a period written again changes nothing: of a fill many periods
    // long, the periods between the first three and its end are skipped.
    if (wrap) {
        const int64_t period = std::lcm(spacing, int64_t{m_size});
        if (count >= 4 * period)
            end -= (count - 3 * period) / period * period;
    }

    // Elements that follow one another without gaps (a plain buffer cleared or filled with one
    // value) are written by doubling what is already written up to a block that stays in the
    // first-level cache, then by copies of that block: a few long copies, not one short copy per
    // element.
    if (!wrap && spacing == element) {
        const int64_t first = std::min(elementStart, end);
        const int64_t whole = (end - first) / element * element;
        zero(start, first - start);
        uint8_t *at = m_data + first;
        if (whole > 0 && element == 1) {
            std::memset(at, form.Bytes()[0], static_cast<size_t>(whole));
        } else if (whole > 0) {
            constexpr int64_t kCachedBlock = 16 * 1024;
            const int64_t block = std::max(element, kCachedBlock / element * element);
            std::memcpy(at, form.Bytes(), static_cast<size_t>(element));
            for (int64_t written = element; written < whole;) {
                const int64_t n = std::min({written, block, whole - written}); // whole elements
                std::memcpy(at + written, at, static_cast<size_t>(n));
                written += n;
            }
        }
        zero(first + whole, end - first - whole);
        return;
    }

    int64_t done = start;
    while (done < end) {
        int64_t gapEnd = std::min(elementStart, end);
        zero(done, gapEnd - done);
        done = gapEnd;
        if (done >= end)
            break;
        if (elementStart + element > end) {
            zero(done, end - done);
            break;
        }
        put(elementStart, element);
        done = elementStart + element;
        elementStart = nextStart(elementStart);
    }
}

int32_t IBuffer::WriteString(const char *s) {
    ScriptValue value;
    value.kind = kKindString;
    value.string = const_cast<char *>(s != nullptr ? s : "\x04");
    return Write(kBufferString, value);
}

namespace {
// The read string's block, or null (freeing it) for the null-string marker.
char *TakeString(ScriptValue &value) {
    if (ScriptValue_Kind(value) != kKindString)
        return nullptr;
    if (value.string != nullptr && std::strcmp(value.string, "\x04") == 0) {
        ScriptValue_Free(&value);
        return nullptr;
    }
    return value.string; // already a block of its own
}
} // namespace

char *IBuffer::ReadString() {
    ScriptValue value;
    Read(kBufferString, value);
    return TakeString(value);
}

bool IBuffer::TryReadString(char *&out) {
    ScriptValue value;
    bool complete = TryRead(kBufferString, value);
    if (!complete)
        ScriptValue_Free(&value);
    out = complete ? TakeString(value) : nullptr;
    return complete;
}

int32_t IBuffer::WriteU32(uint32_t number) {
    ScriptValue value;
    value.real = number;
    return Write(kBufferU32, value);
}

void Debug_WriteString(IBuffer *buffer, const char *s) {
    // The null string goes out as the two bytes of its marker.
    buffer->WriteU32(s != nullptr ? static_cast<uint32_t>(std::strlen(s)) + 1 : 2);
    buffer->WriteString(s);
}
