// CStream's file load: the stream sits below the file layer, so its reading of files lives here.
#include "Files/IO/IO_LoadSave.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstring>

void CStream::LoadFile(const char *name, int64_t skip) {
    Release();
    int32_t length = 0;
    uint8_t *data = nullptr;
    if (LoadSave_SaveFileExists(name))
        data = LoadSave_LoadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name))
        data = LoadSave_LoadBundleFile(name, &length);
    // A skip beyond the file leaves the stream empty rather than of negative size.
    if (data == nullptr || skip < 0 || skip >= length) {
        MemoryManager::Free(data);
        return;
    }
    m_size = length - skip;
    std::memmove(data, data + skip, static_cast<size_t>(m_size));
    m_data = data;
}
