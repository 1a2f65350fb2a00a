// Decoding the application's icon files into raw RGBA pixels at build time: PNG through libpng, and the
// largest 32-bit image of a Windows icon file (stored as PNG or as a bitmap).
#pragma once

#include "host/assets/rgba_icon.h"
#include "host/base/result.h"

#include <string_view>

namespace host::embed {

// The decoded form is the one the host keeps: RGBA, straight alpha, rows from top to bottom.
using RgbaImage = assets::RgbaIcon;

// Returns the pixels of the PNG file `bytes`; fails (InvalidInput) with libpng's message.
[[nodiscard]] Result<RgbaImage> decodePng(std::string_view bytes);

// Returns the largest 32-bit image of the icon file `bytes` (the first of equal size); fails
// (InvalidInput) when the file is malformed or holds no 32-bit image.
[[nodiscard]] Result<RgbaImage> decodeLargestIconImage(std::string_view bytes);

} // namespace host::embed
