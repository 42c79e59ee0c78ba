// Exchange bitmaps: the IBitmap interface, TBitmap (BMP-shaped blocks, BMP reading) and BitmapLoader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Pixel formats, numbered as GetFormat answers them; the comment gives the bits per pixel.
constexpr int32_t kBitmapFormat1 = 1;  // 1, palette
constexpr int32_t kBitmapFormat4 = 2;  // 4, palette
constexpr int32_t kBitmapFormat8 = 3;  // 8, palette
constexpr int32_t kBitmapFormat15 = 4; // 15
constexpr int32_t kBitmapFormat16 = 5; // 16
constexpr int32_t kBitmapFormat24 = 6; // blue, green, red
constexpr int32_t kBitmapFormat32 = 7; // blue, green, red, fourth byte

// Every block starts with a BMP file header without its "BM" magic; blocks made here keep
// their rows, top row first and unpadded, right after it.
constexpr size_t kBitmapHeaderSize = 52;

// The largest image any reader or bitmap accepts: at most 16384 pixels a side and 2^26
// pixels in all (256 MiB at 4 bytes a pixel). Larger sizes in a file's header are refused
// before anything is allocated, so a hostile header cannot demand gigabytes.
constexpr int32_t kBitmapMaxDimension = 16384;
constexpr int64_t kBitmapMaxPixels = int64_t{1} << 26;

// The exchange format of image readers and writers.
class IBitmap {
public:
    virtual ~IBitmap() = default;
    // A BMP file from data[position] to data[size]; position moves to size once the "BM" magic
    // was read. (Streams reach it through Load below, which knows nothing of their type.)
    virtual bool LoadAt(const uint8_t *data, int64_t size, int64_t &position) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    virtual uint8_t *Lock(int32_t line, uint8_t **row, int32_t *stride) = 0; // the pixels, or null
    virtual void Unlock() = 0;
    virtual void Copy(const IBitmap &other) = 0;
    virtual void Free() = 0;
    virtual uint32_t Query() const = 0;
    virtual bool Attach(void *block, size_t size) = 0; // takes ownership of a MemoryManager block
};

class TBitmap : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap &) = delete;
    TBitmap &operator=(const TBitmap &) = delete;

    static std::unique_ptr<TBitmap> Create(); // empty, 32 bits per pixel
    // A 32-bit bitmap holding width x height pixels given row by row; null when the size is not
    // allowed.
    static std::unique_ptr<TBitmap> FromPixels(const uint32_t *pixels, int32_t width, int32_t height);
    static bool SizeAllowed(int64_t width, int64_t height); // both at least 1, within the limits above

    // Reads an uncompressed BMP file (1, 4, 8, 24 or 32 bits per pixel), from the stream's
    // position to its end, into a top-down block; palette images come out as 32-bit opaque
    // pixels. False, and no block, for anything else; the stream is left at its end once
    // the "BM" magic was read.
    // Any stream with CStream's accessors: the bitmap sits below the streams' layer.
    template <typename Stream> bool Load(Stream &stream) {
        int64_t position = stream.GetPosition();
        bool loaded = LoadAt(stream.GetData(), stream.GetSize(), position);
        stream.SetPosition(position);
        return loaded;
    }
    bool LoadAt(const uint8_t *data, int64_t size, int64_t &position) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    // Allocates a zero-filled block for the current size on first use. The row is null
    // for a line outside the bitmap; the result is null when the size is not allowed.
    uint8_t *Lock(int32_t line, uint8_t **row, int32_t *stride) override;
    void Unlock() override {}
    void Copy(const IBitmap &other) override;
    void Free() override;
    uint32_t Query() const override { return m_query; }
    // The block must hold a header with 32 bits per pixel and its rows at its offset field;
    // a block that does not is freed and false returned.
    bool Attach(void *block, size_t size) override;

    const uint8_t *GetBlock(size_t *size) const; // the whole block (header first), or null
    int32_t GetStride() const { return m_stride; }
    int32_t GetChangeCount() const { return m_changes; }

private:
    void UpdateStride();
    bool TakeBlock(uint8_t *block, size_t size);    // reads the header of a block made here
    bool LoadBmp(const uint8_t *data, size_t size); // the file's bytes, magic included

    uint8_t *m_block = nullptr; // owned
    uint32_t m_query = 0;       // reserved; always 0
    uint8_t *m_pixels = nullptr;
    size_t m_blockSize = 0;
    int32_t m_format = kBitmapFormat32;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1; // counts setters, frees, copies and attaches
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool HasSeparateImages() const = 0; // frames as images of their own, not a strip
    virtual int32_t GetImageCount() const = 0;
    virtual std::unique_ptr<IBitmap> Create(int32_t index) const = 0; // null past the count
};

// Hands out one 32-bit image held in memory (4 bytes a pixel, blue, green, red, alpha).
class BitmapLoader : public IBitmapLoader {
public:
    // A size that TBitmap::SizeAllowed refuses gives a loader without images.
    BitmapLoader(const uint8_t *pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader &) = delete;
    BitmapLoader &operator=(const BitmapLoader &) = delete;

    bool HasSeparateImages() const override { return false; }
    int32_t GetImageCount() const override { return m_block != nullptr ? 1 : 0; }
    std::unique_ptr<IBitmap> Create(int32_t index) const override;

private:
    uint8_t *m_block = nullptr; // header and pixels; owned
    size_t m_size = 0;
};
