// CFontVT: one font's glyphs and how a line of text becomes textured quads.
#pragma once

#include "Files/Runner/Form_Textures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFormView;
class CHostFace;
class CGlyphCache;

// A glyph as drawing uses it. File glyph records are copied into these at load (the file is
// never rewritten). Sprite fonts keep the frame in width; a TrueType glyph without a cell has x
// and y both kNoCell.
struct FontGlyph {
    static constexpr int32_t kNoCell = 0xFFFF;
    uint16_t character = 0;
    int32_t x = 0, y = 0;
    int16_t width = 0, height = 0;
    int16_t shift = 0;  // advance to the next character
    int16_t offset = 0; // from the pen to the glyph's left edge
};

// What sprite fonts need of the sprite area, which is built beside this one and installs these
// at start-up. An empty member
// draws nothing (or, for the queries, finds no sprite). Angles are in degrees.
struct FontSpriteHooks {
    int (*frameCount)(int sprite) = nullptr; // -1 when the sprite does not exist
    int (*width)(int sprite) = nullptr;
    int (*height)(int sprite) = nullptr;
    // The frame's horizontal extent for proportional fonts (right exclusive); false leaves
    // 0 to the sprite's width.
    bool (*frameExtent)(int sprite, int frame, int &left, int &right) = nullptr;
    void (*draw)(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                 uint32_t colour, float alpha) = nullptr;
    void (*drawGeneral)(int sprite, int frame, float left, float top, float width, float height, float x,
                        float y, float xscale, float yscale, float angle, const uint32_t colours[4],
                        float alpha) = nullptr;
};
extern FontSpriteHooks Font_SpriteHooks;

class CFontVT {
public:
    CFontVT();
    // A sprite font: the characters in the order of the sprite's frames.
    CFontVT(int sprite, const std::u16string &characters, bool proportional, int separation);
    // A TrueType font read from the save area or the bundle (Font_TrueType.cpp).
    CFontVT(const char *fileName, int size, bool bold, bool italic, int first, int last);
    virtual ~CFontVT();
    CFontVT(const CFontVT &) = delete;
    CFontVT &operator=(const CFontVT &) = delete;

    // The built-in debug font (Font_Default.cpp); null when its texture cannot be made.
    static std::unique_ptr<CFontVT> MakeDefault();

    void Reset();
    // The entry at a file offset; throws CFormError when it does not fit in the file.
    bool LoadFromChunk(const CFormView &file, uint32_t entry);

    const FontGlyph *FindGlyph(uint16_t character); // places a TrueType glyph that has no cell
    int CharWidth(uint16_t character) const;
    int TextWidth(std::u16string_view text) const;
    int TextHeight() const { return m_lineHeight; }

    const char *FaceName() const { return m_faceName.c_str(); }
    int Size() const { return m_size; }
    bool Bold() const { return m_bold; }
    bool Italic() const { return m_italic; }
    int First() const { return m_first; }
    int Last() const { return m_last; }
    int CharacterSet() const { return m_characterSet; }
    int Antialias() const { return m_antialias; }
    int SpriteIndex() const { return m_sprite; }
    int SheetWidth() const { return m_sheetWidth; }
    int SheetHeight() const { return m_sheetHeight; }
    float XScale() const { return m_xscale; }
    float YScale() const { return m_yscale; }
    float Padding() const { return m_padding; }
    int OwnTexture() const { return m_ownTexture; }
    const std::vector<FontGlyph> &Glyphs() const { return m_glyphs; }
    const CGlyphCache *Cache() const { return m_cache.get(); }
    // The sheet's texture page entry, or null (TrueType and sprite fonts).
    const TexturePageEntry *Sheet();
    // The sheet entry when there is one, else null and the own texture index in texture.
    const TexturePageEntry *GetTexture(int &texture);

    void InitTexture();
    void FreeTexture();

    // One line of UTF-16 text; colours are script colours (0xBBGGRR), angles in degrees.
    void DrawText(float x, float y, std::u16string_view text, uint32_t colour, float alpha);
    void DrawTextTransformed(float x, float y, std::u16string_view text, float xscale, float yscale,
                             float angle, uint32_t colour, float alpha);
    void DrawTextColour(float x, float y, std::u16string_view text, const uint32_t colours[4], float alpha);
    void DrawTextColourTransformed(float x, float y, std::u16string_view text, float xscale, float yscale,
                                   float angle, const uint32_t colours[4], float alpha);

private:
    friend class CGlyphCache;
    bool LoadTTF();                       // Font_TrueType.cpp
    int Search(uint16_t character) const; // index of the glyph, or -1
    void DrawQuads(float x, float y, std::u16string_view text, float xscale, float yscale, float angle,
                   uint32_t argb);
    void DrawSpriteGlyphs(float x, float y, std::u16string_view text, float xscale, float yscale, float angle,
                          uint32_t colour, float alpha);
    void DrawColourGlyphs(float x, float y, std::u16string_view text, float xscale, float yscale, float angle,
                          bool transformed, const uint32_t colours[4], float alpha);

    std::string m_faceName;
    int m_size = 12;
    bool m_bold = false, m_italic = false;
    int m_characterSet = 0, m_antialias = 0;
    int m_first = 32, m_last = 128;
    int m_sprite = -1;
    int m_sheetWidth = 0, m_sheetHeight = 0;
    int m_lineHeight = 0;
    std::vector<uint8_t> m_alphaMap; // no path fills it; InitTexture uses it only when present
    int m_ownTexture = -1;
    // File fonts name their sheet by file offset; the entry's list index is found on first use,
    // because the file lists the texture pages after the fonts.
    uint32_t m_sheetOffset = 0;
    int m_sheetPage = -1;
    bool m_ownSheet = false; // the default font's entry over its whole texture
    TexturePageEntry m_sheet{};
    std::vector<FontGlyph> m_glyphs; // sorted by character
    float m_xscale = 1.0f, m_yscale = 1.0f;
    float m_padding = 0.5f;
    std::vector<uint8_t> m_fileBytes; // a TrueType face reads from these for its whole life
    std::unique_ptr<CHostFace> m_face;
    std::unique_ptr<CGlyphCache> m_cache;
};

// The TrueType glyph cache: one 512 x 512 texture of equal cells, recycled least recently used
// first (Font_TrueType.cpp).
class CGlyphCache {
public:
    static constexpr int kPadding = 2;
    CGlyphCache(CFontVT &font, int textureWidth, int textureHeight);
    ~CGlyphCache();
    CGlyphCache(const CGlyphCache &) = delete;
    CGlyphCache &operator=(const CGlyphCache &) = delete;

    void Place(size_t glyph); // index into the font's glyphs
    int Texture() const { return m_texture; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    int CellCount() const { return int(m_cells.size()); }
    // The glyph index held by each cell, most recently used first (-1 for an empty cell).
    std::vector<int> UseOrder() const;

private:
    struct Cell {
        int prev = -1, next = -1;
        int glyph = -1;
        int x = 0, y = 0;
    };
    CFontVT &m_font;
    int m_texture = -1;
    int m_cellWidth = 0, m_cellHeight = 0;
    std::vector<Cell> m_cells;
    int m_head = -1, m_tail = -1;
};

// The number of 16-bit characters before the terminating 0.
size_t WStrLen(const char16_t *text);
