// Base64 encoding and the tolerant decoding of buffers and strings.
#include "Files/Base/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for anything else.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

void Base64_Encode(const uint8_t *data, int n, char *out) {
    int i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    int rest = n - i;
    if (rest <= 0)
        return;
    uint32_t group = uint32_t{data[i]} << 16;
    if (rest == 2)
        group |= uint32_t{data[i + 1]} << 8;
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
    *out = '\0';
}

void Base64_Decode(const char *text, int size, uint8_t *out, bool terminate) {
    int written = 0;
    auto put = [&](uint32_t byte) {
        if (written < size - 1)
            out[written++] = static_cast<uint8_t>(byte);
    };
    uint32_t group = 0;
    int count = 0; // characters in the current group
    for (; text != nullptr && *text != '\0'; ++text) {
        int value = Sextet(*text);
        if (value < 0) // '=' and white space end the text too
            break;
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            put(group >> 16);
            put(group >> 8);
            put(group);
            group = 0;
            count = 0;
        }
    }
    // A final group of k characters gives k - 1 bytes.
    if (count == 3) {
        put(group >> 10);
        put(group >> 2);
    } else if (count == 2) {
        put(group >> 4);
    }
    if (terminate && written < size - 1)
        out[written] = 0;
}
