// Decoding one stored Brotli stream into a malloc'd buffer that is grown in place, so a large asset is
// neither copied while it grows nor again when it is handed to the web engine.
#pragma once

#include "host/base/malloc_buffer.h"

#include <optional>
#include <span>

namespace host::assets {

// Returns the decoded bytes of `stream`, which must be one complete Brotli stream and nothing after it;
// nothing when it does not decode (corrupt, cut short, trailing bytes, out of memory). Decodes afresh on
// every call. Any thread.
[[nodiscard]] std::optional<MallocBuffer> decodeBrotliStream(std::span<unsigned char const> stream);

} // namespace host::assets
