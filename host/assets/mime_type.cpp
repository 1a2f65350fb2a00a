// The suffix table of served content types and the order in which signature and suffix are consulted.
#include "host/assets/mime_type.h"

#include "host/assets/content_sniff.h"

#include <string_view>

namespace host::assets {
namespace {

struct SuffixType {
    std::string_view suffix;
    std::string_view type;
};

// Suffixes are compared case-sensitively: "PNG" is not "png".
constexpr SuffixType kSuffixTypes[] = {
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};

constexpr std::string_view kFallbackType = "text/html";

std::string_view typeForSuffix(std::string_view requestPath) {
    auto const lastDot = requestPath.rfind('.');
    std::string_view const suffix = lastDot == std::string_view::npos ? requestPath : requestPath.substr(lastDot + 1);
    for (auto const& entry : kSuffixTypes) {
        if (entry.suffix == suffix)
            return entry.type;
    }
    return kFallbackType;
}

} // namespace

std::string mimeTypeFor(std::span<unsigned char const> body, std::string_view requestPath) {
    // An SVG is XML text and often begins with an XML declaration; sniffing would call it "text/xml",
    // which an <img> refuses to show.
    if (!requestPath.ends_with(".svg")) {
        if (auto sniffed = sniffContentType(body); sniffed && *sniffed != "text/plain")
            return std::string(*sniffed);
    }
    return std::string(typeForSuffix(requestPath));
}

} // namespace host::assets
