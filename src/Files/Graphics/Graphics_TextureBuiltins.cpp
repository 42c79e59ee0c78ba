// The texture builtins: the texture handles and coordinates of sprites, backgrounds and fonts,
// texture queries, sampling state, and the corner-id switch.
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Registrar.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/RealConvert.h"

#include <array>
#include <cmath>
#include <iterator>

namespace {

// The reports given to Error_Runtime when a builtin names a sprite, background or font that is not
// there; after one, the builtin returns and leaves its result as it was.
constexpr const char *kNoSprite = "Trying to get texture from non-existing sprite.";
constexpr const char *kNoBackground = "Trying to get texture from non-existing background.";
constexpr const char *kNoFont = "trying to get texture from non-existing font";

// Script numbers arrive as doubles; Real_RoundInt32 turns them into the 32-bit indices and counts
// the texture calls take.
int32_t Int(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}

// The double is narrowed to float before the test, so 0.5 and above switch a setting on; anything
// lower, negative or NaN switches it off.
bool Flag(const ScriptValue &v) {
    return static_cast<float>(v.real) >= 0.5f;
}

// A texture argument: a texture index, or a texture-page handle standing for its page.
int32_t TextureIndex(const ScriptValue &v) {
    // A value at or above kTexturePageHandleBase that names a present page entry becomes that
    // entry's texture index; any other value, including a handle whose entry is absent, is used
    // unchanged as a texture index.
    const int32_t value = Int(v);
    if (value >= kTexturePageHandleBase)
        if (const TexturePageEntry *entry = TexturePage_FromHandle(value))
            return entry->texture;
    return value;
}

// Scripts get the entry's page handle when the entry lies in the form's table; with no entry, or
// one outside that table, they get ownTexture.
int32_t EntryHandle(const TexturePageEntry *entry, int32_t ownTexture) {
    const int32_t handle = entry != nullptr ? TexturePage_Handle(entry) : -1;
    return handle >= 0 ? handle : ownTexture;
}

// [left, top, right, bottom] of the entry on its page; the whole texture without one.
void SetUVs(ScriptValue &result, const TexturePageEntry *entry) {
    // Without an entry, or when its texture slot is unusable, the answer is [0, 0, 1, 1]. The
    // right and bottom edges add the target size: with sourceX 64, targetWidth 32 and a 256-wide
    // device texture (reciprocal 1/256), left is 0.25 and right 0.375.
    std::array<double, 4> uvs = {0, 0, 1, 1};
    // The slot's reciprocals are those the drawers use, so the coordinates match drawn pixels.
    if (const TextureSlot *slot = entry != nullptr ? Texture_Slot(entry->texture) : nullptr) {
        uvs = {double(float(entry->sourceX) * slot->reciprocalWidth),
               double(float(entry->sourceY) * slot->reciprocalHeight),
               double(float(entry->sourceX + entry->targetWidth) * slot->reciprocalWidth),
               double(float(entry->sourceY + entry->targetHeight) * slot->reciprocalHeight)};
    }
    // The answer is a four-element array even when the defaults are used.
    ScriptValue_MakeRealArray(result, uvs);
}

// The sprite and frame of (sprite, subimg); null after the report.
const CSprite *SpriteFrame(CInstance *self, const ScriptValue *args, int &frame) {
    // The index and frame are read before the sprite is checked, and the frame is not limited to
    // the sprite's frame count here.
    const int32_t index = Int(args[0]);
    frame = Int(args[1]);
    // A negative subimg means the calling instance's current frame, floored (imageIndex 2.7 gives
    // 2), or frame 0 when no instance called.
    if (frame < 0)
        frame = self != nullptr ? static_cast<int>(std::floor(self->imageIndex)) : 0;
    if (!Sprite_Exists(index)) {
        Error_Runtime(kNoSprite, false);
        return nullptr;
    }
    return Sprite_Data(index);
}

const CBackground *ExistingBackground(const ScriptValue &v) {
    const int32_t index = Int(v);
    if (Background_Exists(index))
        return Background_Data(index);
    Error_Runtime(kNoBackground, false);
    return nullptr;
}

CFontVT *ExistingFont(const ScriptValue &v) {
    if (CFontVT *font = Font_Data(Int(v)))
        return font;
    Error_Runtime(kNoFont, false);
    return nullptr;
}

void F_SpriteGetTexture(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame = 0;
    if (const CSprite *sprite = SpriteFrame(self, args, frame))
        ScriptValue_SetReal(result, sprite->GetTexture(frame));
}

void F_BackgroundGetTexture(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // A background with a page entry reports that entry's handle, which TextureIndex later turns
    // back into the page texture; without one it reports its own texture index.
    if (const CBackground *background = ExistingBackground(args[0]))
        ScriptValue_SetReal(result, EntryHandle(background->GetEntry(), background->GetOwnTexture()));
}

void F_FontGetTexture(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CFontVT *font = ExistingFont(args[0])) {
        // GetTexture gives the glyph sheet's page entry and fills texture for a font without one;
        // texture stays -1 if the font leaves it untouched.
        int texture = -1;
        const TexturePageEntry *sheet = font->GetTexture(texture);
        ScriptValue_SetReal(result, EntryHandle(sheet, sheet != nullptr ? sheet->texture : texture));
    }
}

