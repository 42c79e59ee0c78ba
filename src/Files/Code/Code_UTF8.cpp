// UTF-8 decoding, encoding, length and comparison; four-byte sequences are not recognised.
#include "Files/Code/Code_UTF8.h"

// The lead byte's bits choose the length: below 0x80 one byte, bit 0x20 clear two, otherwise
// three. For example, C3 A9 gives (3 << 6) + 41 = 233, and E2 82 AC gives 8192 + 128 + 44 = 8364.
int UTF8_GetChar(const char **p) {
    const auto *s = reinterpret_cast<const unsigned char *>(*p);
    int b0 = s[0];
    if (b0 < 0x80) {
        *p += 1;
        return b0;
    }
    // A sequence cut short by the terminator ends there: its missing bytes count as 0 and the
    // pointer never moves past the terminator.
    if ((b0 & 0x20) == 0) {
        if (s[1] == 0) {
            *p += 1;
            return (b0 & 31) << 6;
        }
        *p += 2;
        return ((b0 & 31) << 6) + (s[1] & 63);
    }
    if (s[1] == 0) {
        *p += 1;
        return (b0 & 15) << 12;
    }
    if (s[2] == 0) {
        *p += 2;
        return ((b0 & 15) << 12) + ((s[1] & 63) << 6);
    }
    *p += 3;
    return ((b0 & 15) << 12) + ((s[1] & 63) << 6) + (s[2] & 63);
}

// Writes no terminator and checks no room, so the caller needs up to three bytes free; 233 comes
// out as 0xC3 then 0xA9, the reverse of the decode.
void UTF8_PutChar(char **p, int c) {
    auto *d = reinterpret_cast<unsigned char *>(*p);
    if (c < 0x80) {
        d[0] = static_cast<unsigned char>(c);
        *p += 1;
    } else if (c < 0x800) {
        d[0] = static_cast<unsigned char>(0xC0 | ((c >> 6) & 31));
        d[1] = static_cast<unsigned char>(0x80 | (c & 63));
        *p += 2;
    } else {
        d[0] = static_cast<unsigned char>(0xE0 | ((c >> 12) & 15));
        d[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 63));
        d[2] = static_cast<unsigned char>(0x80 | (c & 63));
        *p += 3;
    }
}

int UTF8_Length(const char *s) {
    if (s == nullptr)
        return 0;
    int count = 0;
    // Counts decoded characters, not bytes, so the two bytes C3 A9 count as one; GetChar never
    // steps past the terminator, so the loop ends there.
    while (*s != '\0') {
        UTF8_GetChar(&s);
        ++count;
    }
    return count;
}

int UTF8_CompareN(const char *a, const char *b, int n) {
    while (*a != '\0' && *b != '\0' && n >= 1) {
        // Decoding into copies leaves a and b at the start of the differing characters, which are
        // decoded again below; a string that has ended counts as 0, so a prefix compares lower.
        // With "abc" and "abd", n = 2 gives 0 and n = 3 gives 'c' - 'd' = -1.
        const char *nextA = a;
        const char *nextB = b;
        int ca = UTF8_GetChar(&nextA);
        int cb = UTF8_GetChar(&nextB);
        if (ca != cb)
            break;
        a = nextA;
        b = nextB;
        --n;
    }
    if (n == 0)
        return 0;
    int ca = *a != '\0' ? UTF8_GetChar(&a) : 0;
    int cb = *b != '\0' ? UTF8_GetChar(&b) : 0;
    return ca - cb;
}
