// Fuzz target: a saved game read back (a file anyone can edit). A game read whole must save
// again; a bad one must leave the game as it was.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    Variable_Init();
    Instance_Init();
    IO_Init(nullptr, nullptr);
    auto *bytes = static_cast<uint8_t *>(MemoryManager::Alloc(size + 1, __FILE__, __LINE__, false));
    std::memcpy(bytes, data, size);
    IBuffer buffer(bytes, int32_t(size), kBufferFixed, 1, true);
    if (Game_ReadSaved(buffer)) {
        IBuffer out(256, kBufferGrow, 1);
        Game_WriteSaved(out);
    }
    Instance_SetActiveList(nullptr);
    Run_Room = nullptr;
    Room_FreeStored();
    IO_End();
    Instance_Shutdown();
    Variable_Shutdown();
    return 0;
}
