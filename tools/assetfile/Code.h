// Writer for the code chunks (CODE, VARI, FUNC) from bytecode of our own compiler.
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace assetfile {

// A code entry: its name and its bytecode as our compiler made it in this process (variable ids,
// builtin indices and string-table indices of the running engine).
struct CodeFields {
    std::string name;
    std::vector<uint8_t> bytecode;
};

// Writes CODE with the entries in order, then VARI and FUNC with one record per name used, in
// order of first use: each use's operand becomes the distance to the next use of the same name
// (a variable's top 3 bits kept), as the loader's chains expect; string operands become indices
// of the file's string table. Builtins only: a call of a script throws std::logic_error.
void WriteCode(CAssetFile &file, const std::vector<CodeFields> &entries);

} // namespace assetfile
