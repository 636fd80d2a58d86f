// PNG files of the Win32 tool, written by the system's image codec (WIC)
// through the demo's screenshot writer.
#include "png_writer.h"

#include <objbase.h>

#include "screenshot.h"

bool write_png(const std::string& path, const uint16_t* picture, std::string& error) {
    static const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    (void)com;
    hostkit::picture pic;
    pic.width = 240;
    pic.height = 160;
    pic.bgr.resize(240 * 160 * 3);
    for (int i = 0; i < 240 * 160; ++i) {
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (picture[i] >> (5 * c)) & 31; // red, green, blue from the low bits
            pic.bgr[3 * i + 2 - c] = static_cast<uint8_t>(v << 3 | v >> 2);
        }
    }
    return hostkit::save_png(path, pic, error);
}

bool make_picture_folder(const std::string& path) { return hostkit::make_directories(path); }
