// The build step that turns the front-end folder into the executable's asset table: keys, shared Brotli
// streams (compressed in parallel, cached by content) with the size each decodes to, script hashes and the
// two icons as raw pixels.
//
//     embed_assets --frontend DIR --icons DIR --output-dir DIR --cache-dir DIR --name NAME
//                  --namespace host::assets --symbol-prefix kelsor_assets [--public-header H] [--jobs N]
#include "host/base/file_descriptor.h"
#include "tools/embed_assets/digest.h"
#include "tools/embed_assets/front_end_files.h"
#include "tools/embed_assets/icon_decoding.h"
#include "tools/embed_assets/stream_compression.h"
#include "tools/embed_assets/table_source.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace host::embed {
namespace {

// A `jobs` of 0 means the option was not given; parseOptions then replaces it with the hardware
// thread count.
struct Options {
    std::filesystem::path frontend;
    std::filesystem::path icons;
    std::filesystem::path outputDir;
    std::filesystem::path cacheDir;
    std::string name;
    std::string cppNamespace;
    std::string symbolPrefix;
    std::string publicHeader;
    unsigned jobs = 0;
};

// Every option takes its value from the next argument, and a repeated option overwrites the
// earlier value. The two maps point into `options`, so a successful lookup writes the field
// directly.
Result<Options> parseOptions(int argc, char** argv) {
    Options options;
    std::map<std::string_view, std::string*> const textOptions = {
        {"--name", &options.name},
        {"--namespace", &options.cppNamespace},
        {"--symbol-prefix", &options.symbolPrefix},
        {"--public-header", &options.publicHeader},
    };
    std::map<std::string_view, std::filesystem::path*> const pathOptions = {
        {"--frontend", &options.frontend},
        {"--icons", &options.icons},
        {"--output-dir", &options.outputDir},
        {"--cache-dir", &options.cacheDir},
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view const option = argv[i];
        // A last argument with no value after it fails here, even when it is not a known option.
        if (i + 1 >= argc)
            return makeError(ErrorKind::InvalidInput, "option " + std::string(option) + " needs a value");
        std::string const value = argv[++i];
        if (auto text = textOptions.find(option); text != textOptions.end())
            *text->second = value;
        else if (auto path = pathOptions.find(option); path != pathOptions.end())
            *path->second = value;
        else if (option == "--jobs") {
            // from_chars must consume the whole value, so "4x" or an empty value is rejected.
            auto const parsed = std::from_chars(value.data(), value.data() + value.size(), options.jobs);
            if (parsed.ec != std::errc{} || parsed.ptr != value.data() + value.size())
                return makeError(ErrorKind::InvalidInput, "--jobs needs a number");
        } else
            return makeError(ErrorKind::InvalidInput, "unknown option " + std::string(option));
    }
    // Only --public-header and --jobs may be left out.
    if (options.frontend.empty() || options.icons.empty() || options.outputDir.empty() || options.cacheDir.empty() ||
        options.name.empty() || options.cppNamespace.empty() || options.symbolPrefix.empty())
        return makeError(ErrorKind::InvalidInput, "usage: embed_assets --frontend DIR --icons DIR --output-dir DIR "
                                                  "--cache-dir DIR --name NAME --namespace NS --symbol-prefix PREFIX "
                                                  "[--public-header HEADER] [--jobs N]");
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    if (options.jobs == 0)
        options.jobs = std::max(1u, std::thread::hardware_concurrency());
    return options;
}

// The window icon is the largest image of the icon file, the tray icon the large PNG; the window shell
// relies on these sizes.
constexpr std::uint32_t kWindowIconSide = 256;
// embedIcon rejects an icon of any other size.
constexpr std::uint32_t kTrayIconSide = 1024;

// Decodes the icon file `file` and stores its pixels in the cache folder, named by their hash.
Result<TableIcon> embedIcon(std::filesystem::path const& file, Result<RgbaImage> (*decode)(std::string_view),
                            std::uint32_t side, std::string_view what, std::filesystem::path const& cacheDir) {
    // The decoder comes in as a function pointer, so the same size check and caching serve both
    // the icon file and the PNG.
    auto bytes = readWholeFile(file);
    if (!bytes)
        return bytes.error();
    auto decoded = decode(bytes->view());
    if (!decoded)
        return decoded.error();
    RgbaImage const& image = *decoded;
    if (image.width != side || image.height != side)
        return makeError(ErrorKind::InvalidInput, std::string(what) + " is " + std::to_string(image.width) + "x" +
                                                      std::to_string(image.height) + ", not " + std::to_string(side) +
                                                      "x" + std::to_string(side));
    // Naming the blob by the hash of its pixels means changed pixels give a new file name, which
    // changes the assembler file that includes it. A 256 by 256 icon is 262144 bytes.
    std::string const pixels(image.rgba.begin(), image.rgba.end());
    std::filesystem::path const blob = cacheDir / ("icon-" + sha256Hex(pixels) + ".rgba");
    if (auto written = writeFileIfChanged(blob, pixels); !written)
        return written.error();
    return TableIcon{TableBlob{blob, pixels.size()}, image.width, image.height};
}

// Every content is read before any compression starts, because the jobs hold pointers into the
// finished `contents`; the icons and generated sources follow once the stream sizes are known.
Result<void> run(Options const& options) {
    std::error_code error;
    std::filesystem::create_directories(options.outputDir, error);
    std::filesystem::create_directories(options.cacheDir, error);
    if (error)
        return makeError(ErrorKind::Io, "cannot create the output folders: " + error.message());

    auto files = listFrontEndFiles(options.frontend);
    if (!files)
        return files.error();

    // Byte-identical files share one stream: the content hash names the stream.
    TableData data;
    // `contents`, `settingsOfStream` and `data.streams` run in parallel: index i of each describes
    // stream i, and TableKey::stream holds that index.
    std::vector<MallocBuffer> contents;
    std::vector<CompressionSettings> settingsOfStream;
    std::map<std::string, std::size_t> streamOfHash;
    for (auto const& file : *files) {
        auto content = readWholeFile(file.path);
        if (!content)
            return content.error();
        // Script hashes are taken per key, not per stream, so two identical scripts add the same
        // hash twice; they follow the sorted key order.
        if (file.key.ends_with(".js"))
            data.scriptHashes.push_back(cspScriptHash(content->view()));
        std::string hash = sha256Hex(content->view());
        // A new hash gets the next stream index, and a repeated one returns the index already
        // stored. If "/a.js" and "/b.js" hold the same bytes, both keys point at stream 0, which
        // is compressed once.
        auto [found, added] = streamOfHash.try_emplace(hash, contents.size());
        if (added) {
            CompressionSettings const settings = compressionFor(file.key, content->size());
            data.streams.push_back(
                TableStream{TableBlob{cachedStreamPath(options.cacheDir, hash, settings), 0}, content->size()});
            settingsOfStream.push_back(settings);
            contents.push_back(std::move(*content));
        }
        data.keys.push_back(TableKey{file.key, found->second});
    }
    // The jobs point into `contents`, which no longer grows. A shared stream takes the settings of its
    // first key.
    std::vector<CompressionJob> jobs;
    // Each stream gets exactly one job, cached or not; compressMissing drops the ones whose file
    // already exists.
    for (std::size_t i = 0; i < contents.size(); ++i)
        jobs.push_back(CompressionJob{&contents[i], settingsOfStream[i], data.streams[i].blob.file});
    auto compressed = compressMissing(std::move(jobs), options.jobs);
    if (!compressed)
        return compressed.error();

    std::size_t storedBytes = 0;
    for (auto& stream : data.streams) {
        // The size is read from the file, whether it was compressed now or taken from the cache.
        stream.blob.size = std::filesystem::file_size(stream.blob.file, error);
        if (error)
            return makeError(ErrorKind::Io, "cannot read the size of " + stream.blob.file.string());
        storedBytes += stream.blob.size;
    }

    auto windowIcon = embedIcon(options.icons / "icon.ico", decodeLargestIconImage, kWindowIconSide,
                                "the largest image of icon.ico", options.cacheDir);
    if (!windowIcon)
        return windowIcon.error();
    data.windowIcon = *windowIcon;
    auto trayIcon = embedIcon(options.icons / "icon.png", decodePng, kTrayIconSide, "icon.png", options.cacheDir);
    if (!trayIcon)
        return trayIcon.error();
    data.trayIcon = *trayIcon;

    // With --name assets, the generated C++ file includes "assets.h".
    TableNames const names{options.cppNamespace, options.symbolPrefix, "\"" + options.name + ".h\"",
                           options.publicHeader};
    TableSources const sources = tableSources(data, names);
    // writeFileIfChanged leaves unchanged outputs alone, so the build tool treats them as up to
    // date.
    for (auto const& [suffix, text] :
         {std::pair{".h", &sources.header}, std::pair{".cpp", &sources.cpp}, std::pair{".S", &sources.assembly}}) {
        if (auto written = writeFileIfChanged(options.outputDir / (options.name + suffix), *text); !written)
            return written.error();
    }

    std::printf("embed_assets: %zu keys, %zu streams of %zu bytes, %zu compressed now, %zu from the cache\n",
                data.keys.size(), data.streams.size(), storedBytes, *compressed, data.streams.size() - *compressed);
    return {};
}

} // namespace
} // namespace host::embed

// Exit code 2 reports unusable options, and 1 a failure of the build step itself.
int main(int argc, char** argv) {
    auto options = host::embed::parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "embed_assets: %s\n", options.error().text.c_str());
        return 2;
    }
    if (auto done = host::embed::run(*options); !done) {
        std::fprintf(stderr, "embed_assets: %s\n", done.error().text.c_str());
        return 1;
    }
    return 0;
}
