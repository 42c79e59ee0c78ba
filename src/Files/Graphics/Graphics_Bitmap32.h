// CBitmap32: the working bitmap of sprites and backgrounds made at run time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class IBitmap;
class TBitmap;

// Gradient kinds, as scripts pass them.
constexpr int32_t kGradientHorizontal = 0;
constexpr int32_t kGradientVertical = 1;
constexpr int32_t kGradientRectangle = 2;
constexpr int32_t kGradientEllipse = 3;
constexpr int32_t kGradientDoubleHorizontal = 4;
constexpr int32_t kGradientDoubleVertical = 5;

// 32-bit ARGB pixels, row-major, top row first. A bitmap that could not be made is invalid:
// it has no pixels and every operation on it does nothing. Sizes are limited as TBitmap's.
class CBitmap32 {
public:
    CBitmap32() = default; // invalid
    CBitmap32(const CBitmap32 &other);
    CBitmap32 &operator=(const CBitmap32 &other);
    CBitmap32(CBitmap32 &&other) noexcept;
    CBitmap32 &operator=(CBitmap32 &&other) noexcept;
    ~CBitmap32();

    // The w x h rectangle at (x, y), which must lie inside a valid source.
    static CBitmap32 FromRect(const CBitmap32 &source, int32_t x, int32_t y, int32_t w, int32_t h);
    // Opaque pixels of a script colour (0xBBGGRR); sizes below 1 count as 1.
    static CBitmap32 Filled(int32_t width, int32_t height, uint32_t colour);
    // 24- or 32-bit bitmaps as opaque pixels, then the background and edge steps.
    static CBitmap32 FromBitmap(IBitmap &bitmap, bool removeBackground, bool smooth);
    // 32-bit bitmaps only, the fourth byte being the alpha, then the same steps.
    static CBitmap32 FromBitmapAlpha(IBitmap &bitmap, bool removeBackground, bool smooth);
    static CBitmap32 FromBitmap(IBitmap &bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    // Opaque gradient from colour1 to colour2 (script colours); an unknown kind gives black.
    static CBitmap32 Gradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                              int32_t kind);

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    uint32_t *GetData(int32_t *byteSize) const;    // the pixels, null when invalid
    uint32_t GetPixel(int32_t x, int32_t y) const; // 0 outside the bitmap

    // A 32-bit TBitmap whose pixels are the bytes blue, green, red, alpha, the order the readers
    // give and FromBitmap takes, so that a bitmap comes back unchanged (a PNG writer swaps red
    // and blue first, as for read-back pixels); null when invalid.
    std::unique_ptr<TBitmap> ToBitmap() const;
    void Resize(int32_t width, int32_t height); // nearest neighbour
    // {left, top, right, bottom} of the pixels with alpha; {width-1, height-1, 0, 0} when
    // there are none, all zero when invalid.
    std::array<int32_t, 4> BoundingBox() const;
    void AlphaFromBrightness(const CBitmap32 &other); // alpha := min(alpha, other's grey)
    void RemoveBackground();                          // the bottom-left pixel's colour becomes transparent
    void FillTransparent();                           // transparent pixels take a neighbour's colour
    void SmoothEdges();                               // pixels next to transparent ones fade by 0x20

private:
    bool Allocate(int64_t width, int64_t height);
    void Release();
    static CBitmap32 FromBitmapPixels(IBitmap &bitmap, bool keepAlpha, bool removeBackground, bool smooth);

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t *m_pixels = nullptr; // MemoryManager block; owned
};
