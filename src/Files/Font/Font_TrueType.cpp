// TrueType fonts: metrics for the whole face at once, glyph images rendered on first use into
// the cells of one cache texture.
#include "Files/Base/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/IO/IO_SafePath.h"
#include "Host/Host_Font.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Both sides of the glyph cache texture, in pixels. How many cells fit in it follows from the
// face's maximum advance and line height in CGlyphCache's constructor.
constexpr int kCacheSize = 512;

// 26.6 fixed point to whole pixels, rounding up.
int Ceil26(int64_t value) {
    // Adding 63 before the arithmetic shift rounds toward positive infinity. For example, 64 gives
    // 1, 65 gives 2, and -65 gives -1, because the shift floors -2/64 to -1.
    return int((value + 63) >> 6);
}

// Place writes glyph pixels into this system-memory copy before pushing the cell to the device.
// The result is null when the slot or its native texture is missing.
uint8_t *SystemCopy(int texture) {
    const TextureSlot *slot = Texture_Slot(texture);
    return slot && slot->native ? slot->native->system : nullptr;
}

} // namespace

// m_faceName is never null, so LoadTTF can always take its c_str for the file search and the log
// messages.
CFontVT::CFontVT(const char *fileName, int size, bool bold, bool italic, int first, int last) {
    Reset();
    m_faceName = fileName ? fileName : "";
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    // The character range is clamped to 0..255 at both ends but not ordered, so first may still
    // exceed last.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_characterSet = 0;
    m_antialias = 3;
    // A successful LoadTTF builds the glyph cache, and the cache's constructor sets m_ownTexture.
    // InitTexture runs only when m_ownTexture is still negative afterwards.
    LoadTTF();
    if (m_ownTexture < 0)
        InitTexture();
}

bool CFontVT::LoadTTF() {
    const std::string path = LoadSave_FindFile(m_faceName.c_str());
    int32_t length = 0;
    // An empty search result skips loading, so a missing file and a failed load both end in the
    // same log line and a false return with no face.
    uint8_t *block = path.empty() ? nullptr : LoadSave_LoadFile(path.c_str(), &length);
    if (!block) {
        DebugConsole.Output("FreeType :: unable to find font file %s\n", m_faceName.c_str());
        return false;
    }
    // The loader's block is copied into the member vector and freed at once. The face is then
    // opened over m_fileBytes' data.
    m_fileBytes.assign(block, block + length);
    MemoryManager::Free(block);

    int error = 0;
    m_face = CHostFace::Open(m_fileBytes.data(), m_fileBytes.size(), error);
    if (!m_face) {
        DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(error),
                            error, m_faceName.c_str());
        return false;
    }
    // The size in points at 72 dpi is the pixel height.
    if ((error = m_face->SetCharSize(m_size * 64)) != 0) {
        DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n",
                            unsigned(error), error);
        // Resetting the face on failure leaves the font with no face and no glyph cache, since the
        // cache is only made at the end.
        m_face.reset();
        return false;
    }
    if ((error = m_face->SelectUnicode()) != 0) {
        DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                            unsigned(error), error);
        m_face.reset();
        return false;
    }

    // Decided here: characters beyond 16 bits are left out. A record holds 16 bits and text
    // reaches the font as UTF-16, so such a record could only shadow another character.
    std::vector<std::pair<uint32_t, uint32_t>> map; // character, glyph index
    uint32_t index = 0;
    // The walk ends when the face reports glyph index 0. Codes above 0xFFFF are skipped without
    // ending it.
    for (uint32_t code = m_face->FirstChar(index); index != 0; code = m_face->NextChar(code, index))
        if (code <= 0xFFFF)
            map.emplace_back(code, index);

    // Slot 0 is reserved for a synthetic space record, so the table holds one more record than the
    // face maps.
    m_glyphs.assign(map.size() + 1, FontGlyph{});
    FontGlyph &space = m_glyphs[0];
    space.character = u' ';
    // The space's advance is taken from the face's own ' ' glyph. If that glyph fails to load, the
    // record keeps its default shift.
    if (m_face->LoadGlyph(m_face->CharIndex(' ')) == 0)
        space.shift = int16_t(Ceil26(m_face->GlyphMetrics().advance));
    const HostSizeMetrics size = m_face->SizeMetrics();
    // Decided here: the kerning pairs are not gathered. Nothing draws with them, and asking for
    // every pair of a large face would cost seconds at each font_add.
    for (size_t i = 0; i < map.size(); i++) {
        FontGlyph &g = m_glyphs[i + 1];
        g.character = uint16_t(map[i].first);
        // kNoCell marks a glyph that has no cache cell yet. Place gives it one and eviction sets
        // it back.
        g.x = g.y = FontGlyph::kNoCell;
        // A glyph that fails to load keeps only its character and kNoCell, with default metrics.
        if (m_face->LoadGlyph(map[i].second) != 0)
            continue;
        const HostGlyphMetrics m = m_face->GlyphMetrics();
        g.width = int16_t(Ceil26(m.width));
        // The height runs from the line's top to the glyph's bottom. For example, height 10 px,
        // bearing 8 px and ascender 12 px give 10 - 8 + 12 = 14.
        g.height = int16_t(Ceil26(int64_t(m.height) - m.bearingY + size.ascender));
        g.shift = int16_t(Ceil26(m.advance));
        g.offset = int16_t(Ceil26(m.bearingX));
    }
    // The sort is stable, so the synthetic space built first stays ahead of the face's own ' '
    // record when the face maps one.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const FontGlyph &a, const FontGlyph &b) { return a.character < b.character; });
    m_padding = 0.0f;
    m_cache = std::make_unique<CGlyphCache>(*this, kCacheSize, kCacheSize);
    // The line height is the face's full line spacing, the same value the cache uses for its cell
    // height.
    m_lineHeight = Ceil26(size.height);
    return true;
}

