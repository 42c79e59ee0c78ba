// The sprite builtins. Builtins with two argument lists tell them apart by the count they were
// called with.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Resource_Builtins.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <algorithm>
#include <cstring>
#include <vector>

using resource::Flag;
using resource::FlagAbove;
using resource::Index;
using resource::Text;

namespace {

// Gives -1 when no sprite has the index in args[0]; otherwise it converts the getter's value to
// double.
template <typename Get> void Property(ScriptValue &result, const ScriptValue *args, Get get) {
    const CSprite *sprite = Sprite_Data(Index(args[0]));
    ScriptValue_SetReal(result, sprite != nullptr ? double(get(*sprite)) : -1.0);
}

// Instances showing the sprite recompute their box before its next use.
void MarkInstancesDirty(int32_t sprite) {
    // With no current room there are no instances to mark.
    if (Run_Room == nullptr)
        return;
    // Walks the deactivated list as well as the active one, so instances deactivated now are
    // marked too.
    for (CActiveList *list : {&Run_Room->active, &Run_Room->deactivated})
        for (CInstance *instance = list->head; instance != nullptr; instance = instance->next)
            if (instance->spriteIndex == sprite)
                instance->MarkBoxDirty();
}

// The edit runs first, then the instances are marked, so they see the new values. With a missing
// sprite neither step runs, and no error is reported.
template <typename Edit> void EditSprite(const ScriptValue *args, Edit edit) {
    const int32_t index = Index(args[0]);
    if (CSprite *sprite = Sprite_Data(index)) {
        edit(*sprite);
        MarkInstancesDirty(index);
    }
}

// A new slot built from grabbed pixels; an empty grab leaves the slot empty.
void CreateFromGrab(ScriptValue &result, std::unique_ptr<TBitmap> pixels, bool precise, bool transparent,
                    bool smooth, bool preload, int xorigin, int yorigin) {
    // A slot is taken and its index returned even when the grab failed. The caller then gets the
    // index of an empty sprite.
    const int32_t index = Sprite_AddNew();
    ScriptValue_SetReal(result, index);
    // The last argument is always the inverse of the transparent flag passed just before it.
    if (pixels != nullptr)
        Sprite_Data(index)->BuildFromImage(*pixels, precise, transparent, smooth, preload, xorigin, yorigin,
                                           !transparent);
}

void AddFrameFromGrab(CSprite &sprite, std::unique_ptr<TBitmap> pixels, bool transparent, bool smooth) {
    // A failed grab adds no frame and reports nothing.
    if (pixels != nullptr)
        sprite.AddFrameFromImage(*pixels, transparent, smooth, !transparent);
}

// The sprite and file name checks shared by the saving builtins; the sprite, or null.
CSprite *SaveTarget(const ScriptValue &index, const ScriptValue &name) {
    // The sprite is checked before the name, so a missing sprite is reported even when the name is
    // empty too.
    CSprite *sprite = Sprite_Data(Index(index));
    if (sprite == nullptr) {
        Error_Runtime("Trying to save non-existing sprite bitmap.", false);
        return nullptr;
    }
    const char *text = Text(name);
    // A null text or a text with no characters is rejected the same way.
    if (text == nullptr || *text == '\0') {
        Error_Runtime("Trying to save sprite bitmap to empty image file name.", false);
        return nullptr;
    }
    return sprite;
}

} // namespace

void F_SpriteName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // resource::SetName handles whatever Sprite_GetName returns for a missing index.
    resource::SetName(result, Sprite_GetName(Index(args[0])));
}
void F_SpriteExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // 1 when the sprite exists, 0 when it doesn't.
    ScriptValue_SetReal(result, Sprite_Exists(Index(args[0])) ? 1.0 : 0.0);
}

void F_SpriteGetNumber(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The getters below give -1 for a missing sprite. The boolean fields become 1 or 0.
    Property(result, args, [](const CSprite &s) { return s.frames; });
}
void F_SpriteGetWidth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.width; });
}
void F_SpriteGetHeight(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.height; });
}
void F_SpriteGetXoffset(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.xorigin; });
}
void F_SpriteGetYoffset(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.yorigin; });
}
void F_SpriteGetBboxMode(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.bboxMode; });
}
void F_SpriteGetBboxLeft(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.bboxLeft; });
}
void F_SpriteGetBboxRight(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.bboxRight; });
}
void F_SpriteGetBboxTop(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.bboxTop; });
}
void F_SpriteGetBboxBottom(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.bboxBottom; });
}
void F_SpriteGetPrecise(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.precise ? 1 : 0; });
}
void F_SpriteGetTransparent(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.transparent ? 1 : 0; });
}
void F_SpriteGetSmooth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.smooth ? 1 : 0; });
}
void F_SpriteGetPreload(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Property(result, args, [](const CSprite &s) { return s.preload ? 1 : 0; });
}

