/*
 * Tests how a response type is chosen from a body and a request path. mimeTypeFor is fed fixture
 * files read from disk, and sniffContentType is fed byte strings built in memory. A recognised
 * body signature usually decides. A .svg path still gives image/svg+xml whatever the body, and a
 * sniffed text/plain is not taken. Otherwise the text after the last dot of the path decides, and
 * text/html is the fallback.
 */
#include "host/assets/mime_type.h"

#include "host/assets/content_sniff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::assets {
namespace {

// Reads a fixture from the types folder as raw bytes. A missing file fails the test through
// EXPECT_TRUE but still returns an empty vector, so the case goes on with no body.
std::vector<unsigned char> readFixture(std::string_view name) {
    std::ifstream file(std::string(HOST_FIXTURES_DIR "/assets/types/") + std::string(name), std::ios::binary);
    EXPECT_TRUE(file) << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(MimeTypeFor, TypesEachFixtureBySignatureThenSuffix) {
    struct Case {
        std::string_view name, fixture, requestPath, type;
    };
    // Suffix matching is exact and case-sensitive and looks only after the last dot. So
    // AssetManifest.bin.json is json, canvaskit.js.symbols and upper.JS fall back to text/html,
    // and a path with no dot is matched whole.
    constexpr Case kCases[] = {
        {"html page by its signature", "page.html", "index.html", "text/html"},
        {"svg with an XML declaration is never sniffed", "declared.svg", "assets/logo.svg", "image/svg+xml"},
        {"XML elsewhere is sniffed", "feed.xml", "feed.xml", "text/xml"},
        {"script", "app.js", "flutter.js", "text/javascript"},
        {"module script", "module.mjs", "main.mjs", "text/javascript"},
        {"json", "manifest.json", "manifest.json", "application/json"},
        {"bin.json takes the last suffix", "AssetManifest.bin.json", "assets/AssetManifest.bin.json",
         "application/json"},
        {"bin", "AssetManifest.bin", "assets/AssetManifest.bin", "application/octet-stream"},
        {"json-ld", "linked.jsonld", "data.jsonld", "application/ld+json"},
        {"css", "site.css", "site.css", "text/css"},
        {"less", "site.less", "site.less", "text/css"},
        {"sass", "site.sass", "site.sass", "text/css"},
        {"stylus", "site.styl", "site.styl", "text/css"},
        {"csv", "table.csv", "table.csv", "text/csv"},
        {"txt", "notes.txt", "notes.txt", "text/plain"},
        {"sniffed text/plain is not taken", "bom.txt", "assets/bom.json", "application/json"},
        {"no dot: the whole path is the suffix", "NOTICES", "assets/NOTICES", "text/html"},
        {"symbols fall back", "canvaskit.js.symbols", "canvaskit/canvaskit.js.symbols", "text/html"},
        {"shader falls back", "ink_sparkle.frag", "assets/shaders/ink_sparkle.frag", "text/html"},
        {"unknown suffix falls back", "notes.unknown", "notes.unknown", "text/html"},
        {"suffixes are case-sensitive", "upper.JS", "upper.JS", "text/html"},
        {"wasm by its signature", "module.wasm", "canvaskit/canvaskit.wasm", "application/wasm"},
        {"ttf by its signature", "font.ttf", "assets/fonts/fa-solid-900.ttf", "application/font-sfnt"},
        {"otf by its signature", "font.otf", "assets/fonts/MaterialIcons-Regular.otf", "application/font-sfnt"},
        {"png by its signature", "pixel.png", "favicon.png", "image/png"},
        {"signature beats a missing suffix", "pixel-without-suffix", "assets/pixel", "image/png"},
        {"signature beats a wrong suffix", "pixel.png", "image.json", "image/png"},
        {"html body under a png path", "page.html", "missing.png", "text/html"},
        {"svg suffix wins over a png body", "pixel.png", "icon.svg", "image/svg+xml"},
        {"ico", "tiny.ico", "favicon.ico", "image/vnd.microsoft.icon"},
        {"mp4", "clip.mp4", "clip.mp4", "video/mp4"},
        {"rtf", "letter.rtf", "letter.rtf", "application/rtf"},
    };
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.name);
        // The fixture's contents are part of the case: the same name under another path, or
        // another body under the same path, can change the type.
        auto const body = readFixture(c.fixture);
        EXPECT_EQ(mimeTypeFor(body, c.requestPath), c.type);
    }
}

// With no bytes there is no signature, so only the suffix decides. An unknown suffix or an empty
// path gives text/html.
TEST(MimeTypeFor, EmptyBodyFollowsTheSuffix) {
    EXPECT_EQ(mimeTypeFor({}, "empty.js"), "text/javascript");
    EXPECT_EQ(mimeTypeFor({}, "empty"), "text/html");
    EXPECT_EQ(mimeTypeFor({}, ""), "text/html");
}

// Views the characters of text as unsigned bytes without copying. The span lives only as long as
// text's storage, here the local strings and literals of the calling test.
std::span<unsigned char const> bytesOf(std::string_view text) {
    return {reinterpret_cast<unsigned char const*>(text.data()), text.size()};
}

