/*
 * Checks how user folders are found. parseUserDirs reads the lines of a user-dirs file and expands
 * a leading $HOME, userFoldersFromEnvironment builds UserFolders from an environment lookup and
 * that file, and PathVariables turns the folders into glob prefixes.
 */
#include "host/security/user_folders.h"

#include "host/security/path_variables.h"
#include "tests/unit/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace host::security {
namespace {

using host::testing::ScratchFolder;

TEST(UserDirs, ReadsTheFileTheWayItsWriterQuotesIt) {
    // Comments, leading spaces, spaces around "=", CRLF endings and backslash-escaped quotes are
    // accepted. A value must be quoted and closed, and after $HOME expansion it must be absolute,
    // so the $HOMEPICS, relative, unclosed, unquoted and garbage lines are all dropped.
    std::string_view const text = "# written by xdg-user-dirs-update\n"
                                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                  "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\r\n"
                                  "  XDG_MUSIC_DIR = \"$HOME/My \\\"Music\\\"\"  \n"
                                  "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                                  "XDG_PICTURES_DIR=\"$HOMEPICS\"\n"
                                  "XDG_VIDEOS_DIR=\"relative/videos\"\n"
                                  "XDG_TEMPLATES_DIR=\"$HOME/unclosed\n"
                                  "XDG_PUBLICSHARE_DIR=$HOME/unquoted\n"
                                  "garbage line\n";
    auto const entries = parseUserDirs(text, "/home/ada");
    // "$HOME/" comes out as the home folder with no trailing slash.
    std::map<std::string, std::string> const expected = {
        {"XDG_DOCUMENTS_DIR", "/home/ada/Dokumente"},
        {"XDG_DOWNLOAD_DIR", "/srv/downloads"},
        {"XDG_MUSIC_DIR", "/home/ada/My \"Music\""},
        {"XDG_DESKTOP_DIR", "/home/ada"},
    };
    std::map<std::string, std::string> actual;
    for (auto const& [name, path] : entries)
        actual[name] = path.string();
    EXPECT_EQ(actual, expected);
}

TEST(UserDirs, FindsTheFoldersFromTheEnvironment) {
    ScratchFolder tree;
    // The user-dirs file is read from XDG_CONFIG_HOME, and its $HOME entries expand with the HOME
    // taken from the lookup.
    tree.file("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DOWNLOAD_DIR=\"$HOME/Down\"\n");
    std::map<std::string, std::string> environment = {
        {"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/var/data"}, {"XDG_CONFIG_HOME", (tree / "config").string()}};
    // Stands in for the process environment: names missing from the map give nullopt.
    auto lookup = [&](char const* name) -> std::optional<std::string> {
        auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    auto folders = userFoldersFromEnvironment(lookup);
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->home, "/home/ada");
    EXPECT_EQ(folders->dataHome, "/var/data");
    EXPECT_EQ(folders->documents, std::filesystem::path("/home/ada/Docs"));
    EXPECT_EQ(folders->downloads, std::filesystem::path("/home/ada/Down"));

    // Relative XDG values are ignored; without the file, documents and downloads stay unset.
    environment["XDG_DATA_HOME"] = "relative/data";
    environment["XDG_CONFIG_HOME"] = (tree / "nothing-here").string();
    folders = userFoldersFromEnvironment(lookup);
    ASSERT_TRUE(folders);
    // With a relative XDG_DATA_HOME, the data folder falls back to .local/share under home.
    EXPECT_EQ(folders->dataHome, "/home/ada/.local/share");
    EXPECT_FALSE(folders->documents);
    EXPECT_FALSE(folders->downloads);
}

// The leading $NAME must be a whole component, the data folder gets the identifier appended, and
// folder names are escaped for globs; a folder left unset gives NotFound.
TEST(PathVariables, ReplaceOnlyTheLeadingVariable) {
    UserFolders folders;
    folders.home = "/home/ada";
    folders.dataHome = "/var/data/";
    folders.documents = "/home/ada/Docs [old]";
    PathVariables const variables = PathVariables::fromUserFolders(folders, "one.quellmark.varnokel.kelsor");
    struct Case {
        char const* name;
        std::string_view entry;
        std::optional<std::string_view> expected;
    };
    constexpr Case kCases[] = {
        {"home", "$HOME/**", "/home/ada/**"},
        {"app data is only the host's own folder", "$APPDATA/**", "/var/data/one.quellmark.varnokel.kelsor/**"},
        {"folder names are taken literally", "$DOCUMENT/**", "/home/ada/Docs [[]old]/**"},
        {"variable alone", "$HOME", "/home/ada"},
        {"unknown folder", "$DOWNLOAD/**", std::nullopt},
        {"no variable", "**", "**"},
        {"a longer name is no variable", "$HOMEDIR/**", "$HOMEDIR/**"},
        {"a variable later in the entry stays", "/x/$HOME/**", "/x/$HOME/**"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        auto const text = variables.substitute(c.entry);
        ASSERT_EQ(bool(text), c.expected.has_value());
        if (text)
            EXPECT_EQ(*text, *c.expected);
        else
            EXPECT_EQ(text.error().kind, ErrorKind::NotFound);
    }
}

} // namespace
} // namespace host::security
