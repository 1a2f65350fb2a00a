// The web view's profile folder: where the engine keeps the app origin's storage from run to run.
#pragma once

#include "host/base/result.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace host::app {

// The user data folder joined with `identifier` as one more component, or nothing when the user data
// folder is unknown (empty), in which case the engine's own default location is used.
[[nodiscard]] std::optional<std::filesystem::path> profileFolderFor(std::string_view userDataFolder,
                                                                    std::string_view identifier);

// Creates `folder` with every missing parent; an existing folder is reused as it is. Fails with an Io
// error naming the folder and the system's message and code.
[[nodiscard]] Result<void> ensureProfileFolder(std::filesystem::path const& folder);

} // namespace host::app
