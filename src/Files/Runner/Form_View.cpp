// Bounds-checked reads of the loaded asset file.
#include "Files/Runner/Form_View.h"

#include <cstring>

namespace {

// wholeFile picks the wording: "the file" when the view is not narrowed, "its chunk" otherwise.
std::string Describe(const char *what, uint64_t offset, uint64_t length, bool wholeFile) {
    return std::string(what) + " (" + std::to_string(length) + " bytes at " + std::to_string(offset) +
           ") lies outside " + (wholeFile ? "the file" : "its chunk");
}

// memcpy reads correctly even when the offset is not aligned for T.
template <typename T> T ReadLittle(const uint8_t *p) {
    T value;
    std::memcpy(&value, p, sizeof value); // the file is little-endian, as is this machine
    return value;
}

} // namespace

// The lowest byte becomes the first character: 0x384E4547 gives "GEN8". Bytes outside printable
// ASCII show as '?'.
std::string Form_TagText(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; i++) {
        auto c = char((tag >> (8 * i)) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// Null data gives a view of size 0 on which every read throws.
CFormView::CFormView(const uint8_t *data, size_t size)
    : m_base(data), m_size(data ? size : 0), m_end(m_size) {}

// The window keeps the same base and file-relative offsets and only narrows the bounds. Because
// Require checks against the current bounds, nested windows can only shrink.
CFormView CFormView::Window(uint64_t offset, uint64_t length) const {
    Require(offset, length, "window");
    CFormView window = *this;
    window.m_begin = offset;
    window.m_end = offset + length;
    return window;
}

// With bounds 100 to 200, 10 bytes at 190 fit but 11 bytes do not.
bool CFormView::Holds(uint64_t offset, uint64_t length) const {
    // Offsets come from 32-bit fields and lengths stay far below 2^63, so the sum cannot wrap.
    return offset >= m_begin && offset <= m_end && length <= m_end - offset;
}

void CFormView::Require(uint64_t offset, uint64_t length, const char *what) const {
    if (!Holds(offset, length))
        throw CFormError(offset, Describe(what, offset, length, m_begin == 0 && m_end == m_size));
}

// The offset counts from the start of the file, not from the window.
template <typename T> T CFormView::Read(uint64_t offset, const char *what) const {
    Require(offset, sizeof(T), what);
    return ReadLittle<T>(m_base + offset);
}

uint8_t CFormView::U8(uint64_t offset) const {
    return Read<uint8_t>(offset, "byte");
}
uint16_t CFormView::U16(uint64_t offset) const {
    return Read<uint16_t>(offset, "16-bit field");
}
uint32_t CFormView::U32(uint64_t offset) const {
    return Read<uint32_t>(offset, "32-bit field");
}
uint64_t CFormView::U64(uint64_t offset) const {
    return Read<uint64_t>(offset, "64-bit field");
}
float CFormView::F32(uint64_t offset) const {
    return Read<float>(offset, "32-bit real");
}
double CFormView::F64(uint64_t offset) const {
    return Read<double>(offset, "64-bit real");
}

const uint8_t *CFormView::Bytes(uint64_t offset, uint64_t length) const {
    Require(offset, length, "data");
    return m_base + offset;
}

// A reference points at the characters, and the length word sits 4 bytes before them. References 1
// to 3 would put that word before the file.
const char *CFormView::String(uint32_t reference) const {
    if (reference == 0)
        return nullptr;
    if (reference < 4)
        throw CFormError(reference, "string reference " + std::to_string(reference) + " has no length word");
    return StringRecord(reference - 4);
}

const char *CFormView::StringRecord(uint32_t recordOffset) const {
    // Strings are checked against the whole file whatever window this view has.
    CFormView file(m_base, m_size);
    if (!file.Holds(recordOffset, 4))
        throw CFormError(recordOffset,
                         "string record at " + std::to_string(recordOffset) + " lies outside the file");
    uint64_t length = file.U32(recordOffset);
    uint64_t characters = uint64_t(recordOffset) + 4;
    // The extra byte is the NUL. A record at 10 of length 5 has characters 14 to 18 and the NUL at
    // 19.
    if (!file.Holds(characters, length + 1))
        throw CFormError(recordOffset, "string record at " + std::to_string(recordOffset) + " of " +
                                           std::to_string(length) + " bytes runs past the end of the file");
    if (m_base[characters + length] != 0)
        throw CFormError(recordOffset,
                         "string record at " + std::to_string(recordOffset) + " has no terminating NUL");
    return reinterpret_cast<const char *>(m_base + characters);
}

// The list is a u32 count followed by that many u32 file offsets. Each entry must be below the
// view's size, and 0 passes, which readers treat as an empty slot.
CFormList::CFormList(const CFormView &view, uint64_t offset) : m_base(view.Base()), m_offset(offset) {
    m_count = view.U32(offset);
    // The entries must fit in the view; the count times 4 is computed in 64 bits so it cannot
    // wrap.
    if (!view.Holds(offset + 4, uint64_t(m_count) * 4))
        throw CFormError(offset, "list at " + std::to_string(offset) + " of " + std::to_string(m_count) +
                                     " entries runs past its end");
    for (uint32_t i = 0; i < m_count; i++) {
        uint32_t entry = Entry(i);
        if (entry >= view.Size())
            throw CFormError(offset + 4 + uint64_t(i) * 4, "list entry " + std::to_string(i) + " points to " +
                                                               std::to_string(entry) + ", outside the file");
    }
}

// Reads the base directly because the constructor has already checked that every entry lies inside
// the view.
uint32_t CFormList::Entry(uint32_t index) const {
    if (index >= m_count)
        throw CFormError(m_offset,
                         "entry " + std::to_string(index) + " of a list of " + std::to_string(m_count));
    return ReadLittle<uint32_t>(m_base + m_offset + 4 + uint64_t(index) * 4);
}
