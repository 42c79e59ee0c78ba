// The sound resource builtins over the legacy sound list, the font builtins and the path
// builtins.
#include "Files/Code/Code_Error.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource_Builtins.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"

using resource::Flag;
using resource::Index;
using resource::Text;

namespace {

// Each legacy sound builtin that checks this returns at once when it is true, without touching its
// result. Only the two getters, which don't check it, keep working then.
bool AudioSystemOn() {
    return Audio_SystemEnabled() != 0;
}

float Single(const ScriptValue &v) {
    // Narrows the script real to float, since the path code takes single-precision values. For
    // example, 0.1 becomes the nearest float, about 0.10000000149.
    return static_cast<float>(v.real);
}

// Point indices pass through single precision before they are rounded.
int32_t PointIndex(const ScriptValue &v) {
    // Because of the float step, indices beyond float precision shift before rounding. For
    // example, 16777217.0 becomes 16777216 as a float, so that point index is what gets rounded.
    return Real_RoundInt32(static_cast<double>(static_cast<float>(v.real)));
}

// A missing font gives -1. Otherwise the getter's value, converted to double, becomes the result.
template <typename Get> void FontProperty(ScriptValue &result, const ScriptValue *args, Get get) {
    const CFontVT *font = Font_Data(Index(args[0]));
    ScriptValue_SetReal(result, font != nullptr ? double(get(*font)) : -1.0);
}

// The same scheme for paths: -1 when the path is missing, otherwise the getter's value as a
// double.
template <typename Get> void PathProperty(ScriptValue &result, const ScriptValue *args, Get get) {
    const CPath *path = Path_Data(Index(args[0]));
    ScriptValue_SetReal(result, path != nullptr ? double(get(*path)) : -1.0);
}

// A missing path is skipped without an error or a result. This differs from duplicate, append and
// delete, which report a runtime error.
template <typename Edit> void PathEdit(const ScriptValue *args, Edit edit) {
    if (CPath *path = Path_Data(Index(args[0])))
        edit(*path);
}

} // namespace

// Sounds

void F_SoundGetKind(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The sound's kind, or -1 when no sound has that index. This one doesn't check the audio
    // system.
    const CSound *sound = Sound_Get(Index(args[0]));
    ScriptValue_SetReal(result, sound != nullptr ? sound->kind : -1);
}

void F_SoundGetPreload(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const CSound *sound = Sound_Get(Index(args[0]));
    // 1 or 0 for the preload flag, or -1 for a missing sound.
    ScriptValue_SetReal(result, sound != nullptr ? (sound->preload ? 1 : 0) : -1);
}

void F_SoundDiscard(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Checked before the lookup, so with the audio system on nothing is freed, even for a valid
    // index.
    if (AudioSystemOn())
        return;
    // A missing sound is ignored.
    if (CSound *sound = Sound_Get(Index(args[0])))
        sound->FreeSoundId();
}

void F_SoundRestore(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (AudioSystemOn())
        return;
    // Prepares the sound's data again; a missing index is ignored.
    if (CSound *sound = Sound_Get(Index(args[0])))
        sound->Prepare();
}

void F_SoundAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (AudioSystemOn())
        return;
    // Arguments are taken as name, an index-like value and a flag, and the result is whatever
    // Sound_Add returns. With the audio system on, the result is left as it was.
    ScriptValue_SetReal(result, Sound_Add(Text(args[0]), Index(args[1]), Flag(args[2])));
}

void F_SoundReplace(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (AudioSystemOn())
        return;
    const int32_t index = Index(args[0]);
    // A missing index is reported as a runtime error and the result stays unset, rather than
    // reaching Sound_Replace.
    if (!Sound_Exists(index)) {
        Error_Runtime("Trying to replace non-existing sound.", false);
        return;
    }
    // The boolean outcome becomes 1 or 0 in the result.
    const bool replaced = Sound_Replace(index, Text(args[1]), Index(args[2]), Flag(args[3]));
    ScriptValue_SetReal(result, replaced ? 1.0 : 0.0);
}

void F_SoundDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (AudioSystemOn())
        return;
    const int32_t index = Index(args[0]);
    // As with replace, a missing sound is reported and the delete is not attempted.
    if (!Sound_Exists(index)) {
        Error_Runtime("Trying to delete non-existing sound.", false);
        return;
    }
    ScriptValue_SetReal(result, Sound_Delete(index) ? 1.0 : 0.0);
}

// Fonts

void F_FontGetFontname(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const CFontVT *font = Font_Data(Index(args[0]));
    // A missing font passes null, and resource::SetName decides what that produces.
    resource::SetName(result, font != nullptr ? font->FaceName() : nullptr);
}