CGlyphCache::CGlyphCache(CFontVT &font, int textureWidth, int textureHeight) : m_font(font) {
    const std::vector<uint8_t> clear(size_t(textureWidth) * size_t(textureHeight), 0);
    // Any previous texture of the font is freed before a fresh, fully zeroed alpha texture of the
    // requested size replaces it.
    m_font.FreeTexture();
    m_font.m_ownTexture =
        Texture_CreateFromAlpha(uint32_t(textureWidth), uint32_t(textureHeight), clear.data());
    const HostSizeMetrics size = m_font.m_face->SizeMetrics();
    m_cellWidth = Ceil26(size.maxAdvance);
    m_cellHeight = Ceil26(size.height);
    // When the metrics give a cell of zero or negative size, no cells are made. Place then never
    // renders into the texture.
    if (m_cellWidth + kPadding <= 0 || m_cellHeight + kPadding <= 0)
        return;
    // A padding strip of kPadding is reserved on each outer edge and after each cell, which is why
    // 2 * kPadding is taken off before dividing.
    const int rows = (textureHeight - 2 * kPadding) / (m_cellHeight + kPadding);
    const int columns = (textureWidth - 2 * kPadding) / (m_cellWidth + kPadding);
    if (rows * columns < 1)
        return;
    m_cells.resize(size_t(rows) * size_t(columns));
    int x = kPadding, y = kPadding;
    for (size_t i = 0; i < m_cells.size(); i++) {
        Cell &cell = m_cells[i];
        cell.x = x;
        cell.y = y;
        // The cells form a doubly linked list in layout order. The head is the most recently used
        // cell and the tail the least, so Place reuses the tail first.
        cell.prev = int(i) - 1;
        cell.next = i + 1 < m_cells.size() ? int(i) + 1 : -1;
        x += m_cellWidth + kPadding;
        // The row wraps when a cell starting at x would pass the texture's right edge.
        if (x > textureWidth - m_cellWidth) {
            x = kPadding;
            y += m_cellHeight + kPadding;
        }
    }
    m_head = 0;
    m_tail = int(m_cells.size()) - 1;
}

CGlyphCache::~CGlyphCache() = default;

// Lists the glyph index held by each cell, from the most to the least recently placed.
std::vector<int> CGlyphCache::UseOrder() const {
    std::vector<int> order;
    for (int at = m_head; at >= 0; at = m_cells[size_t(at)].next)
        order.push_back(m_cells[size_t(at)].glyph);
    return order;
}

