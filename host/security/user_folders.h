// The user's folders behind the scope variables, as plain paths; the platform layer finds them
// (Platform::userFolders).
#pragma once

#include <filesystem>
#include <optional>

namespace host::security {

struct UserFolders {
    std::filesystem::path home;                     // the user's home folder
    std::filesystem::path dataHome;                 // $XDG_DATA_HOME, by default ~/.local/share
    std::optional<std::filesystem::path> documents; // XDG_DOCUMENTS_DIR, when the user has one
    std::optional<std::filesystem::path> downloads; // XDG_DOWNLOAD_DIR, when the user has one
};

} // namespace host::security
