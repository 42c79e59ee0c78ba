// The resource builtins, for their registrar, and the argument rules they share.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Platform/RealConvert.h"

#include <type_traits>

using Builtin = std::remove_pointer_t<BuiltinRoutine>;

namespace resource {

// Indices, counts, coordinates and colours: nearest, halves to even.
inline int32_t Index(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}
inline bool Flag(const ScriptValue &v) {
    return v.real >= 0.5;
}
// The few image flags that need more than one half.
inline bool FlagAbove(const ScriptValue &v) {
    return v.real > 0.5;
}
// A string's text; a value of another kind passes no text.
inline const char *Text(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString ? (v.string != nullptr ? v.string : "") : nullptr;
}
// A name result: the text, or the empty string for none.
void SetName(ScriptValue &result, const char *name);
// Writes 32-bit A8R8G8B8 pixels (memory order) as a PNG file in the save area.
bool SavePNG(const char *name, const uint32_t *pixels, int32_t width, int32_t height);

} // namespace resource

// Function_Resource_Common.cpp
// Every kind's finder for names used as constants (and so for asset_get_index).
void Resource_InstallConstantFinders();
Builtin F_SpriteName, F_SpriteExists, F_BackgroundName, F_BackgroundExists, F_SoundName, F_SoundExists,
    F_FontName, F_FontExists, F_ScriptName, F_ScriptExists, F_PathName, F_PathExists, F_TimeLineName,
    F_TimeLineExists, F_ObjectName, F_ObjectExists, F_RoomName, F_RoomExists, F_AssetGetIndex, F_AssetGetType,
    F_Unsupported, F_Nothing, F_TimeLineMomentAdd, F_ObjectEventAdd;

// Function_Resource_Sprite.cpp
Builtin F_SpriteGetNumber, F_SpriteGetWidth, F_SpriteGetHeight, F_SpriteGetXoffset, F_SpriteGetYoffset,
    F_SpriteGetBboxMode, F_SpriteGetBboxLeft, F_SpriteGetBboxRight, F_SpriteGetBboxTop, F_SpriteGetBboxBottom,
    F_SpriteGetPrecise, F_SpriteGetTransparent, F_SpriteGetSmooth, F_SpriteGetPreload, F_SpriteSetOffset,
    F_SpriteSetBboxMode, F_SpriteSetBbox, F_SpriteSetPrecise, F_SpriteSetAlphaFromSprite,
    F_SpriteCollisionMask, F_SpriteAdd, F_SpriteCreateFromScreen, F_SpriteAddFromScreen,
    F_SpriteCreateFromSurface, F_SpriteAddFromSurface, F_SpriteReplace, F_SpriteAddAlpha,
    F_SpriteReplaceAlpha, F_SpriteDelete, F_SpriteDuplicate, F_SpriteAssign, F_SpriteMerge, F_SpriteSave,
    F_SpriteSaveStrip;

// Function_Resource_Background.cpp
Builtin F_BackgroundGetWidth, F_BackgroundGetHeight, F_BackgroundGetTransparent, F_BackgroundGetSmooth,
    F_BackgroundGetPreload, F_BackgroundSetAlphaFromBackground, F_BackgroundCreateColor,
    F_BackgroundCreateGradient, F_BackgroundCreateFromScreen, F_BackgroundCreateFromSurface, F_BackgroundAdd,
    F_BackgroundReplace, F_BackgroundAddAlpha, F_BackgroundReplaceAlpha, F_BackgroundDelete,
    F_BackgroundDuplicate, F_BackgroundAssign, F_BackgroundSave;

// Function_Resource_Sound.cpp: sounds, fonts and paths
Builtin F_SoundGetKind, F_SoundGetPreload, F_SoundDiscard, F_SoundRestore, F_SoundAdd, F_SoundReplace,
    F_SoundDelete, F_FontGetFontname, F_FontGetSize, F_FontGetBold, F_FontGetItalic, F_FontGetFirst,
    F_FontGetLast, F_FontAdd, F_FontAddSprite, F_FontAddSpriteExt, F_FontReplace, F_FontReplaceSprite,
    F_FontReplaceSpriteExt, F_FontDelete, F_PathGetLength, F_PathGetKind, F_PathGetClosed, F_PathGetPrecision,
    F_PathGetNumber, F_PathGetPointX, F_PathGetPointY, F_PathGetPointSpeed, F_PathGetX, F_PathGetY,
    F_PathGetSpeed, F_PathSetKind, F_PathSetClosed, F_PathSetPrecision, F_PathAdd, F_PathDuplicate,
    F_PathAssign, F_PathAppend, F_PathDelete, F_PathAddPoint, F_PathInsertPoint, F_PathChangePoint,
    F_PathDeletePoint, F_PathClearPoints, F_PathReverse, F_PathMirror, F_PathFlip, F_PathRotate,
    F_PathRescale, F_PathShift;
