// The texture page and texture chunk writers.
#include "assetfile/Texture.h"

#include <cstring>

namespace assetfile {

// Sprite frames refer to page entries by this same label form.
std::string TexturePageLabel(size_t index) {
    return "tpag." + std::to_string(index);
}

CChunkWriter &WriteTexturePages(CChunkWriter &chunk,
                                const std::vector<std::optional<TexturePageFields>> &pages) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < pages.size(); ++i)
        labels.push_back(pages[i] ? TexturePageLabel(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i])
            continue;
        const TexturePageFields &p = *pages[i];
        // Eleven 16-bit fields make the 22-byte entry: source rectangle, target rectangle,
        // bounding size, then texture index.
        chunk.Label(labels[i]).I16(p.sourceX).I16(p.sourceY).I16(p.sourceWidth).I16(p.sourceHeight);
        chunk.I16(p.targetX).I16(p.targetY).I16(p.targetWidth).I16(p.targetHeight);
        chunk.I16(p.boundingWidth).I16(p.boundingHeight).I16(p.texture);
    }
    return chunk;
}

CChunkWriter &WriteTextures(CChunkWriter &chunk, const std::vector<TextureFields> &textures) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < textures.size(); ++i)
        labels.push_back("txtr." + std::to_string(i));
    chunk.List(labels);
    // Each header holds its flags and a reference to a label placed later. So all headers are
    // written first, and the images follow in a second pass.
    for (size_t i = 0; i < textures.size(); ++i)
        chunk.Label(labels[i]).U32(textures[i].flags).Ref(labels[i] + ".image");
    for (size_t i = 0; i < textures.size(); ++i)
        chunk.Label(labels[i] + ".image").Bytes(textures[i].image.data(), textures[i].image.size());
    return chunk;
}

// Wraps each image with flags 0 and writes through the other overload.
CChunkWriter &WriteTextures(CChunkWriter &chunk, const std::vector<std::vector<uint8_t>> &images) {
    std::vector<TextureFields> textures;
    for (const std::vector<uint8_t> &image : images)
        textures.push_back({0, image});
    return WriteTextures(chunk, textures);
}

// Fills a 16-byte header with four native-order words (0, width, height, 0), then overwrites the
// first word with the tag "RAW ".
std::vector<uint8_t> RawImage(uint32_t width, uint32_t height, const std::vector<uint8_t> &rgba) {
    std::vector<uint8_t> bytes(16 + rgba.size());
    const uint32_t words[4] = {0, width, height, 0};
    std::memcpy(bytes.data(), words, 16);
    std::memcpy(bytes.data(), "RAW ", 4);
    // An empty rgba leaves only the header, and the empty vector's data pointer is never passed to
    // memcpy.
    if (!rgba.empty())
        std::memcpy(bytes.data() + 16, rgba.data(), rgba.size());
    return bytes;
}

} // namespace assetfile
