// Script values written to and read back from binary buffers.
#include "Files/Code/Code_ValueBuffer.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class ValueWriter {
public:
    explicit ValueWriter(IBuffer &buffer) : m_buffer(buffer) {}

    bool Write(const ScriptValue &v, int depth) {
        if (!Number(kBufferS32, static_cast<int32_t>(v.kind)))
            return false;
        switch (ScriptValue_Kind(v)) {
        case kKindReal:
        case kKindString:
            return Number(kBufferF64, v.real) &&
                   m_buffer.WriteString(ScriptValue_Kind(v) == kKindString ? v.string : nullptr) == kBufferOk;
        case kKindArray:
            return WriteArray(v.array, depth);
        default:
            return true;
        }
    }

private:
    bool Number(int32_t type, double real) {
        ScriptValue value;
        value.real = real;
        return m_buffer.Write(type, value) == kBufferOk;
    }

    // An array with no payload is written with no rows, so that readers find the row count
    // they always expect.
    bool WriteArray(const ScriptArray *array, int depth) {
        bool refused = array != nullptr && (depth >= kValueBufferMaxDepth ||
                                            std::find(m_path.begin(), m_path.end(), array) != m_path.end());
        if (array == nullptr || refused)
            return Number(kBufferS32, 0) && !refused;
        if (!Number(kBufferS32, array->rowCount))
            return false;
        m_path.push_back(array);
        bool ok = true;
        for (int32_t r = 0; ok && r < array->rowCount; ++r) {
            const ScriptArrayRow &row = array->rows[r];
            ok = Number(kBufferS32, row.length);
            for (int32_t i = 0; ok && i < row.length; ++i)
                ok = Write(row.items[i], depth + 1);
        }
        m_path.pop_back();
        return ok;
    }

    IBuffer &m_buffer;
    std::vector<const ScriptArray *> m_path; // the arrays being written, outermost first
};

class ValueReader {
public:
    // What a value may still take: the rest of the block, or for a wrap buffer (whose reads
    // never run out) one round of it. Every count is checked against it before anything is
    // allocated, so the memory taken stays in proportion to the buffer.
    explicit ValueReader(IBuffer &buffer)
        : m_buffer(buffer),
          m_budget(buffer.Type() == kBufferWrap ? buffer.Size()
                                                : int64_t{buffer.Size()} - buffer.Position()) {}

    bool Read(ScriptValue &v, int depth) {
        int32_t kindWord;
        if (!Int(kindWord))
            return false;
        // The flag bits are marks of the data structures that held the value when it was
        // written (a nested list or map): read back they would name an unrelated structure.
        const uint32_t kind = static_cast<uint32_t>(kindWord) & kKindMask;
        if (kind > kKindArray)
            return false;
        v.kind = kind;
        switch (kind) {
        case kKindReal:
        case kKindString: {
            double real;
            char *text;
            if (!Real(real) || !String(text))
                return false;
            if (ScriptValue_Kind(v) == kKindString) {
                v.string = text;
            } else {
                MemoryManager::Free(text);
                v.real = real;
            }
            return true;
        }
        default: // an array
            return depth < kValueBufferMaxDepth && ReadArray(v, depth);
        }
    }

private:
    bool Take(int64_t n) {
        if (m_budget < n)
            return false;
        m_budget -= n;
        return true;
    }

    bool Int(int32_t &out) {
        ScriptValue value;
        if (!Take(4) || !m_buffer.TryRead(kBufferS32, value))
            return false;
        out = Real_TruncInt32(value.real);
        return true;
    }

    bool Real(double &out) {
        ScriptValue value;
        if (!Take(8) || !m_buffer.TryRead(kBufferF64, value))
            return false;
        out = value.real;
        return true;
    }

    // The marker string 0x04 reads as null.
    bool String(char *&out) {
        if (!m_buffer.TryReadString(out))
            return false;
        if (Take(out != nullptr ? static_cast<int64_t>(std::strlen(out)) + 1 : 2))
            return true;
        MemoryManager::Free(out);
        out = nullptr;
        return false;
    }

    // Each row takes at least its 4-byte length and each item at least its 4-byte kind.
    bool Count(int32_t &out) { return Int(out) && out >= 0 && int64_t{out} * 4 <= m_budget; }

    bool ReadArray(ScriptValue &v, int depth) {
        ScriptArray *array = ScriptArray_Create(&v);
        v.array = array;
        int32_t rowCount;
        if (!Count(rowCount))
            return false;
        if (rowCount == 0)
            return true;
        array->rows =
            MemoryManager::AllocArray<ScriptArrayRow>(static_cast<size_t>(rowCount), __FILE__, __LINE__);
        array->rowCount = rowCount;
        for (int32_t r = 0; r < rowCount; ++r) {
            ScriptArrayRow &row = array->rows[r];
            int32_t length;
            if (!Count(length))
                return false;
            if (length == 0)
                continue;
            row.items =
                MemoryManager::AllocArray<ScriptValue>(static_cast<size_t>(length), __FILE__, __LINE__);
            row.length = length;
            for (int32_t i = 0; i < length; ++i) {
                if (!Read(row.items[i], depth + 1))
                    return false;
            }
        }
        return true;
    }

    IBuffer &m_buffer;
    int64_t m_budget;
};

} // namespace

bool ScriptValue_WriteToBuffer(const ScriptValue *v, IBuffer *buffer) {
    return ValueWriter(*buffer).Write(*v, 0);
}

bool ScriptValue_ReadFromBuffer(ScriptValue *v, IBuffer *buffer) {
    ScriptValue_Free(v);
    *v = ScriptValue{};
    return ValueReader(*buffer).Read(*v, 0);
}
