// MD5 message digest (RFC 1321).
#pragma once

#include <cstdint>

struct MD5Context {
    uint32_t count[2]; // bits hashed, low word first
    uint32_t state[4];
    uint8_t buffer[64];
    uint8_t digest[16]; // filled by MD5_Final
};

void MD5_Init(MD5Context *context);
void MD5_Update(MD5Context *context, const uint8_t *data, uint32_t n);
void MD5_Final(MD5Context *context);
void MD5_Transform(uint32_t state[4], const uint8_t block[64]);
