// The files of the front-end folder as the asset table will key them.
#pragma once

#include "host/base/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace host::embed {

struct FrontEndFile {
    // "/" separators and one leading "/": "/index.html", "/canvaskit/canvaskit.wasm".
    std::string key;
    std::filesystem::path path;
};

// Returns every regular file under `folder` (symbolic links to files included), sorted by key bytes.
// Fails (Io) when the folder cannot be read.
[[nodiscard]] Result<std::vector<FrontEndFile>> listFrontEndFiles(std::filesystem::path const& folder);

// Writes `content` to `path` unless the file already holds exactly that, so that the build tool sees an
// unchanged output as up to date. Writes through a temporary file and a rename.
[[nodiscard]] Result<void> writeFileIfChanged(std::filesystem::path const& path, std::string const& content);

} // namespace host::embed
