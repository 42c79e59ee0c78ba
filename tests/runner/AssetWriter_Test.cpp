#include "assetfile/AssetWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

using assetfile::CAssetFile;

namespace {

TEST(CAssetFile, LaysOutChunksReferencesAndStringsByteExact) {
    CAssetFile file;
    file.Chunk("SPRT").List({"a", ""}).Label("a").Str("hi");
    std::vector<uint8_t> expected = {
        'F', 'O', 'R', 'M', 47,  0,   0, 0, // length = size - 8
        'S', 'P', 'R', 'T', 16,  0,   0, 0, // payload at 16
        2,   0,   0,   0,   28,  0,   0, 0, // a list of two: the record at 28,
        0,   0,   0,   0,                   // an empty slot
        52,  0,   0,   0,                   // record a: the characters of "hi"
        'S', 'T', 'R', 'G', 15,  0,   0, 0, // the string table, payload at 40
        1,   0,   0,   0,   48,  0,   0, 0, // one string record, at 48
        2,   0,   0,   0,   'h', 'i', 0,    // {length, characters, NUL}
    };
    EXPECT_EQ(file.Build(), expected);
}

TEST(CAssetFile, WritesBrokenVariantsOnRequest) {
    CAssetFile file;
    file.SetMagic("MROF");
    file.SetLengthWord(3);
    file.Chunk("ABCD").U16(0x0102).SetLengthWord(99);
    file.Chunk("HELP");
    std::vector<uint8_t> expected = {
        'M', 'R', 'O', 'F', 3, 0, 0, 0, 'A', 'B', 'C', 'D', 99, 0, 0, 0, 2, 1, 'H', 'E', 'L', 'P', 0, 0, 0, 0,
    };
    EXPECT_EQ(file.Build(), expected);
}

TEST(CChunkWriter, ALaterWriteReplacesAReference) {
    CAssetFile file;
    file.Chunk("OBJT").Ref("x").Label("x").At(0).U32(5);
    std::vector<uint8_t> bytes = file.Build();
    EXPECT_EQ(bytes[16], 5);
}

TEST(CAssetFile, RefusesALabelNeverSet) {
    CAssetFile file;
    file.Chunk("OBJT").Ref("nowhere");
    EXPECT_THROW(file.Build(), std::logic_error);
}

} // namespace
