// SHA-1: the digests of buffers, strings and files.
#include "Files/Base/SHA1.h"

#include <cstring>

namespace {

// Callers here pass only 1, 5 and 30; a count of 0 would shift by 32, which C++ leaves undefined.
uint32_t Rotate(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Most significant byte first, so 0x01020304 is stored as 01 02 03 04, the order SHA-1 uses for
// the length and the schedule words.
void PutBigEndian(uint8_t *out, uint32_t word) {
    out[0] = static_cast<uint8_t>(word >> 24);
    out[1] = static_cast<uint8_t>(word >> 16);
    out[2] = static_cast<uint8_t>(word >> 8);
    out[3] = static_cast<uint8_t>(word);
}

} // namespace

// The five words are the standard SHA-1 starting values, and clearing computed and corrupted lets
// a used context start a new message.
void SHA1_Reset(SHA1Context *context) {
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->messageBlockIndex = 0;
    context->intermediateHash[0] = 0x67452301;
    context->intermediateHash[1] = 0xEFCDAB89;
    context->intermediateHash[2] = 0x98BADCFE;
    context->intermediateHash[3] = 0x10325476;
    context->intermediateHash[4] = 0xC3D2E1F0;
    context->computed = 0;
    context->corrupted = 0;
}

// Bytes gather in messageBlock and each full 64 are compressed at once. Any input after
// SHA1_Result marks the context corrupted, so later results fail instead of mixing two messages.
void SHA1_Input(SHA1Context *context, const uint8_t *data, uint32_t n) {
    if (n == 0 || data == nullptr)
        return;
    if (context->computed != 0 || context->corrupted != 0) {
        context->corrupted = 1;
        return;
    }
    for (uint32_t i = 0; i < n && context->corrupted == 0; ++i) {
        context->messageBlock[context->messageBlockIndex++] = data[i];
        context->lengthLow += 8;
        // The bit count is a 64-bit pair; the high word takes the carry when the low word wraps,
        // e.g. after 2^29 bytes the low word returns to 0 and the high word becomes 1.
        if (context->lengthLow == 0 && ++context->lengthHigh == 0)
            context->corrupted = 1; // the message is longer than 2^64 bits
        if (context->messageBlockIndex == 64)
            SHA1_ProcessMessageBlock(context);
    }
}

void SHA1_ProcessMessageBlock(SHA1Context *context) {
    static constexpr uint32_t kRound[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        const uint8_t *p = context->messageBlock + t * 4;
        w[t] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    // Words 16 to 79 come from earlier ones rotated by 1, so each block yields an 80-word
    // schedule.
    for (int t = 16; t < 80; ++t)
        w[t] = Rotate(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t *h = context->intermediateHash;
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        // Rounds 0 to 19 choose, 20 to 39 and 60 to 79 take parity, 40 to 59 take the majority;
        // kRound[t / 20] gives each stage its constant.
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ c ^ d;
        else
            f = (b & c) | (b & d) | (c & d);
        uint32_t temp = Rotate(a, 5) + f + e + w[t] + kRound[t / 20];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = temp;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    context->messageBlockIndex = 0;
}

void SHA1_PadMessage(SHA1Context *context) {
    // 0x80, zeros, then the 64-bit length; a block too full for the length takes one more.
    context->messageBlock[context->messageBlockIndex++] = 0x80;
    // After 55 bytes the 0x80 leaves the index at 56 and the length fits; after 56 bytes the index
    // is 57, so the zero-filled block is compressed first and the length goes into a fresh block
    // of 56 zeros.
    if (context->messageBlockIndex > 56) {
        std::memset(context->messageBlock + context->messageBlockIndex, 0,
                    static_cast<size_t>(64 - context->messageBlockIndex));
        SHA1_ProcessMessageBlock(context);
    }
    std::memset(context->messageBlock + context->messageBlockIndex, 0,
                static_cast<size_t>(56 - context->messageBlockIndex));
    PutBigEndian(context->messageBlock + 56, context->lengthHigh);
    PutBigEndian(context->messageBlock + 60, context->lengthLow);
    SHA1_ProcessMessageBlock(context);
}

bool SHA1_Result(SHA1Context *context) {
    if (context->corrupted != 0)
        return false;
    // Padding runs once; a second call finds computed set and keeps the same digest.
    if (context->computed == 0) {
        SHA1_PadMessage(context);
        std::memset(context->messageBlock, 0, sizeof context->messageBlock);
        context->lengthLow = 0;
        context->lengthHigh = 0;
        context->computed = 1;
    }
    return true;
}
