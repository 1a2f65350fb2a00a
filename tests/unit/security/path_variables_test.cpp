/*
 * Checks how PathVariables::fromUserFolders builds substitutions from user folders and an
 * identifier, and how substitute replaces a variable only when it forms the whole first component
 * of an entry.
 */
#include "host/security/path_variables.h"
#include "host/security/user_folders.h"

#include <gtest/gtest.h>


namespace host::security {
namespace {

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
    // $APPDATA joins the data folder and the identifier without doubling the trailing slash,
    // brackets in a folder name come out as "[[]" so the glob reads them literally, and an unset
    // folder gives NotFound.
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