void F_SpriteSetOffset(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The origin changes, then ComputeRadius runs so the radius follows the new origin. EditSprite
    // then marks the instances.
    EditSprite(args, [&](CSprite &s) {
        s.xorigin = Index(args[1]);
        s.yorigin = Index(args[2]);
        s.ComputeRadius();
    });
}
void F_SpriteSetBboxMode(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The bounding-box and precise setters also go through EditSprite, so the instances showing
    // the sprite are marked after each change.
    EditSprite(args, [&](CSprite &s) { s.SetBBoxMode(Index(args[1])); });
}
void F_SpriteSetBbox(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    EditSprite(args, [&](CSprite &s) {
        s.SetBoundingBox(Index(args[1]), Index(args[2]), Index(args[3]), Index(args[4]));
    });
}
void F_SpriteSetPrecise(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    EditSprite(args, [&](CSprite &s) { s.SetPrecise(Flag(args[1])); });
}

void F_SpriteSetAlphaFromSprite(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Both sprites must exist, or nothing happens. No instances are marked by this builtin.
    CSprite *sprite = Sprite_Data(Index(args[0]));
    const CSprite *source = Sprite_Data(Index(args[1]));
    if (sprite != nullptr && source != nullptr)
        sprite->SetAlphaFromSprite(*source);
}

void F_SpriteCollisionMask(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing sprite is reported through Error_Runtime, and no mask is built.
    CSprite *sprite = Sprite_Data(index);
    if (sprite == nullptr) {
        Error_Runtime("Trying to save non-existing sprite bitmap.", false);
        return;
    }
    // The precise flag is set to true before the mask is built, whatever the other arguments say.
    sprite->precise = true;
    sprite->SetCollisionMask(FlagAbove(args[1]), Index(args[2]), Index(args[3]), Index(args[4]),
                             Index(args[5]), Index(args[6]), Index(args[7]), Index(args[8]));
    MarkInstancesDirty(index);
}

// 800: (name, count, remove background, smooth, x origin, y origin); older: (name, count,
// precise, transparent, smooth, preload, x origin, y origin).
void F_SpriteAdd(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    int added;
    // Eight or more arguments means the older list. For example, a six-argument call at 800,
    // ("a.png", 1, true, false, 0, 0), goes to the else branch.
    if (argc >= 8)
        added = Sprite_Add(Text(args[0]), Index(args[1]), Flag(args[2]), Flag(args[3]), Flag(args[4]),
                           Flag(args[5]), Index(args[6]), Index(args[7]));
    else
        added = Sprite_Add(Text(args[0]), Index(args[1]), false, Flag(args[2]), FlagAbove(args[3]), false,
                           Index(args[4]), Index(args[5]));
    ScriptValue_SetReal(result, added);
}

// 800: (x, y, width, height, remove background, smooth, x origin, y origin); older: (x, y,
// width, height, precise, transparent, smooth, preload, x origin, y origin).
void F_SpriteCreateFromScreen(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The slot is taken before the screen grab, so a failed grab still returns the index of an
    // empty sprite.
    const int32_t index = Sprite_AddNew();
    ScriptValue_SetReal(result, index);
    std::unique_ptr<TBitmap> pixels =
        Graphics_GrabScreen(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3]));
    if (pixels == nullptr)
        return;
    CSprite &sprite = *Sprite_Data(index);
    // Ten or more arguments means the older list, with all four flags and the origin taken as
    // given.
    if (argc >= 10) {
        const bool transparent = Flag(args[5]);
        sprite.BuildFromImage(*pixels, Flag(args[4]), transparent, Flag(args[6]), Flag(args[7]),
                              Index(args[8]), Index(args[9]), !transparent);
        return;
    }
    // With the 800 list, remove-background becomes the transparent flag and smooth comes from
    // args[5]. Precise and preload are both forced to true.
    const bool transparent = FlagAbove(args[4]);
    sprite.BuildFromImage(*pixels, true, transparent, FlagAbove(args[5]), true, Index(args[6]),
                          Index(args[7]), !transparent);
}

// The same with a surface first; the sprite is not preloaded.
void F_SpriteCreateFromSurface(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Here the grab runs first and the slot is taken inside CreateFromGrab. The order differs from
    // the screen variant, but in both a slot is always taken.
    std::unique_ptr<TBitmap> pixels =
        Surface_GrabPixels(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3]), Index(args[4]));
    // Eleven or more arguments means the older list; it is one longer than the screen variant
    // because of the leading surface index.
    if (argc >= 11)
        CreateFromGrab(result, std::move(pixels), Flag(args[5]), Flag(args[6]), Flag(args[7]), Flag(args[8]),
                       Index(args[9]), Index(args[10]));
    else
        CreateFromGrab(result, std::move(pixels), true, FlagAbove(args[5]), FlagAbove(args[6]), false,
                       Index(args[7]), Index(args[8]));
}

