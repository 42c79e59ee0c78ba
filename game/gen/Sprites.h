// The game's sprites, drawn procedurally into PNG files.
#pragma once

#include <string>

namespace gen {

// Writes every frame as `folder`/NAME_FRAME.png; `font` is the display face used for signs and
// titles. With `preview` set, also writes each frame as the game's palette pass shows it.
bool Sprites_Write(const std::string &folder, const std::string &font, const std::string &preview);

} // namespace gen
