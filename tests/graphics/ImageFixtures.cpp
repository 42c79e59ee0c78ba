// Encoders for the decoder tests, written with the same libraries the decoders use.
#include "graphics/ImageFixtures.h"

#include "Files/Base/Console.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// libpng write callback. png_set_write_fn registers &out as the io pointer, so each piece of PNG
// data libpng emits is appended to that buffer in the order it is produced.
void AppendPNG(png_structp png, png_bytep data, size_t size) {
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Does nothing, because the output already sits in memory and there is nothing to flush.
void FlushPNG(png_structp) {}

// Stores v most significant byte first, the order PNG uses for its integers. For example,
// 0x00000102 becomes 00 00 01 02.
void PutU32BE(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// giflib output callback. UserData is the Bytes pointer handed to EGifOpen, and returning size
// tells giflib that every byte was taken.
int AppendGIF(GifFileType *gif, const GifByteType *data, int size) {
    auto *out = static_cast<Bytes *>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// Builds a giflib colour map from packed RGB triples and returns nullptr for empty input, which
// the callers pass on as "no map". The entry count is rounded up to a power of two, at least 2,
// and padded with black. For example, 8 triples give 8 entries, 5 give 8 and 1 gives 2. A trailing
// partial triple is dropped by the division.
ColorMapObject *MakeMap(const std::vector<uint8_t> &rgb) {
    if (rgb.empty())
        return nullptr;
    int count = static_cast<int>(rgb.size() / 3);
    int size = 2;
    while (size < count)
        size *= 2;
    std::vector<GifColorType> colours(static_cast<size_t>(size), GifColorType{0, 0, 0});
    for (int i = 0; i < count; i++)
        colours[static_cast<size_t>(i)] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return GifMakeMapObject(size, colours.data());
}

// Little-endian writers into a buffer that must already be large enough at the given offset. The
// BMP header is filled this way.
void PutU16LE(Bytes &out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32LE(Bytes &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Console listener. The context is the string owned by LogCapture, and each piece of text is
// appended as-is, with no separator added.
void Collect(const tagIConsole *, const char *text, void *context) {
    static_cast<std::string *>(context)->append(text);
}

} // namespace

Bytes Fixture_WritePNG(const PngLayout &image) {
    // Declared before the error return so that a jump skips no destructor.
    Bytes out;
    // Copied so it can be resized to exactly what libpng reads without touching the caller's
    // layout.
    Bytes data = image.rows;
    std::vector<png_color> palette;
    std::vector<png_bytep> rows;
    png_color_16 key{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Returns 0 on the first pass. It returns nonzero when libpng reports an error through its
    // default handler, and then the partly written output is thrown away and an empty buffer is
    // returned.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPNG, FlushPNG);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
                 image.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Only complete triples become palette entries, because `i + 2 < size` drops a trailing
    // partial one. Any non-empty rgb is written as PLTE, whatever the colour type.
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        palette.push_back({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!image.transparency.empty()) {
        if (image.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, image.transparency.data(), static_cast<int>(image.transparency.size()),
                         nullptr);
        } else {
            // The first two bytes form a big-endian 16-bit key, so {0x01, 0x02} gives 0x0102. This
            // needs at least two bytes. The key serves as grey and red, and bytes 2–5 give green
            // and blue when six or more are present.
            key.gray = static_cast<png_uint_16>(image.transparency[0] << 8 | image.transparency[1]);
            key.red = key.gray;
            if (image.transparency.size() >= 6) {
                key.green = static_cast<png_uint_16>(image.transparency[2] << 8 | image.transparency[3]);
                key.blue = static_cast<png_uint_16>(image.transparency[4] << 8 | image.transparency[5]);
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    // Computed from the IHDR width, depth and type. For example, 8-bit RGB 3 pixels wide needs 9
    // bytes a row.
    size_t rowBytes = png_get_rowbytes(png, info);
    // Zero-fills or truncates the rows to exactly height rows, so a short rows vector still gives
    // libpng enough memory to read.
    data.resize(rowBytes * image.height);
    for (uint32_t y = 0; y < image.height; y++)
        rows.push_back(data.data() + y * rowBytes);
    // Writes every row. When Adam7 was chosen in IHDR, png_write_image performs the interlace
    // passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The PNG is taken by value, so only the returned copy is patched. It must be at least 33 bytes
// long.
Bytes Fixture_PatchPNGSize(Bytes png, uint32_t width, uint32_t height, bool fixCrc) {
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height; the CRC covers the
    // type and the 13 data bytes.
    PutU32BE(png.data() + 16, width);
    PutU32BE(png.data() + 20, height);
    if (fixCrc)
        PutU32BE(png.data() + 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

Bytes Fixture_WriteJPEG(int width, int height, int components, const Bytes &samples, bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer here and updates buffer and size as it compresses.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // Any components value other than 1 is labelled RGB.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Must follow the colour-space setting, because the defaults are chosen from it. Progression
    // must come after this call, since jpeg_set_defaults resets the scan setup.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row;
    // Writes one scanline a call. Row y is bytes [y*stride, (y+1)*stride) of samples, so a 4-wide
    // RGB image takes row 2 from 24 to 36. samples must hold height*stride bytes.
    while (cinfo.next_scanline < cinfo.image_height) {
        size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
        row.assign(samples.begin() + static_cast<long>(cinfo.next_scanline * stride),
                   samples.begin() + static_cast<long>((cinfo.next_scanline + 1) * stride));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copies the result out before destroying the compressor, then frees the buffer that
    // jpeg_mem_dest allocated with malloc.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

Bytes Fixture_WriteGIF(const GifLayout &image) {
    Bytes out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, AppendGIF, &error);
    if (gif == nullptr)
        return {};
    // Selects the GIF89a header, which the graphics control extension belongs to.
    EGifSetGifVersion(gif, true);
    ColorMapObject *global = MakeMap(image.globalRgb);
    ColorMapObject *local = MakeMap(image.localRgb);
    EGifPutScreenDesc(gif, image.screenWidth, image.screenHeight, 8, 0, global);
    if (image.transparent >= 0) {
        // Sized to at least 4 so that bytes 0 and 3 can always be set. Byte 0 = 1 is the
        // transparency flag and byte 3 the index. Only controlSize bytes are written, so larger
        // sizes append zeros and give a block of another length.
        std::vector<GifByteType> control(static_cast<size_t>(std::max(image.controlSize, 4)));
        control[0] = 1;
        control[3] = static_cast<GifByteType>(image.transparent);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, image.controlSize, control.data());
    }
    EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlace, local);
    // An interlaced image is written in its four passes: every 8th row from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    std::vector<int> order;
    if (image.interlace) {
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; pass++)
            for (int y = start[pass]; y < image.height; y += step[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < image.height; y++)
            order.push_back(y);
    }
    Bytes line(static_cast<size_t>(image.width));
    // Rows go out in pass order. For 11 interlaced rows that is 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9.
    // Each row is copied from indices at y*width, so indices must hold width*height bytes.
    for (int y : order) {
        std::memcpy(line.data(), image.indices.data() + static_cast<size_t>(y) * image.width, line.size());
        EGifPutLine(gif, line.data(), image.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

Bytes Fixture_WriteBMP(int width, int height, int bits, const Bytes &rows, const Bytes &palette,
                       bool topDown) {
    // Bytes a row takes unpadded in the input, and that width padded to a multiple of 4 in the
    // file. For example, 3 pixels at 24 bits gives 9 and 12, and 5 pixels at 1 bit gives 1 and 4.
    size_t rowIn = (static_cast<size_t>(width) * bits + 7) / 8;
    size_t rowOut = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // 14-byte file header, 40-byte info header, then the palette, after which the pixels start.
    size_t offset = 14 + 40 + palette.size();
    // Zero-filled, so header fields not written below and row padding stay 0.
    Bytes out(offset + rowOut * static_cast<size_t>(height));
    out[0] = 'B';
    out[1] = 'M';
    PutU32LE(out, 2, static_cast<uint32_t>(out.size()));
    PutU32LE(out, 10, static_cast<uint32_t>(offset));
    PutU32LE(out, 14, 40);
    PutU32LE(out, 18, static_cast<uint32_t>(width));
    // A negative height marks the rows as stored top-down. The cast keeps its two's-complement
    // bits.
    PutU32LE(out, 22, static_cast<uint32_t>(topDown ? -height : height));
    PutU16LE(out, 26, 1);
    PutU16LE(out, 28, static_cast<uint16_t>(bits));
    // Colours used, at offset 46, is the palette's entry count at 4 bytes an entry.
    PutU32LE(out, 46, static_cast<uint32_t>(palette.size() / 4));
    std::copy(palette.begin(), palette.end(), out.begin() + 54);
    for (int y = 0; y < height; y++) {
        // Bottom-up files store input row 0 last, so row y goes to file row height-1-y.
        int fileRow = topDown ? y : height - 1 - y;
        std::memcpy(out.data() + offset + static_cast<size_t>(fileRow) * rowOut,
                    rows.data() + static_cast<size_t>(y) * rowIn, rowIn);
    }
    return out;
}

LogCapture::LogCapture() {
    // From here, console text goes to m_text, and quiet mode keeps it off standard output until
    // the destructor.
    Console_SetListener(Collect, &m_text);
    Console_SetQuiet(true);
}

LogCapture::~LogCapture() {
    // Removes the listener and turns quiet off. It does not restore any earlier quiet setting.
    Console_SetListener(nullptr, nullptr);
    Console_SetQuiet(false);
}
