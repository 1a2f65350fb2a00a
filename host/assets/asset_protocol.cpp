// Serving local files through the asset protocol.
#include "host/assets/asset_protocol.h"

#include "host/base/percent_decoding.h"

#include "host/assets/mime_type.h"
#include "host/base/file_descriptor.h"
#include "host/base/system_error_text.h"
#include "host/platform_api/app_origin.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

namespace host::assets {

namespace {

std::string const& assetPrefix() {
    static std::string const prefix = std::string(platform_api::kAssetScheme) + "://" + std::string(platform_api::kAppHost) + "/";
    return prefix;
}

Result<std::string> decodeStrictly(std::string_view text) {
    if (!isWellPercentEncoded(text))
        return makeError(ErrorKind::InvalidInput, "bad percent-encoding in the asset address");
    return host::percentDecode(text);
}

assets::AssetResponse answer(int status, std::string reason) {
    assets::AssetResponse response;
    response.status = status;
    response.reason = std::move(reason);
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(platform_api::kAppOrigin));
    return response;
}

// How much of the file's beginning the content type is told from. Signatures sit in the first bytes;
// only a long run of white space before an HTML tag, or a program header pointed at from far away, lies
// beyond.
constexpr std::size_t kSniffBytes = 64 * 1024;

Error readFailure(ErrorKind kind, std::string const& path, int code) {
    return makeError(kind, "failed to read `" + path + "`: " + systemErrorText(code));
}

} // namespace

Result<AssetResponse> serveLocalAsset(std::string_view address, std::string_view requestingDocumentUrl,
                                              security::PathScope const& assetScope) {
    if (!platform_api::isAppOrigin(requestingDocumentUrl))
        return answer(403, "Forbidden");
    if (address.substr(0, assetPrefix().size()) != assetPrefix())
        return makeError(ErrorKind::InvalidInput, "not an asset address: " + std::string(address));
    std::string_view encoded = address.substr(assetPrefix().size());
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    auto decoded = decodeStrictly(encoded);
    if (!decoded)
        return decoded.error();
    // convertFileSrc encodes the leading '/' too; an address written by hand may leave it out.
    std::string path = *decoded;
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');

    // The check answers the form it matched, which has no link in it; the file is opened at that form
    // without following links, so a link swapped in meanwhile fails the open instead of leading away.
    auto form = assetScope.resolve(path);
    if (!form)
        return answer(403, "Forbidden");
    // No size limit: the platform streams the body from the descriptor, never holding it whole.
    CheckedFile opened = openRegularFile(*form, std::numeric_limits<std::uint64_t>::max());
    if (opened.error == ELOOP)
        return answer(403, "Forbidden");
    if (opened.error)
        return readFailure(opened.error == ENOENT || opened.error == ENOTDIR ? ErrorKind::NotFound : ErrorKind::Io,
                           path, opened.error);
    switch (opened.refusal) {
    case ReadRefusal::None:
    case ReadRefusal::TooLarge: // not asked for
        break;
    case ReadRefusal::NotRegular:
        return makeError(ErrorKind::Io, "failed to read `" + path + "`: not a regular file (a " +
                                            fileTypeName(opened.mode) + ")");
    case ReadRefusal::UnknownSize:
        return makeError(ErrorKind::Io, "failed to read `" + path +
                                            "`: the file reports a size of 0 but is not empty, so its size is not "
                                            "known (a kernel file)");
    }

    // The content type comes from the file's first bytes; the body itself stays in the file.
    std::vector<unsigned char> head(static_cast<std::size_t>(std::min<std::uint64_t>(kSniffBytes, opened.size)));
    ssize_t headSize = 0;
    do
        headSize = head.empty() ? 0 : ::pread(opened.file.get(), head.data(), head.size(), 0);
    while (headSize < 0 && errno == EINTR);
    if (headSize < 0)
        return readFailure(ErrorKind::Io, path, errno);

    assets::AssetResponse response = answer(200, "OK");
    response.contentType = assets::mimeTypeFor(
        std::span<unsigned char const>(head.data(), static_cast<std::size_t>(headSize)), std::string_view(path).substr(1));
    response.headers.insert(response.headers.begin(), {"Content-Type", response.contentType});
    response.file = assets::FileBody{std::move(opened.file), opened.size};
    return response;
}

} // namespace host::assets
