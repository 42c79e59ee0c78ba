// Fuzz target: instances read back from a saved game (a file anyone can edit).
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    // The first byte picks the variable form: slots (0 to 31 of them) or a variable list.
    Instance_SlotCount = data[0] & 0x1F;
    auto *bytes = static_cast<uint8_t *>(MemoryManager::Alloc(size - 1 + 1, __FILE__, __LINE__, false));
    std::memcpy(bytes, data + 1, size - 1);
    IBuffer buffer(bytes, int32_t(size - 1), kBufferFixed, 1, true);
    IBuffer out(64, kBufferGrow, 1);
    // Every instance read whole must write again.
    for (int n = 0; n < 64; ++n) {
        CInstance instance(0, 0, 0, 0, false);
        if (!instance.ReadSaved(buffer))
            break;
        instance.WriteSaved(out);
    }
    Instance_SlotCount = 0;
    return 0;
}
