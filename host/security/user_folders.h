// The user's folders behind the scope variables, as plain paths: the platform layer may fill them from
// its toolkit, and userFoldersFromEnvironment() finds them without one, following the XDG rules.
#pragma once

#include "host/base/result.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace host::security {

struct UserFolders {
    std::filesystem::path home;                     // the user's home folder
    std::filesystem::path dataHome;                 // $XDG_DATA_HOME, by default ~/.local/share
    std::optional<std::filesystem::path> documents; // XDG_DOCUMENTS_DIR, when the user has one
    std::optional<std::filesystem::path> downloads; // XDG_DOWNLOAD_DIR, when the user has one
};

// Looks up an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(char const* name)>;

// The process environment, through getenv.
EnvironmentLookup processEnvironment();

// Finds the folders: home from $HOME, else the password database; the data home from $XDG_DATA_HOME
// when it is an absolute path, else home/.local/share; documents and downloads from the file
// user-dirs.dirs in $XDG_CONFIG_HOME (when absolute, else home/.config). A folder that file does not
// name stays unset. Fails (NotFound) only when no home folder can be found.
Result<UserFolders> userFoldersFromEnvironment(EnvironmentLookup const& environment = processEnvironment());

// Reads the text of a user-dirs.dirs file: lines `XDG_NAME_DIR="$HOME/Name"` or `XDG_NAME_DIR="/abs"`,
// with '#' comments; a backslash takes the next character literally. Returns each well-formed entry by
// its variable name (for example "XDG_DOCUMENTS_DIR"); a value that is neither absolute nor starts with
// "$HOME" is left out, as are malformed lines.
std::map<std::string, std::filesystem::path, std::less<>> parseUserDirs(std::string_view text,
                                                                        std::filesystem::path const& home);

} // namespace host::security
