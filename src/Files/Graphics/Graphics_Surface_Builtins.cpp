// The surface builtins: create, free, targets, drawing, saving, pixels and copies.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_ReadBack.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// Reported, non-fatally, by Existing for every builtin that needs a live surface.
constexpr const char *kMissing = "Trying to use non-existing surface.";
// The colour given to the drawers by forms that take no colour argument.
constexpr uint32_t kWhite = 0xFFFFFF;

// Script numbers are rounded to the nearest int32 by Real_RoundInt32, not truncated.
int32_t Int(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}

float F(const ScriptValue &v) {
    return static_cast<float>(v.real);
}

// Rounded like Int and then reinterpreted as unsigned, so a negative real wraps around.
uint32_t Colour(const ScriptValue &v) {
    return static_cast<uint32_t>(Real_RoundInt32(v.real));
}

// The surface named by the argument, or -1 after the report.
int32_t Existing(const ScriptValue &v) {
    // On a missing surface the error is reported here and -1 is returned; callers only test for id
    // >= 0.
    const int32_t id = Int(v);
    if (Surface_Exists(id))
        return id;
    Error_Runtime(kMissing, false);
    return -1;
}

// The area used by the tiled forms: the room's size, or 0 by 0 with no room.
void RoomSize(float &width, float &height) {
    width = Run_Room ? float(Run_Room->width) : 0.0f;
    height = Run_Room ? float(Run_Room->height) : 0.0f;
}

// Called only after Existing has accepted the id, so the texture index belongs to a live surface.
NativeTexture *NativeOf(int32_t id) {
    return Texture_GetD3DTexture(Surface_GetTexture(id));
}

void F_SurfaceCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t width = Int(args[0]), height = Int(args[1]);
    // 0 is a surface that scripts may hold: a surface that could not be made answers -1.
    ScriptValue_SetReal(result, -1);
    // Bad sizes are reported here; Surface_Create would only return -1 without a report.
    if (width <= 0 || height <= 0) {
        Error_Runtime("Invalid surface dimensions", false);
        return;
    }
    ScriptValue_SetReal(result, Surface_Create(width, height));
}

void F_SurfaceFree(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    // The builtin sets no result.
    if (id >= 0)
        Surface_Free(id);
}

void F_SurfaceExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Unlike the others, a missing id gives 0 without any error report.
    ScriptValue_SetReal(result, Surface_Exists(Int(args[0])) ? 1 : 0);
}

void F_SurfaceGetWidth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    // For a missing surface the result is left untouched after the report.
    if (id >= 0)
        ScriptValue_SetReal(result, Surface_GetWidth(id));
}

void F_SurfaceGetHeight(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id >= 0)
        ScriptValue_SetReal(result, Surface_GetHeight(id));
}

void F_SurfaceGetTexture(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id >= 0)
        ScriptValue_SetReal(result, Surface_GetTexture(id));
}

// The result is 1 only when the surface exists and the binding succeeds. The slot range is checked
// in Surface_SetTargetExt, so surface_set_target_ext(5, s) answers 0 without a report.
void SetTarget(ScriptValue &result, int32_t n, const ScriptValue &surface) {
    const int32_t id = Existing(surface);
    ScriptValue_SetReal(result, id >= 0 && Surface_SetTargetExt(n, id) ? 1 : 0);
}

void F_SurfaceSetTarget(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    SetTarget(result, 0, args[0]);
}

void F_SurfaceSetTargetExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    SetTarget(result, Int(args[0]), args[1]);
}

void F_SurfaceResetTarget(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Answers 0 when no surface is bound, since Surface_ResetTarget then does nothing.
    ScriptValue_SetReal(result, Surface_ResetTarget() ? 1 : 0);
}

void F_DrawSurface(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id >= 0)
        Surface_Draw(id, F(args[1]), F(args[2]));
}

void F_DrawSurfaceExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id >= 0)
        Surface_DrawExt(id, F(args[1]), F(args[2]), F(args[3]), F(args[4]), F(args[5]), Colour(args[6]),
                        F(args[7]));
}

void F_DrawSurfaceStretched(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    // The short form draws in white with the current draw alpha.
    if (id >= 0)
        Surface_DrawStretched(id, F(args[1]), F(args[2]), F(args[3]), F(args[4]), kWhite, Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id >= 0)
        Surface_DrawStretched(id, F(args[1]), F(args[2]), F(args[3]), F(args[4]), Colour(args[5]),
                              F(args[6]));
}

void F_DrawSurfacePart(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id >= 0)
        Surface_DrawPart(id, F(args[1]), F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]), 1, 1,
                         kWhite, Draw_GetAlpha());
}

void F_DrawSurfacePartExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id >= 0)
        Surface_DrawPart(id, F(args[1]), F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]),
                         F(args[7]), F(args[8]), Colour(args[9]), F(args[10]));
}

void F_DrawSurfaceGeneral(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id >= 0)
        Surface_DrawGeneral(id, F(args[1]), F(args[2]), F(args[3]), F(args[4]), F(args[5]), F(args[6]),
                            F(args[7]), F(args[8]), F(args[9]), Colour(args[10]), Colour(args[11]),
                            Colour(args[12]), Colour(args[13]), F(args[14]));
}

