// Fuzz target: an input recording played back (a file anyone can edit), and the input section
// of a saved game.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Run/IO_Main.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    // The first byte picks the reader: even for the recording, odd for the saved section.
    if ((data[0] & 1) == 0) {
        std::FILE *file = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
        if (file == nullptr)
            return 0;
        IOState state{};
        while (!std::feof(file) && IO_ReadFrame(file, state) == size_t(kIOFrameSize)) {
        }
        std::fclose(file);
        return 0;
    }
    IO_Init(nullptr, nullptr);
    auto *bytes = static_cast<uint8_t *>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(bytes, data + 1, size - 1);
    IBuffer buffer(bytes, int32_t(size - 1), kBufferFixed, 1, true);
    if (IO_LoadState(buffer)) {
        IBuffer out(64, kBufferGrow, 1);
        IO_SaveState(out);
    }
    IO_End();
    return 0;
}
