// TrueType faces over FreeType: what the font code needs to measure and render glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Values in 26.6 fixed point, as FreeType gives them.
struct HostGlyphMetrics {
    int32_t width = 0, height = 0;
    int32_t bearingX = 0, bearingY = 0; // horizontal layout
    int32_t advance = 0;
};
struct HostSizeMetrics {
    int32_t ascender = 0, descender = 0, height = 0, maxAdvance = 0;
};

// An 8-bit grey image of the last rendered glyph; valid until the next call on its face.
struct HostGlyphBitmap {
    int32_t rows = 0, width = 0, pitch = 0;
    const uint8_t *buffer = nullptr;
};

// The library is made once; 0 or FreeType's error code. Faces need it.
int HostFont_Init();
void HostFont_Shutdown(); // every face must be closed first

// One face read from memory that the caller keeps alive for the face's whole life. Calls answer
// 0 or FreeType's error code.
class CHostFace {
public:
    // Null, with the error code, when the bytes are not a face (or the library is not made).
    static std::unique_ptr<CHostFace> Open(const uint8_t *data, size_t size, int &error);
    ~CHostFace();
    CHostFace(const CHostFace &) = delete;
    CHostFace &operator=(const CHostFace &) = delete;

    int SetCharSize(int32_t height26_6); // width 0, resolutions 0
    int SelectUnicode();
    // Walks the character map: 0 with glyph index 0 at the end.
    uint32_t FirstChar(uint32_t &glyphIndex) const;
    uint32_t NextChar(uint32_t code, uint32_t &glyphIndex) const;
    uint32_t CharIndex(uint32_t code) const;
    int LoadGlyph(uint32_t glyphIndex); // default flags
    HostGlyphMetrics GlyphMetrics() const;
    HostSizeMetrics SizeMetrics() const;
    bool HasKerning() const;
    int Kerning(uint32_t leftGlyph, uint32_t rightGlyph, int32_t &x26_6) const;
    int RenderGlyph(HostGlyphBitmap &bitmap); // normal (8-bit grey) mode

private:
    struct Face;
    explicit CHostFace(Face *face) : m_face(face) {}
    Face *m_face;
};
