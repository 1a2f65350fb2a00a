// The lookup order with its one diagnostic line, the text treatment of pages, and the response headers.
#include "host/assets/serve_asset.h"

#include "host/assets/asset_key.h"
#include "host/assets/lossy_utf8.h"
#include "host/assets/mime_type.h"
#include "host/assets/request_path.h"
#include "host/platform_api/app_origin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host::assets {
namespace {

struct Found {
    std::string key;
    MallocBuffer body;
};

std::optional<Found> lookUp(AssetTable const& table, std::string_view text) {
    std::string key = assetKeyFor(text);
    if (auto body = table.get(key))
        return Found{std::move(key), std::move(*body)};
    return std::nullopt;
}

void reportFallback(std::string_view requestPath) {
    // One write of the whole line, so that it is not interleaved with other output; the path may hold a
    // NUL (from "%00"), so it is written by length.
    std::string line;
    line.append("Asset `")
        .append(requestPath)
        .append("` not found; fallback to ")
        .append(requestPath)
        .append(".html\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::optional<Found> findWithFallbacks(AssetTable const& table, std::string const& requestPath) {
    if (auto found = lookUp(table, requestPath))
        return found;
    reportFallback(requestPath);
    if (auto found = lookUp(table, requestPath + ".html"))
        return found;
    if (auto found = lookUp(table, requestPath + "/index.html"))
        return found;
    return lookUp(table, kStartPagePath);
}

// Pages are served as text: invalid UTF-8 becomes U+FFFD. A valid page, the usual case, keeps its buffer.
MallocBuffer asPageText(MallocBuffer body) {
    std::string_view const bytes(reinterpret_cast<char const*>(body.data()), body.size());
    if (isValidUtf8(bytes))
        return body;
    std::string const text = toValidUtf8(bytes);
    MallocBuffer block = MallocBuffer::allocate(text.size());
    if (block.data() == nullptr)
        return body;
    std::memcpy(block.data(), text.data(), text.size());
    return block;
}

} // namespace

Result<AssetResponse> serveAsset(AssetTable const& table, std::string_view address) {
    std::string const requestPath = requestPathFor(address);
    auto found = findWithFallbacks(table, requestPath);
    if (!found)
        return makeError(ErrorKind::NotFound, std::string(kNoAssetText));

    AssetResponse response;
    if (found->key.size() >= 5 && found->key.ends_with(".html"))
        found->body = asPageText(std::move(found->body));
    response.contentType = mimeTypeFor({found->body.data(), found->body.size()}, requestPath);
    response.headers = {
        {"Content-Type", response.contentType},
        {"Access-Control-Allow-Origin", std::string(platform_api::kAppOrigin)},
    };
    response.body = std::move(found->body);
    return response;
}

} // namespace host::assets
