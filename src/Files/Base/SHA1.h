// SHA-1 message digest (FIPS 180-1), in the calling form of RFC 3174.
#pragma once

#include <cstdint>

struct SHA1Context {
    uint32_t intermediateHash[5]; // the digest once computed
    uint32_t lengthLow;           // message length in bits
    uint32_t lengthHigh;
    uint8_t messageBlock[64];
    int32_t messageBlockIndex;
    int32_t computed;
    int32_t corrupted; // set by input after the result, or by a length overflow
};

void SHA1_Reset(SHA1Context *context);
void SHA1_Input(SHA1Context *context, const uint8_t *data, uint32_t n);
bool SHA1_Result(SHA1Context *context); // false when corrupted
void SHA1_ProcessMessageBlock(SHA1Context *context);
void SHA1_PadMessage(SHA1Context *context);
