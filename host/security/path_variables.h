// The path variables that a scope entry may start with: "$HOME", "$APPDATA" (only the host's own folder
// in the user's data folder), "$DOCUMENT" and "$DOWNLOAD".
#pragma once

#include "host/base/result.h"
#include "host/security/user_folders.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host::security {

inline constexpr std::string_view kHomeVariable = "$HOME";
inline constexpr std::string_view kAppDataVariable = "$APPDATA";
inline constexpr std::string_view kDocumentVariable = "$DOCUMENT";
inline constexpr std::string_view kDownloadVariable = "$DOWNLOAD";
inline constexpr std::array<std::string_view, 4> kPathVariables = {kHomeVariable, kAppDataVariable, kDocumentVariable,
                                                                   kDownloadVariable};

class PathVariables {
  public:
    // "$APPDATA" becomes the data home joined with `identifier`.
    static PathVariables fromUserFolders(UserFolders const& folders, std::string_view identifier);

    // The folder of `variable` (one of kPathVariables); nullopt for any other name and for a variable
    // whose folder the user does not have (no Documents folder, say).
    std::optional<std::filesystem::path> folderOf(std::string_view variable) const;

    // The scope entry with its first component replaced by its variable's folder, as pattern text: the
    // folder is taken literally (escaped), the rest of the entry stays as written. An entry whose first
    // component is no variable comes back unchanged. Fails (NotFound) when the variable has no folder.
    Result<std::string> substitute(std::string_view entry) const;

  private:
    std::filesystem::path m_home;
    std::filesystem::path m_appData;
    std::optional<std::filesystem::path> m_documents;
    std::optional<std::filesystem::path> m_downloads;
};

} // namespace host::security
