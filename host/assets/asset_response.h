// What a request of the app origin (or of the asset protocol) is answered with.
#pragma once

#include "host/base/file_descriptor.h"
#include "host/base/malloc_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::assets {

// A body that stays in its file until the engine reads it: an open, checked regular file, read from
// offset 0, and the number of bytes it holds (no more are read, even if the file grows meanwhile).
struct FileBody {
    UniqueFd file;
    std::uint64_t size = 0;
};

struct AssetResponse {
    int status = 200;
    std::string reason = "OK";
    std::string contentType;
    // Every HTTP header of the response, "Content-Type" and "Access-Control-Allow-Origin" included.
    std::vector<std::pair<std::string, std::string>> headers;
    // The body in memory; `body` stays empty when `file` is set and holds the body instead.
    MallocBuffer body;
    std::optional<FileBody> file;
};

} // namespace host::assets
