// The build-time generator: icon decoding on icon files made here, and the generator program itself run on
// a temporary front-end folder to show what its stream cache saves.
#include "tools/embed_assets/icon_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace host::embed {
namespace {

// Writes the low width bytes of value, least significant first, the byte order of the icon and
// bitmap header fields.
void appendLittleEndian(std::string& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// Encodes raw pixels in the given libpng simplified-API format into an in-memory PNG. The first
// call, with no buffer, only reports the size needed; the second writes into a string of that
// size, which is then cut to the size written.
std::string pngFile(std::uint32_t width, std::uint32_t height, std::vector<unsigned char> const& pixels,
                    std::uint32_t format) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// An icon-file bitmap: info header, colour rows bottom-up in BGRA (or 8-bit indices), then the mask.
std::string bitmapImage(std::uint32_t side, std::uint16_t bitCount, std::vector<unsigned char> const& bottomUpRows,
                        std::vector<unsigned char> const& mask) {
    std::string bytes;
    // A 40-byte info header: header size, width, and height given as twice the side because the
    // colour rows and the mask rows are counted together; then 1 plane, the bit count, and 24 zero
    // bytes for the remaining fields (40 - 16).
    appendLittleEndian(bytes, 40, 4);
    appendLittleEndian(bytes, side, 4);
    appendLittleEndian(bytes, side * 2, 4);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, bitCount, 2);
    bytes.append(24, '\0');
    bytes.append(bottomUpRows.begin(), bottomUpRows.end());
    bytes.append(mask.begin(), mask.end());
    return bytes;
}

struct IconImage {
    std::uint32_t side;
    std::uint16_t bitCount;
    std::string data;
};

// Builds an icon file from a 6-byte header (reserved 0, type 1, image count), a 16-byte directory
// entry per image and the image data in order. The first offset lies past the header and the
// directory, for example 6 + 16 * 2 = 38 for two images, and each entry moves it on by that
// image's size.
std::string iconFile(std::vector<IconImage> const& images) {
    std::string bytes;
    appendLittleEndian(bytes, 0, 2);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (auto const& image : images) {
        // A side of 256 or more does not fit the one-byte width and height fields, so it is stored
        // as 0.
        bytes.push_back(static_cast<char>(image.side >= 256 ? 0 : image.side));
        bytes.push_back(static_cast<char>(image.side >= 256 ? 0 : image.side));
        // Colour count and reserved byte, then planes and bit count, size and offset.
        bytes.append(2, '\0');
        appendLittleEndian(bytes, 1, 2);
        appendLittleEndian(bytes, image.bitCount, 2);
        appendLittleEndian(bytes, static_cast<std::uint32_t>(image.data.size()), 4);
        appendLittleEndian(bytes, offset, 4);
        offset += static_cast<std::uint32_t>(image.data.size());
    }
    for (auto const& image : images)
        bytes += image.data;
    return bytes;
}

// Repeats one pixel's bytes side * side times; 4 x 4 pixels of 4 bytes give 64 bytes.
std::vector<unsigned char> solid(std::uint32_t side, std::vector<unsigned char> const& pixel) {
    std::vector<unsigned char> pixels;
    for (std::uint32_t i = 0; i < side * side; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    return pixels;
}

TEST(IconDecoding, PicksTheLargest32BitImage) {
    std::vector<unsigned char> const expected = solid(8, {10, 20, 30, 40});
    auto const icon = iconFile({
        {4, 32, bitmapImage(4, 32, solid(4, {1, 2, 3, 255}), std::vector<unsigned char>(4 * 4, 0))},
        {8, 32, pngFile(8, 8, expected, PNG_FORMAT_RGBA)},
        // Larger, but not 32-bit: an 8-bit bitmap and a PNG without alpha.
        {16, 8, bitmapImage(16, 8, std::vector<unsigned char>(16 * 16, 0), std::vector<unsigned char>(16 * 4, 0))},
        {16, 24, pngFile(16, 16, solid(16, {9, 9, 9}), PNG_FORMAT_RGB)},
    });
    // The 4 x 4 bitmap is 32-bit but smaller, and the 16 x 16 images are larger but lack alpha, so
    // only the 8 x 8 RGBA PNG qualifies as the largest.
    auto decoded = decodeLargestIconImage(icon);
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(decoded->width, 8u);
    EXPECT_EQ(decoded->height, 8u);
    EXPECT_EQ(decoded->rgba, expected);
}

TEST(IconDecoding, TurnsBitmapRowsTopDownAndChannelsToRgba) {
    // 2 x 2 pixels, bottom row first, each pixel blue, green, red, alpha.
    std::vector<unsigned char> const bottomUp = {
        3, 2, 1, 200, 6,  5,  4,  201, // bottom row: (1,2,3) (4,5,6)
        9, 8, 7, 202, 12, 11, 10, 0,   // top row: (7,8,9) (10,11,12, transparent)
    };
    auto decoded =
        decodeLargestIconImage(iconFile({{2, 32, bitmapImage(2, 32, bottomUp, std::vector<unsigned char>(8, 0))}}));
    ASSERT_TRUE(decoded) << decoded.error().text;
    // Top row first, (7,8,9,202) then (10,11,12,0), then the bottom row, each blue-green-red quad
    // turned to red-green-blue with alpha kept.
    EXPECT_EQ(decoded->rgba, (std::vector<unsigned char>{7, 8, 9, 202, 10, 11, 12, 0, 1, 2, 3, 200, 4, 5, 6, 201}));
}

TEST(IconDecoding, TakesAlphaFromTheMaskWhenNoAlphaByteIsSet) {
    // Every alpha byte is 0, which makes the decoder take transparency from the mask instead.
    std::vector<unsigned char> const bottomUp = {
        3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 0,
    };
    // Mask rows bottom-up, 4 bytes each; a set bit (from the high bit on) is a transparent pixel.
    std::vector<unsigned char> const mask = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    auto decoded = decodeLargestIconImage(iconFile({{2, 32, bitmapImage(2, 32, bottomUp, mask)}}));
    ASSERT_TRUE(decoded) << decoded.error().text;
    // 0x80 in the first (bottom) mask row clears the bottom row's first pixel (1,2,3); 0x40 in the
    // top row clears that row's second pixel (10,11,12); all other pixels get alpha 255.
    EXPECT_EQ(decoded->rgba, (std::vector<unsigned char>{7, 8, 9, 255, 10, 11, 12, 0, 1, 2, 3, 0, 4, 5, 6, 255}));
}

TEST(IconDecoding, RefusesMalformedFiles) {
    std::string const good =
        iconFile({{2, 32, bitmapImage(2, 32, solid(2, {1, 2, 3, 4}), std::vector<unsigned char>(8, 0))}});
    std::string cursor = good;
    // Byte 2 is the file type; 2 marks a cursor file instead of an icon.
    cursor[2] = 2;
    std::string outside = good;
    // Byte 12 of the first directory entry is the low byte of its data offset: 0xF0 moves the
    // image from byte 22 to byte 240, past the end of the 86-byte file.
    outside[6 + 12] = static_cast<char>(0xF0);
    // The last 4 bytes belong to the mask, so the file ends before the bitmap data that its
    // directory entry promises.
    std::string cutShort = good.substr(0, good.size() - 4);
    struct Case {
        std::string name, bytes;
    };
    // Ten bytes hold the header but only part of the 16-byte directory entry it announces; each
    // case must be refused as InvalidInput.
    Case const cases[] = {
        {"empty", ""},
        {"cursor file", cursor},
        {"directory longer than the file", good.substr(0, 10)},
        {"image outside the file", outside},
        {"bitmap data cut short", cutShort},
        {"no 32-bit image", iconFile({{16, 24, pngFile(16, 16, solid(16, {9, 9, 9}), PNG_FORMAT_RGB)}})},
        {"broken PNG image", iconFile({{8, 32, "\x89PNG\r\n\x1A\n" + std::string(40, 'x')}})},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decodeLargestIconImage(c.bytes);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind, ErrorKind::InvalidInput);
    }
    // decodePng on its own also refuses bytes that are not a PNG.
    EXPECT_FALSE(decodePng("not a png"));
}

// --- the generator program ------------------------------------------------------------------------------

struct ToolRun {
    int status;
    std::string output;
};

// Runs the generator through the shell with stderr folded into stdout and collects all of its
// output. status stays -1 if popen fails, and otherwise holds pclose's wait status, which is 0
// only after a clean exit.
ToolRun runTool(std::filesystem::path const& root, std::filesystem::path const& icons) {
    // Each path is wrapped in single quotes, so a temporary path holding spaces reaches the tool
    // as a single argument.
    std::string const command = std::string(HOST_EMBED_ASSETS_TOOL) + " --frontend '" + (root / "front").string() +
                                "' --icons '" + icons.string() + "' --output-dir '" + (root / "out").string() +
                                "' --cache-dir '" + (root / "cache").string() +
                                "' --name table --namespace probe --symbol-prefix probe --jobs 2 2>&1";
    ToolRun run{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[256];
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, read);
    run.status = ::pclose(pipe);
    return run;
}

void writeFile(std::filesystem::path const& path, std::string const& content) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it.
    std::ofstream(path, std::ios::binary) << content;
}

