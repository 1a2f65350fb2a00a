// The quality rule, the stream cache and the parallel compression of the generator.
#include "tools/embed_assets/stream_compression.h"

#include "tools/embed_assets/front_end_files.h"

#include <algorithm>
#include <atomic>
#include <brotli/encode.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace host::embed {
namespace {

// Takes the text after the last "." of the last path component: "/canvaskit/canvaskit.wasm" gives
// "wasm", "/LICENSE" gives "", and "/a.b/c" gives "" because its dot lies outside the last
// component.
std::string_view suffixOf(std::string_view key) {
    auto const slash = key.rfind('/');
    std::string_view const name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    auto const dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// The comparison is exact and case-sensitive, so "PNG" does not match "png".
bool isOneOf(std::string_view suffix, std::initializer_list<std::string_view> suffixes) {
    return std::find(suffixes.begin(), suffixes.end(), suffix) != suffixes.end();
}

// Raised whenever the way streams are made changes, so that streams cached by an older generator are not
// taken for new ones.
constexpr int kStreamFormat = 2;

// 1 MiB; a file of exactly this size still counts as small.
constexpr std::size_t kLargeFileBytes = std::size_t{1} << 20;
constexpr int kCompressedFormatQuality = 4;
constexpr int kLargeBinaryQuality = 9;
constexpr int kBestQuality = 11;

// Each ContentKind maps to the Brotli mode of the same purpose.
BrotliEncoderMode encoderMode(ContentKind kind) {
    switch (kind) {
    case ContentKind::Text:
        return BROTLI_MODE_TEXT;
    case ContentKind::Font:
        return BROTLI_MODE_FONT;
    case ContentKind::Generic:
        break;
    }
    return BROTLI_MODE_GENERIC;
}

// The kind is part of the cache name, since it changes the stream.
std::string_view kindName(ContentKind kind) {
    switch (kind) {
    case ContentKind::Text:
        return "text";
    case ContentKind::Font:
        return "font";
    case ContentKind::Generic:
        break;
    }
    return "generic";
}

} // namespace

// Compressed formats are checked first and get quality 4 at any size. The rest are classed by
// suffix, with an empty suffix counting as text; only non-text files above 1 MiB then drop to 9. A
// 7 MB "/canvaskit/canvaskit.wasm" gets 9 and generic mode; a 3 MB "/main.dart.js" gets 11 and
// text mode.
CompressionSettings compressionFor(std::string_view key, std::size_t size) {
    std::string_view const suffix = suffixOf(key);
    if (isOneOf(suffix, {"woff2", "woff", "png", "jpg", "jpeg", "gif", "webp", "avif", "gz", "br", "zip", "zst", "xz",
                         "bz2", "mp3", "mp4", "webm", "ogg", "m4a"}))
        return {kCompressedFormatQuality, ContentKind::Generic};
    ContentKind const kind = isOneOf(suffix, {"ttf", "otf"}) ? ContentKind::Font
                             : isOneOf(suffix, {"html", "htm", "js", "mjs", "css", "json", "svg", "txt", "xml",
                                                "symbols", "frag", "map", "csv", "md", ""})
                                 ? ContentKind::Text
                                 : ContentKind::Generic;
    if (kind != ContentKind::Text && size > kLargeFileBytes)
        return {kLargeBinaryQuality, kind};
    return {kBestQuality, kind};
}

std::filesystem::path cachedStreamPath(std::filesystem::path const& cacheFolder, std::string_view contentHash,
                                       CompressionSettings settings) {
    // Gives names such as "<hash>-q11-w22-text-v<encoder version>-f2.br"; compressMissing finds
    // cached streams by this name alone.
    std::string name(contentHash);
    name += "-q" + std::to_string(settings.quality) + "-w" + std::to_string(kWindowBits) + "-" +
            std::string(kindName(settings.kind)) + "-v" + std::to_string(BrotliEncoderVersion()) + "-f" +
            std::to_string(kStreamFormat) + ".br";
    return cacheFolder / name;
}

Result<std::string> compressStream(std::string_view content, CompressionSettings settings) {
    // The streaming encoder, because the one-shot call writes an empty input with the smallest window
    // instead of the window asked for.
    std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> encoder(
        BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
    // The size hint is capped at 2^30 so that it fits the 32-bit parameter.
    if (!encoder ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, static_cast<uint32_t>(settings.quality)) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kWindowBits) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, encoderMode(settings.kind)) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT,
                                   static_cast<uint32_t>(std::min<std::size_t>(content.size(), 1u << 30))))
        return makeError(ErrorKind::Io, "cannot set up the Brotli encoder");

    std::string stream;
    std::size_t availableIn = content.size();
    auto const* nextIn = reinterpret_cast<uint8_t const*>(content.data());
    // Each pass asks the encoder to finish with whatever input remains and drains up to 64 KiB of
    // output, appending what was produced, until the encoder reports it is finished; an empty
    // input still yields a complete stream.
    while (!BrotliEncoderIsFinished(encoder.get())) {
        uint8_t chunk[1 << 16];
        std::size_t availableOut = sizeof chunk;
        uint8_t* nextOut = chunk;
        if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &availableIn, &nextIn, &availableOut,
                                         &nextOut, nullptr))
            return makeError(ErrorKind::Io, "Brotli compression failed");
        stream.append(reinterpret_cast<char const*>(chunk), sizeof chunk - availableOut);
    }
    return stream;
}

Result<std::size_t> compressMissing(std::vector<CompressionJob> jobs, unsigned threads) {
    // A target whose existence cannot be checked counts as missing and is compressed again.
    std::erase_if(jobs, [](CompressionJob const& job) {
        std::error_code error;
        return std::filesystem::exists(job.target, error);
    });
    // The largest first, so that one big file does not start last and keep every other thread waiting.
    std::sort(jobs.begin(), jobs.end(),
              [](CompressionJob const& a, CompressionJob const& b) { return a.content->size() > b.content->size(); });

    // Each worker takes the next index from the atomic counter, so every job runs once. A failure
    // does not stop the other jobs; only the first error is kept, under the lock.
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::optional<Error> failure;
    auto work = [&] {
        for (std::size_t index = next++; index < jobs.size(); index = next++) {
            auto const& job = jobs[index];
            auto stream = compressStream(job.content->view(), job.settings);
            Result<void> written = stream ? writeFileIfChanged(job.target, *stream) : Result<void>(stream.error());
            if (!written) {
                std::lock_guard lock(failureLock);
                if (!failure)
                    failure = written.error();
            }
        }
    };
    // The calling thread is one of the workers: with 8 threads and 3 jobs, two threads are started
    // and the caller does the third share; with no jobs, the caller alone finds nothing to do.
    unsigned const workers = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < workers; ++i)
        pool.emplace_back(work);
    work();
    for (auto& thread : pool)
        thread.join();
    if (failure)
        return *failure;
    // The count is of the jobs left after the filter, all of which were written.
    return jobs.size();
}

} // namespace host::embed
