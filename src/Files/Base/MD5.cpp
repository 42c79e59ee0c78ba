// MD5 as RFC 1321 gives it: the digests of buffers, strings and files.
#include "Files/Base/MD5.h"

#include <cstring>

namespace {

// The constant added at each of the 64 steps, indexed by step number in MD5_Transform.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts indexed by round (i / 16) and by position within the round (i & 3).
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t Rotate(uint32_t x, int n) {
    // n comes only from kShift, between 4 and 23, so neither shift is by 32.
    return (x << n) | (x >> (32 - n));
}

// Each word is written lowest byte first, giving 4 * words bytes.
void EncodeWords(uint8_t *out, const uint32_t *in, int words) {
    for (int i = 0; i < words; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<uint8_t>(in[i] >> (8 * b));
}

} // namespace

void MD5_Init(MD5Context *context) {
    // count is the message length in bits as two 32-bit halves, low half first.
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5_Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    // Block bytes are read as 16 little-endian words.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t{block[i * 4]} | (uint32_t{block[i * 4 + 1]} << 8) |
               (uint32_t{block[i * 4 + 2]} << 16) | (uint32_t{block[i * 4 + 3]} << 24);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int k;
        // Each round of 16 steps has its own mixing function and its own order of message words.
        // For example, step 17 in round 1 uses k = (85 + 1) & 15 = 6.
        switch (i / 16) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (5 * i + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) & 15;
            break;
        }
        uint32_t next = b + Rotate(a + f + kSine[i] + x[k], kShift[i / 16][i & 3]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The result of the block is added onto the chaining state rather than replacing it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_Update(MD5Context *context, const uint8_t *data, uint32_t n) {
    // index is the number of bytes already buffered, that is, the byte count modulo 64.
    uint32_t index = (context->count[0] >> 3) & 63;
    uint32_t bits = n << 3;
    context->count[0] += bits;
    if (context->count[0] < bits)
        ++context->count[1];
    // n >> 29 carries the three high bits of n that n << 3 shifted out.
    context->count[1] += n >> 29;

    uint32_t room = 64 - index;
    uint32_t i = 0;
    // Example: with 40 bytes buffered and n = 30, room is 24. That many bytes fill and transform
    // the buffer, and the other 6 go to the start of the buffer.
    if (n >= room) {
        std::memcpy(context->buffer + index, data, room);
        MD5_Transform(context->state, context->buffer);
        for (i = room; i + 63 < n; i += 64)
            MD5_Transform(context->state, data + i);
        index = 0;
    }
    if (n > i)
        std::memcpy(context->buffer + index, data + i, n - i);
}

void MD5_Final(MD5Context *context) {
    static const uint8_t kPadding[64] = {0x80};
    uint8_t bits[8];
    // The length is encoded before padding, because the MD5_Update calls below change count.
    EncodeWords(bits, context->count, 2);
    uint32_t index = (context->count[0] >> 3) & 63;
    // Padding brings the byte count to 56 modulo 64. For example, index 60 needs 60 bytes, since
    // 120 mod 64 = 56, and the 8 length bytes then finish the block.
    uint32_t padding = index < 56 ? 56 - index : 120 - index;
    MD5_Update(context, kPadding, padding);
    MD5_Update(context, bits, 8);
    EncodeWords(context->digest, context->state, 4);
}