// sniffContentType returns nullopt when no signature matches. Each near-miss row changes one
// detail of a real signature (a missing terminator, a wrong form code, a bad header field, a body
// cut short) to show that a prefix alone is not enough.
TEST(SniffContentType, RecognisesSignaturesAndRefusesNearMisses) {
    using namespace std::string_literals;
    using namespace std::string_view_literals;
    struct Case {
        std::string_view name, body;
        std::optional<std::string_view> type;
    };
    // POSIX tar puts "ustar" at offset 257, so the body needs 257 zero bytes and then the five
    // letters, 262 bytes in all.
    std::string tar(262, '\0');
    tar.replace(257, 5, "ustar");
    // "BM" plus 12 zeros ends at offset 14, where a four-byte little-endian header size follows.
    // 0x28 there is accepted and 7 in the next string is refused, so the two letters alone never
    // make a bitmap.
    std::string bitmap = "BM" + std::string(12, '\0') + "\x28\0\0\0"s;
    std::string bitmapBadHeader = "BM" + std::string(12, '\0') + "\x07\0\0\0"s;
    // "MZ" plus 0x3A zeros ends at 0x3C, where the little-endian offset 0x40 points just past
    // itself to the "PE\0\0" signature. dosStub puts "NE" at the same place and must be refused.
    std::string portableExecutable = "MZ" + std::string(0x3A, '\0') + "\x40\0\0\0"s + "PE\0\0"s;
    std::string dosStub = "MZ" + std::string(0x3A, '\0') + "\x40\0\0\0"s + "NE\0\0"s;
    // Not constexpr because some rows view the local strings above. Rows with zero bytes use the
    // sv or s suffix, since a plain literal turned into a string_view would stop at its first
    // zero.
    Case const cases[] = {
        {"empty", "", std::nullopt},
        {"plain text", "hello", std::nullopt},
        {"json true is not a font", "true", std::nullopt},
        {"doctype", "<!DOCTYPE html>\n<html></html>", "text/html"},
        {"html after white space, any case", " \r\n\t<HtMl lang=en>", "text/html"},
        {"comment", "<!-- c --><p>x</p>", "text/html"},
        {"a tag", "<a href=x>", "text/html"},
        {"abbr is not a", "<abbr>x</abbr>", std::nullopt},
        {"tag at the very end needs its terminator", "<html", std::nullopt},
        {"xml declaration", "<?xml version='1.0'?><r/>", "text/xml"},
        {"byte-order mark", "\xEF\xBB\xBF<html>", "text/plain"},
        {"shell script", "#!/bin/sh\necho hi\n", "application/x-sh"},
        {"shell through env", "#!/usr/bin/env bash\n", "application/x-sh"},
        {"node script is not a shell script", "#!/usr/bin/env node\nconsole.log(1)\n", std::nullopt},
        {"png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv, "image/png"},
        {"png cut short", "\x89PNG\r\n"sv, std::nullopt},
        {"jpeg", "\xFF\xD8\xFF\xE0"sv, "image/jpeg"},
        {"gif", "GIF89a", "image/gif"},
        {"webp", "RIFF\x10\0\0\0WEBPVP8 "sv, "image/webp"},
        {"wav", "RIFF\x10\0\0\0WAVEfmt "sv, "audio/wav"},
        {"riff of another form", "RIFF\x10\0\0\0ABCD"sv, std::nullopt},
        {"bitmap", bitmap, "image/bmp"},
        {"BM text is not a bitmap", bitmapBadHeader, std::nullopt},
        {"avif",
         "\0\0\0\x1C"
         "ftypavif"sv,
         "image/avif"},
        {"mp4",
         "\0\0\0\x1C"
         "ftypisom"sv,
         "video/mp4"},
        {"webm", "\x1A\x45\xDF\xA3\x9F\x42\x82\x84webm"sv, "video/webm"},
        {"mp3 with tag", "ID3\x04\0"sv, "audio/mpeg"},
        {"ogg", "OggS\0\2"sv, "audio/ogg"},
        {"flac", "fLaC", "audio/flac"},
        {"wasm", "\0asm\1\0\0\0"sv, "application/wasm"},
        {"truetype", "\0\1\0\0\0\x10"sv, "application/font-sfnt"},
        {"opentype", "OTTO\0\x10"sv, "application/font-sfnt"},
        {"woff2", "wOF2\0\1\0\0"sv, "font/woff2"},
        {"woff", "wOFF\0\1\0\0"sv, "font/woff"},
        {"zip", "PK\3\4\x14\0"sv, "application/zip"},
        {"gzip", "\x1F\x8B\x08\0"sv, "application/gzip"},
        {"xz",
         "\xFD"
         "7zXZ\0\0"sv,
         "application/x-xz"},
        {"tar", tar, "application/x-tar"},
        {"pdf", "%PDF-1.7", "application/pdf"},
        {"elf",
         "\x7F"
         "ELF\2\1\1"sv,
         "application/x-executable"},
        {"windows executable", portableExecutable, "application/vnd.microsoft.portable-executable"},
        {"MZ without a PE header", dosStub, std::nullopt},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The expectation compares optionals, so a row expecting nullopt fails if any type at all
        // comes back.
        EXPECT_EQ(sniffContentType(bytesOf(c.body)), c.type);
    }
}

} // namespace
} // namespace host::assets
