// File signatures and the order they are tried in. Binary formats come first since their magic numbers are
// exact; the text kinds (HTML, XML, shell scripts) are looked for last, after leading white space.
#include "host/assets/content_sniff.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::assets {
namespace {

using Bytes = std::span<unsigned char const>;

bool startsWith(Bytes body, std::string_view magic, std::size_t offset = 0) {
    if (body.size() < offset + magic.size())
        return false;
    for (std::size_t i = 0; i < magic.size(); ++i) {
        if (body[offset + i] != static_cast<unsigned char>(magic[i]))
            return false;
    }
    return true;
}

std::uint32_t readLittleEndian32(Bytes body, std::size_t offset) {
    return std::uint32_t{body[offset]} | std::uint32_t{body[offset + 1]} << 8 | std::uint32_t{body[offset + 2]} << 16 |
           std::uint32_t{body[offset + 3]} << 24;
}

struct Signature {
    std::string_view magic;
    std::size_t offset;
    std::string_view type;
};

// Exact magic numbers. String literals with embedded NULs need the explicit length, hence the `sv`s; an
// escape followed by a letter that is a hexadecimal digit is written in octal ("\177ELF").
using namespace std::string_view_literals;
constexpr std::array kSignatures = {
    // Executables and bytecode.
    Signature{"\177ELF"sv, 0, "application/x-executable"},
    Signature{"\0asm"sv, 0, "application/wasm"},
    Signature{"dex\n"sv, 0, "application/vnd.android.dex"},
    Signature{"\xFE\xED\xFA\xCE"sv, 0, "application/x-mach-binary"},
    Signature{"\xFE\xED\xFA\xCF"sv, 0, "application/x-mach-binary"},
    Signature{"\xCE\xFA\xED\xFE"sv, 0, "application/x-mach-binary"},
    Signature{"\xCF\xFA\xED\xFE"sv, 0, "application/x-mach-binary"},
    // Images.
    Signature{"\x89PNG\r\n\x1A\n"sv, 0, "image/png"},
    Signature{"\xFF\xD8\xFF"sv, 0, "image/jpeg"},
    Signature{"GIF87a"sv, 0, "image/gif"},
    Signature{"GIF89a"sv, 0, "image/gif"},
    Signature{"II*\0"sv, 0, "image/tiff"},
    Signature{"MM\0*"sv, 0, "image/tiff"},
    Signature{"\0\0\1\0"sv, 0, "image/vnd.microsoft.icon"},
    Signature{"8BPS"sv, 0, "image/vnd.adobe.photoshop"},
    Signature{"\0\0\0\x0CJXL \r\n\x87\n"sv, 0, "image/jxl"},
    // Fonts.
    Signature{"\0\1\0\0"sv, 0, "application/font-sfnt"},
    Signature{"OTTO"sv, 0, "application/font-sfnt"},
    Signature{"ttcf"sv, 0, "font/collection"},
    Signature{"wOFF"sv, 0, "font/woff"},
    Signature{"wOF2"sv, 0, "font/woff2"},
    // Audio and video.
    Signature{"ID3"sv, 0, "audio/mpeg"},
    Signature{"OggS"sv, 0, "audio/ogg"},
    Signature{"fLaC"sv, 0, "audio/flac"},
    Signature{"MThd"sv, 0, "audio/midi"},
    Signature{"#!AMR\n"sv, 0, "audio/amr"},
    Signature{"FLV\1"sv, 0, "video/x-flv"},
    Signature{"\0\0\1\xBA"sv, 0, "video/mpeg"},
    Signature{"\0\0\1\xB3"sv, 0, "video/mpeg"},
    Signature{"\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, 0, "video/x-ms-asf"},
    // Archives and compressed streams.
    Signature{"PK\3\4"sv, 0, "application/zip"},
    Signature{"PK\5\6"sv, 0, "application/zip"},
    Signature{"PK\7\x08"sv, 0, "application/zip"},
    Signature{"\x1F\x8B"sv, 0, "application/gzip"},
    Signature{"BZh"sv, 0, "application/x-bzip2"},
    Signature{"\3757zXZ\0"sv, 0, "application/x-xz"},
    Signature{"7z\xBC\xAF\x27\x1C"sv, 0, "application/x-7z-compressed"},
    Signature{"Rar!\x1A\x07"sv, 0, "application/vnd.rar"},
    Signature{"\x28\xB5\x2F\xFD"sv, 0, "application/zstd"},
    Signature{"\x04\x22\x4D\x18"sv, 0, "application/x-lz4"},
    Signature{"ustar"sv, 257, "application/x-tar"},
    Signature{"!<arch>\n"sv, 0, "application/x-archive"},
    Signature{"\xED\xAB\xEE\xDB"sv, 0, "application/x-rpm"},
    Signature{"MSCF"sv, 0, "application/vnd.ms-cab-compressed"},
    // Documents.
    Signature{"%PDF-"sv, 0, "application/pdf"},
    Signature{"{\\rtf"sv, 0, "application/rtf"},
    Signature{"%!PS"sv, 0, "application/postscript"},
    Signature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, 0, "application/x-ole-storage"},
    Signature{"SQLite format 3\0"sv, 0, "application/vnd.sqlite3"},
};

// The RIFF container names its form at offset 8.
std::optional<std::string_view> sniffRiff(Bytes body) {
    if (!startsWith(body, "RIFF"))
        return std::nullopt;
    if (startsWith(body, "WEBP", 8))
        return "image/webp";
    if (startsWith(body, "WAVE", 8))
        return "audio/wav";
    if (startsWith(body, "AVI ", 8))
        return "video/x-msvideo";
    return std::nullopt;
}

// ISO base media files (MP4, QuickTime, HEIF, AVIF) start with an "ftyp" box whose major brand says which.
std::optional<std::string_view> sniffIsoMedia(Bytes body) {
    if (!startsWith(body, "ftyp", 4) || body.size() < 12)
        return std::nullopt;
    struct Brand {
        std::string_view brand, type;
    };
    constexpr Brand kBrands[] = {
        {"avif", "image/avif"},      {"avis", "image/avif"}, {"heic", "image/heic"}, {"heix", "image/heic"},
        {"mif1", "image/heif"},      {"msf1", "image/heif"}, {"M4A ", "audio/mp4"},  {"M4B ", "audio/mp4"},
        {"qt  ", "video/quicktime"}, {"3gp4", "video/3gpp"}, {"3gp5", "video/3gpp"}, {"3g2a", "video/3gpp2"},
    };
    for (auto const& brand : kBrands) {
        if (startsWith(body, brand.brand, 8))
            return brand.type;
    }
    return "video/mp4";
}

// Matroska and WebM share the EBML magic; the document type inside the header tells them apart.
std::optional<std::string_view> sniffMatroska(Bytes body) {
    if (!startsWith(body, "\x1A\x45\xDF\xA3"sv))
        return std::nullopt;
    std::string_view head(reinterpret_cast<char const*>(body.data()), std::min<std::size_t>(body.size(), 64));
    return head.find("webm") != std::string_view::npos ? "video/webm" : "video/x-matroska";
}

// Two-byte magic numbers are too weak alone, so these also check a header field.
std::optional<std::string_view> sniffWeakMagic(Bytes body) {
    // A Windows bitmap names the size of its info header, one of a few known values.
    if (startsWith(body, "BM") && body.size() >= 18) {
        switch (readLittleEndian32(body, 14)) {
        case 12:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            return "image/bmp";
        default:
            break;
        }
    }
    // A Windows executable points at its PE header from offset 0x3C.
    if (startsWith(body, "MZ") && body.size() >= 64) {
        std::uint32_t const peOffset = readLittleEndian32(body, 0x3C);
        if (peOffset + 4 <= body.size() && startsWith(body, "PE\0\0"sv, peOffset))
            return "application/vnd.microsoft.portable-executable";
    }
    // MPEG audio frames without an ID3 tag: frame sync, then layer III of MPEG 1, 2 or 2.5.
    if (body.size() >= 3 && body[0] == 0xFF && (body[1] == 0xFB || body[1] == 0xF3 || body[1] == 0xF2))
        return "audio/mpeg";
    // AAC in ADTS frames.
    if (body.size() >= 3 && body[0] == 0xFF && (body[1] == 0xF1 || body[1] == 0xF9))
        return "audio/aac";
    return std::nullopt;
}

bool isWhiteSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

unsigned char toUpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// Matches `pattern` case-insensitively at `offset`, followed by a byte that ends a tag name (white space
// or ">"), as a browser's HTML sniffer does.
bool startsWithTag(Bytes body, std::size_t offset, std::string_view pattern) {
    if (body.size() < offset + pattern.size() + 1)
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (toUpperAscii(body[offset + i]) != static_cast<unsigned char>(pattern[i]))
            return false;
    }
    unsigned char const after = body[offset + pattern.size()];
    return after == ' ' || after == '>';
}

