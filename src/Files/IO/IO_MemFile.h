// A whole file read into memory with a read position, for loaders that parse files in place.
#pragma once

#include <cstddef>
#include <cstdint>

struct MemFile {
    uint8_t *data;    // owned MemoryManager block; a NUL byte follows the file's bytes
    int32_t size;     // bytes of the file
    int64_t position; // may stand outside the data after a seek; reads there give nothing
};

MemFile *MemFile_Open(const char *name, const char *mode);     // the bundle's file, else the save area's
MemFile *MemFile_OpenPath(const char *path, const char *mode); // a full path, already resolved
MemFile *MemFile_FromText(const char *text, size_t length);    // a copy of the bytes
void MemFile_Close(MemFile *file);                             // null is ignored
int64_t MemFile_Tell(const MemFile *file);
bool MemFile_Eof(const MemFile *file);                        // position at or past the size
void MemFile_Seek(MemFile *file, int64_t offset, int origin); // 0 start, 1 current, 2 size - offset
bool MemFile_Eoln(const MemFile *file);                       // at the end, or on CR or LF
int MemFile_GetChar(MemFile *file); // the byte as a signed char, -1 past the end; always advances
bool MemFile_ReadReal(MemFile *file, double *value); // skips white space; false (0) when no number follows
size_t MemFile_Read(void *destination, size_t size, size_t count, MemFile *file); // bytes copied
uint8_t *MemFile_GetData(const MemFile *file);
