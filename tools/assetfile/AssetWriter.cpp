// Laying out an asset file: chunks back to back after "FORM" and the length word, references
// patched to file offsets, the string table built from every string used.
#include "assetfile/AssetWriter.h"

#include <cstring>
#include <stdexcept>

namespace assetfile {

namespace {

// Labels the string table sets for itself; no user label starts with a control character.
std::string RecordLabel(size_t index) {
    // The "\x01" prefix keeps this label apart from any caller label. It names the record's length
    // word.
    return "\x01record:" + std::to_string(index);
}
// Names the first character, just past the length word; Str references point here.
std::string CharactersLabel(size_t index) {
    return "\x01chars:" + std::to_string(index);
}

// Writes little-endian, low byte first.
void PutU32(uint8_t *at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        at[i] = uint8_t(value >> (8 * i));
}

// Also used for the magic, so a magic that is not four letters throws when Build runs.
void PutTag(std::vector<uint8_t> &out, const std::string &tag) {
    if (tag.size() != 4)
        throw std::logic_error("a chunk tag has four letters: '" + tag + "'");
    out.insert(out.end(), tag.begin(), tag.end());
}

} // namespace

CChunkWriter::CChunkWriter(CAssetFile &file, std::string tag) : m_file(file), m_tag(std::move(tag)) {}

// The returned pointer stays valid only until the next call grows m_bytes.
uint8_t *CChunkWriter::Reserve(size_t size) {
    // A later write wins over a reference written there before. References lie inside the
    // bytes so far, so an append at the end meets none (and large chunks stay linear).
    if (m_position < m_bytes.size())
        std::erase_if(m_patches, [&](const Patch &patch) {
            // Overlap of the write's range with the patch's 4-byte word. For example, a patch at 8
            // and a 2-byte write at 10 satisfy 8 < 12 and 10 < 12, so the patch is dropped.
            return patch.position < m_position + size && m_position < patch.position + 4;
        });
    // Growth fills with zeros, so skipped bytes read as 0.
    if (m_position + size > m_bytes.size())
        m_bytes.resize(m_position + size, 0);
    uint8_t *at = m_bytes.data() + m_position;
    m_position += size;
    return at;
}

CChunkWriter &CChunkWriter::U8(uint8_t value) {
    *Reserve(1) = value;
    return *this;
}

CChunkWriter &CChunkWriter::U16(uint16_t value) {
    uint8_t *at = Reserve(2);
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    return *this;
}

CChunkWriter &CChunkWriter::U32(uint32_t value) {
    PutU32(Reserve(4), value);
    return *this;
}

CChunkWriter &CChunkWriter::U64(uint64_t value) {
    U32(uint32_t(value));
    // The low word is written first.
    return U32(uint32_t(value >> 32));
}

CChunkWriter &CChunkWriter::F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

CChunkWriter &CChunkWriter::F64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return U64(bits);
}

CChunkWriter &CChunkWriter::Bytes(const void *data, size_t size) {
    // A zero size skips the copy, so data may be null.
    if (size > 0)
        std::memcpy(Reserve(size), data, size);
    return *this;
}

CChunkWriter &CChunkWriter::Zeros(size_t count) {
    std::memset(Reserve(count), 0, count);
    return *this;
}

CChunkWriter &CChunkWriter::Str(const std::optional<std::string> &text) {
    // Equal texts get equal indices and so share one record.
    return text ? Ref(CharactersLabel(m_file.String(*text))) : U32(0);
}

CChunkWriter &CChunkWriter::Ref(const std::string &label) {
    // A zero placeholder: a reference with an empty label stays 0 in the file.
    U32(0);
    if (!label.empty())
        m_patches.push_back({m_position - 4, label});
    return *this;
}

CChunkWriter &CChunkWriter::Label(const std::string &label) {
    // Duplicates within one chunk throw here; duplicates across chunks throw in Build.
    if (!m_labels.emplace(label, m_position).second)
        throw std::logic_error("label set twice: " + label);
    return *this;
}

CChunkWriter &CChunkWriter::List(std::initializer_list<std::string> labels) {
    return List(std::vector<std::string>(labels));
}

CChunkWriter &CChunkWriter::List(const std::vector<std::string> &labels) {
    // The count includes empty slots, whose words stay 0.
    U32(uint32_t(labels.size()));
    for (const std::string &label : labels)
        Ref(label);
    return *this;
}

