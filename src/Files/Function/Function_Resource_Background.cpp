// The background builtins. Builtins with two argument lists tell them apart by the count they
// were called with; the older lists end with the preload flag.
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Resource_Builtins.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Platform/Platform_Bitmap.h"

using resource::Flag;
using resource::FlagAbove;
using resource::Index;
using resource::Text;

namespace {

// Rounds the first argument to an index and reads one property through get; an index with no
// background gives -1 rather than a runtime error, so a script cannot tell a missing background
// from a stored value of -1.
template <typename Get> void Property(ScriptValue &result, const ScriptValue *args, Get get) {
    const CBackground *background = Background_Data(Index(args[0]));
    ScriptValue_SetReal(result, background != nullptr ? double(get(*background)) : -1.0);
}

// Builds a new slot's background from grabbed pixels; nothing when the grab gave none.
void BuildFromGrab(int32_t index, std::unique_ptr<TBitmap> pixels, const ScriptValue &removeBackground,
                   const ScriptValue &smooth, bool preload) {
    // A failed grab leaves the slot the caller already added unbuilt, and its index has already
    // been stored in the result.
    if (pixels == nullptr)
        return;
    // Uses FlagAbove, so exactly 0.5 counts as off for both image flags; the same transparency
    // decision is passed again, negated, as the last argument.
    const bool transparent = FlagAbove(removeBackground);
    Background_Data(index)->CreateFromBitmap(*pixels, transparent, FlagAbove(smooth), preload, !transparent);
}

} // namespace

// Each getter rounds its index, so background_get_width(2.5) asks for background 2 (halves go to
// even).
void F_BackgroundGetWidth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CBackground &b) { return b.GetWidth(); });
}
void F_BackgroundGetHeight(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CBackground &b) { return b.GetHeight(); });
}
// Flags come back as 1 or 0, and a missing background still gives -1.
void F_BackgroundGetTransparent(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CBackground &b) { return b.GetTransparent() ? 1 : 0; });
}
void F_BackgroundGetSmooth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CBackground &b) { return b.GetSmooth() ? 1 : 0; });
}
void F_BackgroundGetPreload(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CBackground &b) { return b.GetPreload() ? 1 : 0; });
}

// Silently does nothing unless both indices name backgrounds; the result is never set.
void F_BackgroundSetAlphaFromBackground(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CBackground *background = Background_Data(Index(args[0]));
    const CBackground *source = Background_Data(Index(args[1]));
    if (background != nullptr && source != nullptr)
        background->SetAlphaFromBackground(*source);
}

// A call with three arguments preloads; the fourth argument, when given, decides instead. The
// colour is rounded as an index and then reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF.
void F_BackgroundCreateColor(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const int32_t index = Background_AddNew();
    const bool preload = argc >= 4 ? Flag(args[3]) : true;
    Background_Data(index)->CreateColour(Index(args[0]), Index(args[1]), uint32_t(Index(args[2])), preload);
    ScriptValue_SetReal(result, index);
}

// At 800 the gradient passes preload on, as background_create_color does.
void F_BackgroundCreateGradient(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Five arguments preload; a sixth, when given, decides instead.
    const int32_t index = Background_AddNew();
    const bool preload = argc >= 6 ? Flag(args[5]) : true;
    Background_Data(index)->CreateGradient(Index(args[0]), Index(args[1]), uint32_t(Index(args[2])),
                                           uint32_t(Index(args[3])), Index(args[4]), preload);
    ScriptValue_SetReal(result, index);
}

void F_BackgroundCreateFromScreen(ScriptValue &result, CInstance *, CInstance *, int argc,
                                  ScriptValue *args) {
    // The index is stored before the grab, so the script gets the new slot even when no pixels
    // come back.
    const int32_t index = Background_AddNew();
    ScriptValue_SetReal(result, index);
    // Unlike the create and add builtins, preload here is off unless a seventh argument is given
    // and is at least 0.5.
    const bool preload = argc >= 7 && Flag(args[6]);
    BuildFromGrab(index, Graphics_GrabScreen(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3])),
                  args[4], args[5], preload);
}

