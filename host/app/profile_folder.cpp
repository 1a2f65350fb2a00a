// Naming and creating the web view's profile folder.
#include "host/app/profile_folder.h"

#include "host/base/system_error_text.h"

#include <string>
#include <system_error>

namespace host::app {

namespace {
constexpr std::string_view kCannotCreateProfileFolder = "cannot create the profile folder ";
}

std::optional<std::filesystem::path> profileFolderFor(std::string_view userDataFolder, std::string_view identifier) {
    if (userDataFolder.empty())
        return std::nullopt;
    return std::filesystem::path(userDataFolder) / std::filesystem::path(identifier);
}

Result<void> ensureProfileFolder(std::filesystem::path const& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error for a folder that exists, but also none when `folder` names
    // an existing file; the engine needs a folder.
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (!error)
        return {};
    return makeError(ErrorKind::Io,
                     std::string(kCannotCreateProfileFolder) + folder.string() + ": " + systemErrorText(error.value()));
}

} // namespace host::app
