// A presented picture as a PNG file: 240 x 160, 8-bit RGB, each 5-bit
// channel widened as the display does (v << 3 | v >> 2).  libpng in the
// native tool, the system's image codec (WIC) in the Win32 one.
#pragma once

#include <cstdint>
#include <string>

bool write_png(const std::string& path, const uint16_t* picture, std::string& error);
// The folder the pictures go into, made with its parents when missing;
// false when it is not a folder afterwards.
bool make_picture_folder(const std::string& path);
