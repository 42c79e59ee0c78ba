// TrueType faces over FreeType.
#include "Host/Host_Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// The one FreeType library shared by every face; null until HostFont_Init and again after
// HostFont_Shutdown.
FT_Library g_library = nullptr;

// Only narrows FreeType's long to 32 bits; the values stay in 26.6 fixed point, so 1024 still
// means 16 pixels.
int32_t Fixed(FT_Pos value) {
    return static_cast<int32_t>(value);
}

} // namespace

// Keeps FreeType's types out of the header, so the rest of the program never includes FreeType.
struct CHostFace::Face {
    FT_Face face = nullptr;
};

// Calling it again after success makes no second library and answers 0.
int HostFont_Init() {
    if (g_library)
        return 0;
    return FT_Init_FreeType(&g_library);
}

// Resetting the pointer lets HostFont_Init make a new library, and makes Open refuse faces until
// it does.
void HostFont_Shutdown() {
    if (g_library)
        FT_Done_FreeType(g_library);
    g_library = nullptr;
}

// FreeType reads the bytes in place and does not copy them, so data must outlive the face; only
// the first face, index 0, of a collection is opened.
std::unique_ptr<CHostFace> CHostFace::Open(const uint8_t *data, size_t size, int &error) {
    error = g_library ? 0 : FT_Err_Invalid_Library_Handle;
    if (!g_library)
        return nullptr;
    FT_Face face = nullptr;
    error = FT_New_Memory_Face(g_library, data, static_cast<FT_Long>(size), 0, &face);
    if (error != 0)
        return nullptr;
    // The constructor is private, so the factory builds with new instead of std::make_unique.
    return std::unique_ptr<CHostFace>(new CHostFace(new Face{face}));
}

CHostFace::~CHostFace() {
    FT_Done_Face(m_face->face);
    delete m_face;
}

// A width of 0 takes the height, and resolutions of 0 mean 72 dpi, where a point is a pixel: a
// 16-pixel size is passed as 16 * 64 = 1024.
int CHostFace::SetCharSize(int32_t height26_6) {
    return FT_Set_Char_Size(m_face->face, 0, height26_6, 0, 0);
}

int CHostFace::SelectUnicode() {
    return FT_Select_Charmap(m_face->face, FT_ENCODING_UNICODE);
}

// Codes come from the face's selected character map, so SelectUnicode must succeed first for the
// codes to be Unicode.
uint32_t CHostFace::FirstChar(uint32_t &glyphIndex) const {
    FT_UInt index = 0;
    FT_ULong code = FT_Get_First_Char(m_face->face, &index);
    glyphIndex = index;
    return static_cast<uint32_t>(code);
}

uint32_t CHostFace::NextChar(uint32_t code, uint32_t &glyphIndex) const {
    FT_UInt index = 0;
    FT_ULong next = FT_Get_Next_Char(m_face->face, code, &index);
    glyphIndex = index;
    return static_cast<uint32_t>(next);
}

uint32_t CHostFace::CharIndex(uint32_t code) const {
    return FT_Get_Char_Index(m_face->face, code);
}

// Fills the face's one glyph slot; GlyphMetrics and RenderGlyph read that slot, so each must
// follow the LoadGlyph of the glyph wanted.
int CHostFace::LoadGlyph(uint32_t glyphIndex) {
    return FT_Load_Glyph(m_face->face, glyphIndex, FT_LOAD_DEFAULT);
}

HostGlyphMetrics CHostFace::GlyphMetrics() const {
    const FT_Glyph_Metrics &m = m_face->face->glyph->metrics;
    return {Fixed(m.width), Fixed(m.height), Fixed(m.horiBearingX), Fixed(m.horiBearingY),
            Fixed(m.horiAdvance)};
}

HostSizeMetrics CHostFace::SizeMetrics() const {
    // Reflects the last SetCharSize on this face.
    const FT_Size_Metrics &m = m_face->face->size->metrics;
    return {Fixed(m.ascender), Fixed(m.descender), Fixed(m.height), Fixed(m.max_advance)};
}

bool CHostFace::HasKerning() const {
    return FT_HAS_KERNING(m_face->face);
}

// Only the horizontal part of the pair's adjustment is returned; in FreeType's default mode it is
// grid-fitted, in 26.6 units.
int CHostFace::Kerning(uint32_t leftGlyph, uint32_t rightGlyph, int32_t &x26_6) const {
    FT_Vector delta{0, 0};
    int error = FT_Get_Kerning(m_face->face, leftGlyph, rightGlyph, FT_KERNING_DEFAULT, &delta);
    x26_6 = Fixed(delta.x);
    return error;
}

// Converts the loaded glyph in place; the bitmap points into the slot, so the next load on this
// face overwrites it.
int CHostFace::RenderGlyph(HostGlyphBitmap &bitmap) {
    FT_GlyphSlot slot = m_face->face->glyph;
    int error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
    if (error != 0)
        return error;
    bitmap = {static_cast<int32_t>(slot->bitmap.rows), static_cast<int32_t>(slot->bitmap.width),
              slot->bitmap.pitch, slot->bitmap.buffer};
    return 0;
}
