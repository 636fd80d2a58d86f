// Screenshots: a rectangle of a window read back with BitBlt and written as a
// PNG file by the system's image codec (WIC).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

struct picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr; // rows top first, 3 bytes a pixel, no padding
};

// Copies `area` of the window's client area (through `dc`, a device context
// of the window) into a picture.
picture capture(HDC dc, const RECT& area);
// Writes the picture as PNG; false with a reason in `error` on failure.
bool save_png(const std::string& path, const picture& pic, std::string& error);
// Creates the directory and its parents when missing.
bool make_directories(const std::string& path);

} // namespace hostkit
