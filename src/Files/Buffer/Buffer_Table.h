// The buffers that scripts and the networking code hold, by index, and the handles that stand
// for a buffer's address.
#pragma once

#include <cstdint>
#include <memory>

class IBuffer;

// Slots are the indices; an empty slot is null and the lowest is reused first. The table
// starts empty, takes 32 slots on first use and doubles when full.
struct BufferTableRecord {
    IBuffer **slots;   // MemoryManager block; each buffer is owned by its slot
    int32_t size;      // number of slots
    uint64_t *serials; // beside slots: the serial each buffer got when it was added
};
extern BufferTableRecord BufferTable;

int32_t Buffer_FindFreeSlot(); // the table grows when no slot is empty
// A Buffer_Fast for type 3, else a Buffer_Standard; -1 for a size outside 0..kBufferMaxSize.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A fixed buffer of alignment 1 over the caller's memory (a MemoryManager block when owned).
int32_t Buffer_CreateFromMemory(uint8_t *data, int32_t size, bool ownsMemory);
int32_t Buffer_Add(std::unique_ptr<IBuffer> buffer); // a buffer made elsewhere, into the lowest free slot
IBuffer *Buffer_Get(int32_t index);                  // null for a bad index or an empty slot
void Buffer_Delete(int32_t index);                   // destroys the buffer there, if any
// Which buffer an index holds: 0 for a bad index or an empty slot, else a serial given to no
// other buffer. One that a script makes after deleting another may take its index and even its
// memory, never its serial.
uint64_t Buffer_Serial(int32_t index);

// A buffer's address is never handed to scripts: they get a handle, checked on every use and
// invalid once the buffer is destroyed. Handles count up from 1 and are not reused while the
// count lasts (four billion handles).
uint32_t Buffer_GetAddressHandle(IBuffer *buffer);
IBuffer *Buffer_FromAddressHandle(uint32_t handle); // null for an unknown handle
// The buffer's current bytes and size (an external call's view); null for an unknown handle.
uint8_t *Buffer_ResolveAddress(uint32_t handle, int32_t *size);
void Buffer_ForgetAddressHandle(IBuffer *buffer); // by the buffer's destructor
