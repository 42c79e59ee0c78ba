// The resource builtins: sprites, backgrounds, sounds, fonts, paths and the name, existence
// and by-name lookups of every resource kind, registered under one registrar.
#pragma once

#include "Files/Code/Code_Function.h"

#include <span>

// The script, timeline, object and room builtins live beside their own areas; each family hands
// its rows here at start-up and they enter the table right after that family's name and
// existence builtins. Rows handed in after registration are not seen.
enum class ResourceFamily { Script, TimeLine, Object, Room, Count };
void Resource_SetFamilyRows(ResourceFamily family, std::span<const BuiltinRow> rows);

// Reads the format level: the argument lists of some sprite and background builtins differ
// below 800.
void Resource_RegisterBuiltins();
