// PNG decoding from memory through libpng.
#include "Files/Graphics/Graphics_Image.h"

#include "Files/Base/Console.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Platform/MemoryFaultIn.h"
#include "Platform/MemoryManager.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

constexpr int32_t kDecodeDivisor = 1; // images are never reduced here
constexpr size_t kSignatureSize = 8;

struct PNGDecodeContext {
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t position = 0;
    int32_t width = 0;
    int32_t height = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    uint8_t *pixels = nullptr; // row bytes x height, MemoryManager
    png_bytep *rows = nullptr; // one pointer a row into pixels, MemoryManager
    bool quiet = false;        // nothing logged: a decode off the main thread
};

// libpng must not return from its error callback: jump back into ReadPNG.
[[noreturn]] void OnPNGError(png_structp png, png_const_charp message) {
    if (!static_cast<PNGDecodeContext *>(png_get_error_ptr(png))->quiet)
        DebugConsole.Output("libpng: %s\n", message);
    png_longjmp(png, 1);
}

// Warnings concern ancillary chunks that libpng has already dropped; the image is still good.
void OnPNGWarning(png_structp, png_const_charp) {}

// Reading past the data is a truncated file, not a reason to read beyond the buffer.
void PNGReadData(png_structp png, png_bytep out, size_t count) {
    auto *context = static_cast<PNGDecodeContext *>(png_get_io_ptr(png));
    if (count > context->size - context->position)
        png_error(png, "the data ends inside the image");
    std::memcpy(out, context->data + context->position, count);
    context->position += count;
}

// Every colour type and bit depth becomes 8-bit blue, green, red, alpha: 16-bit channels are
// scaled and packed grey is widened. Only a palette's transparency chunk becomes alpha: grey and
// RGB images stay opaque whatever key colour they carry, as games' images always loaded.
void SetTransforms(png_structp png, png_infop info) {
    int depth = png_get_bit_depth(png, info);
    int colourType = png_get_color_type(png, info);
    bool transparency = colourType == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparency)
        png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Runs under libpng's error return: nothing here may own anything that needs a destructor.
bool ReadPNG(PNGDecodeContext *context) {
    if (context->size < kSignatureSize || png_sig_cmp(context->data, 0, kSignatureSize) != 0) {
        if (!context->quiet)
            DebugConsole.Output("Not a PNG\n");
        return false;
    }
    context->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, context, OnPNGError, OnPNGWarning);
    if (context->png == nullptr)
        return false;
    context->info = png_create_info_struct(context->png);
    context->endInfo = png_create_info_struct(context->png);
    if (context->info == nullptr || context->endInfo == nullptr)
        return false;
    if (setjmp(png_jmpbuf(context->png)) != 0)
        return false;

    png_structp png = context->png;
    png_infop info = context->info;
    png_set_read_fn(png, context, PNGReadData);
    context->position = kSignatureSize;
    png_set_sig_bytes(png, kSignatureSize);
    png_set_user_limits(png, kBitmapMaxDimension, kBitmapMaxDimension);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!TBitmap::SizeAllowed(width, height))
        png_error(png, "the image is too large");
    context->width = static_cast<int32_t>(width);
    context->height = static_cast<int32_t>(height);

    SetTransforms(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != 4 * static_cast<size_t>(width))
        png_error(png, "unexpected row size after conversion");
    // Not cleared: a whole decode writes every pixel (every pass of an interlaced one), and a
    // failed one frees the block.
    context->pixels =
        static_cast<uint8_t *>(MemoryManager::Alloc(rowBytes * height, __FILE__, __LINE__, false));
    Memory_FaultIn(context->pixels, rowBytes * height); // a texture page: megabytes written row by row
    context->rows = MemoryManager::AllocArray<png_bytep>(height, __FILE__, __LINE__);
    for (png_uint_32 i = 0; i < height; i++)
        context->rows[i] = context->pixels + i * rowBytes;
    png_read_image(png, context->rows);
    return true;
}

} // namespace

DecodedImage Image_ReadPNG(const void *data, size_t size, bool quiet) {
    PNGDecodeContext context;
    context.data = static_cast<const uint8_t *>(data);
    context.size = data != nullptr ? size : 0;
    context.quiet = quiet;
    bool ok = ReadPNG(&context);
    if (!ok && !quiet)
        DebugConsole.Output("ReadPNG :: a PNG error occured\n");
    if (context.png != nullptr)
        png_destroy_read_struct(&context.png, &context.info, &context.endInfo);
    MemoryManager::Free(context.rows);
    if (!ok) {
        MemoryManager::Free(context.pixels);
        return {};
    }
    return DecodedImage(context.pixels, context.width / kDecodeDivisor, context.height / kDecodeDivisor);
}
