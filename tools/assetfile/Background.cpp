// The background chunk writer.
#include "assetfile/Background.h"

namespace assetfile {

// Each present background gets the label "bgnd.<index>" and a record of name, three flags and a
// page reference after the list. An absent slot keeps an empty label, so its list word stays 0 and
// no record is written.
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