void F_FontGetSize(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Getters below all go through FontProperty, so each gives -1 for a missing font. The flags
    // become 1 or 0.
    FontProperty(result, args, [](const CFontVT &f) { return f.Size(); });
}
void F_FontGetBold(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FontProperty(result, args, [](const CFontVT &f) { return f.Bold() ? 1 : 0; });
}
void F_FontGetItalic(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FontProperty(result, args, [](const CFontVT &f) { return f.Italic() ? 1 : 0; });
}
void F_FontGetFirst(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FontProperty(result, args, [](const CFontVT &f) { return f.First(); });
}
void F_FontGetLast(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FontProperty(result, args, [](const CFontVT &f) { return f.Last(); });
}

void F_FontAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Passes no existence check. Argument types are text, index, two flags and two indices, and
    // Font_Add's return value becomes the result.
    ScriptValue_SetReal(result, Font_Add(Text(args[0]), Index(args[1]), Flag(args[2]), Flag(args[3]),
                                         Index(args[4]), Index(args[5])));
}

void F_FontAddSprite(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t sprite = Index(args[0]);
    // The sprite must exist before a font is built from it. Otherwise an error is reported and the
    // result stays unset.
    if (!Sprite_Exists(sprite)) {
        Error_Runtime("Trying to create font from non-existing sprite.", false);
        return;
    }
    ScriptValue_SetReal(result, Font_AddSprite(sprite, Index(args[1]), Flag(args[2]), Index(args[3])));
}

void F_FontAddSpriteExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t sprite = Index(args[0]);
    // Same check as F_FontAddSprite. This variant passes its second argument as text rather than
    // as an index.
    if (!Sprite_Exists(sprite)) {
        Error_Runtime("Trying to create font from non-existing sprite.", false);
        return;
    }
    ScriptValue_SetReal(result, Font_AddSpriteExt(sprite, Text(args[1]), Flag(args[2]), Index(args[3])));
}

void F_FontReplace(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing font is reported, and Font_Replace is never called for it.
    if (!Font_Exists(index)) {
        Error_Runtime("Trying to replace non-existing font.", false);
        return;
    }
    // The remaining six arguments follow F_FontAdd's types, and the outcome becomes 1 or 0.
    const bool replaced = Font_Replace(index, Text(args[1]), Index(args[2]), Flag(args[3]), Flag(args[4]),
                                       Index(args[5]), Index(args[6]));
    ScriptValue_SetReal(result, replaced ? 1.0 : 0.0);
}

namespace {

// The font first, then the sprite; true when both exist.
bool CheckFontAndSprite(int32_t font, int32_t sprite) {
    // The font is checked first. When both the font and the sprite are missing, only the font
    // error is reported.
    if (!Font_Exists(font)) {
        Error_Runtime("Trying to replace non-existing font.", false);
        return false;
    }
    if (!Sprite_Exists(sprite)) {
        Error_Runtime("Trying to replace font from non-existing sprite.", false);
        return false;
    }
    return true;
}

} // namespace

void F_FontReplaceSprite(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Both indices are read before the check so the same values go to the check and to the
    // replace.
    const int32_t font = Index(args[0]), sprite = Index(args[1]);
    if (!CheckFontAndSprite(font, sprite))
        return;
    // Reached only when both the font and the sprite exist; the outcome becomes 1 or 0.
    const bool replaced = Font_ReplaceSprite(font, sprite, Index(args[2]), Flag(args[3]), Index(args[4]));
    ScriptValue_SetReal(result, replaced ? 1.0 : 0.0);
}

void F_FontReplaceSpriteExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t font = Index(args[0]), sprite = Index(args[1]);
    if (!CheckFontAndSprite(font, sprite))
        return;
    // The same as F_FontReplaceSprite, with its third argument passed as text.
    const bool replaced = Font_ReplaceSpriteExt(font, sprite, Text(args[2]), Flag(args[3]), Index(args[4]));
    ScriptValue_SetReal(result, replaced ? 1.0 : 0.0);
}

void F_FontDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing font is reported and not deleted; otherwise the result is 1 or 0 from Font_Delete.
    if (!Font_Exists(index)) {
        Error_Runtime("Trying to delete non-existing font.", false);
        return;
    }
    ScriptValue_SetReal(result, Font_Delete(index) ? 1.0 : 0.0);
}

// Paths

void F_PathGetLength(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Each getter below gives -1 for a missing path. Closed becomes 1 or 0.
    PathProperty(result, args, [](const CPath &p) { return p.GetLength(); });
}
void F_PathGetKind(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    PathProperty(result, args, [](const CPath &p) { return p.GetKind(); });
}
void F_PathGetClosed(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    PathProperty(result, args, [](const CPath &p) { return p.GetClosed() ? 1 : 0; });
}
void F_PathGetPrecision(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    PathProperty(result, args, [](const CPath &p) { return p.GetPrecision(); });
}
void F_PathGetNumber(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    PathProperty(result, args, [](const CPath &p) { return p.GetNumber(); });
}