// Moving past the end zero-fills up to the offset. Moving back lets later writes overwrite earlier
// ones, and Reserve drops any references they cover.
CChunkWriter &CChunkWriter::At(size_t offset) {
    if (offset > m_bytes.size())
        m_bytes.resize(offset, 0);
    m_position = offset;
    return *this;
}

CChunkWriter &CChunkWriter::SetLengthWord(uint32_t length) {
    m_lengthWord = length;
    return *this;
}

CChunkWriter &CAssetFile::Chunk(const std::string &tag) {
    // A deque keeps earlier chunks in place as more are added, so references to them stay valid.
    return m_chunks.emplace_back(*this, tag);
}

CChunkWriter &CAssetFile::StringTable() {
    CChunkWriter &chunk = Chunk("STRG");
    chunk.m_stringTable = true;
    return chunk;
}

// A linear search that removes duplicates; the index is the order in which each text was first
// added.
uint32_t CAssetFile::String(const std::string &text) {
    for (size_t i = 0; i < m_strings.size(); i++)
        if (m_strings[i] == text)
            return uint32_t(i);
    m_strings.push_back(text);
    return uint32_t(m_strings.size() - 1);
}

std::vector<uint8_t> CAssetFile::Build() {
    CChunkWriter *table = nullptr;
    // When several chunks are flagged, the last one is used.
    for (CChunkWriter &chunk : m_chunks)
        if (chunk.m_stringTable)
            table = &chunk;
    // STRG is created only when some string is used, and it is appended after every chunk so far.
    if (table == nullptr && !m_strings.empty())
        table = &StringTable();
    if (table != nullptr) {
        // {count, record offsets}, then each record {length, characters, NUL}.
        table->m_bytes.clear();
        table->m_patches.clear();
        table->m_labels.clear();
        table->m_position = 0;
        std::vector<std::string> records;
        for (size_t i = 0; i < m_strings.size(); i++)
            records.push_back(RecordLabel(i));
        // Example with "ab" and "c": the count and two offsets fill bytes 0–11. Record 0 takes
        // 12–18 (length 2, characters at 16, NUL), and record 1 starts at 19 with its characters
        // at 23.
        table->List(records);
        for (size_t i = 0; i < m_strings.size(); i++) {
            table->Label(RecordLabel(i)).U32(uint32_t(m_strings[i].size()));
            table->Label(CharactersLabel(i)).Bytes(m_strings[i].data(), m_strings[i].size()).U8(0);
        }
    }

    std::map<std::string, uint32_t> labels;
    // Offsets start past the magic and the file length word. Each label becomes chunk start + 8
    // header bytes + its payload position.
    uint64_t at = 8;
    for (const CChunkWriter &chunk : m_chunks) {
        for (const auto &[name, position] : chunk.m_labels)
            if (!labels.emplace(name, uint32_t(at + 8 + position)).second)
                throw std::logic_error("label set twice: " + name);
        at += 8 + chunk.m_bytes.size();
    }
    // The sum is taken in 64 bits so that this check runs before any 32-bit offset could wrap.
    if (at > UINT32_MAX)
        throw std::logic_error("an asset file is smaller than 4 GiB");

    std::vector<uint8_t> out;
    PutTag(out, m_magic);
    out.resize(8);
    // By default the length covers everything after the first 8 bytes.
    PutU32(out.data() + 4, m_lengthWord.value_or(uint32_t(at - 8)));
    for (const CChunkWriter &chunk : m_chunks) {
        PutTag(out, chunk.m_tag);
        size_t payload = out.size() + 4;
        out.resize(payload);
        PutU32(out.data() + payload - 4, chunk.m_lengthWord.value_or(uint32_t(chunk.m_bytes.size())));
        out.insert(out.end(), chunk.m_bytes.begin(), chunk.m_bytes.end());
        // Patches are applied after the payload is copied, relative to the payload's first byte in
        // the file.
        for (const CChunkWriter::Patch &patch : chunk.m_patches) {
            auto label = labels.find(patch.label);
            if (label == labels.end())
                throw std::logic_error("label never set: " + patch.label);
            PutU32(out.data() + payload + patch.position, label->second);
        }
    }
    return out;
}

} // namespace assetfile
