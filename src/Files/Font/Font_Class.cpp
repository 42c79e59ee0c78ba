// CFontVT: construction from the asset file and from sprites, glyph lookup, measuring and the
// glyph quads of one line.
#include "Files/Font/Font_Class.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_View.h"
#include "Host/Host_Font.h"

#include <algorithm>
#include <cmath>

// Turns a font's glyph records into drawn text: fonts are built from a file entry or from a
// sprite's frames, and keep their glyphs sorted by character so Search can binary-search them.
// FindGlyph is the drawing path's lookup and asks the glyph cache to place a TrueType glyph that
// has no cell yet, while CharWidth and TextWidth measure without placing anything. Sheet and
// GetTexture choose the texture: a file font's texture page entry, found lazily from its file
// offset, or the font's own texture. DrawQuads writes six batch vertices per character, and sprite
// fonts draw frames through Font_SpriteHooks, which start empty, so until they are installed
// sprite fonts find no sprite and draw nothing.
FontSpriteHooks Font_SpriteHooks;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Corners top-left, top-right, bottom-right, bottom-left; with corner ids on, the low bits of red
// and blue tell them apart.
void WriteQuad(BatchVertex24 *v, const float (&corner)[4][2], float z, uint32_t argb, float uL, float vT,
               float uR, float vB) {
    static constexpr uint32_t kCornerBits[4] = {0x000000, 0x000001, 0x010000, 0x010001};
    // The quad is two triangles, 0-1-2 and 2-3-0, which share the edge from top-left to
    // bottom-right.
    const int order[6] = {0, 1, 2, 2, 3, 0};
    const float us[4] = {uL, uR, uR, uL}, vs[4] = {vT, vT, vB, vB};
    for (int i = 0; i < 6; i++) {
        const int c = order[i];
        // The mask clears the low bit of red and of blue before the corner's bits go in, so the id
        // does not depend on the colour passed; with ids off the colour is written unchanged.
        const uint32_t colour = g_CornerIdEnabled ? (argb & ~0x010001u) | kCornerBits[c] : argb;
        v[i] = {corner[c][0], corner[c][1], z, colour, us[c], vs[c]};
    }
}

} // namespace

// A null pointer counts as an empty string and gives 0.
size_t WStrLen(const char16_t *text) {
    size_t n = 0;
    if (text)
        while (text[n] != 0)
            ++n;
    return n;
}

CFontVT::CFontVT() = default;

CFontVT::~CFontVT() {
    Reset();
}

// Puts the name, scales, size, style, character range, sprite, sheet link and glyphs back to their
// defaults and frees the own texture, so LoadFromChunk and the sprite constructor start from a
// known state; the destructor relies on it to release the cache, face and texture.
void CFontVT::Reset() {
    m_faceName.clear();
    m_xscale = m_yscale = 1.0f;
    m_size = 12;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_padding = 0.5f;
    m_sprite = -1;
    // The cache draws on the own texture and reads the face: both go after it.
    m_cache.reset();
    m_face.reset();
    // The face reads from these bytes, so they are released only after it.
    m_fileBytes.clear();
    m_fileBytes.shrink_to_fit();
    // FreeTexture deletes the texture only when the index is valid, then marks it -1.
    FreeTexture();
    m_alphaMap.clear();
    m_lineHeight = 0;
    m_glyphs.clear();
    m_sheetOffset = 0;
    m_sheetPage = -1;
    m_ownSheet = false;
}

