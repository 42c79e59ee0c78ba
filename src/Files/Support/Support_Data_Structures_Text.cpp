// Text forms of the data structures: value records, the record forms of stacks, queues,
// lists, priority queues and grids, and the map's own form. Texts come from files and the
// network, so every count, length and depth is checked against the data before anything is
// made, and a structure changes only once its whole text has been read.
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Text.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Data_Structures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first integer of each record form.
constexpr int32_t kStackId = 101;
constexpr int32_t kQueueId = 201;
constexpr int32_t kListId = 301;
constexpr int32_t kPriorityId = 501;
constexpr int32_t kGridId = 601;

// Decided: a grid text without cells may still name this many columns; beyond it the columns
// would ask for memory that nothing in the text accounts for.
constexpr int32_t kMaxEmptyGridColumns = 65536;

// The largest text a string block can hold, terminator included.
constexpr int64_t kMaxTextBytes = 0x7FFFFFFF;

// Writes that report whether the stream took every byte.
bool PutInteger(CStream &stream, int32_t value) {
    int64_t at = stream.GetPosition();
    stream.WriteInteger(value);
    return stream.GetPosition() == at + 4;
}

bool PutReal(CStream &stream, double value) {
    int64_t at = stream.GetPosition();
    stream.WriteReal(value);
    return stream.GetPosition() == at + 8;
}

bool PutString(CStream &stream, const char *text) {
    int64_t at = stream.GetPosition();
    stream.WriteString(text);
    size_t length = text != nullptr ? std::strlen(text) : 0;
    return stream.GetPosition() == at + 4 + static_cast<int64_t>(length);
}

// The kind word goes out whole, marks included; only the three plain kinds carry more.
bool PutValue(CStream &stream, const ScriptValue &v, std::vector<const ScriptArray *> &open) {
    if (!PutInteger(stream, static_cast<int32_t>(v.kind)))
        return false;
    switch (v.kind) {
    case kKindReal:
        return PutReal(stream, v.real);
    case kKindString:
        return PutString(stream, v.string);
    case kKindArray: {
        const ScriptArray *a = v.array;
        bool writeRows = a != nullptr && static_cast<int>(open.size()) < kDSMaxArrayDepth &&
                         std::find(open.begin(), open.end(), a) == open.end();
        if (!writeRows)
            return PutInteger(stream, 0);
        if (!PutInteger(stream, a->rowCount))
            return false;
        open.push_back(a);
        bool ok = true;
        for (int32_t r = 0; ok && r < a->rowCount; ++r) {
            ok = PutInteger(stream, a->rows[r].length);
            for (int32_t i = 0; ok && i < a->rows[r].length; ++i)
                ok = PutValue(stream, a->rows[r].items[i], open);
        }
        open.pop_back();
        return ok;
    }
    default:
        return true;
    }
}

bool PutValues(CStream &stream, const ScriptValue *items, int32_t count) {
    std::vector<const ScriptArray *> open;
    for (int32_t i = 0; i < count; ++i)
        if (!PutValue(stream, items[i], open))
            return false;
    return true;
}

void FreeBlock(ScriptValue *block, int32_t count) {
    DS_ReleaseValues(block, count);
    MemoryManager::Free(block);
}

// Reads a record from outside data. Every count is checked against the bytes that remain:
// each record it announces takes at least one integer, so no count can ask for more memory
// than a small multiple of the text's own size. Decided: bytes after a whole record are
// ignored.
class RecordReader {
public:
    explicit RecordReader(CStream &stream) : m_stream(stream) {}

    int64_t Remaining() const { return m_stream.GetSize() - m_stream.GetPosition(); }

    bool Integer(int32_t &value) {
        if (m_stream.GetPosition() < 0 || Remaining() < 4)
            return false;
        value = m_stream.ReadInteger();
        return true;
    }

    bool Id(int32_t id) {
        int32_t value = 0;
        return Integer(value) && value == id;
    }