class EmbedAssetsTool : public testing::Test {
  protected:
    void SetUp() override {
        // Named by process id and test name, so parallel runs and separate tests use separate
        // folders; remove_all clears anything left over first.
        m_root =
            std::filesystem::temp_directory_path() / ("embed_assets_test_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        writeFile(m_root / "front/index.html", "<!DOCTYPE html><p>start</p>");
        writeFile(m_root / "front/app.js", "console.log('one');");
        // copy/app.js repeats app.js byte for byte, so three keys share two distinct contents, as
        // the tool's first report shows.
        writeFile(m_root / "front/copy/app.js", "console.log('one');");
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::filesystem::path m_root;
};

TEST_F(EmbedAssetsTool, CompressesOnlyWhatTheCacheLacksAndLeavesUnchangedOutputsAlone) {
    ToolRun first = runTool(m_root, HOST_ICONS_DIR);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("3 keys, 2 streams"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("2 compressed now, 0 from the cache"), std::string::npos) << first.output;
    // The write times are taken after the first run so that the second can be shown to leave both
    // outputs untouched.
    auto const cppTime = std::filesystem::last_write_time(m_root / "out/table.cpp");
    auto const assemblyTime = std::filesystem::last_write_time(m_root / "out/table.S");

    ToolRun second = runTool(m_root, HOST_ICONS_DIR);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("0 compressed now, 2 from the cache"), std::string::npos) << second.output;
    // Untouched outputs let the build skip recompiling and reassembling the table.
    EXPECT_EQ(std::filesystem::last_write_time(m_root / "out/table.cpp"), cppTime);
    EXPECT_EQ(std::filesystem::last_write_time(m_root / "out/table.S"), assemblyTime);

    // Only app.js changes, so it no longer matches copy/app.js: three streams, with just the new
    // content compressed and the two old ones taken from the cache.
    writeFile(m_root / "front/app.js", "console.log('two');");
    ToolRun third = runTool(m_root, HOST_ICONS_DIR);
    ASSERT_EQ(third.status, 0) << third.output;
    EXPECT_NE(third.output.find("3 keys, 3 streams"), std::string::npos) << third.output;
    EXPECT_NE(third.output.find("1 compressed now, 2 from the cache"), std::string::npos) << third.output;
}

TEST_F(EmbedAssetsTool, FailsWithoutItsIcons) {
    // Pointing the icons at a folder that does not exist must fail, and the output must name the
    // icon.ico it looked for.
    ToolRun run = runTool(m_root, m_root / "no-icons");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("icon.ico"), std::string::npos) << run.output;
}

} // namespace
} // namespace host::embed