// Takes the least recently used cell, moves it to the head, evicts its previous glyph and renders
// glyphIndex into it. With no cells, the glyph keeps kNoCell.
void CGlyphCache::Place(size_t glyphIndex) {
    if (m_tail < 0)
        return;
    const int at = m_tail;
    Cell &cell = m_cells[size_t(at)];
    // With a single cell, the tail is already the head and the links stay as they are.
    if (at != m_head) {
        m_tail = cell.prev;
        m_cells[size_t(m_tail)].next = -1;
        cell.prev = -1;
        cell.next = m_head;
        m_cells[size_t(m_head)].prev = at;
        m_head = at;
    }
    std::vector<FontGlyph> &glyphs = m_font.m_glyphs;
    // The evicted glyph is marked kNoCell so that its next use renders it again.
    if (cell.glyph >= 0)
        glyphs[size_t(cell.glyph)].x = glyphs[size_t(cell.glyph)].y = FontGlyph::kNoCell;
    cell.glyph = int(glyphIndex);
    FontGlyph &glyph = glyphs[glyphIndex];
    glyph.x = cell.x;
    glyph.y = cell.y;

    // The glyph's cell position is already recorded above, even if the early return below skips
    // drawing it.
    const int texture = m_font.m_ownTexture;
    uint8_t *pixels = SystemCopy(texture);
    const TextureSlot *slot = Texture_Slot(texture);
    if (!pixels || !slot)
        return;
    // The copy's rows span the device texture's own width, 4 bytes a pixel (A8R8G8B8).
    const size_t pitch = size_t(slot->native->width) * 4;
    // Clipping to the native size keeps writes inside the copy's rows when the cell reaches past
    // the device texture.
    const int right = std::min(cell.x + m_cellWidth, int(slot->native->width));
    const int bottom = std::min(cell.y + m_cellHeight, int(slot->native->height));
    auto put = [&](int x, int y, uint8_t alpha) {
        // Each pixel is white, with the coverage as alpha; for example, coverage 128 becomes
        // 0x80FFFFFF.
        const uint32_t argb = uint32_t(alpha) << 24 | 0xFFFFFFu;
        std::memcpy(pixels + size_t(y) * pitch + size_t(x) * 4, &argb, 4);
    };
    // The whole cell is cleared to transparent first, so no pixels of the evicted glyph remain
    // around a smaller one.
    for (int y = cell.y; y < bottom; y++)
        for (int x = cell.x; x < right; x++)
            put(x, y, 0);

    CHostFace &face = *m_font.m_face;
    HostGlyphBitmap bitmap;
    if (face.LoadGlyph(face.CharIndex(glyph.character)) == 0 && face.RenderGlyph(bitmap) == 0 &&
        bitmap.buffer) {
        // The bitmap's top sits ascender minus bearing below the cell's top. With ascender 12 px
        // and bearing 8 px it starts 4 rows down, matching the height computed in LoadTTF.
        const int top = cell.y + Ceil26(int64_t(face.SizeMetrics().ascender) - face.GlyphMetrics().bearingY);
        const ptrdiff_t rowBytes = bitmap.pitch < 0 ? -ptrdiff_t(bitmap.pitch) : bitmap.pitch;
        for (int row = 0; row < bitmap.rows; row++) {
            const int y = top + row;
            // Rows falling outside the cell are skipped rather than written into a neighbouring
            // cell.
            if (y < cell.y || y >= bottom)
                continue;
            // A negative pitch stores the rows bottom up.
            const int stored = bitmap.pitch < 0 ? bitmap.rows - 1 - row : row;
            const uint8_t *source = bitmap.buffer + ptrdiff_t(stored) * rowBytes;
            for (int column = 0; column < bitmap.width; column++) {
                const int x = cell.x + column;
                if (x >= right)
                    break;
                put(x, y, source[column]);
            }
        }
    }
    // The full cell is uploaded even when rendering failed, so the cleared cell reaches the
    // device.
    NativeTexture_UpdateRect(slot->native, cell.x, cell.y, m_cellWidth, m_cellHeight);
}
