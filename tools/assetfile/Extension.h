// Writer for the extension package chunk (EXTN).
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

struct ExtensionFunctionFields {
    std::optional<std::string> name;
    uint32_t id = 0;
    uint32_t convention = 12; // cdecl; any other word is stdcall
    uint32_t resultType = 2;  // 1 a string, any other word a real
    std::optional<std::string> externalName;
    std::vector<uint32_t> argTypes;   // 1 a string, any other word a real
    std::optional<uint32_t> argCount; // written in place of the number of types when set
};

struct ExtensionFileFields {
    std::optional<std::string> fileName;
    std::optional<std::string> finalName;
    std::optional<std::string> initName;
    uint32_t kind = 1; // 1 a library, 2 script code, 4 functions without a body
    std::vector<std::optional<ExtensionFunctionFields>> functions;
};

struct ExtensionFields {
    std::optional<std::string> key;
    std::optional<std::string> name;
    std::vector<std::optional<ExtensionFileFields>> files;
};

// The list of packages, each with its files and their functions; an empty slot (std::nullopt) at
// any level is written as the offset 0.
CChunkWriter &WriteExtensions(CChunkWriter &chunk,
                              const std::vector<std::optional<ExtensionFields>> &packages);

} // namespace assetfile