// 800: (sprite, x, y, width, height, remove background, smooth); older: (sprite, x, y, width,
// height), which keeps the sprite's own flags.
void F_SpriteAddFromScreen(ScriptValue &, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The sprite is checked before anything is grabbed, so a missing sprite costs no grab.
    CSprite *sprite = Sprite_Data(Index(args[0]));
    if (sprite == nullptr) {
        Error_Runtime("Trying to add to non-existing sprite.", false);
        return;
    }
    std::unique_ptr<TBitmap> pixels =
        Graphics_GrabScreen(Index(args[1]), Index(args[2]), Index(args[3]), Index(args[4]));
    // Seven or more arguments means the 800 list with its own flags. The five-argument older list
    // reuses the sprite's current transparent and smooth flags.
    if (argc >= 7)
        AddFrameFromGrab(*sprite, std::move(pixels), FlagAbove(args[5]), FlagAbove(args[6]));
    else
        AddFrameFromGrab(*sprite, std::move(pixels), sprite->transparent, sprite->smooth);
}

void F_SpriteAddFromSurface(ScriptValue &, CInstance *, CInstance *, int argc, ScriptValue *args) {
    CSprite *sprite = Sprite_Data(Index(args[0]));
    if (sprite == nullptr) {
        Error_Runtime("Trying to add to non-existing sprite.", false);
        return;
    }
    std::unique_ptr<TBitmap> pixels =
        Surface_GrabPixels(Index(args[1]), Index(args[2]), Index(args[3]), Index(args[4]), Index(args[5]));
    // The threshold is one higher than for the screen variant because args[1] is the surface
    // index.
    if (argc >= 8)
        AddFrameFromGrab(*sprite, std::move(pixels), FlagAbove(args[6]), FlagAbove(args[7]));
    else
        AddFrameFromGrab(*sprite, std::move(pixels), sprite->transparent, sprite->smooth);
}

void F_SpriteReplace(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // Existence is checked first, then the argument count, then the types. Each failure reports
    // its own error and leaves the result unset.
    if (!Sprite_Exists(index)) {
        Error_Runtime("Trying to replace non-existing sprite.", false);
        return;
    }
    // Only 7, for the 800 list, and 9, for the older one, are accepted.
    if (argc != 7 && argc != 9) {
        Error_Runtime("sprite_replace: illegal argument count", false);
        return;
    }
    for (int i = 0; i < argc; i++) {
        // Argument 1, the file name, must be a string, and every other argument a real. For
        // example, a count passed as a string fails at i == 2.
        const uint32_t wanted = i == 1 ? kKindString : kKindReal;
        if (ScriptValue_Kind(args[i]) != wanted) {
            Error_Runtime("sprite_replace: illegal argument type", false);
            return;
        }
    }
    bool replaced;
    // Nine arguments means the older list as given. Seven means the 800 list, with precise and
    // preload forced to true.
    if (argc == 9)
        replaced = Sprite_Replace(index, Text(args[1]), Index(args[2]), Flag(args[3]), Flag(args[4]),
                                  Flag(args[5]), Flag(args[6]), Index(args[7]), Index(args[8]));
    else
        replaced = Sprite_Replace(index, Text(args[1]), Index(args[2]), true, FlagAbove(args[3]),
                                  FlagAbove(args[4]), true, Index(args[5]), Index(args[6]));
    ScriptValue_SetReal(result, replaced ? 1.0 : 0.0);
}

// Older files only: (name, count, precise, preload, x origin, y origin), the image's alpha kept.
void F_SpriteAddAlpha(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // No existence or type checks. Whatever Sprite_AddAlpha returns becomes the result.
    ScriptValue_SetReal(result, Sprite_AddAlpha(Text(args[0]), Index(args[1]), Flag(args[2]), Flag(args[3]),
                                                Index(args[4]), Index(args[5])));
}

void F_SpriteReplaceAlpha(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing sprite is reported, and Sprite_ReplaceAlpha is not called.
    if (!Sprite_Exists(index)) {
        Error_Runtime("Trying to replace non-existing sprite.", false);
        return;
    }
    const bool replaced = Sprite_ReplaceAlpha(index, Text(args[1]), Index(args[2]), Flag(args[3]),
                                              Flag(args[4]), Index(args[5]), Index(args[6]));
    ScriptValue_SetReal(result, replaced ? 1.0 : 0.0);
}