// At 800 preload is off, as for a background made from the screen.
void F_BackgroundCreateFromSurface(ScriptValue &result, CInstance *, CInstance *, int argc,
                                   ScriptValue *args) {
    const int32_t index = Background_AddNew();
    ScriptValue_SetReal(result, index);
    // As for the screen, preload needs an eighth argument of at least 0.5; with seven it is off.
    const bool preload = argc >= 8 && Flag(args[7]);
    BuildFromGrab(
        index,
        Surface_GrabPixels(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3]), Index(args[4])),
        args[5], args[6], preload);
}

// At 800 preload is on, as background_replace passes it.
void F_BackgroundAdd(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Three arguments preload; the result is whatever Background_Add returns.
    const bool preload = argc >= 4 ? Flag(args[3]) : true;
    ScriptValue_SetReal(result, Background_Add(Text(args[0]), Flag(args[1]), Flag(args[2]), preload));
}

void F_BackgroundReplace(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // The existence check comes first, so a missing index raises a runtime error and leaves the
    // result unset.
    if (!Background_Exists(index)) {
        Error_Runtime("Trying to replace non-existing background.", false);
        return;
    }
    // Four arguments preload; a fifth decides instead. Success is reported as 1 and failure as 0.
    const bool preload = argc >= 5 ? Flag(args[4]) : true;
    const bool replaced = Background_Replace(index, Text(args[1]), Flag(args[2]), Flag(args[3]), preload);
    ScriptValue_SetReal(result, replaced ? 1.0 : 0.0);
}

// Has only one argument list, so no preload flag is read.
void F_BackgroundAddAlpha(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Background_AddAlpha(Text(args[0]), Flag(args[1])));
}

void F_BackgroundReplaceAlpha(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing background raises the error before any file is read, and the result stays unset.
    if (!Background_Exists(index)) {
        Error_Runtime("Trying to replace non-existing background.", false);
        return;
    }
    ScriptValue_SetReal(result, Background_ReplaceAlpha(index, Text(args[1]), Flag(args[2])) ? 1.0 : 0.0);
}

void F_BackgroundDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing index is reported, not passed to Background_Delete.
    if (!Background_Exists(index)) {
        Error_Runtime("Trying to delete non-existing background.", false);
        return;
    }
    ScriptValue_SetReal(result, Background_Delete(index) ? 1.0 : 0.0);
}

void F_BackgroundDuplicate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    if (!Background_Exists(index)) {
        Error_Runtime("Trying to duplicate non-existing background.", false);
        return;
    }
    // The result is whatever index Background_Duplicate returns.
    ScriptValue_SetReal(result, Background_Duplicate(index));
}

void F_BackgroundAssign(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // No result is set either way; only a failed assignment is reported.
    if (!Background_Assign(Index(args[0]), Index(args[1])))
        Error_Runtime("Error assigning a background.", false);
}

void F_BackgroundSave(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const CBackground *background = Background_Data(Index(args[0]));
    // Checks run in order: background, then file name, then pixel data. Only the first two raise
    // runtime errors.
    if (background == nullptr) {
        Error_Runtime("Trying to save non-existing background bitmap.", false);
        return;
    }
    const char *name = Text(args[1]);
    // Text gives null for a non-string argument, so both that and an empty string are rejected
    // here.
    if (name == nullptr || *name == '\0') {
        Error_Runtime("Trying to save background bitmap to empty image file name.", false);
        return;
    }
    const CBitmap32 *bitmap = background->GetBitmap();
    const uint32_t *pixels = bitmap != nullptr ? bitmap->GetData(nullptr) : nullptr;
    // A background without pixel data only writes to the debug console; the script sees no error.
    if (pixels == nullptr) {
        DebugConsole.Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // The success value of SavePNG is dropped.
    resource::SavePNG(name, pixels, bitmap->GetWidth(), bitmap->GetHeight());
}
