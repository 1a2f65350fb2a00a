/*
 * Checks that checkWindowIcon accepts an RGBA buffer only when its byte count equals width ×
 * height × 4, and that every refusal carries ErrorKind::InvalidInput.
 */
#include "host/assets/window_icon.h"

#include <gtest/gtest.h>

#include <limits>

namespace host::assets {
namespace {

TEST(WindowIcon, AcceptsExactlyFourBytesPerPixel) {
    // kMax × kMax × 4 is about 2^66, more than 64 bits can hold, and this case expects refusal.
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        char const* name;
        std::size_t bytes;
        std::uint32_t width;
        std::uint32_t height;
        bool accepted;
    };
    Case const cases[] = {
        {"no icon", 0, 0, 0, true},
        {"one pixel", 4, 1, 1, true},
        {"the default window icon", 256 * 256 * 4, 256, 256, true},
        {"one byte short", 256 * 256 * 4 - 1, 256, 256, false},
        {"one pixel too many", 256 * 256 * 4 + 4, 256, 256, false},
        {"bytes of a pixel count that is not a multiple of 4", 6, 1, 1, false},
        {"pixels without a height", 4, 1, 0, false},
        {"a size whose byte count overflows 64 bits", 0, kMax, kMax, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector's bytes are all zero; only their count matters to the check.
        assets::RgbaIcon const icon{std::vector<std::uint8_t>(c.bytes), c.width, c.height};
        auto const checked = checkWindowIcon(icon);
        EXPECT_EQ(static_cast<bool>(checked), c.accepted);
        if (!checked) {
            EXPECT_EQ(checked.error().kind, ErrorKind::InvalidInput);
        }
    }
}

} // namespace
} // namespace host::assets
