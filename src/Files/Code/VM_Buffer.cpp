// Code buffers and the code generator's growable write buffer.
#include "Files/Code/VM_Buffer.h"

#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Quick.h"

#include "Platform/MemoryManager.h"

#include <bit>
#include <cassert>
#include <cstring>

// Only a buffer made by the code generator frees its data; a view over asset-file data leaves it
// to its owner. The decoded form is deleted either way.
VMBuffer::~VMBuffer() {
    if (m_debugHandled)
        VM_DebugForgetCode(this);
    delete m_quick;
    if (m_owned)
        MemoryManager::Free(m_data);
}

// The floor of 4 keeps Reserve's doubling from staying stuck at 0 and leaves room for one word
// from the start.
VMWriteBuffer::VMWriteBuffer(uint32_t initialCapacity)
    : m_capacity(initialCapacity < 4 ? 4 : initialCapacity) {
    m_data = static_cast<uint8_t *>(MemoryManager::Alloc(m_capacity, __FILE__, __LINE__, true));
    m_owned = true;
}

void VMWriteBuffer::Reserve(uint32_t bytes) {
    if (m_capacity - m_size >= bytes)
        return;
    // Grows in 64 bits so that doubling past 2^31 cannot wrap; from capacity 16 with 12 bytes
    // used, a request for 8 doubles once, to 32.
    uint64_t capacity = m_capacity;
    while (capacity - m_size < bytes)
        capacity *= 2;
    // MemoryManager refuses blocks past 31 bits, which no compiled script comes near.
    auto *block = static_cast<uint8_t *>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    std::memcpy(block, m_data, m_size);
    MemoryManager::Free(m_data);
    m_data = block;
    m_capacity = static_cast<uint32_t>(capacity);
}

void VMWriteBuffer::WriteWords(const uint32_t *words, uint32_t count) {
    Reserve(4 * count);
    std::memcpy(m_data + m_size, words, 4 * size_t(count));
    m_size += 4 * count;
    ++m_generation;
}

void VMWriteBuffer::WriteBool(bool value) {
    Write(value ? 1u : 0u);
}

void VMWriteBuffer::WriteFloat(float value) {
    Write(std::bit_cast<uint32_t>(value));
}

void VMWriteBuffer::WriteDouble(double value) {
    WriteInt64(std::bit_cast<int64_t>(value));
}

void VMWriteBuffer::WriteInt64(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    Write(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
}

uint32_t VMBuffer::WordAt(uint32_t position) const {
    assert(position % 4 == 0 && position + 4 <= m_size);
    // memcpy reads the word without relying on the block's alignment; the assert checks only in
    // debug builds.
    uint32_t word;
    std::memcpy(&word, m_data + position, 4);
    return word;
}

void VMBuffer::PatchWord(uint32_t position, uint32_t word) {
    assert(position % 4 == 0 && position + 4 <= m_size);
    std::memcpy(m_data + position, &word, 4);
    ++m_generation;
}

void VMBuffer::SetQuick(std::unique_ptr<VMQuickCode> quick) const {
    delete m_quick;
    m_quick = quick.release();
    // Records the generation the decoded form matches. The method can be const because it changes
    // only the mutable decoded members.
    m_quickGeneration = m_generation;
}
