// Decoding the application's icon files into raw RGBA pixels at build time: PNG through libpng, and the
// largest 32-bit image of a Windows icon file (stored as PNG or as a bitmap).
#pragma once

#include "host/base/result.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace host::embed {

// Four bytes per pixel (red, green, blue, alpha), straight alpha, rows from top to bottom.
struct RgbaImage {
    std::vector<unsigned char> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Returns the pixels of the PNG file `bytes`; fails (InvalidInput) with libpng's message.
[[nodiscard]] Result<RgbaImage> decodePng(std::string_view bytes);

// Returns the largest 32-bit image of the icon file `bytes` (the first of equal size); fails
// (InvalidInput) when the file is malformed or holds no 32-bit image.
[[nodiscard]] Result<RgbaImage> decodeLargestIconImage(std::string_view bytes);

} // namespace host::embed
