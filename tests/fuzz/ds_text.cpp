// Fuzz target: reading the text forms of data structures (saved files, network peers).
#include "Files/Support/DS_Text.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A text that read back must write again without fault.
template <typename T> void ReadAndWrite(const char *text) {
    T structure;
    if (DS_ReadText(structure, text))
        MemoryManager::Free(DS_WriteText(structure));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the reader; the rest is the text.
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 0:
        ReadAndWrite<CDS_Stack>(text.c_str());
        break;
    case 1:
        ReadAndWrite<CDS_Queue>(text.c_str());
        break;
    case 2:
        ReadAndWrite<CDS_List>(text.c_str());
        break;
    case 3:
        ReadAndWrite<CDS_Priority>(text.c_str());
        break;
    case 4: {
        CDS_Grid grid(1, 1);
        if (DS_ReadText(grid, text.c_str()))
            MemoryManager::Free(DS_WriteText(grid));
        break;
    }
    default: {
        CDS_Map map;
        if (map.ReadFromString(text.c_str()))
            MemoryManager::Free(map.WriteToString());
        break;
    }
    }
    DS_FreeAll();
    return 0;
}