void F_PathGetPointX(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The point index goes through Index, not PointIndex, so it skips the float step the point
    // edits use. What an out-of-range point gives is up to CPath::GetPoint.
    const int32_t point = Index(args[1]);
    PathProperty(result, args, [point](const CPath &p) { return p.GetPoint(point).x; });
}
void F_PathGetPointY(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t point = Index(args[1]);
    PathProperty(result, args, [point](const CPath &p) { return p.GetPoint(point).y; });
}
void F_PathGetPointSpeed(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t point = Index(args[1]);
    PathProperty(result, args, [point](const CPath &p) { return p.GetPoint(point).speed; });
}

void F_PathGetX(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The position argument is narrowed to float before the path evaluates it. The same holds for
    // GetY and GetSpeed below.
    const float t = Single(args[1]);
    PathProperty(result, args, [t](const CPath &p) { return p.GetX(t); });
}
void F_PathGetY(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const float t = Single(args[1]);
    PathProperty(result, args, [t](const CPath &p) { return p.GetY(t); });
}
void F_PathGetSpeed(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const float t = Single(args[1]);
    PathProperty(result, args, [t](const CPath &p) { return p.GetSpeed(t); });
}

void F_PathSetKind(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The setters below use PathEdit, so a missing path leaves everything unchanged without an
    // error.
    PathEdit(args, [&](CPath &p) { p.SetKind(Index(args[1])); });
}
void F_PathSetClosed(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [&](CPath &p) { p.SetClosed(Flag(args[1])); });
}
void F_PathSetPrecision(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [&](CPath &p) { p.SetPrecision(Index(args[1])); });
}

// Takes no arguments, and its registered count is 0. The new path's index becomes the result.
void F_PathAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Path_Add());
}

void F_PathDuplicate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing source is reported, and no duplicate is made.
    if (!Path_Exists(index)) {
        Error_Runtime("Trying to duplicate non-existing path.", false);
        return;
    }
    ScriptValue_SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // No existence check here. Only a false return from Path_Assign is turned into a runtime
    // error.
    if (!Path_Assign(Index(args[0]), Index(args[1])))
        Error_Runtime("Error assigning a path.", false);
}

void F_PathAppend(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The target is checked before the source, so with both missing only the first error appears.
    CPath *target = Path_Data(Index(args[0]));
    if (target == nullptr) {
        Error_Runtime("Appending to non-existing path.", false);
        return;
    }
    const CPath *source = Path_Data(Index(args[1]));
    if (source == nullptr) {
        Error_Runtime("Appending a non-existing path.", false);
        return;
    }
    // The target is changed in place, and the source is only read.
    target->Append(*source);
}

void F_PathDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing path is reported; otherwise Path_Delete's outcome becomes 1 or 0.
    if (!Path_Exists(index)) {
        Error_Runtime("Trying to delete non-existing path.", false);
        return;
    }
    ScriptValue_SetReal(result, Path_Delete(index) ? 1.0 : 0.0);
}

void F_PathAddPoint(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // x, y and speed are each narrowed to float.
    PathEdit(args, [&](CPath &p) { p.AddPoint(Single(args[1]), Single(args[2]), Single(args[3])); });
}
void F_PathInsertPoint(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [&](CPath &p) {
        // The position goes through PointIndex, so it is narrowed to float before rounding, like
        // the other point edits.
        p.InsertPoint(PointIndex(args[1]), Single(args[2]), Single(args[3]), Single(args[4]));
    });
}
void F_PathChangePoint(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [&](CPath &p) {
        p.ChangePoint(PointIndex(args[1]), Single(args[2]), Single(args[3]), Single(args[4]));
    });
}
void F_PathDeletePoint(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The point index is rounded through PointIndex, the same as for insert and change.
    PathEdit(args, [&](CPath &p) { p.DeletePoint(PointIndex(args[1])); });
}
void F_PathClearPoints(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Clear, reverse, mirror and flip take only the path. With a missing path they do nothing.
    PathEdit(args, [](CPath &p) { p.Clear(); });
}
void F_PathReverse(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [](CPath &p) { p.Reverse(); });
}
void F_PathMirror(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [](CPath &p) { p.Mirror(); });
}
void F_PathFlip(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [](CPath &p) { p.Flip(); });
}
void F_PathRotate(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The angle is narrowed to float before Rotate sees it.
    PathEdit(args, [&](CPath &p) { p.Rotate(Single(args[1])); });
}
// These two take their reals whole; the path keeps single precision.
void F_PathRescale(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [&](CPath &p) { p.Rescale(float(args[1].real), float(args[2].real)); });
}
void F_PathShift(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    PathEdit(args, [&](CPath &p) { p.Shift(float(args[1].real), float(args[2].real)); });
}
