// Feeds arbitrary request addresses and bodies to the asset-serving rules: address to request path, path
// to key, content type, page text and the full serve over a small table, checking what must always hold.
#include "host/assets/asset_key.h"
#include "host/assets/asset_table.h"
#include "host/assets/lossy_utf8.h"
#include "host/assets/mime_type.h"
#include "host/assets/request_path.h"
#include "host/assets/serve_asset.h"

#include <brotli/encode.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<unsigned char> compress(std::string_view text) {
    std::vector<unsigned char> stream(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = stream.size();
    if (!BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(), reinterpret_cast<uint8_t const*>(text.data()),
                               &size, stream.data()))
        std::abort();
    stream.resize(size);
    return stream;
}

host::assets::AssetTable const& table() {
    static host::assets::AssetTable const made = [] {
        auto created = host::assets::AssetTable::create({
            {"/index.html", compress("<!DOCTYPE html><p>start</p>")},
            {"/flutter.js", compress("console.log(1);")},
            {"/docs/index.html", compress("<!DOCTYPE html><p>docs \xC3")},
            {"/broken.js", {0xFF, 0x00}},
        });
        if (!created)
            std::abort();
        return std::move(*created);
    }();
    return made;
}

void check(bool holds, char const* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size) {
    std::string_view const input(reinterpret_cast<char const*>(data), size);

    std::string const text = host::assets::toValidUtf8(input);
    check(host::validUtf8Prefix(text) == text.size(), "lossy UTF-8 output is valid");
    check(host::assets::toValidUtf8(text) == text, "lossy UTF-8 is idempotent");

    std::string const key = host::assets::assetKeyFor(input);
    check(key.starts_with('/'), "key starts with a slash");
    check(key == "/" || !key.ends_with('/'), "key never ends with a slash");
    check(key.find("//") == std::string::npos, "key has no empty component");
    check(key.find('\\') == std::string::npos, "key has no backslash");
    check(host::assets::assetKeyFor(key) == key, "key of a key is itself");

    std::string const address = "kelsor://localhost/" + std::string(input);
    std::string const path = host::assets::requestPathFor(address);
    check(host::validUtf8Prefix(path) == path.size(), "request path is valid UTF-8");

    static_cast<void>(host::assets::mimeTypeFor({data, size}, path));

    // The start page is in the table, so every request is answered. Misses write their diagnostic line;
    // it goes to /dev/null here so that a long run does not flood the log.
    static int const quiet = ::open("/dev/null", O_WRONLY);
    int const saved = ::dup(2);
    ::dup2(quiet, 2);
    auto response = host::assets::serveAsset(table(), address);
    ::dup2(saved, 2);
    ::close(saved);
    check(response.hasValue(), "every request is answered while the start page exists");
    check(response->headers.size() == 2, "two headers");
    return 0;
}
