// Replacing a scope entry's leading path variable by its folder.
#include "host/security/path_variables.h"

#include "host/security/glob_pattern.h"

namespace host::security {

// "$APPDATA" gets the host's own folder under the data home: data home "/home/u/.local/share" and
// identifier "app" give "/home/u/.local/share/app". The other folders are copied as found.
PathVariables PathVariables::fromUserFolders(UserFolders const& folders, std::string_view identifier) {
    PathVariables variables;
    variables.m_home = folders.home;
    variables.m_appData = folders.dataHome / std::string(identifier);
    variables.m_documents = folders.documents;
    variables.m_downloads = folders.downloads;
    return variables;
}

// The home and app-data folders are plain paths that always come back, so for a known name only
// "$DOCUMENT" and "$DOWNLOAD" can give nullopt.
std::optional<std::filesystem::path> PathVariables::folderOf(std::string_view variable) const {
    if (variable == kHomeVariable)
        return m_home;
    if (variable == kAppDataVariable)
        return m_appData;
    if (variable == kDocumentVariable)
        return m_documents;
    if (variable == kDownloadVariable)
        return m_downloads;
    return std::nullopt;
}

Result<std::string> PathVariables::substitute(std::string_view entry) const {
    // With no '/' the whole entry is the first component, so "$HOME" alone counts as a variable,
    // while "$HOMEX/a" does not and comes back as written.
    std::size_t const slash = entry.find('/');
    std::string_view const first = entry.substr(0, slash);
    bool isVariable = false;
    for (std::string_view const variable : kPathVariables)
        isVariable = isVariable || first == variable;
    if (!isVariable)
        return std::string(entry);
    auto const folder = folderOf(first);
    if (!folder)
        return makeError(ErrorKind::NotFound, "the folder of " + std::string(first) + " is not known");
    // The folder is a real path, not a pattern: a '*' or '[' in a folder name must match only itself.
    std::string text = GlobPattern::escape(folder->string());
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (slash != std::string_view::npos) {
        if (text != "/")
            text.push_back('/');
        text.append(entry.substr(slash + 1));
    }
    return text;
}

} // namespace host::security
