// Decoding one stored Brotli stream into a malloc'd buffer of the content's exact size, known from the
// table, so that a large asset is decoded in one pass, never grown or copied, and handed to the web engine
// as it is.
#pragma once

#include "host/base/malloc_buffer.h"

#include <cstddef>
#include <optional>
#include <span>

namespace host::assets {

// Returns the decoded bytes of `stream`, which must be one complete Brotli stream, nothing after it, that
// decodes to exactly `decodedSize` bytes; the buffer is allocated once, at that size. Nothing when it does
// not decode (corrupt, cut short, trailing bytes, more or fewer bytes than `decodedSize`, out of memory).
// Decodes afresh on every call. Any thread.
[[nodiscard]] std::optional<MallocBuffer> decodeBrotliStream(std::span<unsigned char const> stream,
                                                             std::size_t decodedSize);

// Returns the number of bytes that `stream` decodes to, under the same rules, without keeping them; for
// tables built in memory, whose streams come without their sizes. Any thread.
[[nodiscard]] std::optional<std::size_t> decodedSizeOf(std::span<unsigned char const> stream);

} // namespace host::assets
