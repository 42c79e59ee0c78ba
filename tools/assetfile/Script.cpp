// The script list chunk writer.
#include "assetfile/Script.h"

namespace assetfile {

// Labels are built first so the list written by List and the records written after it share one
// name per slot. An absent slot gets the empty label and no record.
CChunkWriter &WriteScripts(CChunkWriter &chunk, const std::vector<std::optional<ScriptFields>> &scripts) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < scripts.size(); ++i)
        labels.push_back(scripts[i] ? "script." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (!scripts[i])
            continue;
        chunk.Label(labels[i]).Str(scripts[i]->name);
        // A set source string takes the place of the code index, so each record holds its name and
        // then only one of the two.
        if (scripts[i]->source)
            chunk.Str(scripts[i]->source);
        else
            chunk.U32(scripts[i]->codeIndex);
    }
    return chunk;
}

} // namespace assetfile
