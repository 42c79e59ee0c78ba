// Memory files: whole files from the bundle or the save area, read through a position.
#include "Files/IO/IO_MemFile.h"

#include "Files/IO/IO_LoadSave.h"
#include "Platform/CLocale.h"
#include "Platform/MemoryManager.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// True only when the position lies within [0, size); every read checks this first, because seeks
// may leave the position negative or past the end.
bool Inside(const MemFile *file) {
    return file->position >= 0 && file->position < file->size;
}

// The C locale's white space.
bool IsSpace(uint8_t byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Takes ownership of a loaded block, so a null block (a failed load) gives a null file. In text
// mode (a 't' anywhere in the mode) a leading UTF-8 byte-order mark EF BB BF is stepped over by
// starting at position 3.
MemFile *Wrap(uint8_t *data, int32_t size, const char *mode) {
    if (data == nullptr)
        return nullptr;
    auto *file = new MemFile{data, size, 0};
    bool text = mode != nullptr && std::strchr(mode, 't') != nullptr;
    if (text && size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        file->position = 3;
    return file;
}

} // namespace

// The bundle is tried first, and the save area only when the bundle has no such file.
MemFile *MemFile_Open(const char *name, const char *mode) {
    int32_t size = 0;
    uint8_t *data = LoadSave_LoadBundleFile(name, &size);
    if (data == nullptr)
        data = LoadSave_LoadSaveFile(name, &size);
    return Wrap(data, size, mode);
}

MemFile *MemFile_OpenPath(const char *path, const char *mode) {
    int32_t size = 0;
    uint8_t *data = LoadSave_LoadFile(path, &size);
    return Wrap(data, size, mode);
}

MemFile *MemFile_FromText(const char *text, size_t length) {
    // The length must fit the int32 size, with one byte spare for the trailing NUL.
    if (length >= INT32_MAX)
        return nullptr;
    auto *data = static_cast<uint8_t *>(MEM_ALLOC(length + 1));
    // With a zero length nothing is copied, so `text` is not read and may be null.
    if (length > 0)
        std::memcpy(data, text, length);
    data[length] = 0;
    return new MemFile{data, static_cast<int32_t>(length), 0};
}

void MemFile_Close(MemFile *file) {
    if (file == nullptr)
        return;
    MemoryManager::Free(file->data);
    delete file;
}

int64_t MemFile_Tell(const MemFile *file) {
    return file->position;
}

bool MemFile_Eof(const MemFile *file) {
    return file->position >= file->size;
}

void MemFile_Seek(MemFile *file, int64_t offset, int origin) {
    // Offsets come from 32-bit arguments, so these sums stay far from the 64-bit limits.
    switch (origin) {
    case 0:
        file->position = offset;
        break;
    case 1:
        file->position += offset;
        break;
    case 2:
        file->position = file->size - offset;
        break;
    // An unknown origin leaves the position as it was.
    default:
        break;
    }
}

bool MemFile_Eoln(const MemFile *file) {
    // A position outside the data counts as an end of line, so a line-reading loop also stops at
    // the end.
    if (!Inside(file))
        return true;
    uint8_t byte = file->data[file->position];
    return byte == 13 || byte == 10;
}

int MemFile_GetChar(MemFile *file) {
    int result = Inside(file) ? static_cast<signed char>(file->data[file->position]) : -1;
    // The position moves even past the end, so repeated calls there keep giving -1 while Tell
    // keeps growing.
    file->position++;
    return result;
}

bool MemFile_ReadReal(MemFile *file, double *value) {
    *value = 0.0;
    // White space is taken even when no number follows, so a reader reaches the end.
    while (Inside(file) && IsSpace(file->data[file->position]))
        file->position++;
    if (!Inside(file))
        return false;
    // The block ends in a NUL byte, so the parse cannot run past the data.
    const char *start = reinterpret_cast<const char *>(file->data + file->position);
    char *end = nullptr;
    double parsed = CLocale_StrToD(start, &end);
    if (end == start)
        return false;
    *value = parsed;
    // The position moves by exactly the characters the parse used, so the next read begins right
    // after the number.
    file->position += end - start;
    return true;
}

size_t MemFile_Read(void *destination, size_t size, size_t count, MemFile *file) {
    if (destination == nullptr || !Inside(file) || size == 0)
        return 0;
    size_t left = static_cast<size_t>(file->size - file->position);
    // Comparing count with left / size avoids overflowing size * count. For example, size 4, count
    // 10 and 30 bytes left gives 10 > 7, so all 30 bytes are copied.
    size_t wanted = count > left / size ? left : size * count;
    std::memcpy(destination, file->data + file->position, wanted);
    file->position += static_cast<int64_t>(wanted);
    return wanted;
}

uint8_t *MemFile_GetData(const MemFile *file) {
    return file->data;
}
