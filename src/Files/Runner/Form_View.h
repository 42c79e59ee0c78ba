// The checked view of a loaded asset file: every offset, list and string is reached through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// The file stays where it was loaded and is never rewritten. Where the file's own layout calls
// for turning an offset into a pointer in place, readers ask the view instead: it checks that
// the bytes lie inside the file (or inside the window it was narrowed to) before handing them out.
// A check that fails throws CFormError; the chunk walks catch it and fail the load with a message
// that names the chunk and the offset.

// What was wrong and at which file offset.
class CFormError : public std::runtime_error {
public:
    CFormError(uint64_t offset, const std::string &what) : std::runtime_error(what), m_offset(offset) {}
    uint64_t Offset() const { return m_offset; }

private:
    uint64_t m_offset;
};

// A chunk tag: four ASCII letters compared as one little-endian word.
constexpr uint32_t Form_Tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}
std::string Form_TagText(uint32_t tag); // the four letters, for messages

// One chunk as the walk met it.
struct FormChunk {
    uint32_t tag = 0;
    uint32_t offset = 0; // of the payload, from the start of the file
    uint32_t length = 0; // payload bytes
};

class CFormView {
public:
    CFormView() = default;
    CFormView(const uint8_t *data, size_t size);

    const uint8_t *Base() const { return m_base; }
    size_t Size() const { return m_size; } // of the whole file
    uint64_t Begin() const { return m_begin; }
    uint64_t End() const { return m_end; }

    // The same file with reads limited to [offset, offset + length); offsets stay file offsets.
    CFormView Window(uint64_t offset, uint64_t length) const;
    CFormView Payload(const FormChunk &chunk) const { return Window(chunk.offset, chunk.length); }

    bool Holds(uint64_t offset, uint64_t length) const; // the bytes lie inside the window
    void Require(uint64_t offset, uint64_t length, const char *what) const;

    uint8_t U8(uint64_t offset) const;
    uint16_t U16(uint64_t offset) const;
    int16_t I16(uint64_t offset) const { return int16_t(U16(offset)); }
    uint32_t U32(uint64_t offset) const;
    int32_t I32(uint64_t offset) const { return int32_t(U32(offset)); }
    uint64_t U64(uint64_t offset) const;
    float F32(uint64_t offset) const;
    double F64(uint64_t offset) const;
    const uint8_t *Bytes(uint64_t offset, uint64_t length) const;

    // A string reference names the characters of a string record {u32 length, characters, NUL}.
    // The record may lie anywhere in the file, whatever the window. Null for the reference 0.
    const char *String(uint32_t reference) const;
    // The string record at an offset (as the string table lists them): its characters.
    const char *StringRecord(uint32_t recordOffset) const;

private:
    template <typename T> T Read(uint64_t offset, const char *what) const;

    const uint8_t *m_base = nullptr;
    size_t m_size = 0;
    uint64_t m_begin = 0;
    uint64_t m_end = 0;
};

// A list as the file lays it out: u32 count n, then n offsets of records (0: an empty slot).
// Building one checks that the list lies inside the view and that every entry points into the
// file; the records themselves are checked when they are read.
class CFormList {
public:
    CFormList() = default;
    CFormList(const CFormView &view, uint64_t offset);

    uint32_t Count() const { return m_count; }
    uint64_t Offset() const { return m_offset; }
    uint32_t Entry(uint32_t index) const; // record offset, 0 for an empty slot

private:
    const uint8_t *m_base = nullptr;
    uint64_t m_offset = 0;
    uint32_t m_count = 0;
};
