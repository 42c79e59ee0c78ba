// Texture page entries and textures turned into textured quads for the batcher.
#include "Files/Graphics/Graphics_TexturePage.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"

#include <algorithm>
#include <cmath>

// Set by the corner-id builtin; while on, the page-entry drawers and Texture_DrawSimple overwrite
// the lowest red and blue bits of each vertex colour with a corner mark.
bool g_CornerIdEnabled = false;

namespace {

struct Point {
    float x, y;
};

// The low bits of red and blue that tell a shader which corner a vertex is.
uint32_t Corner(uint32_t argb, uint32_t red, uint32_t blue) {
    // Clears bit 16 (lowest red bit) and bit 0 (lowest blue bit), then sets them from red and
    // blue, which callers give as 0 or 1. Example: 0xFF806040 with red 1, blue 0 gives 0xFF816040.
    return (argb & ~0x00010001u) | red << 16 | blue;
}

uint32_t Argb(uint32_t colour, uint32_t alphaByte) {
    // The colour holds red in its low byte; red and blue swap places and the alpha byte goes on
    // top. Red 0x0000FF with alpha 255 gives 0xFFFF0000.
    return alphaByte << 24 | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

// The rounded alpha byte of the general and tiled texture drawers.
uint32_t RoundedAlpha(float alpha) {
    // Clamped to 0..255 and rounded to nearest in the current rounding mode, normally ties to
    // even: alpha 0.5 gives 127.5 and so 128. NaN passes through the clamp and is caught by the
    // isnan test.
    const double a = std::clamp(double(alpha) * 255.0, 0.0, 255.0);
    return std::isnan(a) ? 0u : static_cast<uint32_t>(std::nearbyint(a));
}

uint32_t TruncatedAlpha(float alpha) {
    // Negative and NaN alpha fail the test and give 0; 0.5 gives 127.5, truncated to 127; 256 or
    // more, infinity included, gives 255 before any cast.
    const double a = double(alpha) * 255.0;
    if (!(a >= 0.0))
        return 0;
    return a >= 256.0 ? 255u : std::min(255u, static_cast<uint32_t>(a));
}

uint32_t DrawAlphaWhite() {
    // White, with g_DrawAlpha held to at most 255 as the alpha byte.
    return std::min<uint32_t>(g_DrawAlpha, 255) << 24 | 0xFFFFFFu;
}

// An offset from the anchor turned by the angle (screen y down, so positive turns anticlockwise).
struct Turn {
    // Angles are in radians. Below threshold in magnitude the offset is added unturned, with no
    // sin or cos. With angle pi/2 (s 1, c 0) the offset (10, 0) lands at (x, y - 10), above the
    // anchor on screen.
    float s = 0, c = 1;
    bool rotated = false;
    Turn(float angle, float threshold) {
        if (std::fabs(angle) >= threshold) {
            s = std::sin(angle);
            c = std::cos(angle);
            rotated = true;
        }
    }
    Point Place(float x, float y, float dx, float dy) const {
        if (!rotated)
            return {x + dx, y + dy};
        return {x + dx * c + dy * s, y - dx * s + dy * c};
    }
};

const TextureSlot *IndexSlot(int texture) {
    // Drawers return false for an index with no slot or a slot without a device texture.
    const TextureSlot *slot = Texture_Slot(texture);
    return slot != nullptr && slot->native != nullptr ? slot : nullptr;
}

const TextureSlot *PageSlot(const TexturePageEntry *entry) {
    return entry != nullptr ? IndexSlot(entry->texture) : nullptr;
}

// A target size of 0 counts as 1.
float TargetWidth(const TexturePageEntry &e) {
    // Keeps the quad at least one pixel wide and keeps TPE_DrawPart's source-per-target ratio from
    // dividing by zero.
    return e.targetWidth == 0 ? 1.0f : float(e.targetWidth);
}
float TargetHeight(const TexturePageEntry &e) {
    return e.targetHeight == 0 ? 1.0f : float(e.targetHeight);
}

struct UV {
    float left, top, right, bottom;
};

UV SourceUV(const TexturePageEntry &e, const TextureSlot &slot) {
    return {float(e.sourceX) * slot.reciprocalWidth, float(e.sourceY) * slot.reciprocalHeight,
            float(e.sourceX + e.sourceWidth) * slot.reciprocalWidth,
            float(e.sourceY + e.sourceHeight) * slot.reciprocalHeight};
}

BatchVertex24 *Reserve(uint32_t type, const TextureSlot &slot, uint32_t count) {
    // Asks the batcher for count vertices of 24 bytes each, for the given primitive type and
    // device texture; null when none can be had.
    return static_cast<BatchVertex24 *>(Graphics_AllocVerts(type, slot.native, 24, count));
}

// The four corners TL, TR, BR, BL with their colours and texture corners.
void WriteCorners(BatchVertex24 *v, const Point (&p)[4], const UV &t, const uint32_t (&colour)[4]) {
    // Every vertex takes the depth Graphics_GetDepth gives at the time of the write.
    const float z = Graphics_GetDepth();
    v[0] = {p[0].x, p[0].y, z, colour[0], t.left, t.top};
    v[1] = {p[1].x, p[1].y, z, colour[1], t.right, t.top};
    v[2] = {p[2].x, p[2].y, z, colour[2], t.right, t.bottom};
    v[3] = {p[3].x, p[3].y, z, colour[3], t.left, t.bottom};
}

// Six vertices TL, TR, BR, BR, BL, TL; colours by corner (TL, TR, BR, BL).
bool WriteQuad(const TextureSlot &slot, const Point (&p)[4], const UV &t, const uint32_t (&colour)[4]) {
    BatchVertex24 *v = Reserve(kBatchTriangleList, slot, 6);
    if (v == nullptr)
        return false;
    WriteCorners(v, p, t, colour);
    // The order matters: BL must be copied to slot 4 before slot 3 is overwritten with BR, giving
    // triangles TL-TR-BR and BR-BL-TL.
    v[4] = v[3]; // BL goes after the repeated BR
    v[3] = v[2];
    v[5] = v[0];
    return true;
}

// The corner colours of one colour, with the corner marks when they are on.
void CornerColours(uint32_t argb, uint32_t (&out)[4]) {
    out[0] = out[1] = out[2] = out[3] = argb;
    // Marks as (red bit, blue bit): TL (0, 0), TR (0, 1), BR (1, 0), BL (1, 1).
    if (g_CornerIdEnabled) {
        out[0] = Corner(argb, 0, 0);
        out[1] = Corner(argb, 0, 1);
        out[2] = Corner(argb, 1, 0);
        out[3] = Corner(argb, 1, 1);
    }
}

bool WriteFan(const TextureSlot &slot, const Point (&p)[4], const UV &t, const uint32_t (&colour)[4]) {
    // Four vertices drawn as a fan from TL, so the triangles are TL-TR-BR and TL-BR-BL. Its
    // callers pass colours without corner marks.
    BatchVertex24 *v = Reserve(kBatchTriangleFan, slot, 4);
    if (v == nullptr)
        return false;
    WriteCorners(v, p, t, colour);
    return true;
}

// The part of an entry's untrimmed image that a part drawer shows, as steps 1 to 5 of the
// part drawer have it.
struct Part {
    Point corners[4];
    // uSkip and vSkip are pixels of the trimmed image passed over before the part begins; w and h
    // are the part's size in image pixels before scaling.
    float uSkip, vSkip, w, h;
};

bool PlacePart(const TexturePageEntry &e, float left, float top, float width, float height, float x, float y,
               float xscale, float yscale, float angle, float threshold, Part &out) {
    const float s = std::sin(angle), c = std::cos(angle);
    float X = x, Y = y, w = width, h = height;
    const float xoffset = e.targetX, yoffset = e.targetY;
    // The part starts left of the trimmed image: the quad moves right by the gap, scaled, turned
    // by the angle whatever the threshold, and truncated, and the width loses the gap. At angle 0,
    // targetX 4, left 0, width 20 and xscale 2 move X by 8 and leave w 16.
    if (xoffset > left) {
        const float d = xoffset - left;
        X += std::trunc(d * c * xscale);
        Y -= std::trunc(d * s * yscale);
        w = width - d;
        out.uSkip = 0;
    } else {
        out.uSkip = left - xoffset;
    }
    // The same for a part starting above the trimmed image; here X moves by the gap's sine share
    // and Y by its cosine share.
    if (yoffset > top) {
        const float d = yoffset - top;
        X += std::trunc(d * s * xscale);
        Y += std::trunc(d * c * yscale);
        h = height - d;
        out.vSkip = 0;
    } else {
        out.vSkip = top - yoffset;
    }
    // The part is held to the trimmed size, so with targetWidth 10 the w of 16 above becomes 10.
    w = std::min(w, TargetWidth(e));
    h = std::min(h, TargetHeight(e));
    // An empty or NaN size leaves nothing to draw; the part drawers then return true without
    // reserving vertices.
    if (!(w > 0) || !(h > 0))
        return false;
    out.w = w;
    out.h = h;
    const float W = w * xscale, H = h * yscale;
    const Turn turn(angle, threshold);
    out.corners[0] = turn.Place(X, Y, 0, 0);
    out.corners[1] = turn.Place(X, Y, W, 0);
    out.corners[2] = turn.Place(X, Y, W, H);
    out.corners[3] = turn.Place(X, Y, 0, H);
    return true;
}

// Start of tiling along one axis: the position one tile before the first tile that reaches the
// area. The stepping loops are worked out in closed form so a far-off area costs nothing.
int ClampInt(double value) {
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

int TileStart(int position, int tile, float areaStart, float areaSize) {
    // C++ % keeps the sign of position, so after this step r lies in (-tile, 0]. Example: position
    // 10, tile 32, area 0 to 100: r is -22, no shift is needed and -54 comes back. With areaStart
    // 1000 the jump adds 31 tiles, r becomes 970 and 938 comes back.
    double r = position % tile;
    if (r > 0)
        r -= tile;
    if (r + tile < areaStart)
        r += tile * std::ceil((double(areaStart) - r - tile) / tile);
    const double end = double(areaStart) + areaSize;
    // Moves r back by whole tiles to just below the area's end when it starts at or beyond it.
    if (r >= end)
        r -= tile * (std::floor((r - end) / tile) + 1);
    return ClampInt(r - tile);
}

int TextureTileStart(int position, int tile, float areaStart) {
    // Like TileStart, but returns the first tile that reaches areaStart instead of the one before,
    // with no pull-back from the end: position 10, tile 32, areaStart 0 gives -22.
    double r = position % tile;
    if (r > 0)
        r -= tile;
    if (areaStart > r + tile)
        r += tile * std::ceil((double(areaStart) - r - tile) / tile);
    return ClampInt(r);
}

// Whether one more tile step stays a whole number.
bool CanStep(int position, int tile) {
    // tile is positive at every call, so this ends a loop before position + tile would overflow.
    return position <= INT32_MAX - tile;
}

int Truncate(double value) {
    // NaN and values outside the int range give INT32_MIN; as a tile size that fails the size
    // checks, so the tiled drawers return false.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int>(value);
}

int RoundEven(double value) {
    // Rounds half to even in the default rounding mode: 2.5 gives 2, 3.5 gives 4; NaN and
    // out-of-range values give INT32_MIN.
    if (!(value > -2147483648.5 && value < 2147483647.5))
        return INT32_MIN;
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

namespace {

// Lets the form loader put texture data into the texture table; flags reach Texture_AddFromMemory
// unchanged and its slot index comes back.
class CTableTextures : public IFormTextures {
public:
    int AddFromMemory(const uint8_t *data, size_t size, uint32_t flags) override {
        return Texture_AddFromMemory(data, size, flags);
    }
};
// A namespace-scope object, so the pointer handed to Form_SetTextures stays valid for the
// program's run.
CTableTextures g_tableTextures;

} // namespace

void TexturePage_InstallFormTextures() {
    Form_SetTextures(&g_tableTextures);
}

int32_t TexturePage_Handle(const TexturePageEntry *entry) {
    const std::vector<TexturePageEntry> &pages = Form_TexturePageEntries();
    // Null or a pointer outside the form's entry vector has no handle. The third entry gets
    // kTexturePageHandleBase + 2.
    if (entry == nullptr || pages.empty() || entry < pages.data() || entry >= pages.data() + pages.size())
        return -1;
    return kTexturePageHandleBase + int32_t(entry - pages.data());
}

const TexturePageEntry *TexturePage_FromHandle(int32_t handle) {
    const std::vector<TexturePageEntry> &pages = Form_TexturePageEntries();
    // After the lower bound, the unsigned subtraction lets one comparison cover the upper bound.
    // An entry not marked present gives null even with an in-range handle.
    if (handle < kTexturePageHandleBase || uint32_t(handle - kTexturePageHandleBase) >= pages.size())
        return nullptr;
    const TexturePageEntry &entry = pages[size_t(handle - kTexturePageHandleBase)];
    return entry.present ? &entry : nullptr;
}

uint32_t Colour_ToARGB(uint32_t colour, float alpha) {
    // Alpha is truncated here: 0.5 gives 0x7F.
    return Argb(colour, TruncatedAlpha(alpha));
}

bool TPE_DrawSimple(const TexturePageEntry *entry, float x, float y) {
    // Returns false only without a usable slot; the quad sits at the entry's target offset,
    // unscaled, in white at the draw alpha.
    const TextureSlot *slot = PageSlot(entry);
    if (slot == nullptr)
        return false;
    const TexturePageEntry &e = *entry;
    const float x0 = x + e.targetX, y0 = y + e.targetY;
    const float x1 = x0 + TargetWidth(e), y1 = y0 + TargetHeight(e);
    uint32_t colours[4];
    CornerColours(DrawAlphaWhite(), colours);
    const Point p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    WriteQuad(*slot, p, SourceUV(e, *slot), colours);
    return true;
}

bool TPE_Draw(const TexturePageEntry *entry, float xorigin, float yorigin, float x, float y, float xscale,
              float yscale, float angle, uint32_t colour, float alpha) {
    const TextureSlot *slot = PageSlot(entry);
    if (slot == nullptr)
        return false;
    const TexturePageEntry &e = *entry;
    uint32_t colours[4];
    CornerColours(Colour_ToARGB(colour, alpha), colours);
    // The origin is measured on the untrimmed image, so the trimmed image starts targetX - xorigin
    // from the anchor before scaling: targetX 2, xorigin 8 and xscale 2 give dx0 -12. The four
    // offsets are then turned about (x, y).
    const float dx0 = (float(e.targetX) - xorigin) * xscale;
    const float dy0 = (float(e.targetY) - yorigin) * yscale;
    const float dx1 = dx0 + TargetWidth(e) * xscale;
    const float dy1 = dy0 + TargetHeight(e) * yscale;
    const Turn turn(angle, 0.001f);
    const Point p[4] = {turn.Place(x, y, dx0, dy0), turn.Place(x, y, dx1, dy0), turn.Place(x, y, dx1, dy1),
                        turn.Place(x, y, dx0, dy1)};
    WriteQuad(*slot, p, SourceUV(e, *slot), colours);
    return true;
}

bool TPE_DrawPart(const TexturePageEntry *entry, float left, float top, float width, float height, float x,
                  float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    const TextureSlot *slot = PageSlot(entry);
    if (slot == nullptr)
        return false;
    const TexturePageEntry &e = *entry;
    Part part;
    if (!PlacePart(e, left, top, width, height, x, y, xscale, yscale, angle, 0.001f, part))
        return true;
    // Source pixels per target pixel, for entries stored on the page at another size: a 64-pixel
    // source for a 32-pixel target gives 2, so a uSkip of 4 starts 8 source pixels in.
    const float rx = float(e.sourceWidth) / TargetWidth(e), ry = float(e.sourceHeight) / TargetHeight(e);
    const float uL = (float(e.sourceX) + rx * part.uSkip) * slot->reciprocalWidth;
    const float uR = (float(e.sourceX) + rx * part.uSkip + rx * part.w) * slot->reciprocalWidth;
    const float vT = (float(e.sourceY) + ry * part.vSkip) * slot->reciprocalHeight;
    const float vB = (float(e.sourceY) + ry * part.vSkip + ry * part.h) * slot->reciprocalHeight;
    uint32_t c[4];
    CornerColours(Colour_ToARGB(colour, alpha), c);
    BatchVertex24 *v = Reserve(kBatchTriangleList, *slot, 6);
    if (v == nullptr)
        return false;
    const float z = Graphics_GetDepth();
    const Point *p = part.corners;
    // Vertex order here is TL, TR, BL, TR, BR, BL, triangles TL-TR-BL and TR-BR-BL, unlike
    // WriteQuad's.
    v[0] = {p[0].x, p[0].y, z, c[0], uL, vT};
    v[1] = {p[1].x, p[1].y, z, c[1], uR, vT};
    v[2] = {p[3].x, p[3].y, z, c[3], uL, vB};
    v[3] = v[1];
    v[4] = {p[2].x, p[2].y, z, c[2], uR, vB};
    v[5] = v[2];
    return true;
}

bool TPE_DrawGeneral(const TexturePageEntry *entry, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2,
                     uint32_t colour3, uint32_t colour4, float alpha) {
    const TextureSlot *slot = PageSlot(entry);
    if (slot == nullptr)
        return false;
    const TexturePageEntry &e = *entry;
    Part part;
    if (!PlacePart(e, left, top, width, height, x, y, xscale, yscale, angle, 0.01f, part))
        return true;
    // Here the skips and size go into texture coordinates without the source-to-target ratio, and
    // the turn threshold is 0.01 instead of 0.001.
    const UV t{(float(e.sourceX) + part.uSkip) * slot->reciprocalWidth,
               (float(e.sourceY) + part.vSkip) * slot->reciprocalHeight,
               (float(e.sourceX) + part.uSkip + part.w) * slot->reciprocalWidth,
               (float(e.sourceY) + part.vSkip + part.h) * slot->reciprocalHeight};
    // Rounded alpha, so 0.5 gives 128 where Colour_ToARGB gives 127. colour1 to colour4 go to TL,
    // TR, BR, BL in that order.
    const uint32_t a = RoundedAlpha(alpha);
    uint32_t c[4] = {Argb(colour1, a), Argb(colour2, a), Argb(colour3, a), Argb(colour4, a)};
    if (g_CornerIdEnabled) {
        c[0] = Corner(c[0], 0, 0);
        c[1] = Corner(c[1], 0, 1);
        c[2] = Corner(c[2], 1, 0);
        c[3] = Corner(c[3], 1, 1);
    }
    WriteQuad(*slot, part.corners, t, c);
    return true;
}

bool TPE_DrawPos(const TexturePageEntry *entry, float x1, float y1, float x2, float y2, float x3, float y3,
                 float x4, float y4, uint32_t colour, float alpha) {
    const TextureSlot *slot = PageSlot(entry);
    if (slot == nullptr)
        return false;
    uint32_t colours[4];
    CornerColours(Colour_ToARGB(colour, alpha), colours);
    // The points are taken as TL, TR, BR, BL and used as given, so any quadrilateral can be filled
    // with the whole entry.
    const Point p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    WriteQuad(*slot, p, SourceUV(*entry, *slot), colours);
    return true;
}

bool TPE_DrawTiled(const TexturePageEntry *entry, float xorigin, float yorigin, float x, float y,
                   float xscale, float yscale, bool tileHorizontally, bool tileVertically, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) {
    const TextureSlot *slot = PageSlot(entry);
    if (slot == nullptr)
        return false;
    const TexturePageEntry &e = *entry;
    // Tiles step by the untrimmed (bounding) size, truncated after scaling: a 32-pixel bounding
    // width at xscale 1.5 steps 48. Each quad uses the trimmed size, so a trimmed entry leaves
    // gaps between tiles.
    const int tw = Truncate(double(e.boundingWidth) * xscale);
    const int th = Truncate(double(e.boundingHeight) * yscale);
    if (tw <= 0 || th <= 0)
        return false;
    const uint32_t argb = Colour_ToARGB(colour, alpha);
    uint32_t c[4] = {argb, argb, argb, argb}; // TL, TR, BR, BL
    // The tiled marks differ from CornerColours: TL (0, 1), TR (1, 0), BR (1, 1), BL (0, 0).
    if (g_CornerIdEnabled) {
        c[0] = Corner(argb, 0, 1);
        c[1] = Corner(argb, 1, 0);
        c[2] = Corner(argb, 1, 1);
        c[3] = Corner(argb, 0, 0);
    }
    // The anchor and the scaled origin offset are each truncated before adding, then held to the
    // int range.
    const int x0 = ClampInt(double(Truncate(x)) + Truncate((float(e.targetX) - xorigin) * xscale));
    const int y0 = ClampInt(double(Truncate(y)) + Truncate((float(e.targetY) - yorigin) * yscale));
    int X = tileHorizontally ? TileStart(x0, tw, areaLeft, areaWidth) : x0;
    const UV t = SourceUV(e, *slot);
    const float w = TargetWidth(e) * xscale, h = TargetHeight(e) * yscale;
    const float z = Graphics_GetDepth();
    // Without tiling on an axis its loop runs once, and only if the start is before the area's far
    // edge; with tiling, TileStart begins a tile before the first tile reaching the area, so the
    // first column may fall outside it.
    while (double(X) < double(areaLeft) + areaWidth) {
        int Y = tileVertically ? TileStart(y0, th, areaTop, areaHeight) : y0;
        while (double(Y) < double(areaTop) + areaHeight) {
            BatchVertex24 *v = Reserve(kBatchTriangleList, *slot, 6);
            // A failed reservation ends the draw with false; tiles already written are not taken
            // back.
            if (v == nullptr)
                return false;
            const float l = float(X), tp = float(Y), r = l + w, b = tp + h;
            // Vertex order BL, TL, TR, TR, BR, BL: triangles BL-TL-TR and TR-BR-BL.
            v[0] = {l, b, z, c[3], t.left, t.bottom};
            v[1] = {l, tp, z, c[0], t.left, t.top};
            v[2] = {r, tp, z, c[1], t.right, t.top};
            v[3] = v[2];
            v[4] = {r, b, z, c[2], t.right, t.bottom};
            v[5] = v[0];
            if (!tileVertically || !CanStep(Y, th))
                break;
            Y += th;
        }
        if (!tileHorizontally || !CanStep(X, tw))
            break;
        X += tw;
    }
    return true;
}

bool Texture_DrawSimple(int texture, float x, float y) {
    const TextureSlot *slot = IndexSlot(texture);
    if (slot == nullptr)
        return false;
    // width and height are the image's own size, so the texture coordinates stop where the image
    // ends in the power-of-two texture: 100 pixels on 128 gives a right edge of 0.78125.
    const float x1 = x + float(slot->width), y1 = y + float(slot->height);
    uint32_t colours[4];
    CornerColours(DrawAlphaWhite(), colours);
    const Point p[4] = {{x, y}, {x1, y}, {x1, y1}, {x, y1}};
    const UV t{0, 0, float(slot->width) * slot->reciprocalWidth,
               float(slot->height) * slot->reciprocalHeight};
    WriteQuad(*slot, p, t, colours);
    return true;
}

namespace {

// Size and reciprocals of a slot as Texture_Draw sees it: an empty slot counts as 8 x 8.
struct SlotSize {
    float width, height, uMax, vMax;
};
SlotSize SizeOf(const TextureSlot &slot) {
    // A slot with a zero width or height is drawn as 8 x 8 over the whole texture.
    if (slot.width == 0 || slot.height == 0)
        return {8, 8, 1, 1};
    return {float(slot.width), float(slot.height), float(slot.width) * slot.reciprocalWidth,
            float(slot.height) * slot.reciprocalHeight};
}

} // namespace

bool Texture_Draw(int texture, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha) {
    const TextureSlot *slot = IndexSlot(texture);
    if (slot == nullptr)
        return false;
    const SlotSize size = SizeOf(*slot);
    // Offsets from (x, y) are the origin negated and scaled; the fan is then turned about the
    // anchor.
    const float dx0 = -xorigin * xscale, dx1 = dx0 + size.width * xscale;
    const float dy0 = -yorigin * yscale, dy1 = dy0 + size.height * yscale;
    const Turn turn(angle, 0.001f);
    const Point p[4] = {turn.Place(x, y, dx0, dy0), turn.Place(x, y, dx1, dy0), turn.Place(x, y, dx1, dy1),
                        turn.Place(x, y, dx0, dy1)};
    const uint32_t argb = Colour_ToARGB(colour, alpha);
    WriteFan(*slot, p, {0, 0, size.uMax, size.vMax}, {argb, argb, argb, argb});
    return true;
}

bool Texture_DrawPart(int texture, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    const TextureSlot *slot = IndexSlot(texture);
    if (slot == nullptr)
        return false;
    const float W = width * xscale, H = height * yscale;
    const Turn turn(angle, 0.001f);
    const Point p[4] = {turn.Place(x, y, 0, 0), turn.Place(x, y, W, 0), turn.Place(x, y, W, H),
                        turn.Place(x, y, 0, H)};
    // left and top are pixels of the device texture, turned into coordinates by the slot's
    // reciprocals; the part is not held to the image's size.
    const UV t{left * slot->reciprocalWidth, top * slot->reciprocalHeight,
               (left + width) * slot->reciprocalWidth, (top + height) * slot->reciprocalHeight};
    const uint32_t argb = Colour_ToARGB(colour, alpha);
    WriteFan(*slot, p, t, {argb, argb, argb, argb});
    return true;
}

bool Texture_DrawGeneral(int texture, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha) {
    const TextureSlot *slot = IndexSlot(texture);
    if (slot == nullptr)
        return false;
    const float W = width * xscale, H = height * yscale;
    const Turn turn(angle, 0.01f);
    // When rotated, the top and left edges start half a pixel out, unscaled, before the turn.
    const float edge = turn.rotated ? -0.5f : 0.0f;
    const Point p[4] = {turn.Place(x, y, edge, edge), turn.Place(x, y, W, edge), turn.Place(x, y, W, H),
                        turn.Place(x, y, edge, H)};
    const UV t{left * slot->reciprocalWidth, top * slot->reciprocalHeight,
               (left + width) * slot->reciprocalWidth, (top + height) * slot->reciprocalHeight};
    // Truncated alpha here, whereas TPE_DrawGeneral rounds.
    const uint32_t a = TruncatedAlpha(alpha);
    WriteFan(*slot, p, t, {Argb(colour1, a), Argb(colour2, a), Argb(colour3, a), Argb(colour4, a)});
    return true;
}

bool Texture_DrawTiled(int texture, float xorigin, float yorigin, float x, float y, float xscale,
                       float yscale, bool tileHorizontally, bool tileVertically, float areaLeft,
                       float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) {
    const TextureSlot *slot = IndexSlot(texture);
    if (slot == nullptr)
        return false;
    // Steps are the image size after scaling, truncated; a step below 1 draws nothing and returns
    // false.
    const int tw = Truncate(double(slot->width) * xscale);
    const int th = Truncate(double(slot->height) * yscale);
    if (tw < 1 || th < 1)
        return false;
    const uint32_t argb = Argb(colour, RoundedAlpha(alpha));
    // The anchor is rounded half to even; tiling moves it to the first tile reaching the area's
    // near edge, so x 10, step 32 and areaLeft 0 give -22.
    int X = RoundEven(x);
    if (tileHorizontally)
        X = TextureTileStart(X, tw, areaLeft);
    // A start at or past the area's far edge draws nothing and counts as success.
    if (double(areaLeft) + areaWidth <= X)
        return true;
    // The origin offsets are added at each tile position, so the grid follows the anchor while
    // each quad sits shifted by the origin.
    const float dx0 = -xorigin * xscale, dx1 = dx0 + float(slot->width) * xscale;
    const float dy0 = -yorigin * yscale, dy1 = dy0 + float(slot->height) * yscale;
    const UV t{0, 0, float(slot->width) * slot->reciprocalWidth,
               float(slot->height) * slot->reciprocalHeight};
    for (;;) {
        int Y = RoundEven(y);
        if (tileVertically)
            Y = TextureTileStart(Y, th, areaTop);
        while (double(areaTop) + areaHeight > Y) {
            const float fx = float(X), fy = float(Y);
            const Point p[4] = {
                {fx + dx0, fy + dy0}, {fx + dx1, fy + dy0}, {fx + dx1, fy + dy1}, {fx + dx0, fy + dy1}};
            if (!WriteFan(*slot, p, t, {argb, argb, argb, argb}))
                return false;
            if (!tileVertically || !CanStep(Y, th))
                break;
            Y += th;
        }
        // Besides the overflow guard, columns stop once the next one would start at or past the
        // area's far edge.
        if (!tileHorizontally || !CanStep(X, tw) || !(double(areaLeft) + areaWidth > X + tw))
            break;
        X += tw;
    }
    return true;
}
