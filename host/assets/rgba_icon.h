// A raw icon image: straight-alpha RGBA pixels, rows from top to bottom, pixels from left to right.
#pragma once

#include <cstdint>
#include <vector>

namespace host::assets {

// The invariant that consumers check: `rgba` holds exactly width * height * 4 bytes.
struct RgbaIcon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

} // namespace host::assets
