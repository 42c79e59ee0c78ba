// The "Graphic.." builtin group: the drawing, colour, text, texture, tile, surface, display and
// window builtins, registered in one fixed order that fixes their function ids.
#pragma once

#include "Files/Code/Code_Function.h"

#include <span>

constexpr int kGraphicBuiltinCount = 242;

// Every run of the group in its place; the first name gets the next free function id.
void Graphic_RegisterBuiltins();

// This group's own runs (the other runs belong to their families).
void Texture_RegisterBuiltins();  // sprite_get_uvs .. texture_set_priority
void CornerId_RegisterBuiltins(); // shader_enable_corner_id
void Tile_RegisterBuiltins();     // tile_get_x .. tile_layer_depth

// Builds an ownerless one-row array of reals in result (the short lists some builtins answer).
void ScriptValue_MakeRealArray(ScriptValue &result, std::span<const double> reals);
