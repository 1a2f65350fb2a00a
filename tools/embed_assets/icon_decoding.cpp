// The icon file layout: a directory of 16-byte entries, each pointing at either a whole PNG file or a
// bitmap without its file header (colour rows bottom-up at twice the image height, then a 1-bit mask).
#include "tools/embed_assets/icon_decoding.h"

#include <cstring>
#include <png.h>
#include <string>

namespace host::embed {
namespace {

// An image whose bytes open with these eight bytes is read as PNG; any other image is read as a
// bitmap without its file header.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

// Little-endian read of two bytes, so 0x34 0x12 gives 0x1234; the caller must already have checked
// that both bytes lie inside `bytes`.
std::uint32_t read16(std::string_view bytes, std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(bytes[at])} |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8;
}

std::uint32_t read32(std::string_view bytes, std::size_t at) {
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

std::uint32_t readBigEndian32(std::string_view bytes, std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24 |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8 |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

Error invalid(std::string text) {
    return makeError(ErrorKind::InvalidInput, std::move(text));
}

// `height` is the real image height, already halved for bitmaps; only an image with `thirtyTwoBit`
// set can be chosen by decodeLargestIconImage.
struct ImageInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool thirtyTwoBit = false;
};

// Reads size and depth from a PNG's header chunk: 32-bit means 8-bit samples of red, green, blue, alpha.
Result<ImageInfo> pngInfo(std::string_view image) {
    // 33 bytes reach the end of the header chunk: 8 of signature, 4 of length, 4 of type, 13 of
    // data, 4 of CRC. Width sits at 16, height at 20, bit depth at 24, colour type at 25; colour
    // type 6 is RGBA.
    if (image.size() < 33 || image.substr(12, 4) != "IHDR")
        return invalid("icon image: PNG without a header chunk");
    unsigned char const bitDepth = static_cast<unsigned char>(image[24]);
    unsigned char const colourType = static_cast<unsigned char>(image[25]);
    return ImageInfo{readBigEndian32(image, 16), readBigEndian32(image, 20), bitDepth == 8 && colourType == 6};
}

constexpr std::size_t kBitmapInfoHeaderBytes = 40;

// The info header holds its own size at 0 (at least 40), the width at 4, the doubled height at 8,
// the bits per pixel at 14 and the compression at 16.
Result<ImageInfo> bitmapInfo(std::string_view image) {
    if (image.size() < kBitmapInfoHeaderBytes || read32(image, 0) < kBitmapInfoHeaderBytes)
        return invalid("icon image: bitmap without an info header");
    auto const width = static_cast<std::int32_t>(read32(image, 4));
    auto const doubledHeight = static_cast<std::int32_t>(read32(image, 8));
    // The signed casts reject zero and negative sizes, so top-down bitmaps are refused, and an odd
    // doubled height is refused too; a doubled height of 512 gives an image height of 256.
    if (width <= 0 || doubledHeight <= 0 || doubledHeight % 2 != 0)
        return invalid("icon image: bitmap of unusable size");
    // Only uncompressed bitmaps occur in icon files.
    bool const thirtyTwoBit = read16(image, 14) == 32 && read32(image, 16) == 0;
    return ImageInfo{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(doubledHeight / 2), thirtyTwoBit};
}

Result<RgbaImage> decodeBitmap(std::string_view image, ImageInfo info) {
    std::size_t const headerBytes = read32(image, 0);
    std::size_t const width = info.width;
    std::size_t const height = info.height;
    // Colour rows hold 4 bytes per pixel and so need no padding; mask rows hold one bit per pixel
    // padded to 32 bits, so width 256 gives 32 bytes and width 20 gives 4.
    std::size_t const colourRowBytes = width * 4;
    std::size_t const maskRowBytes = (width + 31) / 32 * 4;
    // The colour data starts after as many header bytes as the header declares, which may be more
    // than 40; the 4096 limits bound the colour and mask sizes.
    if (width > 4096 || height > 4096 || image.size() < headerBytes + colourRowBytes * height + maskRowBytes * height)
        return invalid("icon image: bitmap data cut short");

    RgbaImage decoded{std::vector<unsigned char>(width * height * 4), info.width, info.height};
    bool anyAlpha = false;
    for (std::size_t row = 0; row < height; ++row) {
        // Bitmap rows run from the bottom up.
        char const* source = image.data() + headerBytes + (height - 1 - row) * colourRowBytes;
        unsigned char* target = decoded.rgba.data() + row * colourRowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            // The bitmap stores blue, green, red, alpha; the copy reorders them to RGBA.
            target[x * 4 + 0] = static_cast<unsigned char>(source[x * 4 + 2]);
            target[x * 4 + 1] = static_cast<unsigned char>(source[x * 4 + 1]);
            target[x * 4 + 2] = static_cast<unsigned char>(source[x * 4 + 0]);
            target[x * 4 + 3] = static_cast<unsigned char>(source[x * 4 + 3]);
            anyAlpha = anyAlpha || source[x * 4 + 3] != 0;
        }
    }
    // An icon whose alpha bytes are all zero was made for the mask alone: a set mask bit is transparent.
    if (!anyAlpha) {
        std::size_t const maskStart = headerBytes + colourRowBytes * height;
        for (std::size_t row = 0; row < height; ++row) {
            char const* mask = image.data() + maskStart + (height - 1 - row) * maskRowBytes;
            for (std::size_t x = 0; x < width; ++x) {
                // Mask bits run from the most significant bit of each byte: pixel 9 is bit 6 of
                // byte 1.
                bool const transparent = (static_cast<unsigned char>(mask[x / 8]) >> (7 - x % 8)) & 1;
                decoded.rgba[(row * width + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    return decoded;
}

} // namespace

// The simplified API needs a zeroed png_image with its version set. With the format RGBA,
// PNG_IMAGE_SIZE is width times height times 4, and a row stride of 0 packs the rows top to
// bottom.
Result<RgbaImage> decodePng(std::string_view bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        return invalid(std::string("PNG: ") + image.message);
    // The 8-bit sRGB formats of libpng's simplified interface give straight (not premultiplied) alpha.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage decoded{std::vector<unsigned char>(PNG_IMAGE_SIZE(image)), image.width, image.height};
    if (png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr) == 0) {
        std::string message = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return invalid(std::move(message));
    }
    return decoded;
}

// The directory starts with a reserved 0, the type 1 and the entry count; each 16-byte entry holds
// the image's byte size at offset 8 and its file offset at 12.
Result<RgbaImage> decodeLargestIconImage(std::string_view bytes) {
    if (bytes.size() < 6 || read16(bytes, 0) != 0 || read16(bytes, 2) != 1)
        return invalid("icon file: no icon directory");
    std::size_t const count = read16(bytes, 4);
    if (bytes.size() < 6 + count * 16)
        return invalid("icon file: directory cut short");

    std::string_view best;
    ImageInfo bestInfo;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t const entry = 6 + i * 16;
        std::size_t const size = read32(bytes, entry + 8);
        std::size_t const offset = read32(bytes, entry + 12);
        // Comparing size with the bytes left after offset avoids the overflow that offset + size
        // could produce.
        if (offset > bytes.size() || size > bytes.size() - offset)
            return invalid("icon file: image " + std::to_string(i) + " lies outside the file");
        std::string_view const image = bytes.substr(offset, size);
        // One malformed image fails the whole file, even an image that would not have been chosen.
        auto info = image.starts_with(kPngSignature) ? pngInfo(image) : bitmapInfo(image);
        if (!info)
            return info.error();
        // The strict comparison keeps the first of equal area, and the 64-bit products cannot
        // overflow; bestInfo starts at 0 by 0, so any 32-bit image of nonzero area beats none.
        if (info->thirtyTwoBit &&
            std::uint64_t{info->width} * info->height > std::uint64_t{bestInfo.width} * bestInfo.height) {
            best = image;
            bestInfo = *info;
        }
    }
    if (best.empty())
        return invalid("icon file: no 32-bit image");
    if (!best.starts_with(kPngSignature))
        return decodeBitmap(best, bestInfo);
    auto decoded = decodePng(best);
    // The decoded PNG must have the size its header chunk gave when it was chosen.
    if (decoded && (decoded->width != bestInfo.width || decoded->height != bestInfo.height))
        return invalid("icon file: PNG image of unexpected size");
    return decoded;
}

} // namespace host::embed
