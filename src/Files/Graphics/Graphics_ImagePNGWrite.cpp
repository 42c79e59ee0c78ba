// Saving RGBA pixels as a PNG file in the save area.
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/IO/IO_SafePath.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// libpng's error return lands here; nothing with a destructor lives across it.
bool WriteRows(FILE *file, png_structp png, png_infop info, png_bytep *rows, uint32_t width,
               uint32_t height) {
    // libpng reports an error by jumping back to this setjmp with a nonzero value, so the function
    // returns false and the caller still destroys the write struct and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole.Output("[write_png_file] Error during writing bytes");
        return false;
    }
    png_init_io(png, file);
    // The header is fixed at 8-bit RGBA and not interlaced, so each row must be width x 4 bytes,
    // which is how write_png_file lays out the row pointers.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool write_png_file(const char *name, const uint8_t *pixels, uint32_t width, uint32_t height) {
    if (!name || !pixels || width == 0 || height == 0)
        return false;
    // A script's name stays inside the save area (a path chosen in a save dialog stands).
    std::string path = LoadSave_SafeSavePath(name);
    if (path.empty())
        return false;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // With no error callbacks given, libpng's default handler reports the error and jumps to the
    // buffer set in WriteRows.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        DebugConsole.Output("[write_png_file] png_create_write_struct failed\n");
        std::fclose(file);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        DebugConsole.Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(pixels) + static_cast<size_t>(y) * width * 4;
    bool ok = WriteRows(file, png, info, rows.data(), width, height);
    png_destroy_write_struct(&png, &info);
    // fclose runs whether or not the write succeeded. A buffered write that fails only at close
    // still fails the save.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
