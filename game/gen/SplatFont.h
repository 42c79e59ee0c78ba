// The splatter font: a TrueType file whose letters are blood splats.
#pragma once

#include <string>

namespace gen {

// Writes a font with the space and the letters A to Z and a to z, each a different splat.
bool SplatFont_Write(const std::string &file);

} // namespace gen
