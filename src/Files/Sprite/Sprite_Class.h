// CSprite: an image of one or more equal frames with an origin, a bounding box, optional
// per-pixel collision masks and a bounding radius. A file sprite's frames are texture page
// entries of the asset file; a sprite made at run time owns a bitmap, a texture and an entry per
// frame.
#pragma once

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Runner/Form_Textures.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CFormView;
class IBitmap;
class IBitmapLoader;
class TBitmap;

// One frame's mask: width x height bytes, 1 solid, rows top to bottom.
using SpriteMask = std::vector<uint8_t>;

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite &) = delete;
    CSprite &operator=(const CSprite &) = delete;

    void Clear();
    // The SPRT entry at a file offset; throws CFormError for an entry that does not fit the file.
    bool LoadFromChunk(const CFormView &file, uint32_t at);

    void InitTexture();
    void InitLocalTPE();
    void FreeTextures();
    // A page entry handle (file sprites) or texture index (run-time sprites); -1 without frames.
    int32_t GetTexture(int frame) const;
    std::array<int32_t, 4> GetFrameBox(int frame) const;
    std::unique_ptr<TBitmap> CreateFrameBitmap(int frame) const;
    void SetBBoxMode(int mode);
    void SetBoundingBox(int left, int top, int right, int bottom);
    void SetPrecise(bool precise);
    // Left to us: a file sprite has no pixels to scan, so its automatic box stays as loaded.
    void ComputeBoundingBox();
    void CreateMask();
    void ComputeRadius();

    // The frame's page entry, null for a sprite without entries (or an entry the file lacks).
    const TexturePageEntry *Entry(int frame) const;
    bool HasEntries() const { return m_fileEntries || m_ownsEntries; }
    bool FileEntries() const { return m_fileEntries; }
    int Frame(int frame) const; // modulo the frame count, never negative; needs frames

    // Drawing (Sprite_Draw.cpp). Angles in degrees.
    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha);
    void DrawSimple(int frame, float x, float y);
    void DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    void DrawGeneral(int frame, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                     uint32_t c4, float alpha);
    void DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                   float left, float top, float width, float height, uint32_t colour, float alpha);

    // Masks and precise collision (Sprite_Collision.cpp). Boxes are {left, top, right, bottom}.
    struct Placement {
        int frame;
        std::array<int32_t, 4> box;
        int x, y;
        float xscale, yscale, angle;
    };
    void SetCollisionMask(bool separate, int boxMode, int left, int top, int right, int bottom, int kind,
                          int tolerance);
    static void BuildMask(const SpriteMask *other, SpriteMask &target, const CBitmap32 &frame, int width,
                          int height, const std::array<int32_t, 4> &box, int kind, int tolerance);
    bool CollideSprite(const Placement &a, const CSprite &other, const Placement &b) const;
    bool CollidePoint(const Placement &p, int px, int py) const;
    bool CollideRectangle(const Placement &p, int left, int top, int right, int bottom) const;
    bool CollideEllipse(const Placement &p, int left, int top, int right, int bottom) const;
    bool CollideLine(const Placement &p, float x1, float y1, float x2, float y2) const;
    const SpriteMask *Mask(int frame) const; // null without masks

    // Run-time creation (Sprite_Create.cpp).
    bool LoadFromFile(const char *path, int count, bool precise, bool transparent, bool smooth, bool preload,
                      int xorigin, int yorigin, bool keepAlpha);
    bool LoadImage(const uint8_t *data, size_t size, int count, bool precise, bool transparent, bool smooth,
                   int xorigin, int yorigin, bool keepAlpha); // PNG, JPEG or GIF by their first bytes
    bool LoadFromPixels(const uint8_t *pixels, int width, int height, int count, bool precise,
                        bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha);
    void LoadStrip(const IBitmapLoader &loader, bool transparent, bool smooth, int count, bool keepAlpha);
    void LoadFrames(const IBitmapLoader &loader, bool transparent, bool smooth, bool keepAlpha);
    void BuildFromImage(IBitmap &bitmap, bool precise, bool transparent, bool smooth, bool preload,
                        int xorigin, int yorigin, bool keepAlpha);
    void AddFrameFromImage(IBitmap &bitmap, bool transparent, bool smooth, bool keepAlpha);
    void Merge(const CSprite &source);
    void SetAlphaFromSprite(const CSprite &source);
    void Assign(const CSprite &source);
    bool ExtractFrames();

    int32_t bboxMode = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frames = 0;
    int32_t width = 1, height = 1;
    int32_t xorigin = 0, yorigin = 0;
    int32_t radius = 0;
    bool precise = true;
    bool masksPresent = false;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    bool maskCountDiffers = false;
    std::vector<SpriteMask> masks;
    std::vector<CBitmap32> bitmaps;
    std::vector<int32_t> textures;
    const char *name = nullptr; // the list's copy
    int32_t index = 0;

private:
    void Rebuild(); // textures, entries, box and masks after the frames changed
    void DropEntries();

    // File sprites: the offsets of their entries, resolved on first use (TPAG follows SPRT).
    bool m_fileEntries = false;
    std::vector<uint32_t> m_entryOffsets;
    mutable std::vector<const TexturePageEntry *> m_resolved;
    // Run-time sprites: their own entries.
    bool m_ownsEntries = false;
    std::vector<TexturePageEntry> m_entries;
};