std::optional<std::string_view> sniffText(Bytes body) {
    // A byte-order mark says only that the body is text.
    if (startsWith(body, "\xEF\xBB\xBF"sv) || startsWith(body, "\xFE\xFF"sv) || startsWith(body, "\xFF\xFE"sv))
        return "text/plain";

    std::size_t start = 0;
    while (start < body.size() && isWhiteSpace(body[start]))
        ++start;

    constexpr std::string_view kHtmlTags[] = {
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--",
    };
    for (auto tag : kHtmlTags) {
        if (startsWithTag(body, start, tag))
            return "text/html";
    }
    if (startsWith(body, "<?xml", start))
        return "text/xml";

    // A script whose interpreter is a shell; scripts for other interpreters (node, python) stay unrecognised.
    if (startsWith(body, "#!")) {
        std::size_t end = 2;
        while (end < body.size() && end < 128 && body[end] != '\n')
            ++end;
        std::string_view line(reinterpret_cast<char const*>(body.data()) + 2, end - 2);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        // "#!/usr/bin/env bash" names the interpreter as the last word, "#!/bin/sh -e" as the first.
        auto const firstSpace = line.find(' ');
        std::string_view program = line.substr(0, firstSpace);
        if (program.ends_with("/env") && firstSpace != std::string_view::npos) {
            program = line.substr(firstSpace + 1);
            program = program.substr(0, program.find(' '));
        }
        program = program.substr(program.rfind('/') == std::string_view::npos ? 0 : program.rfind('/') + 1);
        constexpr std::string_view kShells[] = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash"};
        for (auto shell : kShells) {
            if (program == shell)
                return "application/x-sh";
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> sniffContentType(std::span<unsigned char const> body) {
    for (auto const& signature : kSignatures) {
        if (startsWith(body, signature.magic, signature.offset))
            return signature.type;
    }
    if (auto type = sniffRiff(body))
        return type;
    if (auto type = sniffIsoMedia(body))
        return type;
    if (auto type = sniffMatroska(body))
        return type;
    if (auto type = sniffWeakMagic(body))
        return type;
    return sniffText(body);
}

} // namespace host::assets