// Reads a 44-byte header followed by count 32-bit glyph offsets, each pointing to a 14-byte glyph
// record. Every range is checked with Require before it is read, so a short file throws CFormError
// instead of reading past the end. Whenever it returns, the result is true.
bool CFontVT::LoadFromChunk(const CFormView &file, uint32_t at) {
    file.Require(at, 44, "font entry");
    Reset();
    const char *face = file.String(file.U32(at + 4));
    m_sheetOffset = file.U32(at + 28);
    m_size = file.I32(at + 8);
    m_bold = file.U32(at + 12) != 0;
    m_italic = file.U32(at + 16) != 0;
    // Bits 0-15 hold the first character, bits 16-23 the character set and the top byte the
    // antialias level plus one. A zero set or level keeps the current value. For example,
    // 0x03010020 gives first 32, set 1 and antialias 2.
    const uint32_t word = file.U32(at + 20);
    m_first = int(word & 0xFFFF);
    if ((word >> 16 & 0xFF) != 0)
        m_characterSet = int(word >> 16 & 0xFF);
    if ((word >> 24) != 0)
        m_antialias = int(word >> 24) - 1;
    m_last = file.I32(at + 24);
    // A zero sheet offset means the font has no texture page entry, and Sheet then returns null
    // for it.
    if (m_sheetOffset != 0) {
        file.Require(m_sheetOffset, 22, "font sheet entry");
        m_sheetWidth = file.I16(m_sheetOffset + 4);
        m_sheetHeight = file.I16(m_sheetOffset + 6);
    } else {
        m_sheetWidth = m_sheetHeight = 0;
    }
    m_xscale = file.F32(at + 32);
    m_yscale = file.F32(at + 36);
    const int32_t count = file.I32(at + 40);
    if (count < 0)
        throw CFormError(at + 40, "negative font glyph count");
    // The count is widened to 64 bits so that count * 4 cannot overflow before the bounds check.
    file.Require(at + 44, uint64_t(count) * 4, "font glyph list");
    m_glyphs.resize(size_t(count));
    for (int32_t i = 0; i < count; i++) {
        const uint32_t g = file.U32(at + 44 + uint64_t(i) * 4);
        file.Require(g, 14, "font glyph");
        FontGlyph &glyph = m_glyphs[size_t(i)];
        glyph.character = file.U16(g);
        glyph.x = file.I16(g + 2);
        glyph.y = file.I16(g + 4);
        glyph.width = file.I16(g + 6);
        glyph.height = file.I16(g + 8);
        glyph.shift = file.I16(g + 10);
        glyph.offset = file.I16(g + 12);
        // The line height is taken from the tallest glyph, not from a field of the entry.
        m_lineHeight = std::max<int>(m_lineHeight, glyph.height);
    }
    m_faceName = face ? face : "";
    return true;
}

// Each character becomes a glyph whose width field holds its frame index and whose advance is the
// frame's extent plus separation. Characters beyond the frame count are dropped. When the list has
// no space, one is appended and given the widest real advance.
CFontVT::CFontVT(int sprite, const std::u16string &characters, bool proportional, int separation) {
    Reset();
    m_sprite = sprite;
    const FontSpriteHooks &hooks = Font_SpriteHooks;
    const int frames = hooks.frameCount ? hooks.frameCount(sprite) : -1;
    // With no frame count hook, or no such sprite, the font stays empty after Reset.
    if (frames < 0)
        return;
    const int width = hooks.width ? hooks.width(sprite) : 0;
    const int height = hooks.height ? hooks.height(sprite) : 0;
    std::u16string chars = characters.substr(0, size_t(frames));
    const size_t real = chars.size();
    if (chars.find(u' ') == std::u16string::npos)
        chars.push_back(u' ');
    m_glyphs.resize(chars.size());
    int widest = 0;
    for (size_t i = 0; i < chars.size(); i++) {
        FontGlyph &g = m_glyphs[i];
        g.character = chars[i];
        g.width = int16_t(i);
        g.height = int16_t(height);
        // Monospaced glyphs, the appended space and frames whose extent lookup fails all span the
        // whole sprite width. Example: left 3, right 11 and separation 2 give shift 10 and offset
        // -3, so the frame is drawn 3 pixels left of the pen and its visible part starts at the
        // pen.
        int left = 0, right = width;
        if (proportional && i < real && hooks.frameExtent &&
            !hooks.frameExtent(sprite, int(i), left, right)) {
            left = 0;
            right = width;
        }
        g.shift = int16_t(right - left + separation);
        g.offset = int16_t(-left);
        // Spaces do not count toward the widest advance.
        if (i < real && g.character != u' ')
            widest = std::max<int>(widest, g.shift);
    }
    if (real < chars.size())
        m_glyphs.back().shift = int16_t(widest);
    m_lineHeight = height;
    // Search needs the glyphs in character order; the stable sort keeps duplicate characters in
    // frame order.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const FontGlyph &a, const FontGlyph &b) { return a.character < b.character; });
    m_first = m_glyphs.front().character;
    // m_last is m_first plus the glyph count, so it is one past the highest character only when
    // the characters are consecutive.
    m_last = m_first + int(m_glyphs.size());
}