    // A count of what follows, `perItem` records for each.
    bool Count(int32_t &count, int64_t perItem = 1) {
        return Integer(count) && count >= 0 && static_cast<int64_t>(count) * perItem * 4 <= Remaining();
    }

    // `count` values read into a new block (null for none); false, with nothing kept, when one
    // of them is malformed.
    bool Block(int32_t count, ScriptValue *&block) {
        block = DS_GrowValues(nullptr, count);
        if (Values(block, count))
            return true;
        FreeBlock(block, count);
        block = nullptr;
        return false;
    }

    bool Values(ScriptValue *items, int64_t count) {
        for (int64_t i = 0; i < count; ++i)
            if (!Value(items[i], 0))
                return false;
        return true;
    }

    // `out` holds nothing on entry; on failure whatever was built is released again.
    bool Value(ScriptValue &out, int depth) {
        if (!ReadValue(out, depth)) {
            ScriptValue_Free(&out);
            out = ScriptValue{};
            return false;
        }
        return true;
    }

private:
    bool ReadValue(ScriptValue &out, int depth) {
        int32_t word = 0;
        if (!Integer(word))
            return false;
        auto kind = static_cast<uint32_t>(word);
        switch (kind) {
        case kKindReal:
            if (Remaining() < 8)
                return false;
            out.real = m_stream.ReadReal();
            return true;
        case kKindString: {
            char *text = nullptr;
            if (m_stream.ReadString(&text) < 0)
                return false;
            out.kind = kKindString;
            out.string = text;
            return true;
        }
        case kKindArray:
            return ReadArray(out, depth);
        default:
            // Any other word was written alone. A marked real lost its index on the way out,
            // so it comes back as the bare kind; kinds no value can have are refused.
            if ((kind & kKindMask) > kKindArray)
                return false;
            out.kind = kind & kKindMask;
            return true;
        }
    }

    bool ReadArray(ScriptValue &out, int depth) {
        int32_t rowCount = 0;
        if (depth >= kDSMaxArrayDepth || !Count(rowCount))
            return false;
        // Ownerless: the value that first reads or writes it takes it, wherever the slot ends up.
        ScriptArray *a = ScriptArray_Create(nullptr);
        out.kind = kKindArray;
        out.array = a;
        if (rowCount == 0)
            return true;
        a->rows =
            MemoryManager::AllocArray<ScriptArrayRow>(static_cast<size_t>(rowCount), __FILE__, __LINE__);
        a->rowCount = rowCount;
        for (int32_t r = 0; r < rowCount; ++r) {
            int32_t length = 0;
            if (!Count(length))
                return false;
            ScriptArrayRow &row = a->rows[r];
            row.items =
                MemoryManager::AllocArray<ScriptValue>(static_cast<size_t>(length), __FILE__, __LINE__);
            row.length = length;
            for (int32_t i = 0; i < length; ++i)
                if (!Value(row.items[i], depth + 1))
                    return false;
        }
        return true;
    }

    CStream &m_stream;
};

// The map form: every byte of a string, or the bytes of a real from the most significant down
// until only zero bytes remain, as two upper-case hexadecimal digits.
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string &out, uint8_t byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
}

void AppendMapPart(std::string &out, const ScriptValue &v) {
    if (ScriptValue_Kind(v) == kKindString) {
        for (const char *p = ScriptValue_Chars(v); *p != '\0'; ++p)
            AppendHexByte(out, static_cast<uint8_t>(*p));
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, &v.real, sizeof bits);
    for (; bits != 0; bits <<= 8)
        AppendHexByte(out, static_cast<uint8_t>(bits >> 56));
}

int UpperHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One key or value of the map form, [begin, end) of the text; false when it is not whole
// pairs of upper-case digits or a real longer than 8 bytes.
bool ParseMapPart(const char *begin, const char *end, bool isString, ScriptValue &out) {
    size_t digits = static_cast<size_t>(end - begin);
    if (digits % 2 != 0 || (!isString && digits > 16))
        return false;
    std::vector<uint8_t> bytes(digits / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = UpperHexDigit(begin[2 * i]);
        int low = UpperHexDigit(begin[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    if (isString) {
        out.kind = kKindString;
        if (!bytes.empty()) {
            // A zero byte inside ends the string early, as it would anywhere else.
            out.string = static_cast<char *>(MEM_ALLOC(bytes.size() + 1));
            std::memcpy(out.string, bytes.data(), bytes.size());
        }
        return true;
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        bits |= static_cast<uint64_t>(bytes[i]) << (56 - 8 * i);
    std::memcpy(&out.real, &bits, sizeof bits);
    return true;
}

struct MapEntryText {
    ScriptValue key;
    ScriptValue value;
};

void ReleaseParsed(std::vector<MapEntryText> &entries) {
    for (MapEntryText &e : entries) {
        ScriptValue_Release(e.key);
        ScriptValue_Release(e.value);
    }
    entries.clear();
}

// "T:key:value" entries joined by ","; one "," after the last is allowed.
bool ParseMapText(const char *text, std::vector<MapEntryText> &entries) {
    const char *p = text;
    while (*p != '\0') {
        int type = *p - '0';
        if (type < 0 || type > 3 || p[1] != ':')
            return false;
        p += 2;
        const char *key = p;
        while (*p != '\0' && *p != ':' && *p != ',')
            ++p;
        if (*p != ':')
            return false;
        const char *keyEnd = p++;
        const char *value = p;
        while (*p != '\0' && *p != ':' && *p != ',')
            ++p;
        if (*p == ':')
            return false;
        entries.push_back({});
        MapEntryText &entry = entries.back();
        if (!ParseMapPart(key, keyEnd, (type & 1) != 0, entry.key) ||
            !ParseMapPart(value, p, (type & 2) != 0, entry.value))
            return false;
        if (*p == ',')
            ++p;
    }
    return true;
}

} // namespace

bool DS_WriteValue(CStream &stream, const ScriptValue &v) {
    std::vector<const ScriptArray *> open;
    return PutValue(stream, v, open);
}

bool DS_ReadValue(CStream &stream, ScriptValue &out) {
    RecordReader in(stream);
    return in.Value(out, 0);
}

char *DS_StreamToHex(CStream &stream) {
    if (std::min<int64_t>(stream.GetPosition(), stream.GetSize()) > (kMaxTextBytes - 1) / 2)
        return nullptr;
    char *text = nullptr;
    stream.ToHexString(&text);
    return text;
}

bool CDS_Stack::WriteToStream(CStream &stream) const {
    return PutInteger(stream, kStackId) && PutInteger(stream, m_size) &&
           PutValues(stream, m_items.Data(), m_size);
}

bool CDS_Stack::ReadFromStream(CStream &stream) {
    RecordReader in(stream);
    int32_t size = 0;
    ScriptValue *items = nullptr;
    if (!in.Id(kStackId) || !in.Count(size) || !in.Block(size, items))
        return false;
    Clear();
    m_items.Adopt(items, size);
    m_size = size;
    return true;
}

bool CDS_Queue::WriteToStream(CStream &stream) const {
    return PutInteger(stream, kQueueId) && PutInteger(stream, m_end) && PutInteger(stream, m_head) &&
           PutInteger(stream, m_items.Capacity()) && PutValues(stream, m_items.Data(), m_items.Capacity());
}

bool CDS_Queue::ReadFromStream(CStream &stream) {
    RecordReader in(stream);
    int32_t end = 0;
    int32_t head = 0;
    int32_t capacity = 0;
    ScriptValue *items = nullptr;
    if (!in.Id(kQueueId) || !in.Integer(end) || !in.Integer(head) || !in.Count(capacity) || head < 0 ||
        head > end || end > capacity || !in.Block(capacity, items))
        return false;
    // Only head .. end - 1 are live; the other slots must read as released, whatever the
    // text held for them.
    DS_ReleaseValues(items, head);
    DS_ReleaseValues(items + end, capacity - end);
    Clear();
    m_items.Adopt(items, capacity);
    m_end = end;
    m_head = head;
    return true;
}

bool CDS_List::WriteToStream(CStream &stream) const {
    return PutInteger(stream, kListId) && PutInteger(stream, m_size) &&
           PutValues(stream, m_items.Data(), m_size);
}

bool CDS_List::ReadFromStream(CStream &stream) {
    RecordReader in(stream);
    int32_t size = 0;
    ScriptValue *items = nullptr;
    if (!in.Id(kListId) || !in.Count(size) || !in.Block(size, items))
        return false;
    // The old items go as ds_list_read always let them go: what they mark is left alone.
    ReleaseItems(nullptr);
    m_items.Adopt(items, size);
    m_size = size;
    return true;
}

bool CDS_Priority::WriteToStream(CStream &stream) const {
    return PutInteger(stream, kPriorityId) && PutInteger(stream, m_size) &&
           PutValues(stream, m_priorities.Data(), m_size) && PutValues(stream, m_values.Data(), m_size);
}

bool CDS_Priority::ReadFromStream(CStream &stream) {
    RecordReader in(stream);
    int32_t size = 0;
    ScriptValue *priorities = nullptr;
    ScriptValue *values = nullptr;
    if (!in.Id(kPriorityId) || !in.Count(size, 2) || !in.Block(size, priorities))
        return false;
    if (!in.Block(size, values)) {
        FreeBlock(priorities, size);
        return false;
    }
    Clear();
    m_priorities.Adopt(priorities, size);
    m_values.Adopt(values, size);
    m_size = size;
    return true;
}

bool CDS_Grid::WriteToStream(CStream &stream) const {
    if (!PutInteger(stream, kGridId) || !PutInteger(stream, m_width) || !PutInteger(stream, m_height))
        return false;
    for (int32_t x = 0; x < m_width; ++x)
        if (!PutValues(stream, m_columns[x].values, m_height))
            return false;
    return true;
}

bool CDS_Grid::ReadFromStream(CStream &stream) {
    RecordReader in(stream);
    int32_t width = 0;
    int32_t height = 0;
    if (!in.Id(kGridId) || !in.Integer(width) || !in.Integer(height) || width < 0 || height < 0)
        return false;
    int64_t cells = static_cast<int64_t>(width) * height;
    if (cells > in.Remaining() / 4 || (cells == 0 && width > kMaxEmptyGridColumns))
        return false;
    CDS_Grid read(width, height);
    for (int32_t x = 0; x < width; ++x)
        if (!in.Values(read.m_columns[x].values, height))
            return false;
    std::swap(m_width, read.m_width);
    std::swap(m_height, read.m_height);
    std::swap(m_columnCapacity, read.m_columnCapacity);
    std::swap(m_columns, read.m_columns);
    return true;
}

char *CDS_Map::WriteToString() const {
    std::string out;
    for (Node *node = FirstNodeFrom(0); node != nullptr; node = NextNode(node)) {
        const DS_MapEntry &entry = node->entry;
        if (!out.empty())
            out += ',';
        bool stringKey = ScriptValue_Kind(entry.key) == kKindString;
        bool stringValue = ScriptValue_Kind(entry.value) == kKindString;
        out += static_cast<char>('0' + (stringKey ? 1 : 0) + (stringValue ? 2 : 0));
        out += ':';
        AppendMapPart(out, entry.key);
        out += ':';
        AppendMapPart(out, entry.value);
    }
    if (out.empty() || static_cast<int64_t>(out.size()) >= kMaxTextBytes)
        return nullptr;
    auto *block = static_cast<char *>(MemoryManager::Alloc(out.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(block, out.c_str(), out.size() + 1);
    return block;
}

bool CDS_Map::ReadFromString(const char *text) {
    std::vector<MapEntryText> entries;
    if (!ParseMapText(text != nullptr ? text : "", entries)) {
        ReleaseParsed(entries);
        return false;
    }
    Clear();
    for (const MapEntryText &entry : entries)
        Add(entry.key, entry.value);
    ReleaseParsed(entries);
    return true;
}
