// CRC-32 (reflected polynomial 0xEDB88320) without the final inversion: the key hash of maps.
#pragma once

#include <cstdint>

void CRC32_InitTable();                        // nothing left to do (the tables are constant)
uint32_t CRC32_String(const char *text);       // up to the NUL; 0xFFFFFFFF for "" and null
uint32_t CRC32_Bytes(const void *data, int n); // 0xFFFFFFFF for n below 1
uint32_t CRC32_EightBytes(const void *data);   // CRC32_Bytes(data, 8) in one step: a real key