void F_SpriteGetUVs(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    int frame = 0;
    const CSprite *sprite = SpriteFrame(self, args, frame);
    if (sprite == nullptr)
        return;
    // A sprite with no frames gets the whole-texture coordinates instead of an entry lookup.
    SetUVs(result, sprite->frames > 0 ? sprite->Entry(sprite->Frame(frame)) : nullptr);
}

void F_BackgroundGetUVs(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (const CBackground *background = ExistingBackground(args[0]))
        SetUVs(result, background->GetEntry());
}

void F_FontGetUVs(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CFontVT *font = ExistingFont(args[0])) {
        int texture = -1;
        SetUVs(result, font->GetTexture(texture));
    }
}

void F_TextureExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Answers 1 or 0; a page handle counts when its entry is present and its page texture exists.
    ScriptValue_SetReal(result, Texture_Exists(TextureIndex(args[0])) ? 1 : 0);
}

void F_TextureGetWidth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Not a pixel count: the image's width times the reciprocal of the device texture's width, the
    // share of the texture the image covers. A 100-pixel image on a 128-pixel texture gives
    // 0.78125; an unusable index gives 1.
    ScriptValue_SetReal(result, Texture_GetUMax(TextureIndex(args[0])));
}

void F_TextureGetHeight(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Texture_GetVMax(TextureIndex(args[0])));
}

void F_TextureSetInterpolation(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Texture_SetInterpolation(Flag(args[0]));
}

void F_TextureSetInterpolationExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Texture_SetStageInterpolation(static_cast<uint32_t>(Int(args[0])), Flag(args[1]));
}

void F_TextureSetBlending(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Texture_SetBlending(Flag(args[0]));
}

void F_TextureSetRepeat(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Texture_SetRepeat(Flag(args[0]));
}

void F_TextureSetRepeatExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Texture_SetStageRepeat(static_cast<uint32_t>(Int(args[0])), Flag(args[1]));
}

void F_TexturePreload(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Texture_Preload(TextureIndex(args[0]));
}

void F_TextureSetPriority(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Texture_SetPriority(TextureIndex(args[0]), static_cast<uint32_t>(Int(args[1])));
}

void F_ShaderEnableCornerId(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The result is -1 whether or not the argument check passes; the builtin only changes the
    // shared switch.
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "r",
                                 {"draw_enable_corner_id: Illegal argument count",
                                  "draw_enable_corner_id: Illegal argument type"}))
        return;
    // The test is strictly above 0.5, unlike Flag, so exactly 0.5 turns corner ids off.
    g_CornerIdEnabled = static_cast<float>(args[0].real) > 0.5f;
}

// Each row gives the script name, the handler and its argument count.
constexpr BuiltinRow kBuiltins[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"background_get_uvs", F_BackgroundGetUVs, 2},
    {"font_get_uvs", F_FontGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"background_get_texture", F_BackgroundGetTexture, 1},
    {"font_get_texture", F_FontGetTexture, 1},
    {"texture_exists", F_TextureExists, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
    {"texture_set_blending", F_TextureSetBlending, 1},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
};
static_assert(std::size(kBuiltins) == 16);

// Registered on its own: the tile run follows it and the text, sprite and background runs
// come between it and the texture run.
constexpr BuiltinRow kCornerIdBuiltins[] = {
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
};

} // namespace

// Builds a fresh array on result and writes the values by index in order, so element i holds
// reals[i]; an empty span leaves an empty array.
void ScriptValue_MakeRealArray(ScriptValue &result, std::span<const double> reals) {
    ScriptArray *array = ScriptArray_Create(nullptr);
    ScriptValue_SetArray(result, array);
    for (size_t i = 0; i < reals.size(); ++i)
        ScriptValue_GetElementForWrite(&result, static_cast<int32_t>(i))->real = reals[i];
    // Ownerless: the value the script stores it in takes it, as with any array a builtin answers.
    result.array->owner = nullptr;
}

// Adds the sixteen texture rows; the corner-id row is added only by CornerId_RegisterBuiltins.
void Texture_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
}

void CornerId_RegisterBuiltins() {
    Function_AddTable(kCornerIdBuiltins);
}
