// The path list chunk writer.
#include "assetfile/Path.h"

namespace assetfile {

CChunkWriter &WritePaths(CChunkWriter &chunk, const std::vector<std::optional<PathFields>> &paths) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < paths.size(); ++i)
        labels.push_back(paths[i] ? "path." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i])
            continue;
        const PathFields &path = *paths[i];
        // Each record holds the name, kind, closed, precision and a point count.
        chunk.Label(labels[i]).Str(path.name).U32(path.kind).U32(path.closed).U32(path.precision);
        chunk.U32(uint32_t(path.points.size()));
        // Each point takes 12 bytes (x, y, speed), so two points add 24 bytes after the count.
        for (const auto &[x, y, speed] : path.points)
            chunk.F32(x).F32(y).F32(speed);
    }
    return chunk;
}

} // namespace assetfile
