// What a request of the app origin (or of the asset protocol) is answered with.
#pragma once

#include "host/base/malloc_buffer.h"

#include <string>
#include <utility>
#include <vector>

namespace host::assets {

struct AssetResponse {
    int status = 200;
    std::string reason = "OK";
    std::string contentType;
    // Every HTTP header of the response, "Content-Type" and "Access-Control-Allow-Origin" included.
    std::vector<std::pair<std::string, std::string>> headers;
    MallocBuffer body;
};

} // namespace host::assets
