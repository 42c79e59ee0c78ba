// The debug companion writer.
#include "assetfile/Debug.h"

namespace assetfile {

void WriteDebugCompanion(CAssetFile &file, const std::vector<DebugEntryFields> &entries) {
    // Called before either chunk is opened so that the string table comes ahead of DBGI and SCPT
    // in the file.
    file.StringTable();
    std::vector<std::string> labels;
    for (size_t i = 0; i < entries.size(); ++i)
        labels.push_back("lines." + std::to_string(i));
    CChunkWriter &lines = file.Chunk("DBGI");
    // DBGI opens with one offset per entry, each resolved to the label set just before that
    // entry's {count, words} block below.
    lines.List(labels);
    for (size_t i = 0; i < entries.size(); ++i) {
        lines.Label(labels[i]).U32(uint32_t(entries[i].lines.size()));
        for (uint32_t word : entries[i].lines)
            lines.U32(word);
    }
    CChunkWriter &sources = file.Chunk("SCPT");
    // SCPT has no offset list: a count followed by one string per entry, in the same order as
    // DBGI.
    sources.U32(uint32_t(entries.size()));
    for (const DebugEntryFields &entry : entries)
        sources.Str(entry.source);
}

} // namespace assetfile
