// The sprite chunk writer.
#include "assetfile/Sprite.h"

#include <algorithm>

namespace assetfile {

CChunkWriter &WriteSprites(CChunkWriter &chunk, const std::vector<std::optional<SpriteFields>> &sprites) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < sprites.size(); ++i)
        labels.push_back(sprites[i] ? "sprt." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (!sprites[i])
            continue;
        const SpriteFields &s = *sprites[i];
        chunk.Label(labels[i]).Str(s.name).I32(s.width).I32(s.height);
        chunk.I32(s.left).I32(s.right).I32(s.bottom).I32(s.top);
        chunk.U32(s.transparent).U32(s.smooth).U32(s.preload).I32(s.bboxMode).U32(s.precise);
        chunk.I32(s.xorigin).I32(s.yorigin).I32(int32_t(s.frames.size()));
        for (int frame : s.frames)
            chunk.Ref(frame >= 0 ? "tpag." + std::to_string(frame) : "");
        // When maskCount is set it replaces the count written, but every mask in masks is still
        // written below.
        chunk.I32(s.maskCount.value_or(int32_t(s.masks.size())));
        // Each mask row packs into whole bytes, and a negative width counts as 0. A width of 10
        // gives (10 + 7) / 8 = 2 bytes, with the last 6 bits clear.
        const size_t rowBytes = (size_t(std::max(s.width, 0)) + 7) / 8;
        for (const std::vector<uint8_t> &mask : s.masks)
            for (int32_t y = 0; y < s.height; y++)
                for (size_t b = 0; b < rowBytes; b++) {
                    uint8_t byte = 0;
                    for (int bit = 0; bit < 8; bit++) {
                        const size_t x = b * 8 + size_t(bit), at = size_t(y) * size_t(s.width) + x;
                        // Bits go most significant first. Pixels past the row end, or past the end
                        // of a short mask, stay clear.
                        if (x < size_t(s.width) && at < mask.size() && mask[at] != 0)
                            byte |= uint8_t(0x80 >> bit);
                    }
                    chunk.U8(byte);
                }
        // Pads the chunk to a multiple of 4 after each record, so the next record starts word
        // aligned.
        while (chunk.Size() % 4 != 0)
            chunk.U8(0);
    }
    return chunk;
}

} // namespace assetfile
