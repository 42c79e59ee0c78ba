// Writer for the shader list chunk (SHDR).
#pragma once

#include "assetfile/AssetWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

// A shader record: its name, type, the eight source texts (GLSL ES vertex and fragment, GLSL
// vertex and fragment, HLSL 9 and HLSL 11 pairs; none writes 0) and its attribute names.
struct ShaderFields {
    std::optional<std::string> name;
    uint32_t type = 1;
    std::array<std::optional<std::string>, 8> texts;
    std::vector<std::string> attributes;
};

// A record with only the GLSL pair and the usual attributes.
ShaderFields GlslShader(const std::string &name, const std::string &vertex, const std::string &fragment);

// The list of records; an empty slot (std::nullopt) is written as the offset 0.
CChunkWriter &WriteShaders(CChunkWriter &chunk, const std::vector<std::optional<ShaderFields>> &shaders);

} // namespace assetfile