void F_DrawSurfaceTiled(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    // The room size is read even for a missing surface, though then nothing is drawn.
    float width = 0, height = 0;
    RoomSize(width, height);
    // Tiles both ways over the room, from (0, 0) to its width and height.
    if (id >= 0)
        Surface_DrawTiled(id, F(args[1]), F(args[2]), 1, 1, true, true, 0, 0, width, height, kWhite,
                          Draw_GetAlpha());
}

void F_DrawSurfaceTiledExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    float width = 0, height = 0;
    RoomSize(width, height);
    if (id >= 0)
        Surface_DrawTiled(id, F(args[1]), F(args[2]), F(args[3]), F(args[4]), true, true, 0, 0, width, height,
                          Colour(args[5]), F(args[6]));
}

void SavePart(const ScriptValue &surface, const ScriptValue &name, int x, int y, int width, int height,
              bool whole) {
    // The surface is checked before the name, so a missing surface gives only the surface error.
    const int32_t id = Existing(surface);
    if (id < 0)
        return;
    // A name that is not a string, or is empty, is reported and nothing is read.
    if (ScriptValue_Kind(name) != kKindString || ScriptValue_Chars(name)[0] == '\0') {
        Error_Runtime("Trying to save surface to empty image file name.", false);
        return;
    }
    // The whole form takes the surface's own size, starting at (0, 0).
    if (whole) {
        width = Surface_GetWidth(id);
        height = Surface_GetHeight(id);
    }
    // A failed read-back ends the save silently, with no file written.
    uint32_t *pixels = Texture_ReadPixels(NativeOf(id), x, y, width, height);
    if (!pixels)
        return;
    // The product is taken in uint32_t. For 64x32 the count is 2048 pixels, each with red and blue
    // swapped before the PNG is written.
    const uint32_t count = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    Image_SwapRedBlue(pixels, count);
    write_png_file(ScriptValue_Chars(name), reinterpret_cast<const uint8_t *>(pixels),
                   static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // The buffer from Texture_ReadPixels is freed here after the write.
    MemoryManager::Free(pixels);
}

void F_SurfaceSave(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    SavePart(args[0], args[1], 0, 0, 0, 0, true);
}

void F_SurfaceSavePart(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    SavePart(args[0], args[1], Int(args[2]), Int(args[3]), Int(args[4]), Int(args[5]), false);
}

// The pixel as 0xAABBGGRR; 0 when it cannot be read.
uint32_t PixelAt(const ScriptValue *args) {
    const int32_t id = Existing(args[0]);
    if (id < 0)
        return 0;
    // A 1x1 read at the rounded coordinates. The value is copied out before the buffer is freed,
    // and the swap is done on the copy.
    uint32_t *pixel = Texture_ReadPixels(NativeOf(id), Int(args[1]), Int(args[2]), 1, 1);
    if (!pixel)
        return 0;
    uint32_t value = *pixel;
    MemoryManager::Free(pixel);
    Image_SwapRedBlue(&value, 1);
    return value;
}

void F_SurfaceGetpixel(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The top byte is masked off, so a pixel 0x80FF0000 answers 0xFF0000.
    ScriptValue_SetReal(result, PixelAt(args) & 0xFFFFFF);
}

void F_SurfaceGetpixelExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The ext form keeps the alpha byte.
    ScriptValue_SetReal(result, PixelAt(args));
}

void Copy(const ScriptValue &destination, int x, int y, const ScriptValue &source, int sx, int sy, int width,
          int height, bool whole) {
    // The source is checked only when the destination exists, so at most one error is reported.
    const int32_t to = Existing(destination);
    const int32_t from = to >= 0 ? Existing(source) : -1;
    if (to < 0 || from < 0)
        return;
    // The whole form copies the entire source from its (0, 0).
    if (whole) {
        width = Surface_GetWidth(from);
        height = Surface_GetHeight(from);
    }
    Texture_CopyRect(NativeOf(to), x, y, NativeOf(from), sx, sy, width, height);
}

void F_SurfaceCopy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Arguments are destination, x, y, source.
    Copy(args[0], Int(args[1]), Int(args[2]), args[3], 0, 0, 0, 0, true);
}

void F_SurfaceCopyPart(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Arguments are destination, x, y, source, then the source rectangle's left, top, width and
    // height.
    Copy(args[0], Int(args[1]), Int(args[2]), args[3], Int(args[4]), Int(args[5]), Int(args[6]), Int(args[7]),
         false);
}

// In the graphics family's registration order (its surface run).
constexpr BuiltinRow kBuiltins[] = {
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetpixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetpixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};
// Fails to compile unless the table has exactly 24 rows, so adding or removing a builtin means
// changing this count too.
static_assert(std::size(kBuiltins) == 24);

} // namespace

void Surface_RegisterBuiltins() {
    // All 24 rows are registered in table order.
    Function_AddTable(kBuiltins);
}
