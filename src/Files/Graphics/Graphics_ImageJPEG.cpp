// JPEG decoding from memory through libjpeg, with errors returned instead of ending the program.
#include "Files/Graphics/Graphics_Image.h"

#include "Files/Base/Console.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Platform/MemoryManager.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <memory>

#include <jpeglib.h>

namespace {

// A hostile progressive file can hold thousands of tiny scans, each a pass over the whole
// image; real encoders write a dozen or so.
constexpr int kMaxScans = 1000;
// The library's own working memory (coefficient buffers of progressive files); past this it
// reports an error instead of allocating.
constexpr long kMaxLibraryMemory = 512L << 20;

const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

struct JPEGErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Everything that must outlive a jump out of the library lives here, on the heap.
struct JPEGDecode {
    jpeg_decompress_struct cinfo;
    JPEGErrorManager error;
    jpeg_progress_mgr progress;
    bool created = false;
    bool ranDry = false; // the data ended and an end-of-image marker was supplied
    uint8_t *row = nullptr;
    uint8_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

JPEGDecode *DecodeOf(j_common_ptr cinfo) {
    return static_cast<JPEGDecode *>(cinfo->client_data);
}

[[noreturn]] void OnJPEGError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    DebugConsole.Output("DecodeJPEG :: %s\n", message);
    longjmp(reinterpret_cast<JPEGErrorManager *>(cinfo->err)->jump, 1);
}

// Corrupt-data warnings are expected for damaged files; the decode goes on regardless.
void OnJPEGMessage(j_common_ptr) {}

void OnJPEGProgress(j_common_ptr cinfo) {
    JPEGDecode *d = DecodeOf(cinfo);
    if (d->cinfo.input_scan_number > kMaxScans) {
        DebugConsole.Output("DecodeJPEG :: more than %d scans\n", kMaxScans);
        longjmp(d->error.jump, 1);
    }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// All data is present from the start, so running out means the file is truncated: hand
// the library an end-of-image marker rather than letting it read past the buffer.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    cinfo->src->next_input_byte = kFakeEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof kFakeEndOfImage;
    DecodeOf(reinterpret_cast<j_common_ptr>(cinfo))->ranDry = true;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr *src = cinfo->src;
    if (static_cast<size_t>(count) > src->bytes_in_buffer) {
        FillInputBuffer(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void InstallMemorySource(j_decompress_ptr cinfo, const void *data, size_t size) {
    auto *src = static_cast<jpeg_source_mgr *>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    src->next_input_byte = static_cast<const JOCTET *>(data);
    src->bytes_in_buffer = size;
    src->init_source = InitSource;
    src->fill_input_buffer = FillInputBuffer;
    src->skip_input_data = SkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = TermSource;
    cinfo->src = src;
}

// One row of decoded samples to blue, green, red, alpha. Grey repeats its sample; four
// components (CMYK files) put the fourth into alpha; any other count leaves the row zero.
void ConvertRow(const uint8_t *in, uint8_t *out, JDIMENSION width, int components) {
    for (JDIMENSION x = 0; x < width; x++, out += 4) {
        const uint8_t *p = in + static_cast<size_t>(x) * components;
        if (components == 1) {
            out[0] = out[1] = out[2] = p[0];
            out[3] = 0xFF;
        } else if (components == 3 || components == 4) {
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = components == 4 ? p[3] : 0xFF;
        }
    }
}

// Runs under the library's error return: nothing here may own anything that needs a destructor.
bool DecodeJPEG(JPEGDecode *d, const void *data, size_t size) {
    j_decompress_ptr cinfo = &d->cinfo;
    cinfo->err = jpeg_std_error(&d->error.pub);
    d->error.pub.error_exit = OnJPEGError;
    d->error.pub.output_message = OnJPEGMessage;
    if (setjmp(d->error.jump) != 0)
        return false;

    jpeg_create_decompress(cinfo);
    d->created = true;
    cinfo->client_data = d;
    cinfo->mem->max_memory_to_use = kMaxLibraryMemory;
    d->progress.progress_monitor = OnJPEGProgress;
    cinfo->progress = &d->progress;
    InstallMemorySource(cinfo, data, size);

    // Leading tables-only streams are skipped; at the end of the data there is no image.
    int header = jpeg_read_header(cinfo, FALSE);
    while (header == JPEG_HEADER_TABLES_ONLY && !d->ranDry)
        header = jpeg_read_header(cinfo, FALSE);
    if (header != JPEG_HEADER_OK) {
        DebugConsole.Output("DecodeJPEG :: the data holds no image\n");
        return false;
    }
    if (!TBitmap::SizeAllowed(cinfo->image_width, cinfo->image_height)) {
        DebugConsole.Output("DecodeJPEG :: the image is too large (%ux%u)\n", cinfo->image_width,
                            cinfo->image_height);
        return false;
    }

    jpeg_start_decompress(cinfo);
    JDIMENSION width = cinfo->output_width;
    int components = cinfo->output_components;
    d->row = static_cast<uint8_t *>(
        MemoryManager::Alloc(static_cast<size_t>(width) * components, __FILE__, __LINE__, true));
    d->pixels = static_cast<uint8_t *>(MemoryManager::Alloc(
        4 * static_cast<size_t>(width) * cinfo->output_height, __FILE__, __LINE__, true));
    while (cinfo->output_scanline < cinfo->output_height) {
        JDIMENSION y = cinfo->output_scanline;
        JSAMPROW rows[1] = {d->row};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
            return false;
        ConvertRow(d->row, d->pixels + 4 * static_cast<size_t>(width) * y, width, components);
    }
    jpeg_finish_decompress(cinfo);
    d->width = static_cast<int32_t>(width);
    d->height = static_cast<int32_t>(cinfo->output_height);
    return true;
}

} // namespace

DecodedImage Image_ReadJPEG(const void *data, size_t size) {
    if (data == nullptr || size == 0)
        return {};
    auto d = std::make_unique<JPEGDecode>();
    bool ok = DecodeJPEG(d.get(), data, size);
    if (d->created)
        jpeg_destroy_decompress(&d->cinfo);
    MemoryManager::Free(d->row);
    if (!ok) {
        MemoryManager::Free(d->pixels);
        return {};
    }
    return DecodedImage(d->pixels, d->width, d->height);
}
