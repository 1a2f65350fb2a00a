// An application icon as raw pixels: the form in which the window icon and the tray icon are compiled in
// and handed to the platform layer.
#pragma once

#include "host/base/result.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace host::assets {

// Four bytes per pixel, red, green, blue, alpha, straight (not premultiplied) alpha; rows from top to
// bottom, pixels from left to right.
struct RgbaIcon {
    std::vector<unsigned char> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The same pixels where they already lie (the executable's read-only data), without a copy: viewing them
// reads no page of them. `copy` makes the owning form for a caller that hands the icon on.
struct RgbaIconView {
    std::span<unsigned char const> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    [[nodiscard]] RgbaIcon copy() const { return {{rgba.begin(), rgba.end()}, width, height}; }
};

inline constexpr std::string_view kIconNotWholePixelsText = "icon data is not a whole number of RGBA pixels";
inline constexpr std::string_view kIconSizeMismatchText = "icon data does not match the icon's width and height";

// Succeeds when `icon` holds exactly width x height x 4 bytes; otherwise refuses (InvalidInput) with one of
// the two texts above. The platform layer checks every icon with it before using one. Any thread.
[[nodiscard]] Result<void> checkRgbaIcon(RgbaIcon const& icon);

} // namespace host::assets
