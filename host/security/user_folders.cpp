// Finding the user's folders from the environment and the XDG user-dirs file.
#include "host/security/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace host::security {

namespace {

// Only a non-empty value starting with '/' becomes a path: an unset variable, "" and "data/x" all
// give nullopt.
std::optional<std::filesystem::path> absoluteFrom(std::optional<std::string> const& value) {
    // The XDG rules ignore relative values of these variables.
    if (!value || value->empty() || (*value)[0] != '/')
        return std::nullopt;
    return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> homeFromPasswordDatabase() {
    long const suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the limit is indeterminate, and 16384 bytes are used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A non-zero result is an error and a null `found` means no entry for this user; in both
    // cases, as with a null pw_dir, the database gives no home.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return absoluteFrom(std::string(found->pw_dir));
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Carriage returns are trimmed only at the end, so lines of a CRLF file read like LF ones.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

EnvironmentLookup processEnvironment() {
    // getenv runs at each lookup, not when the lookup is made. A variable set to "" comes back as
    // "", which absoluteFrom then rejects.
    return [](char const* name) -> std::optional<std::string> {
        char const* value = std::getenv(name);
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
}

std::map<std::string, std::filesystem::path, std::less<>> parseUserDirs(std::string_view text,
                                                                        std::filesystem::path const& home) {
    std::map<std::string, std::filesystem::path, std::less<>> entries;
    std::size_t start = 0;
    // The test is <= rather than <, so a last line without a newline is still read; the empty
    // piece after a final newline is skipped as blank.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t const equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view const name = trim(line.substr(0, equals));
        std::string_view quoted = trim(line.substr(equals + 1));
        if (name.empty() || quoted.size() < 2 || quoted.front() != '"')
            continue;
        quoted.remove_prefix(1);
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            // A backslash takes the next character literally; one at the very end is kept as
            // itself.
            if (quoted[i] == '\\' && i + 1 < quoted.size()) {
                value.push_back(quoted[++i]);
            } else if (quoted[i] == '"') {
                // Only blanks may follow the closing quote. Anything else after it, or no closing
                // quote at all, drops the line.
                closed = trim(quoted.substr(i + 1)).empty();
                break;
            } else {
                value.push_back(quoted[i]);
            }
        }
        if (!closed)
            continue;
        constexpr std::string_view kHomePrefix = "$HOME";
        // "$HOME" counts only alone or before a '/', so "$HOMEDIR/x" is not expanded, and as a
        // relative value it is dropped.
        if (value.rfind(kHomePrefix, 0) == 0 &&
            (value.size() == kHomePrefix.size() || value[kHomePrefix.size()] == '/')) {
            std::string rest = value.substr(kHomePrefix.size());
            // Leading slashes go because std::filesystem's / with an absolute right side replaces
            // the left: "$HOME//Docs" gives home/"Docs", not "/Docs".
            while (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            entries.insert_or_assign(std::string(name), rest.empty() ? home : home / rest);
        } else if (!value.empty() && value.front() == '/') {
            entries.insert_or_assign(std::string(name), std::filesystem::path(value));
        }
    }
    return entries;
}

Result<UserFolders> userFoldersFromEnvironment(EnvironmentLookup const& environment) {
    UserFolders folders;
    auto home = absoluteFrom(environment("HOME"));
    // $HOME wins over the password database, which is asked only when $HOME is unset or not
    // absolute.
    if (!home)
        home = homeFromPasswordDatabase();
    if (!home)
        return makeError(ErrorKind::NotFound, "the user's home folder cannot be found");
    folders.home = *home;
    folders.dataHome = absoluteFrom(environment("XDG_DATA_HOME")).value_or(folders.home / ".local" / "share");
    std::filesystem::path const configHome =
        absoluteFrom(environment("XDG_CONFIG_HOME")).value_or(folders.home / ".config");

    // A missing or unreadable user-dirs file is no error: documents and downloads then stay
    // nullopt.
    std::ifstream file(configHome / "user-dirs.dirs", std::ios::binary);
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        // A name given twice keeps its last value, and of all parsed names only the two below are
        // used.
        auto const entries = parseUserDirs(text.str(), folders.home);
        if (auto found = entries.find("XDG_DOCUMENTS_DIR"); found != entries.end())
            folders.documents = found->second;
        if (auto found = entries.find("XDG_DOWNLOAD_DIR"); found != entries.end())
            folders.downloads = found->second;
    }
    return folders;
}

} // namespace host::security
