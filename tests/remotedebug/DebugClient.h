// A debugger client's side of the protocol for the tests: commands as bytes, and a reader over
// the replies.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace debugclient {

constexpr uint32_t kMagic = 0xBE11C0DE;

inline void PutU32(std::vector<uint8_t> &out, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(word >> (8 * i)));
}

inline void PutString(std::vector<uint8_t> &out, const std::string &text) {
    PutU32(out, uint32_t(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A fixed command: eleven words.
inline std::vector<uint8_t> Command(uint32_t number, uint32_t word3 = 0, uint32_t word4 = 0) {
    std::vector<uint8_t> out;
    for (uint32_t word : {kMagic, 44u, number, word3, word4, 0u, 0u, 0u, 0u, 0u, 0u})
        PutU32(out, word);
    return out;
}

// Commands 7, 9 and 11: the header, the length of the whole, the count, then the body.
inline std::vector<uint8_t> ListCommand(uint32_t number, uint32_t count, const std::vector<uint8_t> &body) {
    std::vector<uint8_t> out;
    PutU32(out, kMagic);
    PutU32(out, 44);
    PutU32(out, number);
    PutU32(out, uint32_t(20 + body.size()));
    PutU32(out, count);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Reads a reply front to back; a read past the end sets `overrun` and gives 0.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t> &bytes) : m_bytes(bytes) {}

    uint32_t U32() {
        uint32_t word = 0;
        Take(&word, 4);
        return word;
    }
    float F32() {
        float value = 0;
        Take(&value, 4);
        return value;
    }
    double F64() {
        double value = 0;
        Take(&value, 8);
        return value;
    }
    std::string String() {
        const uint32_t length = U32();
        if (length == 0 || m_bytes.size() - m_at < length) {
            overrun = true;
            return {};
        }
        std::string text(reinterpret_cast<const char *>(m_bytes.data() + m_at), length - 1);
        if (m_bytes[m_at + length - 1] != 0)
            overrun = true;
        m_at += length;
        return text;
    }
    // A value record as text: a real as its number, a string quoted, else "kind:payload".
    std::string Value() {
        const uint32_t kind = U32();
        if ((kind & 0xFFFFFF) == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", F64());
            return text;
        }
        if ((kind & 0xFFFFFF) == 1)
            return "\"" + String() + "\"";
        return std::to_string(kind) + ":" + std::to_string(U32());
    }
    // A variable list: "id=value" per variable.
    std::vector<std::string> Variables() {
        std::vector<std::string> out;
        const uint32_t count = U32();
        for (uint32_t i = 0; i < count && !overrun; ++i) {
            const uint32_t id = U32();
            out.push_back(std::to_string(id) + "=" + Value());
        }
        return out;
    }
    void Skip(size_t bytes) {
        if (m_bytes.size() - m_at < bytes)
            overrun = true;
        else
            m_at += bytes;
    }
    size_t Position() const { return m_at; }
    bool AtEnd() const { return m_at == m_bytes.size(); }

    bool overrun = false;

private:
    void Take(void *out, size_t bytes) {
        if (m_bytes.size() - m_at < bytes) {
            overrun = true;
            return;
        }
        std::memcpy(out, m_bytes.data() + m_at, bytes);
        m_at += bytes;
    }

    const std::vector<uint8_t> &m_bytes;
    size_t m_at = 0;
};

// An instance record: the values in front of the variables, as (u32 or f32) words.
constexpr size_t kInstanceBuiltinWords = 2 + 11 + 9 + 12 + 7 + 18 + 5;

} // namespace debugclient
