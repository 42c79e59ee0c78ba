// Writes asset files chunk by chunk, for tests and tools: references are written by name and
// patched to file offsets when the file is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

class CAssetFile;

// One chunk's payload. Writes go to the write position (the end, unless At moved it) and grow the
// payload with zeros as needed; every call returns the chunk, so fields chain.
class CChunkWriter {
public:
    CChunkWriter(CAssetFile &file, std::string tag);

    CChunkWriter &U8(uint8_t value);
    CChunkWriter &U16(uint16_t value);
    CChunkWriter &I16(int16_t value) { return U16(uint16_t(value)); }
    CChunkWriter &U32(uint32_t value);
    CChunkWriter &I32(int32_t value) { return U32(uint32_t(value)); }
    CChunkWriter &U64(uint64_t value);
    CChunkWriter &F32(float value);
    CChunkWriter &F64(double value);
    CChunkWriter &Bytes(const void *data, size_t size);
    CChunkWriter &Zeros(size_t count);

    // A string reference: the offset of the characters of the string's record in STRG; none
    // (std::nullopt) writes 0.
    CChunkWriter &Str(const std::optional<std::string> &text);
    // The file offset of a label, 0 for the empty name; labels may be set later, in any chunk.
    CChunkWriter &Ref(const std::string &label);
    CChunkWriter &Label(const std::string &label); // names the write position
    // A list: the count, then a reference to each label ("" for an empty slot).
    CChunkWriter &List(std::initializer_list<std::string> labels);
    CChunkWriter &List(const std::vector<std::string> &labels);

    CChunkWriter &At(size_t offset); // moves the write position within the payload
    size_t Position() const { return m_position; }
    size_t Size() const { return m_bytes.size(); }

    // Broken files: the length word to write instead of the payload's length.
    CChunkWriter &SetLengthWord(uint32_t length);

private:
    friend class CAssetFile;
    struct Patch {
        size_t position;
        std::string label;
    };
    uint8_t *Reserve(size_t size);

    CAssetFile &m_file;
    std::string m_tag;
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
    std::vector<Patch> m_patches;
    std::map<std::string, size_t> m_labels;
    std::optional<uint32_t> m_lengthWord;
    bool m_stringTable = false;
};

class CAssetFile {
public:
    CAssetFile() = default;
    CAssetFile(const CAssetFile &) = delete; // its chunks refer back to it
    CAssetFile &operator=(const CAssetFile &) = delete;

    CChunkWriter &Chunk(const std::string &tag); // appended after the chunks so far
    // Places STRG here; without it, STRG goes last when any string is used.
    CChunkWriter &StringTable();
    uint32_t String(const std::string &text); // its index in the string table (added when new)

    void SetMagic(const std::string &magic) { m_magic = magic; }   // "MROF" is the other byte order
    void SetLengthWord(uint32_t length) { m_lengthWord = length; } // instead of size - 8

    std::vector<uint8_t> Build(); // throws std::logic_error for a label never set

private:
    std::deque<CChunkWriter> m_chunks;
    std::vector<std::string> m_strings;
    std::string m_magic = "FORM";
    std::optional<uint32_t> m_lengthWord;
};

} // namespace assetfile