void F_SpriteDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing sprite is reported; otherwise the result is 1 or 0 from Sprite_Delete.
    if (!Sprite_Exists(index)) {
        Error_Runtime("Trying to delete non-existing sprite.", false);
        return;
    }
    ScriptValue_SetReal(result, Sprite_Delete(index) ? 1.0 : 0.0);
}

void F_SpriteDuplicate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // A missing source is reported, and no duplicate is made.
    if (!Sprite_Exists(index)) {
        Error_Runtime("Trying to duplicate non-existing sprite.", false);
        return;
    }
    ScriptValue_SetReal(result, Sprite_Duplicate(index));
}

void F_SpriteAssign(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Has no check of its own. Only a false return from Sprite_Assign is reported.
    if (!Sprite_Assign(Index(args[0]), Index(args[1])))
        Error_Runtime("Error assigning a sprite.", false);
}

void F_SpriteMerge(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The target is checked before the source, so with both missing only the first error appears.
    CSprite *target = Sprite_Data(Index(args[0]));
    if (target == nullptr) {
        Error_Runtime("Trying to merge to non-existing sprite.", false);
        return;
    }
    const CSprite *source = Sprite_Data(Index(args[1]));
    if (source == nullptr) {
        Error_Runtime("Trying to merge from non-existing sprite.", false);
        return;
    }
    // The target changes in place; the source is only read.
    target->Merge(*source);
}

void F_SpriteSave(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The file name is args[2] and the frame is args[1]. The order differs from sprite_save_strip,
    // which has the name at args[1].
    const CSprite *sprite = SaveTarget(args[0], args[2]);
    if (sprite == nullptr)
        return;
    // When no bitmap comes back for the frame, a console message is written and no file is saved.
    std::unique_ptr<TBitmap> bitmap = sprite->CreateFrameBitmap(Index(args[1]));
    if (bitmap == nullptr) {
        DebugConsole.Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // A bitmap holds ARGB words; the PNG writer takes RGBA bytes, which SavePNG makes of them.
    const size_t width = size_t(std::max(bitmap->GetWidth(), 0)),
                 height = size_t(std::max(bitmap->GetHeight(), 0));
    // Value-initialised, so a row left uncopied stays all zero words.
    std::vector<uint32_t> frame(width * height);
    int32_t stride = 0;
    // Lock gives the row pitch in stride. If it gives null, no rows are copied, and the zeroed
    // buffer is still saved below.
    const uint8_t *pixels = bitmap->Lock(0, nullptr, &stride);
    for (size_t y = 0; y < height && pixels != nullptr; y++)
        std::memcpy(&frame[y * width], pixels + y * size_t(stride), width * 4);
    // Unlocked whether or not Lock returned pixels.
    bitmap->Unlock();
    resource::SavePNG(Text(args[2]), frame.data(), int32_t(width), int32_t(height));
}

void F_SpriteSaveStrip(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const CSprite *sprite = SaveTarget(args[0], args[1]);
    // SaveTarget reports a missing sprite or an empty name. A sprite with no frames or no size
    // just returns without saving.
    if (sprite == nullptr || sprite->frames <= 0 || sprite->width <= 0 || sprite->height <= 0)
        return;
    const size_t width = size_t(sprite->width), height = size_t(sprite->height);
    // The frames sit side by side. Four frames of 32×16 make a 128×16 strip.
    const size_t stripWidth = size_t(sprite->frames) * width;
    // The strip's size is checked before the buffer is allocated, and a size that isn't allowed
    // returns without a message.
    if (!TBitmap::SizeAllowed(int64_t(stripWidth), int64_t(height)))
        return;
    // Opaque black wherever a frame leaves a pixel out.
    std::vector<uint32_t> strip(stripWidth * height, 0xff000000u);
    for (int frame = 0; frame < sprite->frames; frame++) {
        std::unique_ptr<TBitmap> bitmap = sprite->CreateFrameBitmap(frame);
        // A single missing frame stops the whole save, and no file is written.
        if (bitmap == nullptr) {
            DebugConsole.Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // Clipped to the sprite's size, so a larger frame bitmap can't spill into the next frame's
        // columns. A smaller one leaves black where it ends.
        const size_t columns = std::min(width, size_t(std::max(bitmap->GetWidth(), 0)));
        const size_t rows = std::min(height, size_t(std::max(bitmap->GetHeight(), 0)));
        int32_t stride = 0;
        const uint8_t *pixels = bitmap->Lock(0, nullptr, &stride);
        for (size_t y = 0; y < rows && pixels != nullptr; y++)
            std::memcpy(&strip[y * stripWidth + size_t(frame) * width], pixels + y * size_t(stride),
                        columns * 4);
        bitmap->Unlock();
    }
    // Reached only when every frame produced a bitmap; the strip goes to the name in args[1].
    resource::SavePNG(Text(args[1]), strip.data(), int32_t(stripWidth), int32_t(height));
}
