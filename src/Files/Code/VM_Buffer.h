// Code buffers: the bytecode of one code object, and the growable buffer the code generator writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

struct VMQuickCode;

// A run of bytecode words (or debug positions). A buffer made over asset-file data is a view and
// frees nothing; one made by the code generator owns its MemoryManager block.
class VMBuffer {
public:
    VMBuffer() = default;
    VMBuffer(uint8_t *data, uint32_t size) : m_data(data), m_size(size) {} // a view
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer &) = delete;
    VMBuffer &operator=(const VMBuffer &) = delete;

    // Writable, but a word changed after the code first ran (the debugger's break words) goes
    // through PatchWord, so that the interpreter decodes the code again.
    uint8_t *Data() const { return m_data; }
    uint32_t Size() const { return m_size; } // bytes
    uint32_t WordAt(uint32_t position) const;
    void PatchWord(uint32_t position, uint32_t word); // also the code generator's label fix-ups

    // The interpreter's decoded form (VM_Quick.h), null when the code holds nothing it decodes;
    // it is the code's while QuickGeneration() is Generation(). Writes and patches bump that.
    uint32_t Generation() const { return m_generation; }
    uint32_t QuickGeneration() const { return m_quickGeneration; }
    const VMQuickCode *Quick() const { return m_quick; }
    void SetQuick(std::unique_ptr<VMQuickCode> quick) const;

    // The debugger named it (VM_Debug.h): its end must take its handle and breakpoints along.
    void SetDebugHandled() { m_debugHandled = true; }

protected:
    uint8_t *m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_generation = 0;
    mutable uint32_t m_quickGeneration = ~0u; // none decoded yet
    bool m_owned = false;
    bool m_debugHandled = false;
    mutable VMQuickCode *m_quick = nullptr; // owned
};

// Appends 32-bit words, doubling its block whenever a write would not fit. Size() is always the
// number of bytes written, so the finished buffer is handed on as a plain VMBuffer.
class VMWriteBuffer : public VMBuffer {
public:
    explicit VMWriteBuffer(uint32_t initialCapacity); // the code generator passes 16

    // Inline: the code generator writes a word or two per instruction, and the call was a
    // measurable share of a compile.
    void Write(uint32_t word) {
        if (m_capacity - m_size < 4)
            Reserve(4);
        std::memcpy(m_data + m_size, &word, 4);
        m_size += 4;
        ++m_generation;
    }
    // An instruction with a 4-byte immediate, or an 8-byte value as its low word then its high word.
    void Write(uint32_t first, uint32_t second) {
        if (m_capacity - m_size < 8)
            Reserve(8);
        std::memcpy(m_data + m_size, &first, 4);
        std::memcpy(m_data + m_size + 4, &second, 4);
        m_size += 8;
        ++m_generation;
    }
    void WriteWords(const uint32_t *words, uint32_t count);
    void WriteBool(bool value);   // the word 1 or 0
    void WriteFloat(float value); // the 4-byte single: float immediates are 4 bytes long
    void WriteDouble(double value);
    void WriteInt64(int64_t value);

    uint32_t Capacity() const { return m_capacity; }

private:
    void Reserve(uint32_t bytes);

    uint32_t m_capacity;
};
