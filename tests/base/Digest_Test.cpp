/*
 * Checks the CRC-32, Base64, MD5 and SHA-1 routines against published vectors and against a
 * bitwise reference sum. It also covers what each routine writes past its output, how zero or
 * negative counts and null text are treated, and what happens when a finished context is used
 * again. MD5 is fed in pieces of several sizes so its block buffering is exercised. The hex helper
 * renders digests the way the callers print them.
 */
#include "Files/Base/Base64.h"
#include "Files/Base/CRC32.h"
#include "Files/Base/MD5.h"
#include "Files/Base/SHA1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reinterprets a C string as the byte pointer that the digest functions take.
const uint8_t *Bytes(const char *text) {
    return reinterpret_cast<const uint8_t *>(text);
}

// The digest texts as the callers make them: MD5 bytes as "%02x", SHA-1 words as "%08x".
template <typename T, size_t N> std::string HexText(const T (&values)[N]) {
    std::string text;
    char hex[9];
    for (T value : values) {
        // The field width is twice the element size, so a uint8_t prints as two hex digits and a
        // uint32_t as eight; hex[9] holds eight digits plus the NUL.
        std::snprintf(hex, sizeof hex, "%0*x", static_cast<int>(2 * sizeof(T)), static_cast<unsigned>(value));
        text += hex;
    }
    return text;
}

// Feeds MD5_Update consecutive slices of at most piece bytes, with the shorter remainder last. For
// example, 10 bytes in pieces of 7 go in as 7 and then 3. An empty message makes no Update call at
// all.
std::string MD5Text(const std::string &message, size_t piece) {
    MD5Context context;
    MD5_Init(&context);
    for (size_t at = 0; at < message.size(); at += piece)
        MD5_Update(&context, Bytes(message.c_str()) + at,
                   static_cast<uint32_t>(std::min(piece, message.size() - at)));
    MD5_Final(&context);
    return HexText(context.digest);
}

TEST(CRC32_String, SkipsTheFinalInversion) {
    CRC32_InitTable();
    // Empty and null text both give the starting register 0xFFFFFFFF, because no byte is folded in
    // and no final inversion is applied.
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du); // ~0x352441C2
    // The common CRC-32 check value for "123456789" appears here only inverted, which leaves the
    // inversion to the caller.
    EXPECT_EQ(CRC32_String("123456789"), ~0xCBF43926u);
    EXPECT_EQ(CRC32_Bytes("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_Bytes("a\0c", 3), ~0x62EF48E7u); // the count, not the NUL, ends it
    EXPECT_EQ(CRC32_Bytes("abc", 0), 0xFFFFFFFFu);
    // Zero and negative counts leave the register untouched.
    EXPECT_EQ(CRC32_Bytes("abc", -5), 0xFFFFFFFFu);
}

// The eight-byte steps against the plain bit-at-a-time sum, at every length around a step and
// at every alignment.
TEST(CRC32_Bytes, MatchesTheBitwiseSumAtEveryLengthAndAlignment) {
    unsigned char data[48];
    for (size_t i = 0; i < sizeof data; ++i)
        data[i] = static_cast<unsigned char>(i * 37 + 11);
    // Offsets 0 to 7 cover every alignment of an eight-byte step, and lengths run from 1 to the
    // end of the 48-byte array.
    for (int offset = 0; offset < 8; ++offset)
        for (int n = 1; n + offset <= int(sizeof data); ++n) {
            // The reference is a reflected CRC-32 with polynomial 0xEDB88320, computed one bit per
            // step from all ones, with no final inversion.
            uint32_t expected = 0xFFFFFFFFu;
            for (int i = 0; i < n; ++i) {
                expected ^= data[offset + i];
                for (int bit = 0; bit < 8; ++bit)
                    expected = (expected & 1) != 0 ? 0xEDB88320u ^ (expected >> 1) : expected >> 1;
            }
            ASSERT_EQ(CRC32_Bytes(data + offset, n), expected) << offset << " " << n;
            // CRC32_EightBytes must agree with the general routine on exactly eight bytes at each
            // offset.
            if (n == 8) {
                ASSERT_EQ(CRC32_EightBytes(data + offset), expected) << offset;
            }
        }
}

struct Base64Case {
    const char *plain, *text;
};
// RFC 4648, section 10.
const Base64Case kBase64Vectors[] = {{"", ""},
                                     {"f", "Zg=="},
                                     {"fo", "Zm8="},
                                     {"foo", "Zm9v"},
                                     {"foob", "Zm9vYg=="},
                                     {"fooba", "Zm9vYmE="},
                                     {"foobar", "Zm9vYmFy"}};

TEST(Base64_Encode, RfcVectorsAndWhatFollowsTheText) {
    for (const Base64Case &c : kBase64Vectors) {
        int n = static_cast<int>(std::strlen(c.plain));
        char out[32];
        // The 0x7F fill marks the bytes that Base64_Encode leaves alone.
        std::memset(out, 0x7F, sizeof out);
        Base64_Encode(Bytes(c.plain), n, out);
        size_t length = std::strlen(c.text);
        EXPECT_EQ(std::string(out, length), c.text) << c.plain;
        // A padded group ends with a NUL; after a full group nothing is written.
        EXPECT_EQ(out[length], n % 3 != 0 ? '\0' : '\x7F') << c.plain;
    }
    // These two bytes make the encoder use '+' and '/', the last two characters of the standard
    // alphabet.
    const uint8_t high[] = {0xFB, 0xFF};
    char out[8] = {};
    Base64_Encode(high, 2, out);
    EXPECT_STREQ(out, "+/8=");
}

TEST(Base64_Decode, RfcVectors) {
    for (const Base64Case &c : kBase64Vectors) {
        uint8_t out[32] = {};
        Base64_Decode(c.text, sizeof out, out, true);
        EXPECT_STREQ(reinterpret_cast<char *>(out), c.plain) << c.text;
    }
}

TEST(Base64_Decode, StopsAtTheFirstByteOutsideTheAlphabet) {
    struct Case {
        const char *text;
        int size;
        bool terminate;
        std::string expected; // the written bytes; the rest of the block must stay untouched
    };
    // A newline, space, '=' or '-' ends decoding, and a trailing group of two characters still
    // gives one byte. At most size - 1 bytes are written, and the NUL only when fewer were
    // decoded. For example, "Zm9vYmFy" with size 5 gives "foob" and no NUL, while "Zm9vYg==" with
    // size 6 gives "foob" plus the NUL.
    const Case cases[] = {
        {"Zm9v\nYmFy", 16, true, std::string("foo\0", 4)},
        {"Zm9v YmFy", 16, false, "foo"},
        {"Zg", 16, false, "f"},                // two characters give one byte
        {"Z", 16, true, std::string("\0", 1)}, // one gives none
        {"Zm9vYmFy", 4, true, "foo"},          // size - 1 bytes at most, and then no room for the NUL
        {"Zm9vYmFy", 5, true, "foob"},
        {"Zm9vYg==", 6, true, std::string("foob\0", 5)},
        {"Zm9vYmFy", 0, true, ""},
        {"Zm=9v", 16, false, "f"},
        {"-Zm9v", 16, false, ""},
    };
    for (const Case &c : cases) {
        uint8_t out[20];
        std::memset(out, 0x7F, sizeof out);
        Base64_Decode(c.text, c.size, out, c.terminate);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), c.expected.size()), c.expected) << c.text;
        EXPECT_EQ(out[c.expected.size()], 0x7F) << c.text;
    }
}

