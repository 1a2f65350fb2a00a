// Walking the front-end folder and the file helpers of the generator.
#include "tools/embed_assets/front_end_files.h"

#include "host/base/file_descriptor.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace host::embed {

// The error_code overloads turn every filesystem failure into an Io result instead of an
// exception. Each regular file is keyed by its path relative to `folder`, with forward slashes and
// a leading "/": folder/canvaskit/canvaskit.wasm becomes "/canvaskit/canvaskit.wasm".
Result<std::vector<FrontEndFile>> listFrontEndFiles(std::filesystem::path const& folder) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(folder, error);
    if (error)
        return makeError(ErrorKind::Io, "cannot read the front-end folder " + folder.string() + ": " + error.message());

    std::vector<FrontEndFile> files;
    for (auto const end = std::filesystem::recursive_directory_iterator(); walk != end; walk.increment(error)) {
        if (error)
            return makeError(ErrorKind::Io, "cannot walk " + folder.string() + ": " + error.message());
        // is_regular_file follows symbolic links, so a link to a file is listed under the link's
        // own path; directories and other entries are skipped.
        if (!walk->is_regular_file(error))
            continue;
        std::filesystem::path const relative = walk->path().lexically_relative(folder);
        files.push_back(FrontEndFile{"/" + relative.generic_string(), walk->path()});
    }
    if (error)
        return makeError(ErrorKind::Io, "cannot walk " + folder.string() + ": " + error.message());
    // Sorting by std::string's byte comparison makes the list, and so the generated table,
    // independent of the order the directory walk returns.
    std::sort(files.begin(), files.end(), [](FrontEndFile const& a, FrontEndFile const& b) { return a.key < b.key; });
    return files;
}

// A missing or unreadable file falls through to writing; an identical one is left untouched and
// keeps its modification time.
Result<void> writeFileIfChanged(std::filesystem::path const& path, std::string const& content) {
    if (auto existing = readWholeFile(path); existing && existing->view() == content)
        return {};
    // A name of this process and call alone: the generators of two tables may write side by side.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = path;
    // The process id and the atomic counter give names such as "x.br.tmp.4242.0", distinct across
    // the worker threads of compressMissing.
    temporary += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!file)
            return makeError(ErrorKind::Io, "cannot write " + temporary.string());
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        return makeError(ErrorKind::Io, "cannot rename " + temporary.string() + ": " + error.message());
    return {};
}

} // namespace host::embed
