// PNG files of the native tool, written with libpng.
#include "png_writer.h"

#include <cstdio>

#include <sys/stat.h>

#include <png.h>

bool write_png(const std::string& path, const uint16_t* picture, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot be created";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // With no error handlers given, libpng reports a failure by jumping back to this setjmp, so a
    // failure in any later png call ends in this one cleanup. The null tests come first because
    // png_jmpbuf needs a valid png.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "libpng could not write it";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, 240, 160, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[240 * 3];
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 240; ++x) {
            const uint16_t p = picture[y * 240 + x];
            for (int c = 0; c < 3; ++c) {
                // Red is in the lowest five bits, then green, then blue. For 0x7C10 they are 16, 0
                // and 31, which widen to 132, 0 and 255.
                const uint32_t v = (p >> (5 * c)) & 31;
                row[3 * x + c] = static_cast<png_byte>(v << 3 | v >> 2);
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a full disk may show up only here.
    const bool closed = std::fclose(file) == 0;
    if (!closed) error = "could not be written";
    return closed;
}

bool make_picture_folder(const std::string& path) {
    // For "a/b/c" this makes "a", "a/b" and "a/b/c" in turn. Starting at 1 keeps a leading slash
    // from giving an empty name. mkdir fails on folders that exist, so its result is ignored and
    // stat decides.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