// Binary search over m_glyphs, which must be sorted by character. It returns -1 when nothing
// matches, including for an empty list, where hi starts at -1.
int CFontVT::Search(uint16_t character) const {
    int lo = 0, hi = int(m_glyphs.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const uint16_t at = m_glyphs[size_t(mid)].character;
        if (at == character)
            return mid;
        if (character < at)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

const FontGlyph *CFontVT::FindGlyph(uint16_t character) {
    const int found = Search(character);
    if (found < 0)
        return nullptr;
    FontGlyph &g = m_glyphs[size_t(found)];
    // When both coordinates are kNoCell, the glyph is a TrueType glyph not yet in the cache, and
    // Place gives it a cell before the caller reads x and y. Without a cache the glyph is returned
    // unplaced.
    if (g.x == FontGlyph::kNoCell && g.y == FontGlyph::kNoCell && m_cache)
        m_cache->Place(size_t(found));
    return &g;
}

int CFontVT::CharWidth(uint16_t character) const {
    // Measuring needs no cell, so nothing is placed.
    const int found = Search(character);
    return found < 0 ? 0 : m_glyphs[size_t(found)].shift;
}

int CFontVT::TextWidth(std::u16string_view text) const {
    int width = 0;
    for (char16_t c : text)
        width += CharWidth(c);
    return width;
}

// The default font returns its own entry. A file font keeps its cached list index while the list
// still holds its offset at that index; otherwise it scans the list once and caches the match. The
// result is null when no entry matches, the index is past the loaded page entries, or the entry is
// not present.
const TexturePageEntry *CFontVT::Sheet() {
    if (m_ownSheet)
        return &m_sheet;
    if (m_sheetOffset == 0)
        return nullptr;
    const CFormList &list = Form_TexturePages();
    const std::vector<TexturePageEntry> &pages = Form_TexturePageEntries();
    if (m_sheetPage < 0 || uint32_t(m_sheetPage) >= list.Count() ||
        list.Entry(uint32_t(m_sheetPage)) != m_sheetOffset) {
        m_sheetPage = -1;
        for (uint32_t i = 0; i < list.Count(); i++)
            if (list.Entry(i) == m_sheetOffset) {
                m_sheetPage = int(i);
                break;
            }
    }
    if (m_sheetPage < 0 || size_t(m_sheetPage) >= pages.size() || !pages[size_t(m_sheetPage)].present)
        return nullptr;
    return &pages[size_t(m_sheetPage)];
}

const TexturePageEntry *CFontVT::GetTexture(int &texture) {
    const TexturePageEntry *sheet = Sheet();
    // With no sheet, the own texture index is returned, and it may be -1.
    texture = sheet ? sheet->texture : m_ownTexture;
    return sheet;
}

void CFontVT::InitTexture() {
    // The glyph cache's texture is the font's own; it is made with the cache and kept.
    if (m_cache)
        return;
    FreeTexture();
    // Only a font with a face name, no sprite, and an alpha map of at least sheet width times
    // sheet height bytes gets an own texture.
    if (m_sprite >= 0 || m_faceName.empty() || m_alphaMap.empty())
        return;
    if (m_sheetWidth <= 0 || m_sheetHeight <= 0 ||
        m_alphaMap.size() < size_t(m_sheetWidth) * size_t(m_sheetHeight))
        return;
    m_ownTexture =
        Texture_CreateFromAlpha(uint32_t(m_sheetWidth), uint32_t(m_sheetHeight), m_alphaMap.data());
}

void CFontVT::FreeTexture() {
    if (m_ownTexture >= 0)
        Texture_Delete(m_ownTexture);
    m_ownTexture = -1;
}

// Six vertices are reserved per UTF-16 unit up front, so every character, found or not, must write
// exactly six of them.
void CFontVT::DrawQuads(float x, float y, std::u16string_view text, float xscale, float yscale, float angle,
                        uint32_t argb) {
    if (text.empty())
        return;
    int textureIndex = -1;
    const TexturePageEntry *sheet = GetTexture(textureIndex);
    // Without a slot the reciprocal sizes are 0, so every texture coordinate becomes 0.
    const TextureSlot *slot = Texture_Slot(textureIndex);
    const NativeTexture *native = slot ? slot->native : nullptr;
    const float rw = slot ? slot->reciprocalWidth : 0.0f, rh = slot ? slot->reciprocalHeight : 0.0f;
    auto *v = static_cast<BatchVertex24 *>(
        Graphics_AllocVerts(kBatchTriangleList, native, 24, uint32_t(6 * text.size())));
    if (!v)
        return;
    const float z = Graphics_GetDepth();
    const float pad = m_padding;
    const float sx = sheet ? float(sheet->sourceX) : 0.0f, sy = sheet ? float(sheet->sourceY) : 0.0f;
    // Angles smaller than 0.001 degrees take the axis-aligned path and skip the trigonometry.
    const bool rotated = std::fabs(angle) >= 0.001f;
    const float a = angle * kDegreesToRadians;
    const float c = rotated ? std::cos(a) : 1.0f, s = rotated ? std::sin(a) : 0.0f;
    float px = x, py = y;
    for (char16_t ch : text) {
        const FontGlyph *g = FindGlyph(ch);
        if (!g) {
            // An unknown character fills its six vertices with a zero-area triangle at the origin
            // and does not move the pen.
            for (int i = 0; i < 6; i++)
                v[i] = {0, 0, z, argb, 0, 0};
            v += 6;
            continue;
        }
        float uL, vT, uR, vB;
        // Sheet glyph coordinates are relative to the sheet's source rectangle and grow by the
        // padding on each side. Example: source x 100, glyph x 5, width 8 and padding 0.5 give u
        // from 104.5 to 113.5 texels before scaling by the reciprocal width. Own-texture cells are
        // used as they are, with no padding.
        if (sheet) {
            uL = (sx + float(g->x) - pad) * rw;
            vT = (sy + float(g->y) - pad) * rh;
            uR = (sx + float(g->x) + float(g->width) + pad) * rw;
            vB = (sy + float(g->y) + float(g->height) + pad) * rh;
        } else {
            uL = float(g->x) * rw;
            vT = float(g->y) * rh;
            uR = float(g->x + g->width) * rw;
            vB = float(g->y + g->height) * rh;
        }
        float corner[4][2];
        if (!rotated) {
            // The box starts offset * xscale to the right of the pen with its top at the pen's y,
            // and it is widened by the padding on every side to match the padded texture
            // coordinates.
            const float x0 = px + float(g->offset) * xscale;
            const float left = x0 - pad, top = py - pad;
            const float right = x0 + pad + float(g->width) * xscale,
                        bottom = py + pad + float(g->height) * yscale;
            corner[0][0] = left, corner[0][1] = top;
            corner[1][0] = right, corner[1][1] = top;
            corner[2][0] = right, corner[2][1] = bottom;
            corner[3][0] = left, corner[3][1] = bottom;
            px += float(g->shift) * xscale;
        } else {
            // A rotated glyph's baseline runs along (cos, -sin) and its downward edge along (sin,
            // cos), so on a y-down screen a positive angle tilts the text upward.
            const float w = float(g->width), h = float(g->height), o = float(g->offset);
            const float bx = px + c * xscale * o, by = py - s * xscale * o;
            corner[0][0] = bx - pad, corner[0][1] = by - pad;
            corner[1][0] = bx + c * w * xscale - pad, corner[1][1] = by - s * w * xscale - pad;
            corner[2][0] = corner[1][0] + s * h * yscale + 2 * pad;
            corner[2][1] = corner[1][1] + c * h * yscale + 2 * pad;
            corner[3][0] = bx + s * h * yscale + pad, corner[3][1] = by + c * h * yscale + pad;
            // The pen moves by the scaled advance along the rotated baseline, so the next glyph
            // follows in the same direction.
            px += c * xscale * float(g->shift);
            py -= s * xscale * float(g->shift);
        }
        WriteQuad(v, corner, z, argb, uL, vT, uR, vB);
        v += 6;
    }
}

// The frame index stored in each glyph's width selects the sprite frame. Spaces advance the pen
// without drawing, and unknown characters are skipped without advancing. Nothing is drawn when the
// hooks find no sprite.
void CFontVT::DrawSpriteGlyphs(float x, float y, std::u16string_view text, float xscale, float yscale,
                               float angle, uint32_t colour, float alpha) {
    const FontSpriteHooks &hooks = Font_SpriteHooks;
    if (!hooks.frameCount || hooks.frameCount(m_sprite) < 0)
        return;
    const bool rotated = std::fabs(angle) >= 0.001f;
    const float a = angle * kDegreesToRadians;
    const float c = rotated ? std::cos(a) : 1.0f, s = rotated ? std::sin(a) : 0.0f;
    float px = x, py = y;
    for (char16_t ch : text) {
        const FontGlyph *g = FindGlyph(ch);
        if (!g)
            continue;
        if (g->character != u' ' && hooks.draw) {
            if (rotated)
                hooks.draw(m_sprite, g->width, px + c * xscale * float(g->offset),
                           py - s * xscale * float(g->offset), xscale, yscale, angle, colour, alpha);
            else
                hooks.draw(m_sprite, g->width, px + float(g->offset) * xscale, py, xscale, yscale, 0.0f,
                           colour, alpha);
        }
        px += c * xscale * float(g->shift);
        py -= s * xscale * float(g->shift);
    }
}

// Uses the font's own scales with no rotation. Sprite fonts receive the script colour and alpha as
// they are; other fonts convert them into one ARGB value for the vertices.
void CFontVT::DrawText(float x, float y, std::u16string_view text, uint32_t colour, float alpha) {
    if (m_sprite >= 0)
        DrawSpriteGlyphs(x, y, text, m_xscale, m_yscale, 0.0f, colour, alpha);
    else
        DrawQuads(x, y, text, m_xscale, m_yscale, 0.0f, Colour_ToARGB(colour, alpha));
}

void CFontVT::DrawTextTransformed(float x, float y, std::u16string_view text, float xscale, float yscale,
                                  float angle, uint32_t colour, float alpha) {
    if (m_sprite >= 0)
        DrawSpriteGlyphs(x, y, text, xscale, yscale, angle, colour, alpha);
    else
        DrawQuads(x, y, text, xscale, yscale, angle, Colour_ToARGB(colour, alpha));
}

// Each glyph gets a horizontal gradient across the whole line. Its top corners blend colours 0 to
// 1 and its bottom corners blend colours 3 to 2, at the fractions of TextWidth where the glyph
// starts and ends.
void CFontVT::DrawColourGlyphs(float x, float y, std::u16string_view text, float xscale, float yscale,
                               float angle, bool transformed, const uint32_t colours[4], float alpha) {
    const int total = TextWidth(text);
    int textureIndex = -1;
    // Sprite fonts draw through the hooks and skip the texture lookup.
    const TexturePageEntry *sheet = m_sprite >= 0 ? nullptr : GetTexture(textureIndex);
    const FontSpriteHooks &sprites = Font_SpriteHooks;
    if (m_sprite >= 0 && (!sprites.frameCount || sprites.frameCount(m_sprite) < 0))
        return;
    const int spriteWidth = m_sprite >= 0 && sprites.width ? sprites.width(m_sprite) : 0;
    const int spriteHeight = m_sprite >= 0 && sprites.height ? sprites.height(m_sprite) : 0;
    const bool rotated = transformed && std::fabs(angle) >= 0.001f;
    const float a = angle * kDegreesToRadians;
    const float c = rotated ? std::cos(a) : 1.0f, s = rotated ? std::sin(a) : 0.0f;
    float px = x, py = y;
    int before = 0;
    for (char16_t ch : text) {
        const FontGlyph *g = FindGlyph(ch);
        // Unknown characters add nothing to before, which matches TextWidth, since CharWidth
        // counts them as 0.
        if (!g)
            continue;
        // A line of no width (only zero-advance glyphs) takes the left colours throughout.
        const double t0 = total != 0 ? double(before) / total : 0.0;
        const double t1 = total != 0 ? double(before + g->shift) / total : 0.0;
        // Example: with a total of 30, a glyph of advance 10 after 10 gets t0 0.333 and t1 0.667,
        // so it carries the middle third of the gradient.
        const uint32_t corner[4] = {
            Colour_Merge(colours[0], colours[1], t0), Colour_Merge(colours[0], colours[1], t1),
            Colour_Merge(colours[3], colours[2], t1), Colour_Merge(colours[3], colours[2], t0)};
        before += g->shift;
        if (m_sprite >= 0) {
            // Sprite glyphs keep the scaled offset and advance of the plain form.
            const float ox = c * xscale * float(g->offset), oy = -s * xscale * float(g->offset);
            if (g->character != u' ' && sprites.drawGeneral)
                sprites.drawGeneral(m_sprite, g->width, 0, 0, float(spriteWidth), float(spriteHeight),
                                    px + ox, py + oy, xscale, yscale, transformed ? angle : 0.0f, corner,
                                    alpha);
            px += c * xscale * float(g->shift);
            py -= s * xscale * float(g->shift);
            continue;
        }
        // Without a transform, the offset and advance are used unscaled and the angle is 0.
        const float ox = transformed ? c * xscale * float(g->offset) : float(g->offset);
        const float oy = transformed ? -s * xscale * float(g->offset) : 0.0f;
        const float radians = transformed ? a : 0.0f;
        if (sheet)
            TPE_DrawGeneral(sheet, float(g->x), float(g->y), float(g->width), float(g->height), px + ox,
                            py + oy, xscale, yscale, radians, corner[0], corner[1], corner[2], corner[3],
                            alpha);
        else
            Texture_DrawGeneral(textureIndex, float(g->x), float(g->y), float(g->width), float(g->height),
                                px + ox, py + oy, transformed ? xscale : 1.0f, transformed ? yscale : 1.0f,
                                radians, corner[0], corner[1], corner[2], corner[3], alpha);
        if (transformed) {
            px += c * xscale * float(g->shift);
            py -= s * xscale * float(g->shift);
        } else {
            px += float(g->shift);
        }
    }
}

// Uses the font's own scales with no rotation; the corner colours run top-left, top-right,
// bottom-right, bottom-left.
void CFontVT::DrawTextColour(float x, float y, std::u16string_view text, const uint32_t colours[4],
                             float alpha) {
    DrawColourGlyphs(x, y, text, m_xscale, m_yscale, 0.0f, false, colours, alpha);
}

void CFontVT::DrawTextColourTransformed(float x, float y, std::u16string_view text, float xscale,
                                        float yscale, float angle, const uint32_t colours[4], float alpha) {
    DrawColourGlyphs(x, y, text, xscale, yscale, angle, true, colours, alpha);
}
