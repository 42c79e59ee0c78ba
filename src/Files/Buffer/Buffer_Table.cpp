// The buffer table and the registry of buffer address handles.
#include "Files/Buffer/Buffer_Table.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Platform/MemoryManager.h"

#include <memory>
#include <unordered_map>

// Starts with no slots and size 0. The first Buffer_FindFreeSlot call allocates 32 slots.
BufferTableRecord BufferTable{};

namespace {

constexpr int32_t kFirstTableSize = 32;

std::unordered_map<uint32_t, IBuffer *> g_addressHandles;
uint32_t g_lastAddressHandle = 0;
uint64_t g_lastSerial = 0;

} // namespace

// The scan returns the lowest empty slot. When the table is full it grows, and the first new index
// is the old size: a full table of 32 grows to 64 and returns 32.
int32_t Buffer_FindFreeSlot() {
    for (int32_t i = 0; i < BufferTable.size; ++i) {
        if (BufferTable.slots[i] == nullptr)
            return i;
    }
    int32_t first = BufferTable.size;
    int32_t grown = first == 0 ? kFirstTableSize : first * 2;
    BufferTable.slots = static_cast<IBuffer **>(
        MEM_REALLOC(BufferTable.slots, static_cast<size_t>(grown) * sizeof(IBuffer *)));
    BufferTable.serials = static_cast<uint64_t *>(
        MEM_REALLOC(BufferTable.serials, static_cast<size_t>(grown) * sizeof(uint64_t)));
    BufferTable.size = grown;
    return first;
}

int32_t Buffer_Add(std::unique_ptr<IBuffer> buffer) {
    int32_t index = Buffer_FindFreeSlot();
    BufferTable.slots[index] = buffer.release();
    // Pre-incremented, so the first serial is 1 and 0 is left to mean "no buffer". Serials are
    // never reused.
    BufferTable.serials[index] = ++g_lastSerial;
    return index;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
    // A negative size or one over kBufferMaxSize gives -1, and no slot is taken.
    if (size < 0 || size > kBufferMaxSize)
        return -1;
    if (type == kBufferFast)
        return Buffer_Add(std::make_unique<Buffer_Fast>(size, type, alignment));
    return Buffer_Add(std::make_unique<Buffer_Standard>(size, type, alignment));
}

int32_t Buffer_CreateFromMemory(uint8_t *data, int32_t size, bool ownsMemory) {
    return Buffer_Add(std::make_unique<Buffer_Standard>(data, size, kBufferFixed, 1, ownsMemory));
}

IBuffer *Buffer_Get(int32_t index) {
    if (index < 0 || index >= BufferTable.size)
        return nullptr;
    return BufferTable.slots[index];
}

uint64_t Buffer_Serial(int32_t index) {
    return Buffer_Get(index) != nullptr ? BufferTable.serials[index] : 0;
}

void Buffer_Delete(int32_t index) {
    IBuffer *buffer = Buffer_Get(index);
    if (buffer == nullptr)
        return;
    std::unique_ptr<IBuffer> owned(buffer); // the slot is emptied before the buffer goes
    BufferTable.slots[index] = nullptr;
}

uint32_t Buffer_GetAddressHandle(IBuffer *buffer) {
    if (buffer == nullptr)
        return 0;
    // A handle is assigned once, on first request. Later calls return the same handle.
    if (buffer->AddressHandle() == 0) {
        // 0 stays "no handle"; should the count ever wrap, handles still held are skipped.
        do {
            ++g_lastAddressHandle;
        } while (g_lastAddressHandle == 0 || g_addressHandles.count(g_lastAddressHandle) != 0);
        g_addressHandles[g_lastAddressHandle] = buffer;
        buffer->SetAddressHandle(g_lastAddressHandle);
    }
    return buffer->AddressHandle();
}

IBuffer *Buffer_FromAddressHandle(uint32_t handle) {
    auto found = g_addressHandles.find(handle);
    return found != g_addressHandles.end() ? found->second : nullptr;
}

uint8_t *Buffer_ResolveAddress(uint32_t handle, int32_t *size) {
    IBuffer *buffer = Buffer_FromAddressHandle(handle);
    *size = buffer != nullptr ? buffer->Size() : 0;
    return buffer != nullptr ? buffer->Data() : nullptr;
}

void Buffer_ForgetAddressHandle(IBuffer *buffer) {
    // A buffer that never got a handle has nothing to remove.
    if (buffer->AddressHandle() != 0)
        g_addressHandles.erase(buffer->AddressHandle());
}
