// The game's sound effects and its two pieces of music, synthesised into WAV files.
#pragma once

#include <string>

namespace gen {

bool Sounds_Write(const std::string &folder);

} // namespace gen
