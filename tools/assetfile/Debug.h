// Writer for the debug companion (".bvdebug" beside a game file): a line table and a source text
// per code index.
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace assetfile {

struct DebugEntryFields {
    std::vector<uint32_t> lines; // {code position, source position} pairs, as the compiler makes them
    std::string source;
};

// STRG first, then DBGI (per entry {u32 n, n words}) and SCPT (per entry its text), both in
// code-index order.
void WriteDebugCompanion(CAssetFile &file, const std::vector<DebugEntryFields> &entries);

} // namespace assetfile
