// Writers for the texture page entries (TPAG) and the textures (TXTR) that sprites, backgrounds
// and fonts share.
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

// One 22-byte entry, in the reader's field order.
struct TexturePageFields {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 1, sourceHeight = 1;
    int16_t targetX = 0, targetY = 0, targetWidth = 1, targetHeight = 1;
    int16_t boundingWidth = 1, boundingHeight = 1; // of the untrimmed image
    int16_t texture = 0;                           // index of the TXTR entry
};

// Entry i is labelled TexturePageLabel(i), which the resources' records refer to; an empty slot
// is written as the offset 0.
std::string TexturePageLabel(size_t index);
CChunkWriter &WriteTexturePages(CChunkWriter &chunk,
                                const std::vector<std::optional<TexturePageFields>> &pages);

// One texture: its flags word and an encoded image (PNG, or "RAW " pixels) placed after the list.
struct TextureFields {
    uint32_t flags = 0;
    std::vector<uint8_t> image;
};
CChunkWriter &WriteTextures(CChunkWriter &chunk, const std::vector<TextureFields> &textures);
CChunkWriter &WriteTextures(CChunkWriter &chunk, const std::vector<std::vector<uint8_t>> &images); // flags 0

// "RAW " pixels: u32 width, height, kind 0, then RGBA rows.
std::vector<uint8_t> RawImage(uint32_t width, uint32_t height, const std::vector<uint8_t> &rgba);

} // namespace assetfile
