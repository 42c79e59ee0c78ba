// The background, texture page and texture chunk writers.
#include "assetfile/Background.h"

namespace assetfile {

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
        chunk.Label(labels[i]).I16(p.sourceX).I16(p.sourceY).I16(p.sourceWidth).I16(p.sourceHeight);
        chunk.I16(p.targetX).I16(p.targetY).I16(p.targetWidth).I16(p.targetHeight);
        chunk.I16(p.boundingWidth).I16(p.boundingHeight).I16(p.texture);
    }
    return chunk;
}

CChunkWriter &WriteTextures(CChunkWriter &chunk, const std::vector<std::vector<uint8_t>> &images) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < images.size(); ++i)
        labels.push_back("txtr." + std::to_string(i));
    chunk.List(labels);
    for (size_t i = 0; i < images.size(); ++i)
        chunk.Label(labels[i]).U32(0).Ref("txtr.image." + std::to_string(i));
    for (size_t i = 0; i < images.size(); ++i)
        chunk.Label("txtr.image." + std::to_string(i)).Bytes(images[i].data(), images[i].size());
    return chunk;
}

CChunkWriter &WriteBackgrounds(CChunkWriter &chunk,
                               const std::vector<std::optional<BackgroundFields>> &backgrounds) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < backgrounds.size(); ++i)
        labels.push_back(backgrounds[i] ? "bgnd." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i])
            continue;
        const BackgroundFields &b = *backgrounds[i];
        chunk.Label(labels[i]).Str(b.name).U32(b.transparent).U32(b.smooth).U32(b.preload).Ref(b.page);
    }
    return chunk;
}

} // namespace assetfile