TEST(MD5_Final, RfcTestSuite) {
    // RFC 1321, appendix A.5; each message also fed in pieces that straddle the 64-byte blocks.
    const std::pair<std::string, const char *> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The piece sizes are 1, 7, 64 and 1000: single bytes, slices that straddle a 64-byte block,
    // exact blocks, and the whole message in one call.
    for (const auto &[message, digest] : vectors)
        for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}})
            EXPECT_EQ(MD5Text(message, piece), digest) << message << " in pieces of " << piece;
}

TEST(SHA1_Result, RfcTestSuite) {
    // RFC 3174, section 7.3: the message, how often it is repeated, the digest.
    struct Case {
        const char *message;
        int repeat;
        const char *digest;
    };
    const Case cases[] = {
        {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"0123456701234567012345670123456701234567012345670123456701234567", 10,
         "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
    };
    for (const Case &c : cases) {
        SHA1Context context;
        SHA1_Reset(&context);
        // The million-byte case feeds SHA1_Input one byte per call.
        for (int i = 0; i < c.repeat; ++i)
            SHA1_Input(&context, Bytes(c.message), static_cast<uint32_t>(std::strlen(c.message)));
        ASSERT_TRUE(SHA1_Result(&context));
        EXPECT_EQ(HexText(context.intermediateHash), c.digest) << c.message;
        ASSERT_TRUE(SHA1_Result(&context)); // padded once only
        EXPECT_EQ(HexText(context.intermediateHash), c.digest) << c.message;
    }
}

TEST(SHA1_Input, AfterTheResultCorruptsTheContext) {
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, Bytes("abc"), 3);
    SHA1_Input(&context, Bytes("ignored"), 0);
    ASSERT_TRUE(SHA1_Result(&context));
    // Input after the result sets corrupted to 1, and SHA1_Result then returns false until
    // SHA1_Reset.
    SHA1_Input(&context, Bytes("d"), 1);
    EXPECT_EQ(context.corrupted, 1);
    EXPECT_FALSE(SHA1_Result(&context));

    SHA1_Reset(&context); // and a reset makes it usable again
    SHA1_Input(&context, Bytes("abc"), 3);
    ASSERT_TRUE(SHA1_Result(&context));
    EXPECT_EQ(HexText(context.intermediateHash), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

} // namespace
