// Compressing the distinct file contents into Brotli streams: the quality chosen per file, streams kept in
// a cache folder keyed by content hash and settings, and the missing ones compressed in parallel.
#pragma once

#include "host/base/malloc_buffer.h"
#include "host/base/result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host::embed {

// Every stream is written with this window parameter: a window of 4 MiB less 16 bytes.
inline constexpr int kWindowBits = 22;

enum class ContentKind { Text, Font, Generic };

struct CompressionSettings {
    int quality;
    ContentKind kind;
};

// Returns the settings for the file `key` of `size` bytes: a low quality for formats that are compressed
// already (Brotli finds nothing in them and their streams would decode at half speed), 9 for large binary
// files (quality 11 costs several times the time for a few percent), 11 for the rest.
[[nodiscard]] CompressionSettings compressionFor(std::string_view key, std::size_t size);

// Returns the cache file of the stream of content `contentHash` compressed with `settings`. The name
// holds everything that changes the stream, encoder version included, so a name never goes stale.
[[nodiscard]] std::filesystem::path cachedStreamPath(std::filesystem::path const& cacheFolder,
                                                     std::string_view contentHash, CompressionSettings settings);

struct CompressionJob {
    MallocBuffer const* content;
    CompressionSettings settings;
    std::filesystem::path target;
};

// Compresses, on up to `threads` threads, every job whose target file does not exist yet, largest first.
// Returns the number of streams compressed; fails (Io) when one cannot be compressed or written.
[[nodiscard]] Result<std::size_t> compressMissing(std::vector<CompressionJob> jobs, unsigned threads);

// Returns `content` as one Brotli stream with the window of kWindowBits.
[[nodiscard]] Result<std::string> compressStream(std::string_view content, CompressionSettings settings);

} // namespace host::embed
